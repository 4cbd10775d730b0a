// A picture of a QR code the user picked: decoded as the settings screen does before it hands
// the text on as a configuration link.
#include "support/FuzzSupport.h"

#include "preferences/OVQRCodeDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QString in = FuzzSupport::path(QStringLiteral("code.png"));
    if (!FuzzSupport::writeFile(in, FuzzSupport::bytes(data, size)))
        return 0;
    OVQRCodeDecoder::decodeFile(in);
    return 0;
}
