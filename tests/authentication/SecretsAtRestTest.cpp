#include "authentication/AuthenticationFixture.h"

#include "core/OVPathUtilities.h"
#include "model/OVPersistency.h"
#include "platform/files/OVPrivateFiles.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QDirIterator>
#include <sys/stat.h>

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

// The app's data folder and everything in it are the user's alone: no other account of the
// machine may read the settings, the store, the logs or the secret store's files. What an earlier
// version left readable (and the log this fixture opened first) is closed off too.
TEST_F(SecretsAtRestTest, TheAppHomeIsTheUsersAlone)
{
    const QString home = OVPathUtilities::applicationHomeFolderPath();
    const QString stale = QDir(home).filePath(QStringLiteral("Library/Caches/stale.txt"));
    QDir().mkpath(QFileInfo(stale).absolutePath());
    QFile old(stale);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("written by an earlier version");
    old.close();
    ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    const unsigned previousMask = OVPrivateFiles::restrictToUser(home);
    OVPrivateFiles::tightenTree(home);

    // Settings, secret store, store file and log, as a first-generation sign-in writes them.
    server.firstGeneration().acceptUser(QStringLiteral("jdoe"), OVAuthenticationController::encryptWithString(QStringLiteral("s3cret")),
                                        QStringLiteral("acme"));
    useFirstGeneration();
    storeCredentials();
    AuthOutcome login;
    session()->authenticateWithUser(QStringLiteral("jdoe"), QString(), QString(), login.login());
    ASSERT_TRUE(waitFor(login));
    ASSERT_TRUE(login.success) << login.errorText().toStdString();
    OVSecretStore::sharedInstance()->setSecret(QStringLiteral("orvanta-test"), QStringLiteral("jdoe"), "secret");
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_TRUE(context);
    context->insertNewObjectForEntityForName(QStringLiteral("LinkListItem"));
    ASSERT_TRUE(context->save());
    OVLog::info(QStringLiteral("a line for the log file"));
    OVLog::flush();
    ::umask(mode_t(previousMask));

    QStringList open;
    QStringList kinds;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        if (S_ISLNK(info.st_mode))
            continue;
        const mode_t wanted = S_ISDIR(info.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR);
        if ((info.st_mode & 07777) != wanted)
            open << QStringLiteral("%1 %2").arg(QString::number(info.st_mode & 07777, 8), path.mid(home.size()));
        if (path.contains(QLatin1String("/Preferences/")))
            kinds << QStringLiteral("settings");
        else if (path.endsWith(QLatin1String(".sqlite")))
            kinds << QStringLiteral("store");
        else if (path.contains(QLatin1String("/Logs/")))
            kinds << QStringLiteral("log");
        else if (path.contains(QLatin1String("/Keychain/")))
            kinds << QStringLiteral("secret store");
    }
    struct stat top {};
    ASSERT_EQ(::lstat(QFile::encodeName(home).constData(), &top), 0);
    EXPECT_EQ(top.st_mode & 07777, mode_t(S_IRWXU));
    EXPECT_EQ(open, QStringList());
    // The walk saw each kind of file, so the modes above are theirs.
    for (const char *kind : {"settings", "store", "log", "secret store"})
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind;
}

}
