#pragma once

#include "network/OVCertificate.h"
#include "network/OVPKCS12.h"
#include "network/OVSigningErrors.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

class Briefing;
class BriefingDocument;

// Signs the operational flight plan of a briefing with the crew member's personal certificate (a
// PKCS#12 file in the certificates folder, opened with the pass phrase the user types) and checks
// such a signature later. The signature is kept in the flight folder's model as a legal sign: the
// signer's certificate and the RSA (PKCS#1 v1.5, SHA-512) signature over the MD5 digest of the
// document file, both Base64.
//
// A signature counts only when the certificate stored beside it chains to a certificate the
// operator configured as trusted ("BriefingSigningTrustedCertificates": PEM texts or paths of PEM
// files, from the managed configuration and then the user defaults) and every certificate of that
// chain is valid now. Anyone can make a key and a certificate of their own; the stored certificate
// alone proves nothing.
//
// The pass phrase is used for the import and then dropped: it is never kept or logged.
//
// One object lives for one finalisation screen; main thread, objects of the main context.
class OVBriefingSigning
{
public:
    // Why a load failed: an import error of the certificate file, or the error of reading it.
    using LoadError = std::variant<OVSigningErrors, OVError>;

    static QString trustedCertificatesKey() { return QStringLiteral("BriefingSigningTrustedCertificates"); }
    static QString flightPlanTopicName() { return QStringLiteral("FlightPlan/Operational"); }

    OVBriefingSigning() = default;

    // The first file with the extension "ovfx" or "pfx" (exactly) in the certificates folder,
    // looked up on first use and then kept for the life of the object (also when there is none).
    std::optional<QUrl> certificateFileURL();
    // Imports the certificate file into pkcs12; nothing on success. A failed load keeps the
    // certificate loaded before.
    std::optional<LoadError> loadCertificate(const QString &passphrase);
    const std::optional<OVPKCS12> &pkcs12() const { return m_pkcs12; }

    // Replaces the document's signatures by a new one made with the loaded key. Nothing is saved;
    // false (and nothing changed) without a loaded key that can sign, a readable document file or
    // the certificate's bytes.
    bool signDocument(BriefingDocument *document);

    // The briefing's document whose topic is exactly "FlightPlan/Operational", or null.
    static BriefingDocument *flightPlanDocumentWithBriefing(Briefing *briefing);
    // The certificate stored in the document's first signature, or nothing.
    static std::optional<OVCertificate> certificateFromDocument(BriefingDocument *document);
    // Whether the document's stored signature matches the document file and the certificate's key,
    // and the certificate is trusted (see above). False for every missing piece.
    static bool varifySignatureWithDocument(BriefingDocument *document, const OVCertificate &certificate);

    // The 16 bytes of the MD5 digest of the document's file in its briefing's temporary folder.
    static std::optional<QByteArray> signingMessageForDocument(BriefingDocument *document);
    // The configured trusted certificates, as the bytes of each (DER or PEM).
    static QList<QByteArray> trustedCertificates();

private:
    bool m_certificateFileLookedUp = false;
    std::optional<QUrl> m_certificateFileURL;
    std::optional<OVPKCS12> m_pkcs12;
};
