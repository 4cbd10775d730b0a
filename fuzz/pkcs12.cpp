// A PKCS#12 signing identity the user imports: read with each pass phrase of the seed files, so
// that a container whose integrity check passes is decoded all the way.
#include "support/FuzzSupport.h"

#include "network/OVPKCS12.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    for (const char *passphrase : {"", "password", "cryptography"}) {
        const OVPKCS12::Result result = OVPKCS12::pkcs12WithData(bytes, QString::fromUtf8(passphrase));
        if (const auto *identity = std::get_if<OVPKCS12>(&result)) {
            identity->urlCredential();
            break;
        }
        if (std::get<OVSigningErrors>(result) != OVSigningErrors::wrongPassword)
            break;
    }
    return 0;
}
