// A remote call that an operator's web page makes through a URL: its method and its JSON
// parameters.
#include "support/FuzzSupport.h"

#include "network/OVOrvantaRPCRequest.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    OVOrvantaRPCRequest::requestFromURL(QUrl(QString::fromUtf8(FuzzSupport::bytes(data, size))));
    return 0;
}
