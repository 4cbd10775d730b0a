#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// Reads a PKCS#12 container with OpenSSL. Tells a wrong pass phrase (the integrity check fails)
// apart from a container that cannot be decoded at all. A container that asks for more rounds of
// pass-phrase key derivation than real exports use (a million in one derivation, four in all) is
// refused as undecodable before any derivation runs: it would hold the import for hours.
class OVPKCS12Reader
{
public:
    enum class Status { Ok, WrongPassword, DecodeFailed };

    struct Contents
    {
        QString friendlyName;                // the identity certificate's label, when the file names one
        QByteArray localKeyId;               // the identity certificate's local key identifier
        QSslKey privateKey;                  // null when the file carries no key
        QSslCertificate certificate;         // the certificate that belongs to the key; null without one
        QList<QSslCertificate> certificates; // the identity's certificate first, then the others in file order
    };

    static Status read(const QByteArray &data, const QString &passphrase, Contents *contents);
};
