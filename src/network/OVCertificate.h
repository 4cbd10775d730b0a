/*
 * Holds one parsed certificate together with the values read from it. Callers get their first
 * instance from the static factory, because the default constructor is private. Each setter
 * changes its own field alone, so the raw bytes, the Qt certificate and the derived texts agree
 * only as long as callers replace them together.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <optional>

// A certificate described for display and checks.
class OVCertificate
{
public:
    // Nothing when the bytes are not a DER certificate.
    static std::optional<OVCertificate> certificateWithData(const QByteArray &der);

    const QSslCertificate &certificate() const { return m_certificate; }
    void setCertificate(const QSslCertificate &v) { m_certificate = v; }
    const QByteArray &certificateData() const { return m_certificateData; }
    void setCertificateData(const QByteArray &v) { m_certificateData = v; }
    const QSslKey &publicKey() const { return m_publicKey; }
    void setPublicKey(const QSslKey &v) { m_publicKey = v; }
    const std::optional<QString> &certificateCommonName() const { return m_commonName; }
    void setCertificateCommonName(const std::optional<QString> &v) { m_commonName = v; }
    const std::optional<QString> &certificateSummary() const { return m_summary; }
    void setCertificateSummary(const std::optional<QString> &v) { m_summary = v; }
    const std::optional<QString> &issuer() const { return m_issuer; }
    void setIssuer(const std::optional<QString> &v) { m_issuer = v; }
    const std::optional<QDateTime> &expirationDate() const { return m_expirationDate; }
    void setExpirationDate(const std::optional<QDateTime> &v) { m_expirationDate = v; }

    // commonName, summary, issuer and expiration as "label = value" lines joined by CR LF.
    QString description() const;

private:
    OVCertificate() = default;

    QSslCertificate m_certificate;
    QByteArray m_certificateData;
    // Stays a null key when the factory found the key unreadable, so test isNull() before using
    // it.
    QSslKey m_publicKey;
    std::optional<QString> m_commonName;
    // Equal to the common name when there is one, otherwise the first non-empty fallback field of
    // the subject.
    std::optional<QString> m_summary;
    std::optional<QString> m_issuer;
    std::optional<QDateTime> m_expirationDate;
};
