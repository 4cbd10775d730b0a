/*
 * Turns DER bytes into a filled certificate object and renders its main fields as text. The
 * factory gives up early on empty or unparsable bytes, then reads the subject through Qt and takes
 * issuer and expiration from the same bytes through OVCertificateParser. The text rendering prints
 * a missing value as nil.
 */
#include "OVCertificate.h"

#include "platform/security/OVCertificateParser.h"
#include "platform/security/OVRSASignature.h"

#include <QStringList>

namespace {

std::optional<QString> firstSubjectValue(const QSslCertificate &certificate, QSslCertificate::SubjectInfo field)
{
    const QStringList values = certificate.subjectInfo(field);
    for (const QString &value : values) {
        // An empty entry counts as missing, so that the summary goes on to the next field instead
        // of ending up blank.
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<OVCertificate> OVCertificate::certificateWithData(const QByteArray &der)
{
    if (der.isEmpty())
        return std::nullopt;
    const QSslCertificate certificate(der, QSsl::Der);
    if (certificate.isNull())
        return std::nullopt;

    OVCertificate result;
    result.m_certificateData = der;
    result.m_certificate = certificate;
    // A key that cannot be decoded would crash the TLS layer's accessor: such a certificate has none.
    if (OVRSASignature::hasReadablePublicKey(der))
        result.m_publicKey = certificate.publicKey();
    result.m_commonName = firstSubjectValue(certificate, QSslCertificate::CommonName);
    // The short human-readable name of the subject: its common name, else its e-mail address,
    // organisational unit or organisation, whichever comes first.
    result.m_summary = result.m_commonName;
    for (auto field : {QSslCertificate::EmailAddress, QSslCertificate::OrganizationalUnitName,
                       QSslCertificate::Organization}) {
        // Tested before each lookup: a common name ends the loop in its first pass, and the e-mail
        // address is read only without one.
        if (result.m_summary)
            break;
        result.m_summary = firstSubjectValue(certificate, field);
    }
    result.m_issuer = OVCertificateParser::issuerNameForCertificateData(der);
    result.m_expirationDate = OVCertificateParser::expirationDateForCertificateData(der);
    return result;
}

QString OVCertificate::description() const
{
    auto text = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("nil"); };
    // Converted first because the offset is fixed text: 14:30 in a zone two hours ahead of UTC
    // prints as 12:30:00 +0000.
    const QString expiration = m_expirationDate
        ? m_expirationDate->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))
        : QStringLiteral("nil");
    return QStringList{QStringLiteral("commonName = ") + text(m_commonName),
                       QStringLiteral("summary = ") + text(m_summary),
                       QStringLiteral("issuer = ") + text(m_issuer),
                       QStringLiteral("expiration = ") + expiration}
        .join(QStringLiteral("\r\n"));
}
