// The system-file service's answer to a log file's upload, read as the log upload reads it: once
// it validated, the stored file's guid that the debug-file link then names. The input is a whole
// answer (FuzzSupport::serverAnswer).
//
// Checked: a failed exchange or a status other than 2xx is never taken; a guid the answer named
// goes back into the link's JSON body whole.
#include "support/FuzzSupport.h"

#include "diagnostics/metadata/OVLogFileUploader.h"
#include "network/OVResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray input = FuzzSupport::bytes(data, size);
    OVResponse answer = FuzzSupport::serverAnswer(input);
    const bool refused = answer.validate().has_value();
    if (!FuzzSupport::answerIsSuccess(input) && !refused)
        std::abort();
    if (!refused) {
        const QString guid = OVLogFileUploader::storedFileGuid(answer.data());
        if (!guid.isEmpty()) {
            const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("file_guid"), guid}}).toJson(QJsonDocument::Compact);
            if (QJsonDocument::fromJson(body).object().value(QStringLiteral("file_guid")).toString() != guid)
                std::abort();
        }
    }
    FuzzSupport::settle();
    return 0;
}
