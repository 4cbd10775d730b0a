#pragma once

#include "network/OVCertificate.h"
#include "network/OVSigningErrors.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

// The personal signing identity of a PKCS#12 file: key, certificate and chain.
class OVPKCS12
{
public:
    // The identity: the private key with the certificate it belongs to.
    struct Identity
    {
        QSslKey privateKey;
        QSslCertificate certificate;
    };

    // The import, or why it failed: an import error, or the error of reading the file.
    using Result = std::variant<OVPKCS12, OVSigningErrors, OVError>;

    static Result pkcs12WithData(const QByteArray &data, const QString &passphrase);
    // No URL or no file: fileNotExists. A file that is there but cannot be read gives its read
    // error; a file read whole is imported as with pkcs12WithData.
    static Result pkcs12WithContentsOfURL(const QUrl &fileUrl, const QString &passphrase);

    const std::optional<QString> &label() const { return m_label; }
    const std::optional<QByteArray> &keyID() const { return m_keyID; }
    // The chain as the container holds it; the platform gives no separate trust object.
    const std::optional<QList<QSslCertificate>> &certChain() const { return m_certChain; }
    const std::optional<Identity> &identity() const { return m_identity; }
    const std::optional<QSslKey> &privateKey() const { return m_privateKey; }
    void setPrivateKey(const std::optional<QSslKey> &v) { m_privateKey = v; }
    const std::optional<OVCertificate> &ovCertificate() const { return m_ovCertificate; }
    void setOvCertificate(const std::optional<OVCertificate> &v) { m_ovCertificate = v; }

    // The client identity for TLS sessions; nothing when the import has no identity.
    std::optional<QSslConfiguration> urlCredential() const;

private:
    OVPKCS12() = default;

    std::optional<QString> m_label;
    std::optional<QByteArray> m_keyID;
    std::optional<QList<QSslCertificate>> m_certChain;
    std::optional<Identity> m_identity;
    std::optional<QSslKey> m_privateKey;
    std::optional<OVCertificate> m_ovCertificate;
};
