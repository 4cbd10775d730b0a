#include "authentication/AuthenticationFixture.h"

#include "core/OVPathUtilities.h"
#include "platform/logging/OVLog.h"

#include <QDirIterator>

namespace {

// After a login and a logout on both server generations, with every log line written to the
// app's log file, no file of the app home (settings, logs, secret store, caches) holds the
// password or a token in the clear.
class SecretsAtRestTest : public AuthenticationFixture
{
protected:
    void SetUp() override
    {
        AuthenticationFixture::SetUp();
        m_level = OVLog::maximumLevel();
        OVLog::setMaximumLevel(OVLog::Verbose);
        ASSERT_TRUE(OVLog::startFileLogging(OVPathUtilities::orvantaLogsFolderPath()));
    }
    void TearDown() override
    {
        OVLog::stopFileLogging();
        OVLog::setMaximumLevel(m_level);
        AuthenticationFixture::TearDown();
    }

    // The files under the test's whole temporary folder that contain one of the texts.
    QStringList filesHolding(const QList<QByteArray> &secrets) const
    {
        OVLog::flush();
        QStringList found;
        QDirIterator it(const_cast<SecretsAtRestTest *>(this)->appHome().rootPath(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = file.readAll();
            for (const QByteArray &secret : secrets) {
                if (content.contains(secret) || content.contains(secret.toBase64()))
                    found << path + QStringLiteral(" holds ") + QString::fromUtf8(secret.left(6)) + QStringLiteral("...");
            }
        }
        return found;
    }

private:
    OVLog::Level m_level = OVLog::Info;
};

TEST_F(SecretsAtRestTest, NoPasswordOrTokenInAnyFile)
{
    const QString password = QStringLiteral("Pw-7hQ2-unique-secret");
    server.firstGeneration().acceptUser(QStringLiteral("jdoe"), OVAuthenticationController::encryptWithString(password),
                                        QStringLiteral("acme"));
    server.identity().acceptUser(QStringLiteral("jdoe"), password, QStringLiteral("Jo Doe"));
    server.identityProvider().acceptUser(QStringLiteral("jdoe"), password);

    // Configuration hands over the password as a setting, as managed configuration does.
    preferences()->setUser(QStringLiteral("jdoe"));
    preferences()->setPassword(password);

    useFirstGeneration();
    AuthOutcome firstGeneration;
    session()->authenticateWithUser(QStringLiteral("jdoe"), password, QStringLiteral("acme"), firstGeneration.login());
    ASSERT_TRUE(waitFor(firstGeneration));
    ASSERT_TRUE(firstGeneration.success) << firstGeneration.errorText().toStdString();

    useSecondGeneration();
    AuthOutcome secondGeneration;
    session()->authenticateWithUser(QStringLiteral("jdoe"), password, QStringLiteral("acme"), secondGeneration.login());
    ASSERT_TRUE(waitFor(secondGeneration));
    ASSERT_TRUE(secondGeneration.success) << secondGeneration.errorText().toStdString();
    const QByteArray identityToken = session()->token().toUtf8();

    AuthOutcome grant;
    session()->acquireTokenWithCompletionHandler(grant.tokens());
    ASSERT_TRUE(waitFor(grant));
    ASSERT_TRUE(grant.success) << grant.errorText().toStdString();
    ASSERT_TRUE(session()->token().startsWith(QStringLiteral("eyJ")));
    AuthOutcome refreshed;
    session()->refreshToken(refreshed.tokens());
    ASSERT_TRUE(waitFor(refreshed));
    ASSERT_TRUE(refreshed.success);

    const QList<QByteArray> secrets = {password.toUtf8(), identityToken, session()->token().toUtf8(),
                                       session()->refreshToken().toUtf8(), session()->idToken().toUtf8(),
                                       server.identityProvider().issuedAccessTokens().first().toUtf8()};
    for (const QByteArray &secret : secrets)
        ASSERT_GE(secret.size(), 4);
    EXPECT_EQ(filesHolding(secrets), QStringList());
    // The log was written, so the search covered it.
    EXPECT_FALSE(OVLog::logFiles().isEmpty());

    session()->logout();
    EXPECT_EQ(filesHolding(secrets), QStringList());
    EXPECT_TRUE(session()->token().isNull());
}

}
