/*
 * Builds RSA keys with X.509 certificates in memory through OpenSSL and serialises them as DER,
 * PEM or PKCS#12. make() fills an Identity, signed by its own key when no issuer is given and by
 * the issuer's key otherwise, so an authority has to be made before the people it issues. The
 * export methods leave the Identity as it is and return bytes that own their storage.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

// Signing identities made at run time: a certificate authority, and people whose certificates it
// issued (or that issued their own), each as a key with a certificate and as PKCS#12 bytes.
namespace SigningIdentities {

// One deleter for three OpenSSL types: the pointer's type picks the matching free function.
struct Free
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
    void operator()(X509 *x) const { X509_free(x); }
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};

struct Identity
{
    // Copies of an Identity share one key and one certificate, freed with the last copy.
    std::shared_ptr<EVP_PKEY> key;
    std::shared_ptr<X509> certificate;

    QByteArray certificateDer() const
    {
        // With a null out, i2d_X509 allocates the buffer itself, so it is copied and then freed
        // here.
        unsigned char *out = nullptr;
        const int length = i2d_X509(certificate.get(), &out);
        QByteArray der(reinterpret_cast<const char *>(out), length);
        OPENSSL_free(out);
        return der;
    }
    QByteArray certificatePem() const
    {
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, certificate.get());
        char *data = nullptr;
        // This only points into the BIO's own memory, so the copy comes before BIO_free.
        const long length = BIO_get_mem_data(bio, &data);
        QByteArray pem(data, int(length));
        BIO_free(bio);
        return pem;
    }
    QByteArray pkcs12(const QString &passphrase) const
    {
        const QByteArray pass = passphrase.toUtf8();
        // The null is the list of further certificates: an issuer's certificate is not in the
        // bundle. The zeros take OpenSSL's defaults.
        std::unique_ptr<PKCS12, Free> p12(PKCS12_create(pass.constData(), "signer", key.get(), certificate.get(), nullptr,
                                                        0, 0, 0, 0, 0));
        unsigned char *out = nullptr;
        const int length = i2d_PKCS12(p12.get(), &out);
        QByteArray bytes(reinterpret_cast<const char *>(out), length);
        OPENSSL_free(out);
        return bytes;
    }
};

// Issued by issuer (itself when none), valid from now + fromSeconds to now + toSeconds.
inline Identity make(const QString &commonName, const Identity *issuer = nullptr, long fromSeconds = -3600,
                     long toSeconds = 30L * 24 * 3600, bool authority = false)
{
    Identity identity;
    identity.key.reset(EVP_RSA_gen(2048), EVP_PKEY_free);
    identity.certificate.reset(X509_new(), X509_free);
    X509 *cert = identity.certificate.get();
    // Versions count from zero: 2 means v3, which extensions need.
    X509_set_version(cert, 2);
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert), toSeconds);
    X509_set_pubkey(cert, identity.key.get());
    X509_NAME *name = X509_get_subject_name(cert);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1, 0);
    // A self-issued certificate takes its own subject here, so the name must be filled first.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->certificate.get()) : name);
    if (authority) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // The signature covers all fields set above, so it comes last.
    X509_sign(cert, issuer ? issuer->key.get() : identity.key.get(), EVP_sha256());
    return identity;
}

} // namespace SigningIdentities
