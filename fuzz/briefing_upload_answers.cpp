// The briefing service's answers to a finished briefing's upload chain, read as the chain reads
// them: the package's upload and its link each name a guid once the answer validated, and the
// finalisation's error is dropped only when it says "already finalised". The input is a whole
// answer (FuzzSupport::serverAnswer).
//
// Checked: a failed exchange or a status other than 2xx is never taken (no guid), and its error
// is dropped only for a body that carries the already-finalised code; a linked version's guid,
// sent back in the activation's query, comes back out of it whole and leaves the path alone.
#include "support/FuzzSupport.h"

#include "authentication/OVAuthenticationController.h"
#include "briefings/sync/OVBriefingSynchronizer.h"
#include "briefings/sync/OVBriefingSynchronizerUpload.h"
#include "network/OVResponse.h"
#include "preferences/OVPreferences.h"

#include <QUrlQuery>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    static bool configured = false;
    if (!configured) {
        configured = true;
        // Only requests are built from these; nothing is sent.
        OVAuthenticationController::sharedAuthenticationController()->setTenant(QStringLiteral("acme"));
        OVPreferences::sharedInstance()->setLastValidServerUrl(QStringLiteral("https://orvanta.example/"));
    }
    const QByteArray input = FuzzSupport::bytes(data, size);
    OVResponse answer = FuzzSupport::serverAnswer(input);
    const bool success = FuzzSupport::answerIsSuccess(input);
    // As the upload operation hands it on: validated.
    const std::optional<OVError> error = answer.validate();
    if (!success && !error)
        std::abort();

    const std::optional<OVError> finalizeError = OVBriefingSynchronizerUpload::filterFinalizeError(error);
    if (error && !finalizeError && !input.contains(OVBriefingSynchronizerUpload::alreadyFinalizedCode))
        std::abort();

    if (!error) {
        const QString guid = OVBriefingSynchronizerUpload::guidInAnswer(answer.data());
        if (!guid.isEmpty()) {
            static const QString activatePath =
                OVBriefingSynchronizer::briefingServiceURL({QStringLiteral("briefings"), QStringLiteral("42"), QStringLiteral("activate")})
                    .value_or(QUrl())
                    .path();
            const std::optional<OVURLRequest> activation =
                OVBriefingSynchronizerUpload::activateRequest(QStringLiteral("42"), guid, QStringLiteral("definition-1"));
            if (!activation)
                std::abort();
            const QUrl url = activation->url();
            const QUrlQuery query(url);
            if (url.path() != activatePath
                || query.queryItemValue(QStringLiteral("briefingversionguid"), QUrl::FullyDecoded) != guid
                || query.queryItemValue(QStringLiteral("definitionversionguid"), QUrl::FullyDecoded) != QStringLiteral("definition-1"))
                std::abort();
        }
    }
    FuzzSupport::settle();
    return 0;
}
