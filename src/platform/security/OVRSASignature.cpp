/*
 * Signs and verifies messages with RSA through OpenSSL's EVP calls, and checks a signer's
 * certificate against a store built for each call. Two helpers turn Qt keys and raw bytes into
 * owned OpenSSL objects, and the public methods start from them; a null key or signer certificate
 * ends the call as a failure. OpenSSL collects errors in a queue per thread, so paths that may
 * have filled it clear it, and later OpenSSL code on the same thread does not pick up a stale
 * error.
 */
#include "OVRSASignature.h"
#include "OVOpenSSLPointers_p.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace {

struct RSASignatureFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
    void operator()(X509_STORE *s) const { X509_STORE_free(s); }
    void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); }
};

// Tries DER first, then PEM. DER counts only when it used up the whole input: d2i_X509 moves p
// past what it read, so a certificate of 900 bytes with one more byte behind it leaves p short of
// the end and falls through to the PEM attempt.
OVX509Ptr rsaSignatureCertificate(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    OVX509Ptr der(d2i_X509(nullptr, &p, long(bytes.size())));
    if (der && p == reinterpret_cast<const unsigned char *>(bytes.constData()) + bytes.size())
        return der;
    ERR_clear_error();
    OVBioPtr bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    if (!bio)
        return {};
    OVX509Ptr pem(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    return pem;
}

OVEVPKeyPtr rsaSignaturePrivateKey(const QSslKey &key)
{
    if (key.isNull() || key.type() != QSsl::PrivateKey || key.algorithm() != QSsl::Rsa)
        return {};
    // The PEM text lives only for this call: the key is never written anywhere.
    QByteArray pem = key.toPem();
    OVBioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    OVEVPKeyPtr result(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // Wiped only after the key was read, because the BIO refers to this buffer and holds no copy.
    pem.fill('\0');
    ERR_clear_error();
    // Looks at what OpenSSL decoded, not at what QSslKey reported; an RSA-PSS key has a different
    // base id and is refused here.
    if (result && EVP_PKEY_base_id(result.get()) != EVP_PKEY_RSA)
        return {};
    return result;
}

} // namespace

bool OVRSASignature::canSign(const QSslKey &privateKey)
{
    return bool(rsaSignaturePrivateKey(privateKey));
}

std::optional<QByteArray> OVRSASignature::sign(const QSslKey &privateKey, const QByteArray &message)
{
    OVEVPKeyPtr key = rsaSignaturePrivateKey(privateKey);
    if (!key)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, RSASignatureFree> context(EVP_MD_CTX_new());
    EVP_PKEY_CTX *keyContext = nullptr;
    // keyContext belongs to the digest context and is freed with it. The padding can be set only
    // once the init call has filled keyContext, and it must match the one verify() sets.
    if (!context || EVP_DigestSignInit(context.get(), &keyContext, EVP_sha512(), nullptr, key.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    size_t length = 0;
    const auto *data = reinterpret_cast<const unsigned char *>(message.constData());
    // Without an output buffer this only reports the largest possible signature size, 256 bytes
    // for a 2048-bit key.
    if (EVP_DigestSign(context.get(), nullptr, &length, data, size_t(message.size())) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    QByteArray signature(qsizetype(length), '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length, data,
                       size_t(message.size())) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    // The second call has set length to the bytes really written, which may be fewer than the size
    // first reported.
    signature.resize(qsizetype(length));
    return signature;
}

bool OVRSASignature::verify(const QByteArray &certificateDer, const QByteArray &message, const QByteArray &signature)
{
    OVX509Ptr certificate = rsaSignatureCertificate(certificateDer);
    // A borrowed pointer: it lives as long as certificate and must not be freed.
    EVP_PKEY *key = certificate ? X509_get0_pubkey(certificate.get()) : nullptr;
    if (!key || EVP_PKEY_base_id(key) != EVP_PKEY_RSA || signature.isEmpty()) {
        ERR_clear_error();
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, RSASignatureFree> context(EVP_MD_CTX_new());
    EVP_PKEY_CTX *keyContext = nullptr;
    if (!context || EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sha512(), nullptr, key) != 1
        || EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1) {
        ERR_clear_error();
        return false;
    }
    const int result = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                        size_t(signature.size()),
                                        reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
    ERR_clear_error();
    // A mismatch gives 0 and other errors may give a negative number, which would count as true if
    // converted to bool; only 1 means a match.
    return result == 1;
}

bool OVRSASignature::hasReadablePublicKey(const QByteArray &certificateDer)
{
    OVX509Ptr certificate = rsaSignatureCertificate(certificateDer);
    // A certificate can parse although its key cannot be decoded; the key pointer is then null, so
    // both are tested.
    const bool readable = certificate && X509_get0_pubkey(certificate.get());
    ERR_clear_error();
    return readable;
}

bool OVRSASignature::isTrustedCertificate(const QByteArray &certificateDer, const QList<QByteArray> &trustedCertificates,
                                          const QDateTime &at, QString *reason)
{
    // Writes reason only on failure; after a success it keeps whatever the caller had in it.
    const auto fail = [reason](const QString &text) {
        if (reason)
            *reason = text;
        ERR_clear_error();
        return false;
    };
    OVX509Ptr leaf = rsaSignatureCertificate(certificateDer);
    if (!leaf)
        return fail(QStringLiteral("the signer's certificate cannot be read"));
    std::unique_ptr<X509_STORE, RSASignatureFree> store(X509_STORE_new());
    if (!store)
        return fail(QStringLiteral("no certificate store"));
    int anchors = 0;
    for (const QByteArray &bytes : trustedCertificates) {
        OVX509Ptr anchor = rsaSignatureCertificate(bytes);
        // The store takes its own reference, so anchor may go at the end of each round. Unreadable
        // entries are skipped: one bad entry among three still leaves two anchors.
        if (anchor && X509_STORE_add_cert(store.get(), anchor.get()) == 1)
            ++anchors;
    }
    if (anchors == 0)
        return fail(QStringLiteral("no trusted certificate is configured"));
    // Declared after leaf and store so that it is freed before them, since it points to both.
    std::unique_ptr<X509_STORE_CTX, RSASignatureFree> context(X509_STORE_CTX_new());
    // The last argument passes no extra intermediates, so every issuer has to be found in the
    // store. A leaf issued by an intermediate fails when only the root is configured.
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), nullptr) != 1)
        return fail(QStringLiteral("the certificate check could not start"));
    // An operator may trust its issuing (intermediate) authority directly.
    X509_STORE_CTX_set_flags(context.get(), X509_V_FLAG_PARTIAL_CHAIN);
    // Must come before X509_verify_cert, which would otherwise judge the validity periods by the
    // current clock.
    X509_STORE_CTX_set_time(context.get(), 0, time_t(at.toSecsSinceEpoch()));
    if (X509_verify_cert(context.get()) != 1) {
        const int code = X509_STORE_CTX_get_error(context.get());
        return fail(QString::fromLatin1(X509_verify_cert_error_string(code)));
    }
    ERR_clear_error();
    return true;
}
