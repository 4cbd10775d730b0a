// The document service's answer to the post of one read confirmation from the home screen, read
// as the confirmations upload reads it: an error (the version stays pending and the run says so),
// confirmed (a JSON object or list), or neither (still pending, no error). The input is a whole
// answer (FuzzSupport::serverAnswer).
//
// Checked: a failed exchange or a status other than 2xx never confirms and always says why; an
// answer without a body never confirms; a confirmation carries no error.
#include "support/FuzzSupport.h"

#include "home/OVConfirmationsSynchronizer.h"
#include "network/OVResponse.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const OVResponse answer = FuzzSupport::serverAnswer(input);
    const OVConfirmationsSynchronizer::ConfirmationAnswer taken =
        OVConfirmationsSynchronizer::readConfirmationAnswer(answer, QStringLiteral("manual 3"));
    if (taken.confirmed && taken.error)
        std::abort();
    if (!FuzzSupport::answerIsSuccess(input) && (taken.confirmed || !taken.error))
        std::abort();
    if (!answer.data() && taken.confirmed)
        std::abort();
    FuzzSupport::settle();
    return 0;
}
