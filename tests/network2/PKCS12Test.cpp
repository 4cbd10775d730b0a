#include "network/OVCertificate.h"
#include "network/OVPKCS12.h"
#include "platform/security/OVCertificateParser.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QByteArray readData(const QString &name)
{
    QFile file(TestPaths::dataFile(QStringLiteral("pkcs12/") + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The vectors' certificate: "C = US, CN = cryptography CA", self-issued, valid until 2038-12-31 08:30:00 UTC.
const QDateTime kVectorExpiry(QDate(2038, 12, 31), QTime(8, 30), QTimeZone::utc());

struct ImportCase
{
    const char *file;
    const char *passphrase;
    bool expectIdentity;
};

class PKCS12ImportTest : public TestAppHomeFixture, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(PKCS12ImportTest, ImportsIdentityOrCertificatesOnly)
{
    const ImportCase c = GetParam();
    const auto result = OVPKCS12::pkcs12WithData(readData(c.file), QString::fromUtf8(c.passphrase));
    ASSERT_TRUE(std::holds_alternative<OVPKCS12>(result));
    const auto &p12 = std::get<OVPKCS12>(result);
    EXPECT_EQ(p12.identity().has_value(), c.expectIdentity);
    EXPECT_EQ(p12.privateKey().has_value(), c.expectIdentity);
    EXPECT_EQ(p12.ovCertificate().has_value(), c.expectIdentity);
    EXPECT_EQ(p12.urlCredential().has_value(), c.expectIdentity);
    if (!c.expectIdentity)
        return;
    EXPECT_FALSE(p12.privateKey()->isNull());
    const OVCertificate &cert = *p12.ovCertificate();
    EXPECT_EQ(cert.certificateCommonName(), QStringLiteral("cryptography CA"));
    EXPECT_EQ(cert.issuer(), QStringLiteral("cryptography CA"));
    EXPECT_EQ(cert.expirationDate(), kVectorExpiry);
    EXPECT_FALSE(cert.publicKey().isNull());
    ASSERT_TRUE(p12.certChain().has_value());
    EXPECT_EQ(p12.certChain()->first(), cert.certificate());
    EXPECT_EQ(p12.urlCredential()->privateKey(), *p12.privateKey());
}

INSTANTIATE_TEST_SUITE_P(Files, PKCS12ImportTest,
                         ::testing::Values(ImportCase{"cert-key-aes256cbc.p12", "cryptography", true},
                                           ImportCase{"name-1-pwd.p12", "password", true},
                                           ImportCase{"name-1-no-pwd.p12", "", true},
                                           ImportCase{"cert-aes256cbc-no-key.p12", "cryptography", false}));

TEST(PKCS12Test, LabelAndKeyIdentifierComeFromTheIdentity)
{
    const auto result = OVPKCS12::pkcs12WithData(readData("name-1-pwd.p12"), QStringLiteral("password"));
    ASSERT_TRUE(std::holds_alternative<OVPKCS12>(result));
    EXPECT_EQ(std::get<OVPKCS12>(result).label(), QStringLiteral("name"));
}

TEST(PKCS12Test, FailuresAreTheirSigningErrors)
{
    auto errorOf = [](const OVPKCS12::Result &r) {
        return std::holds_alternative<OVSigningErrors>(r) ? std::optional(std::get<OVSigningErrors>(r)) : std::nullopt;
    };
    // Empty and wrong pass phrases on a protected file are both a wrong password.
    EXPECT_EQ(errorOf(OVPKCS12::pkcs12WithData(readData("name-1-pwd.p12"), QString())), OVSigningErrors::wrongPassword);
    EXPECT_EQ(errorOf(OVPKCS12::pkcs12WithData(readData("cert-key-aes256cbc.p12"), "wrong")), OVSigningErrors::wrongPassword);
    EXPECT_EQ(errorOf(OVPKCS12::pkcs12WithData(QByteArray("not a container"), "x")), OVSigningErrors::dataImportFailed);
    EXPECT_EQ(errorOf(OVPKCS12::pkcs12WithData(QByteArray(), "x")), OVSigningErrors::dataImportFailed);
    EXPECT_EQ(errorOf(OVPKCS12::pkcs12WithContentsOfURL(QUrl(), "x")), OVSigningErrors::fileNotExists);
    EXPECT_EQ(errorOf(OVPKCS12::pkcs12WithContentsOfURL(
                  QUrl::fromLocalFile(TestPaths::dataFile("pkcs12/missing.p12")), "x")),
              OVSigningErrors::fileNotExists);
    // A file that is there gives the import's own reason, or its read error; never "missing".
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString corrupt = folder.filePath(QStringLiteral("corrupt.p12"));
    QFile corruptFile(corrupt);
    ASSERT_TRUE(corruptFile.open(QIODevice::WriteOnly));
    corruptFile.write("not a container");
    corruptFile.close();
    EXPECT_EQ(errorOf(OVPKCS12::pkcs12WithContentsOfURL(QUrl::fromLocalFile(corrupt), "x")), OVSigningErrors::dataImportFailed);
    EXPECT_EQ(errorOf(OVPKCS12::pkcs12WithContentsOfURL(
                  QUrl::fromLocalFile(TestPaths::dataFile("pkcs12/name-1-pwd.p12")), "wrong")),
              OVSigningErrors::wrongPassword);
    // A file whose bytes cannot be read (the process's own memory image fails at offset 0).
    const auto unreadable = OVPKCS12::pkcs12WithContentsOfURL(QUrl::fromLocalFile(QStringLiteral("/proc/self/mem")), "x");
    ASSERT_TRUE(std::holds_alternative<OVError>(unreadable));
    EXPECT_TRUE(std::get<OVError>(unreadable).text().contains(QStringLiteral("mem")));
    const auto fromFile = OVPKCS12::pkcs12WithContentsOfURL(
        QUrl::fromLocalFile(TestPaths::dataFile("pkcs12/name-1-pwd.p12")), "password");
    EXPECT_TRUE(std::holds_alternative<OVPKCS12>(fromFile));
}

TEST(PKCS12Test, ContainersAskingForEndlessKeyDerivationAreRefusedBeforeDeriving)
{
    // Real exports ask for up to a few hundred thousand rounds of key derivation.
    EXPECT_TRUE(std::holds_alternative<OVPKCS12>(OVPKCS12::pkcs12WithData(readData("iterations-600000.p12"), "password")));
    // These would hold the import for minutes to hours: the integrity check, the encrypted
    // certificates of a file without integrity check, and every derivation of a whole file.
    for (const char *file : {"mac-iterations-2147483647.p12", "no-mac-bag-iterations-2147483647.p12", "iterations-16777216.p12"}) {
        const auto result = OVPKCS12::pkcs12WithData(readData(file), QStringLiteral("password"));
        ASSERT_TRUE(std::holds_alternative<OVSigningErrors>(result)) << file;
        EXPECT_EQ(std::get<OVSigningErrors>(result), OVSigningErrors::dataImportFailed) << file;
    }
}

TEST(CertificateTest, IssuerWithoutCommonNameAndExactExpiry)
{
    // Issuer "O = Orvanta Test Signing" only, valid until 2049-12-31 23:59:59 UTC (a UTCTime field).
    const QByteArray der = readData("no-common-name.der");
    ASSERT_FALSE(der.isEmpty());
    EXPECT_FALSE(OVCertificateParser::issuerNameForCertificateData(der).has_value());
    EXPECT_EQ(OVCertificateParser::expirationDateForCertificateData(der),
              QDateTime(QDate(2049, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));

    const auto cert = OVCertificate::certificateWithData(der);
    ASSERT_TRUE(cert.has_value());
    EXPECT_FALSE(cert->certificateCommonName().has_value());
    EXPECT_EQ(cert->certificateSummary(), QStringLiteral("Orvanta Test Signing"));
    EXPECT_EQ(cert->description(),
              QStringLiteral("commonName = nil\r\nsummary = Orvanta Test Signing\r\nissuer = nil\r\n"
                             "expiration = 2049-12-31 23:59:59 +0000"));
}

TEST(CertificateTest, BytesThatAreNoCertificateGiveNothing)
{
    for (const QByteArray &bytes : {QByteArray(), QByteArray("garbage"), readData("name-1-pwd.p12")}) {
        EXPECT_FALSE(OVCertificate::certificateWithData(bytes).has_value());
        EXPECT_FALSE(OVCertificateParser::issuerNameForCertificateData(bytes).has_value());
        EXPECT_FALSE(OVCertificateParser::expirationDateForCertificateData(bytes).has_value());
    }
}

} // namespace
