#include "OVPKCS12Reader.h"
#include "OVOpenSSLPointers_p.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace {

QSslCertificate toQt(X509 *cert)
{
    const int length = i2d_X509(cert, nullptr);
    if (length <= 0)
        return QSslCertificate();
    QByteArray der(length, Qt::Uninitialized);
    unsigned char *p = reinterpret_cast<unsigned char *>(der.data());
    i2d_X509(cert, &p);
    return QSslCertificate(der, QSsl::Der);
}

QSslKey toQt(EVP_PKEY *key)
{
    QSsl::KeyAlgorithm algorithm;
    switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA: algorithm = QSsl::Rsa; break;
    case EVP_PKEY_EC: algorithm = QSsl::Ec; break;
    case EVP_PKEY_DSA: algorithm = QSsl::Dsa; break;
    case EVP_PKEY_DH: algorithm = QSsl::Dh; break;
    default: return {};
    }
    OVBioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    QByteArray pem(data, int(size));
    QSslKey result(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
    // The unencrypted text must not outlive the conversion.
    OPENSSL_cleanse(pem.data(), pem.size());
    return result;
}

} // namespace

OVPKCS12Reader::Status OVPKCS12Reader::read(const QByteArray &data, const QString &passphrase, Contents *contents)
{
    if (data.isEmpty())
        return Status::DecodeFailed;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data.constData());
    OVPKCS12Ptr p12(d2i_PKCS12(nullptr, &p, data.size()));
    if (!p12)
        return Status::DecodeFailed;

    // Files "without a pass phrase" are written with either an empty or an absent one; whichever
    // the integrity check accepts is the one the contents are encrypted with.
    QByteArray pass = passphrase.toUtf8();
    const char *passArgument = pass.constData();
    if (PKCS12_mac_present(p12.get())) {
        if (PKCS12_verify_mac(p12.get(), passArgument, pass.size()) != 1) {
            if (!pass.isEmpty() || PKCS12_verify_mac(p12.get(), nullptr, 0) != 1)
                return Status::WrongPassword;
            passArgument = nullptr;
        }
    }

    EVP_PKEY *rawKey = nullptr;
    X509 *rawCert = nullptr;
    STACK_OF(X509) *rawChain = nullptr;
    const int parsed = PKCS12_parse(p12.get(), passArgument, &rawKey, &rawCert, &rawChain);
    OPENSSL_cleanse(pass.data(), pass.size());
    OVEVPKeyPtr key(rawKey);
    OVX509Ptr cert(rawCert);
    OVX509StackPtr chain(rawChain);
    if (parsed != 1)
        return Status::DecodeFailed;

    Contents result;
    if (key)
        result.privateKey = toQt(key.get());
    if (cert) {
        int length = 0;
        if (const unsigned char *alias = X509_alias_get0(cert.get(), &length))
            result.friendlyName = QString::fromUtf8(reinterpret_cast<const char *>(alias), length);
        if (const unsigned char *keyId = X509_keyid_get0(cert.get(), &length))
            result.localKeyId = QByteArray(reinterpret_cast<const char *>(keyId), length);
        result.certificate = toQt(cert.get());
        result.certificates.append(result.certificate);
    }
    if (chain) {
        for (int i = 0; i < sk_X509_num(chain.get()); ++i)
            result.certificates.append(toQt(sk_X509_value(chain.get(), i)));
    }
    if (contents)
        *contents = std::move(result);
    return Status::Ok;
}
