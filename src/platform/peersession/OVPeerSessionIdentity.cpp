/*
 * Keeps one certificate and key pair for the device, so that its peer key, derived from the
 * certificate, stays the same between runs. Loading reads the certificate from the folder and the
 * key from the secret store, and accepts them only when OpenSSL confirms the match; otherwise a
 * new pair is made and both halves are stored before it is returned.
 */
#include "OVPeerSessionIdentity.h"

#include "platform/keychain/OVSecretStore.h"
#include "platform/peerstore/OVPeerStoreTlsIdentity.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// Whether the key signs for the certificate.
bool OVPeerSessionIdentity_belongTogether(const QSslCertificate &certificate, const QSslKey &key)
{
    const QByteArray certificatePem = certificate.toPem();
    const QByteArray keyPem = key.toPem();
    BIO *certificateBio = BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size()));
    BIO *keyBio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    X509 *x509 = certificateBio ? PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY *privateKey = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
    // The PEM round trip gives OpenSSL its own objects, because this check compares the
    // certificate's public key with the private one. Anything unreadable leaves a null pointer and
    // counts as no match; the free calls below accept null.
    const bool together = x509 && privateKey && X509_check_private_key(x509, privateKey) == 1;
    EVP_PKEY_free(privateKey);
    X509_free(x509);
    BIO_free(keyBio);
    BIO_free(certificateBio);
    return together;
}

}

OVPeerSessionIdentity OVPeerSessionIdentity::loadOrCreate(const QString &folder, OVSecretStore *secrets, QString *why)
{
    OVPeerSessionIdentity identity;
    if (!secrets) {
        *why = QStringLiteral("no secret store");
        return identity;
    }
    const QString certificatePath = QDir(folder).filePath(certificateFileName());
    QFile certificateFile(certificatePath);
    if (certificateFile.open(QIODevice::ReadOnly)) {
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(certificateFile.readAll(), QSsl::Pem);
        const std::optional<QByteArray> keyPem = secrets->secret(secretService(), secretAccount());
        if (!certificates.isEmpty() && keyPem) {
            identity.certificate = certificates.first();
            identity.privateKey = QSslKey(*keyPem, QSsl::Ec, QSsl::Pem);
            if (identity.isValid() && OVPeerSessionIdentity_belongTogether(identity.certificate, identity.privateKey))
                return identity;
        }
        // Clears a half-read or mismatched pair, so that the failure returns below hand back an
        // invalid identity.
        identity = OVPeerSessionIdentity();
    }

    const OVPeerStoreTlsIdentity made = OVPeerStoreTlsIdentity::generate();
    if (!made.isValid()) {
        *why = QStringLiteral("cannot make a certificate");
        return identity;
    }
    QDir().mkpath(folder);
    OVError error;
    // The key is stored before the certificate. If the second step fails, the next load finds no
    // matching pair and makes a new one.
    if (!secrets->setSecret(secretService(), secretAccount(), made.privateKey.toPem(), &error)) {
        *why = QStringLiteral("cannot keep the key: ") + error.description();
        return identity;
    }
    // QSaveFile replaces the old certificate only at commit, so a failed write leaves no truncated
    // file.
    QSaveFile file(certificatePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(made.certificate.toPem()) < 0 || !file.commit()) {
        *why = QStringLiteral("cannot write %1").arg(certificatePath);
        return identity;
    }
    identity.certificate = made.certificate;
    identity.privateKey = made.privateKey;
    return identity;
}
