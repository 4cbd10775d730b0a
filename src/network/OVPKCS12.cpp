/*
 * Imports a signing identity from PKCS#12 bytes or from a local file and offers it as a TLS
 * configuration. The file variant only reads the bytes and hands them to pkcs12WithData(), which
 * maps the reader's status to a signing error or fills the fields. The import sets identity, key
 * and chain together or not at all, so urlCredential() needs to test the identity alone.
 */
#include "OVPKCS12.h"

#include "core/OVLocalized.h"
#include "platform/security/OVPKCS12Reader.h"

#include <QFile>
#include <QFileInfo>

OVPKCS12::Result OVPKCS12::pkcs12WithData(const QByteArray &data, const QString &passphrase)
{
    OVPKCS12Reader::Contents contents;
    switch (OVPKCS12Reader::read(data, passphrase, &contents)) {
    case OVPKCS12Reader::Status::WrongPassword: return OVSigningErrors::wrongPassword;
    case OVPKCS12Reader::Status::DecodeFailed: return OVSigningErrors::dataImportFailed;
    case OVPKCS12Reader::Status::Ok: break;
    }
    if (contents.certificates.isEmpty() && contents.privateKey.isNull())
        return OVSigningErrors::emptyItems;

    OVPKCS12 result;
    // Label and key identifier belong to the identity's item; a file of certificates only has none.
    if (!contents.privateKey.isNull() && !contents.certificate.isNull()) {
        if (!contents.friendlyName.isEmpty())
            result.m_label = contents.friendlyName;
        if (!contents.localKeyId.isEmpty())
            result.m_keyID = contents.localKeyId;
        result.m_certChain = contents.certificates;
        result.m_identity = Identity{contents.privateKey, contents.certificate};
        result.m_privateKey = contents.privateKey;
        result.m_ovCertificate = OVCertificate::certificateWithData(contents.certificate.toDer());
    } else if (!contents.certificate.isNull() && contents.privateKey.isNull()) {
        // An identity certificate whose key could not be turned into a usable key.
        if (!contents.localKeyId.isEmpty())
            return OVSigningErrors::readPrivateKeyFailed;
    }
    // The result may hold nothing: a key without its certificate, or certificates with neither a
    // key nor a key identifier, also end here. Look at identity() before relying on an import.
    return result;
}

OVPKCS12::Result OVPKCS12::pkcs12WithContentsOfURL(const QUrl &fileUrl, const QString &passphrase)
{
    if (!fileUrl.isValid() || !fileUrl.isLocalFile())
        return OVSigningErrors::fileNotExists;
    const QString path = fileUrl.toLocalFile();
    if (!QFileInfo(path).isFile())
        return OVSigningErrors::fileNotExists;
    QFile file(path);
    const auto readError = [&file, &path] {
        return OVError(OVError::appDomain(), -1, OVLocalizedString("Error"),
                       OVLocalizedString("The certificate file %1 cannot be read: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        return readError();
    const QByteArray data = file.readAll();
    // readAll() gives no failure sign of its own, just the bytes read so far. Unchecked, a
    // half-read file would be reported as a bad container instead of a read error.
    if (file.error() != QFileDevice::NoError)
        return readError();
    return pkcs12WithData(data, passphrase);
}

std::optional<QSslConfiguration> OVPKCS12::urlCredential() const
{
    if (!m_identity)
        return std::nullopt;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPrivateKey(m_identity->privateKey);
    configuration.setLocalCertificate(m_identity->certificate);
    // Has to follow setLocalCertificate(): each of the two calls replaces the chain, so the other
    // order would leave the single certificate only.
    if (m_certChain)
        configuration.setLocalCertificateChain(*m_certChain);
    return configuration;
}
