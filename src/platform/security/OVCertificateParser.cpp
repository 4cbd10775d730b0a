/*
 * Reads the issuer's common name and the expiry date out of a DER certificate. Both methods decode
 * the bytes anew, share no state and return nothing when a piece is missing or malformed. They
 * only read fields; no signature or chain is verified.
 */
#include "OVCertificateParser.h"
#include "OVOpenSSLPointers_p.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <openssl/asn1.h>
#include <openssl/x509.h>

namespace {

OVX509Ptr decode(const QByteArray &der)
{
    if (der.isEmpty())
        return {};
    // d2i_X509 advances the pointer it is given, so it gets a local copy.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    return OVX509Ptr(d2i_X509(nullptr, &p, der.size()));
}

} // namespace

std::optional<QString> OVCertificateParser::issuerNameForCertificateData(const QByteArray &der)
{
    OVX509Ptr cert = decode(der);
    if (!cert)
        return std::nullopt;
    // Points into the certificate, as do the entry and its data, so cert must stay alive until the
    // text is copied.
    X509_NAME *issuer = X509_get_issuer_name(cert.get());
    if (!issuer)
        return std::nullopt;
    // Searching from -1 starts at the first entry, so the first common name wins if there are
    // several.
    const int index = X509_NAME_get_index_by_NID(issuer, NID_commonName, -1);
    if (index < 0)
        return std::nullopt;
    X509_NAME_ENTRY *entry = X509_NAME_get_entry(issuer, index);
    ASN1_STRING *data = entry ? X509_NAME_ENTRY_get_data(entry) : nullptr;
    if (!data)
        return std::nullopt;
    // Names in other string types (BMP, T61) are converted so the text is always UTF-8.
    unsigned char *utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0)
        return std::nullopt;
    // Copies the text, after which the buffer OpenSSL allocated must be freed.
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

std::optional<QDateTime> OVCertificateParser::expirationDateForCertificateData(const QByteArray &der)
{
    OVX509Ptr cert = decode(der);
    if (!cert)
        return std::nullopt;
    const ASN1_TIME *notAfter = X509_get0_notAfter(cert.get());
    if (!notAfter)
        return std::nullopt;
    // Certificates store either a two-digit or a four-digit year; converting gives one layout to
    // slice. The result is a new object to free, unlike notAfter, which belongs to cert.
    ASN1_GENERALIZEDTIME *generalized = ASN1_TIME_to_generalizedtime(notAfter, nullptr);
    if (!generalized)
        return std::nullopt;
    const QByteArray text(reinterpret_cast<const char *>(ASN1_STRING_get0_data(generalized)),
                          ASN1_STRING_length(generalized));
    ASN1_GENERALIZEDTIME_free(generalized);
    // Fourteen digits are needed for date and time.
    if (text.size() < 14)
        return std::nullopt;
    // "20300102030405Z" gives 2030-01-02 and 03:04:05. Text that is not a number reads as 0, which
    // makes a month or day invalid below.
    auto number = [&](int from, int count) { return text.mid(from, count).toInt(); };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(8, 2), number(10, 2), number(12, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}
