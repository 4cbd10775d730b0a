#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslKey>
#include <QString>

#include <optional>

// RSA signatures with PKCS#1 v1.5 padding and SHA-512 as the message digest, and the check that a
// signer's certificate chains to a trusted certificate, over OpenSSL.
//
// The digest is applied by the algorithm: callers pass the message itself. Keys come as QSslKey
// (what the PKCS#12 import hands out) and certificates as DER bytes. Nothing is kept between calls;
// any thread.
class OVRSASignature
{
public:
    // Whether the key is an RSA private key that can sign.
    static bool canSign(const QSslKey &privateKey);
    // The signature, or nothing when the key cannot be used or the operation fails.
    static std::optional<QByteArray> sign(const QSslKey &privateKey, const QByteArray &message);
    // Whether the signature over the message was made with the key of the DER certificate.
    // False for bytes that are no certificate, a key that is not RSA, or a wrong signature.
    static bool verify(const QByteArray &certificateDer, const QByteArray &message, const QByteArray &signature);

    // Whether the DER certificate's public key can be decoded. Some keys (an algorithm named wrongly,
    // broken parameters) make the TLS layer's key accessor crash, so this is asked first.
    static bool hasReadablePublicKey(const QByteArray &certificateDer);

    // Whether the DER certificate chains to one of the trusted certificates (each DER or PEM
    // bytes; any of them may stand as the anchor, an intermediate as well as a root) with every
    // certificate of the chain within its validity period at the given time. A reason for the
    // log goes to reason when it fails.
    static bool isTrustedCertificate(const QByteArray &certificateDer, const QList<QByteArray> &trustedCertificates,
                                     const QDateTime &at, QString *reason = nullptr);
};
