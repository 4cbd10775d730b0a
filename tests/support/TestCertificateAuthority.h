#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

// A throw-away certificate authority and one server certificate it signed, made at run time
// with OpenSSL (EC P-256 keys, SHA-256), all in memory. Nothing here is trusted anywhere unless
// a test adds caCertificatePem() to the trusted authorities of the client it checks.
class TestCertificateAuthority
{
public:
    // The authority made once per test process, with a server certificate for "localhost" and
    // 127.0.0.1. Generating keys takes a moment; share it unless a test needs its own.
    static const TestCertificateAuthority &shared();

    // A new authority and a server certificate for the given names and IP addresses.
    static TestCertificateAuthority generate(const QStringList &dnsNames = {QStringLiteral("localhost")},
                                             const QStringList &ipAddresses = {QStringLiteral("127.0.0.1")});

    bool isValid() const { return !m_caPem.isEmpty() && !m_serverPem.isEmpty() && !m_serverKeyPem.isEmpty(); }
    QString errorString() const { return m_error; }

    QByteArray caCertificatePem() const { return m_caPem; }
    QByteArray serverCertificatePem() const { return m_serverPem; }
    QByteArray serverPrivateKeyPem() const { return m_serverKeyPem; }

    QSslCertificate caCertificate() const { return QSslCertificate(m_caPem, QSsl::Pem); }
    QSslCertificate serverCertificate() const { return QSslCertificate(m_serverPem, QSsl::Pem); }
    QSslKey serverPrivateKey() const { return QSslKey(m_serverKeyPem, QSsl::Ec, QSsl::Pem); }

private:
    QByteArray m_caPem;
    QByteArray m_serverPem;
    QByteArray m_serverKeyPem;
    QString m_error;
};
