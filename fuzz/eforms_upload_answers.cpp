// The eForms server's answers to an outbox eForm's two calls, read as the upload reads them: the
// "file-upload" answer, once it validated, for the stored archive's guid, and the
// "eforms/linked-file" answer. The input is a whole answer (FuzzSupport::serverAnswer).
//
// Checked: a failed exchange or a status other than 2xx is never taken (no guid, no link
// confirmed); a confirmed link had a body; a guid the answer named goes back into the link's JSON
// body whole.
#include "support/FuzzSupport.h"

#include "eforms/synchronisation/OVEFormsSynchronizer.h"
#include "network/OVResponse.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const OVResponse answer = FuzzSupport::serverAnswer(input);
    const bool success = FuzzSupport::answerIsSuccess(input);

    OVResponse uploaded = answer;
    const bool refused = uploaded.validate().has_value();
    if (!success && !refused)
        std::abort();
    if (!refused) {
        const QString guid = OVEFormsSynchronizer::storedFileGuid(uploaded.data());
        if (!guid.isEmpty()) {
            // As the link's request carries it.
            nlohmann::json body = nlohmann::json::object();
            try {
                body["file_guid"] = guid.toStdString();
                const nlohmann::json back = nlohmann::json::parse(body.dump());
                if (QString::fromStdString(back.at("file_guid").get<std::string>()) != guid)
                    std::abort();
            } catch (const nlohmann::json::exception &) {
                std::abort();
            }
        }
    }

    const std::optional<OVError> linkError = OVEFormsSynchronizer::linkedFileAnswerError(answer, QStringLiteral("Voyage Report"));
    if (!linkError && (!success || answer.data().value_or(QByteArray()).isEmpty()))
        std::abort();
    FuzzSupport::settle();
    return 0;
}
