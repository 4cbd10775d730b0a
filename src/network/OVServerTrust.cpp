/*
 * Loads extra certificate authorities and pinned server certificates from the configuration and
 * applies them to TLS connections. Settings are turned into PEM texts, then into certificates,
 * which the shared instance holds unchanged from its construction on. Authorities go into the TLS
 * configuration before a connection is made, while pins matter only afterwards, when the errors of
 * a handshake are weighed against the peer's certificate.
 */
#include "network/OVServerTrust.h"

#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <QFile>

namespace {

QList<QByteArray> pemTextsFromValue(const QVariant &value)
{
    QStringList entries;
    // A setting may be a list or a single value; a lone string is treated as a list of one, and an
    // unset key gives no entries.
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : value.toList())
            entries << entry.toString();
    } else if (value.isValid()) {
        entries << value.toString();
    }
    QList<QByteArray> texts;
    for (const QString &entry : entries) {
        // The PEM header marks an entry as the certificate text itself; an entry without it is
        // taken as a file path.
        if (entry.contains(QLatin1String("-----BEGIN"))) {
            texts << entry.toUtf8();
            continue;
        }
        QFile file(entry);
        if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) {
            OVLog::warning(QStringLiteral("Configured certificate file cannot be read: %1").arg(entry));
            continue;
        }
        texts << file.readAll();
    }
    return texts;
}

bool isChainError(QSslError::SslError error)
{
    // These errors concern only who vouches for the certificate. Others, such as an expired
    // certificate or a host name mismatch, reach the default, so a pin does not excuse them.
    switch (error) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
        return true;
    default:
        return false;
    }
}
}

OVServerTrust *OVServerTrust::sharedInstance()
{
    return OVSharedInstance<OVServerTrust>::get([] { return new OVServerTrust; });
}

void OVServerTrust::resetSharedInstance()
{
    OVSharedInstance<OVServerTrust>::reset();
}

OVServerTrust::OVServerTrust()
    : m_authorities(certificatesForKey(QStringLiteral("TrustedCertificateAuthorities"))),
      m_pins(certificatesForKey(QStringLiteral("PinnedCertificates")))
{
    // Read once, when the first connection needs the trust settings.
    const QStringList retired = OVPreferences::sharedInstance()->trustedHosts();
    if (!retired.isEmpty())
        OVLog::warning(QStringLiteral("The setting \"trustedHosts\" (%1) is ignored: certificates are always verified. "
                                      "Trust a server through \"TrustedCertificateAuthorities\" or \"PinnedCertificates\" instead")
                           .arg(retired.join(QStringLiteral(", "))));
}

QList<QByteArray> OVServerTrust::configuredPEMTexts(const QString &key)
{
    QList<QByteArray> texts;
    // Both sources are added together: a value in the user defaults extends the managed one and
    // does not replace it.
    if (const std::optional<QVariantMap> managed = OVUserDefaults::managedConfiguration())
        texts += pemTextsFromValue(managed->value(key));
    texts += pemTextsFromValue(OVUserDefaults::standardUserDefaults()->objectForKey(key));
    return texts;
}

QList<QSslCertificate> OVServerTrust::certificatesForKey(const QString &key)
{
    QList<QSslCertificate> certificates;
    for (const QByteArray &pem : configuredPEMTexts(key)) {
        // One text may hold several certificates, and all of them are taken. A text that yields
        // none is logged and skipped, so the remaining entries still count.
        const QList<QSslCertificate> parsed = QSslCertificate::fromData(pem, QSsl::Pem);
        if (parsed.isEmpty())
            OVLog::warning(QStringLiteral("Configured certificate is not a PEM certificate: %1")
                               .arg(QString::fromUtf8(pem.left(60))));
        certificates += parsed;
    }
    return certificates;
}

QList<QSslCertificate> OVServerTrust::additionalCertificateAuthorities() const
{
    return m_authorities;
}

QList<QSslCertificate> OVServerTrust::pinnedCertificates() const
{
    return m_pins;
}

QSslConfiguration OVServerTrust::sslConfiguration() const
{
    // This works on a copy of the default configuration, so the added authorities reach only
    // connections that are given the returned value.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_authorities.isEmpty())
        configuration.addCaCertificates(m_authorities);
    return configuration;
}

QList<QSslError> OVServerTrust::ignorableErrors(const QList<QSslError> &errors,
                                                const QSslCertificate &peerCertificate) const
{
    // The pin is compared with the whole certificate, so a renewed certificate no longer matches,
    // even when it keeps the same key.
    if (errors.isEmpty() || peerCertificate.isNull() || !m_pins.contains(peerCertificate))
        return {};
    // All or nothing: a pinned peer with SelfSignedCertificate alone gets that error back as
    // ignorable, but with HostNameMismatch beside it the result is empty and neither is ignored.
    for (const QSslError &error : errors) {
        if (!isChainError(error.error()))
            return {};
    }
    return errors;
}

QString OVServerTrust::describe(const QList<QSslError> &errors, const QString &host)
{
    QStringList reasons;
    for (const QSslError &error : errors)
        reasons << error.errorString();
    // Several certificates of one chain can raise the same error text; the sentence names it once.
    reasons.removeDuplicates();
    return QStringLiteral("The certificate of the server %1 is not trusted: %2").arg(host, reasons.join(QLatin1String("; ")));
}
