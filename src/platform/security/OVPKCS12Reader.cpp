#include "OVPKCS12Reader.h"
#include "OVOpenSSLPointers_p.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>

namespace {

// Each password-based key derivation of a container runs as many rounds as the file asks for, so
// a file asking for two thousand million would hold the import for hours. Real exports use a few
// thousand to a few hundred thousand; a container asking for more, in one derivation or in all
// of them together, is refused before any derivation runs.
constexpr long pkcs12MaximumIterations = 1000000;
constexpr long pkcs12MaximumTotalIterations = 4000000;

struct PKCS12IterationBudget
{
    long total = 0;

    // False when the count is beyond either limit; an unknown count costs nothing here.
    bool spend(long iterations)
    {
        if (iterations < 0)
            return true;
        if (iterations > pkcs12MaximumIterations || total > pkcs12MaximumTotalIterations - iterations)
            return false;
        total += iterations;
        return true;
    }
};

long pkcs12IntegerValue(const ASN1_INTEGER *value)
{
    // A count that does not fit a long is no real count either.
    return value ? (ASN1_INTEGER_get(value) < 0 ? LONG_MAX : ASN1_INTEGER_get(value)) : 1;
}

// The rounds of a password-based encryption algorithm (PKCS#12 or PKCS#5 v1 PBE, or PBES2 with
// PBKDF2); -1 for any other algorithm, which OpenSSL refuses or bounds itself.
long pkcs12PBEIterations(const X509_ALGOR *algorithm)
{
    const ASN1_OBJECT *object = nullptr;
    int parameterType = 0;
    const void *parameter = nullptr;
    X509_ALGOR_get0(&object, &parameterType, &parameter, algorithm);
    if (parameterType != V_ASN1_SEQUENCE || !parameter)
        return -1;
    const auto *sequence = static_cast<const ASN1_STRING *>(parameter);
    if (OBJ_obj2nid(object) != NID_pbes2) {
        std::unique_ptr<PBEPARAM, decltype(&PBEPARAM_free)> pbe(
            static_cast<PBEPARAM *>(ASN1_item_unpack(sequence, ASN1_ITEM_rptr(PBEPARAM))), PBEPARAM_free);
        return pbe ? pkcs12IntegerValue(pbe->iter) : -1;
    }
    std::unique_ptr<PBE2PARAM, decltype(&PBE2PARAM_free)> pbes2(
        static_cast<PBE2PARAM *>(ASN1_item_unpack(sequence, ASN1_ITEM_rptr(PBE2PARAM))), PBE2PARAM_free);
    if (!pbes2 || !pbes2->keyfunc || OBJ_obj2nid(pbes2->keyfunc->algorithm) != NID_id_pbkdf2)
        return -1;
    std::unique_ptr<PBKDF2PARAM, decltype(&PBKDF2PARAM_free)> kdf(
        static_cast<PBKDF2PARAM *>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbes2->keyfunc->parameter)),
        PBKDF2PARAM_free);
    return kdf ? pkcs12IntegerValue(kdf->iter) : -1;
}

bool pkcs12BagsWithinBudget(const STACK_OF(PKCS12_SAFEBAG) *bags, PKCS12IterationBudget *budget, int depth = 0)
{
    if (depth > 8)
        return false;
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_pkcs8ShroudedKeyBag: {
            const X509_ALGOR *algorithm = nullptr;
            X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
            if (algorithm && !budget->spend(pkcs12PBEIterations(algorithm)))
                return false;
            break;
        }
        case NID_safeContentsBag:
            if (!pkcs12BagsWithinBudget(PKCS12_SAFEBAG_get0_safes(bag), budget, depth + 1))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// Whether every key derivation that reading the contents runs stays within the limits. Encrypted
// parts are opened here (after their own count was checked) to see the keys inside them.
bool pkcs12ContentsWithinBudget(const PKCS12 *p12, const char *pass, int passLength, PKCS12IterationBudget *budget)
{
    const auto freeSafes = [](STACK_OF(PKCS7) *safes) { sk_PKCS7_pop_free(safes, PKCS7_free); };
    std::unique_ptr<STACK_OF(PKCS7), decltype(freeSafes)> safes(PKCS12_unpack_authsafes(p12), freeSafes);
    if (!safes)
        return true; // the parser refuses it without deriving anything
    const auto freeBags = [](STACK_OF(PKCS12_SAFEBAG) *bags) { sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free); };
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
        std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), decltype(freeBags)> bags(nullptr, freeBags);
        const int type = OBJ_obj2nid(safe->type);
        if (type == NID_pkcs7_data) {
            bags.reset(PKCS12_unpack_p7data(safe));
        } else if (type == NID_pkcs7_encrypted) {
            const X509_ALGOR *algorithm = safe->d.encrypted && safe->d.encrypted->enc_data
                ? safe->d.encrypted->enc_data->algorithm : nullptr;
            // Opened once here and once by the parser.
            const long iterations = algorithm ? pkcs12PBEIterations(algorithm) : -1;
            if (!budget->spend(iterations) || !budget->spend(iterations))
                return false;
            bags.reset(PKCS12_unpack_p7encdata(safe, pass, passLength));
        }
        if (bags && !pkcs12BagsWithinBudget(bags.get(), budget))
            return false;
    }
    return true;
}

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
    PKCS12IterationBudget budget;
    if (PKCS12_mac_present(p12.get())) {
        const ASN1_INTEGER *macIterations = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &macIterations, p12.get());
        // Checked twice when the empty pass phrase is tried as an absent one too.
        const long iterations = pkcs12IntegerValue(macIterations);
        if (!budget.spend(iterations) || (pass.isEmpty() && !budget.spend(iterations)))
            return Status::DecodeFailed;
        if (PKCS12_verify_mac(p12.get(), passArgument, pass.size()) != 1) {
            if (!pass.isEmpty() || PKCS12_verify_mac(p12.get(), nullptr, 0) != 1)
                return Status::WrongPassword;
            passArgument = nullptr;
        }
    }
    if (!pkcs12ContentsWithinBudget(p12.get(), passArgument, passArgument ? int(pass.size()) : 0, &budget)) {
        OPENSSL_cleanse(pass.data(), pass.size());
        return Status::DecodeFailed;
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
