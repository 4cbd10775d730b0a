#pragma once

#include <QList>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

// What the transfer layer trusts for TLS. Certificates are always verified, host name included;
// configuration may only add to what is trusted: certificate authorities
// ("TrustedCertificateAuthorities") and pinned server certificates ("PinnedCertificates"), each a
// list of PEM texts or paths of PEM files, read from the managed configuration and then from the
// user defaults. A pinned certificate is accepted as the server's own even when no authority
// vouches for it, but only for the host names it was issued to.
class OVServerTrust
{
public:
    static OVServerTrust *sharedInstance();
    // Drops the shared instance so that the configuration is read again (tests).
    static void resetSharedInstance();

    QList<QSslCertificate> additionalCertificateAuthorities() const;
    QList<QSslCertificate> pinnedCertificates() const;

    // The platform's configuration with the configured authorities added.
    QSslConfiguration sslConfiguration() const;
    // The errors that may be ignored for this peer: chain errors when the peer's certificate is
    // pinned. Empty when any error remains that the configuration does not cover.
    QList<QSslError> ignorableErrors(const QList<QSslError> &errors, const QSslCertificate &peerCertificate) const;
    // A sentence for the user naming what was wrong with the server's certificate.
    static QString describe(const QList<QSslError> &errors, const QString &host);
    // The PEM texts a setting holds, from the managed configuration and then the user defaults:
    // each entry a PEM text or the path of a PEM file (files over 1 MiB are passed over).
    static QList<QByteArray> configuredPEMTexts(const QString &key);

private:
    OVServerTrust();
    static QList<QSslCertificate> certificatesForKey(const QString &key);

    QList<QSslCertificate> m_authorities;
    QList<QSslCertificate> m_pins;
};
