#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// What the X.509 decoding of a DER certificate gives beyond the subject: issuer and expiry.
class OVCertificateParser
{
public:
    // The issuer's first common name, or nothing when the bytes are no certificate or the
    // issuer has no common name.
    static std::optional<QString> issuerNameForCertificateData(const QByteArray &der);
    // The end of the validity period in UTC, or nothing when it cannot be read.
    static std::optional<QDateTime> expirationDateForCertificateData(const QByteArray &der);
};
