/*
 * Makes a fresh P-256 key and a self-signed certificate with OpenSSL, then carries both into Qt
 * types as PEM text held in memory. Any checked step that fails returns the identity still empty,
 * so callers must test isValid() before using it.
 */
#include "OVPeerStoreTlsIdentity.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <memory>

namespace {

// One deleter for all four OpenSSL types; overload resolution picks the matching free function.
struct OVPeerStoreTlsIdentityFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
    void operator()(X509 *x) const { X509_free(x); }
    void operator()(BIO *b) const { BIO_free(b); }
    void operator()(BIGNUM *b) const { BN_free(b); }
};

// Copies the bytes, because the memory still belongs to the BIO and goes away with it.
QByteArray OVPeerStoreTlsIdentity_bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(length));
}

}

OVPeerStoreTlsIdentity OVPeerStoreTlsIdentity::generate()
{
    OVPeerStoreTlsIdentity identity;
    std::unique_ptr<EVP_PKEY, OVPeerStoreTlsIdentityFree> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, OVPeerStoreTlsIdentityFree> cert(X509_new());
    std::unique_ptr<BIGNUM, OVPeerStoreTlsIdentityFree> serial(BN_new());
    if (!key || !cert || !serial || BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1)
        return identity;
    // The field counts from zero, so 2 means X.509 version 3.
    X509_set_version(cert.get(), 2);
    BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()));
    // Validity runs from an hour ago to 365 days ahead, so a clock slightly behind still finds it
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * 365);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Orvanta peer"), -1, -1, 0);
    // Issuer equal to subject is what makes it self-signed. Signing follows because the signature
    // covers every field set above.
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return identity;

    std::unique_ptr<BIO, OVPeerStoreTlsIdentityFree> certBio(BIO_new(BIO_s_mem()));
    std::unique_ptr<BIO, OVPeerStoreTlsIdentityFree> keyBio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key's PEM text is unencrypted.
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1
        || PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return identity;
    identity.certificate = QSslCertificate(OVPeerStoreTlsIdentity_bioBytes(certBio.get()), QSsl::Pem);
    identity.privateKey = QSslKey(OVPeerStoreTlsIdentity_bioBytes(keyBio.get()), QSsl::Ec, QSsl::Pem);
    return identity;
}
