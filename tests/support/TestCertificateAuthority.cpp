/*
 * Makes a test certificate authority and a server certificate signed by it, in memory with
 * OpenSSL, and hands them out as PEM text. generate() creates both keys, builds and signs the
 * authority, uses it to issue the server certificate, and encodes the results last. A failure
 * before the encoding returns early with m_error set and no PEM filled in. The OpenSSL objects sit
 * in unique_ptrs, so the early returns free them as well.
 */
#include "support/TestCertificateAuthority.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// The free function is a template argument, so the deleter has no state and a unique_ptr using it
// needs no function pointer at run time.
template <typename T, void (*F)(T *)>
struct Deleter
{
    void operator()(T *p) const { F(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
// BIO_free() returns an int and so doesn't fit Deleter's void function parameter; this wrapper
// drops the result.
void freeBio(BIO *bio) { BIO_free(bio); }
using Bio = std::unique_ptr<BIO, Deleter<BIO, freeBio>>;

QString opensslError(const char *what)
{
    char buffer[256] = {0};
    // Takes the oldest entry off this thread's OpenSSL error queue, so call it once per failure,
    // before other OpenSSL calls add to the queue.
    ERR_error_string_n(ERR_get_error(), buffer, sizeof buffer);
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLatin1(buffer));
}

PKey newKey()
{
    return PKey(EVP_EC_gen("P-256"));
}

// The value uses OpenSSL's configuration syntax, where a leading "critical," marks the extension
// as critical. Call this before X509_sign(), because the signature covers the extensions.
bool addExtension(X509 *cert, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context supplies the certificates that some values are computed from: "hash" uses the
    // subject's key, "keyid" the issuer's identifier.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
    if (!ext)
        return false;
    // X509_add_ext() stores a copy, so ext is freed here whether or not it was added; -1 appends
    // it at the end.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Returns a certificate that is not signed yet: the caller adds the extensions and then signs. A
// null issuer makes it name itself as issuer, as a root does.
Cert newCertificate(EVP_PKEY *subjectKey, const QByteArray &commonName, X509 *issuer, long validSeconds)
{
    Cert cert(X509_new());
    if (!cert)
        return {};
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    // A random serial, so that certificates of different runs never look alike to a client.
    std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>> serial(BN_new());
    BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()));
    // Starts an hour back so that small clock differences do not matter.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // Counted from now, not from the start date, so the whole period is validSeconds plus the hour
    // above.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), validSeconds);
    X509_set_pubkey(cert.get(), subjectKey);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Orvanta Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName.constData()), -1, -1, 0);
    // Must match the issuer's subject name exactly, since clients find the issuing certificate by
    // it.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

QByteArray certificatePem(X509 *cert)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // data points into the BIO's own memory, so the bytes are copied before bio is freed on
    // return.
    return QByteArray(data, int(size));
}

QByteArray privateKeyPem(EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase are given, so the key is written unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

}

const TestCertificateAuthority &TestCertificateAuthority::shared()
{
    // Generated on the first call and kept until the process ends. A failed result is kept too,
    // with no second attempt.
    static const TestCertificateAuthority authority = generate();
    return authority;
}

TestCertificateAuthority TestCertificateAuthority::generate(const QStringList &dnsNames, const QStringList &ipAddresses)
{
    TestCertificateAuthority result;
    constexpr long year = 365L * 24 * 3600;

    PKey caKey = newKey();
    PKey serverKey = newKey();
    if (!caKey || !serverKey) {
        result.m_error = opensslError("key generation");
        return result;
    }

    // Valid for two years against the server certificate's one, so the authority does not expire
    // first.
    Cert ca = newCertificate(caKey.get(), "Orvanta Test Authority", nullptr, 2 * year);
    // The checks stop at the first failure, and signing comes last. The subject key identifier has
    // to be in place here because the server's "keyid:always" is taken from it later and fails
    // without it.
    if (!ca || !addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE")
        || !addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign")
        || !addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash")
        || X509_sign(ca.get(), caKey.get(), EVP_sha256()) <= 0) {
        result.m_error = opensslError("authority certificate");
        return result;
    }

    QStringList altNames;
    for (const QString &dns : dnsNames)
        altNames << QStringLiteral("DNS:") + dns;
    for (const QString &ip : ipAddresses)
        altNames << QStringLiteral("IP:") + ip;
    // The first DNS name, or the first IP address when there are no DNS names. For a.test and
    // b.test the common name is a.test, and the alternative names become "DNS:a.test,DNS:b.test".
    const QByteArray commonName = (dnsNames.isEmpty() ? ipAddresses.value(0) : dnsNames.first()).toUtf8();

    Cert server = newCertificate(serverKey.get(), commonName, ca.get(), year);
    // Issued by ca and signed with caKey, not with the server's own key. The alternative names are
    // left out when both lists are empty.
    if (!server || !addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE")
        || !addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyAgreement")
        || !addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth")
        || !addExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash")
        || !addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always")
        || (!altNames.isEmpty() && !addExtension(server.get(), ca.get(), NID_subject_alt_name, altNames.join(QLatin1Char(',')).toUtf8()))
        || X509_sign(server.get(), caKey.get(), EVP_sha256()) <= 0) {
        result.m_error = opensslError("server certificate");
        return result;
    }

    // The authority's private key is not exported and is freed on return, so the result can't
    // issue further certificates.
    result.m_caPem = certificatePem(ca.get());
    result.m_serverPem = certificatePem(server.get());
    result.m_serverKeyPem = privateKeyPem(serverKey.get());
    if (!result.isValid())
        result.m_error = opensslError("PEM encoding");
    return result;
}
