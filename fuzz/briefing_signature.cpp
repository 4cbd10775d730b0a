// A briefing document's stored signature, as it arrives inside a flight folder from a package or
// another device: the signer's certificate and the signature value, both Base64 (the first line of
// the input and the rest), read and checked against the document file and a trusted authority.
#include "support/FuzzSupport.h"

#include "briefings/OVBriefingSigning.h"
#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincLegalSign.h"
#include "model/arinc/ArincSignature.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/security/OVRSASignature.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QDateTime>
#include <QDir>

namespace {

// A self-signed authority's certificate (PEM), trusted for the whole run.
const char fuzzSigningAuthority[] =
"-----BEGIN CERTIFICATE-----\n"
"MIIDFTCCAf2gAwIBAgIUUbwOkuQoZL2fa7M+UISw26Hm/g4wDQYJKoZIhvcNAQEL\n"
"BQAwGjEYMBYGA1UEAwwPRnV6eiBTaWduaW5nIENBMB4XDTI2MTIxNzIzMjk0M1oX\n"
"DTQ2MTIxMjIzMjk0M1owGjEYMBYGA1UEAwwPRnV6eiBTaWduaW5nIENBMIIBIjAN\n"
"BgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAqxNg75a3BMsYx1pCn9nQ/Oa0znFN\n"
"OzR1aVYgSG0Fm77NeGblpfLwjhcMnELINRxf0B1VgY1gRDvT6rz++mE7HL240hwk\n"
"gfHZYzOXr2FjyuSrcDGDm/7n/ybwh+ny8RpYjYEIwopJGIFg9vhfzGF9KqAeB1+C\n"
"pSlTyxNpEODPHqULrisABwt3iMeET3zfbFSDUQS6SntEr9WqN3ouSNLM+xiJI1Ym\n"
"gyUC84RdCqERms9YcV/X2BWgf914BVRu7WiVrFyIWDJpe21LMIlR5LC0O3OofBuZ\n"
"CeffMH528RnRH9O5suyg+T+ltalnZ5EMSBBmz//dY6ijtbattCIJ3K4a/wIDAQAB\n"
"o1MwUTAdBgNVHQ4EFgQUV8wy5GA2yn/M0SQU0U3p6mJZX4owHwYDVR0jBBgwFoAU\n"
"V8wy5GA2yn/M0SQU0U3p6mJZX4owDwYDVR0TAQH/BAUwAwEB/zANBgkqhkiG9w0B\n"
"AQsFAAOCAQEAQNqCW9Hc5v25FOmwA7tPpSescCosfEKdhOYQana7xGyLEZwn4TvB\n"
"o0WI2doCFDQ/XzE5MiMST0Zb1iipxciE7yS9IwGtPS+MGh1fFDmv4g3P/mvijnds\n"
"ueUwZ44rJz1caDEEopoH4/bGOVVidypQgkXpZyINVxIiutvgbft6zEcFKPKWVKVe\n"
"N0SYxnaig9FXQFbVjDxC3HtdxAAoE2XXpk+fZZZImJF+jGsKKhe4sLIl/32pkNHk\n"
"98WV6IpJAK1P1gbOxmKNbRH46tAqcGJhTkwjDaP/r+2dBV6O8Fzr+szFWbFhlgX0\n"
"W1EgXE1tdBNlcpadEBc9RlnTW6/eOq071w==\n"
"-----END CERTIFICATE-----\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        OVUserDefaults::standardUserDefaults()->setObject(QString::fromLatin1(fuzzSigningAuthority),
                                                          OVBriefingSigning::trustedCertificatesKey());
    }
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    const int newline = bytes.indexOf('\n');
    const QString cert = QString::fromLatin1(newline < 0 ? bytes : bytes.left(newline));
    const QString digest = QString::fromLatin1(newline < 0 ? QByteArray() : bytes.mid(newline + 1));

    const std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    Briefing *briefing = Briefing::insertNewObjectInContext(context.get());
    briefing->setPackageHash(QStringLiteral("FUZZSIGN"));
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    QDir().mkpath(folder);
    FuzzSupport::writeFile(QDir(folder).filePath(QStringLiteral("ofp.pdf")), QByteArray("%PDF-1.4 flight plan\n%%EOF\n"));

    BriefingSection *section = BriefingSection::insertNewObjectInContext(context.get());
    section->setBriefing(briefing);
    ArincDocument *arinc = ArincDocument::insertNewObjectInContext(context.get());
    arinc->setFile(QStringLiteral("ofp.pdf"));
    BriefingDocument *document = BriefingDocument::insertNewObjectInContext(context.get());
    document->setSection(section);
    document->setArincDocument(arinc);
    ArincSignature *signature = ArincSignature::insertNewObjectInContext(context.get());
    ArincLegalSign *legalSign = ArincLegalSign::insertNewObjectInContext(context.get());
    legalSign->setCert(cert);
    legalSign->setDigest(digest);
    signature->setLegalSign(legalSign);
    arinc->setSignatures({signature});

    if (const std::optional<OVCertificate> certificate = OVBriefingSigning::certificateFromDocument(document))
        OVBriefingSigning::varifySignatureWithDocument(document, *certificate);
    // The raw bytes as a certificate too, past the Base64 layer.
    OVRSASignature::verify(bytes, QByteArray(16, 'x'), bytes.right(256));
    OVRSASignature::isTrustedCertificate(bytes, {QByteArray(fuzzSigningAuthority)}, QDateTime::currentDateTimeUtc());
    return 0;
}
