// A start that changes nothing writes nothing: the second start on the same home leaves the
// settings file and the keychain items as the first one left them (same files, same inodes,
// same modification times), so no synced write stands between the launch and the first screen.
#include "platform/foundation/OVPropertyList.h"
#include "platform/keychain/OVSecretStore.h"
#include "preferences/OVKeychainItemWrapper.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a write leaves on a file or folder: a new inode (a file replaced by rename) or a new
// modification time (written in place, or an entry added, renamed or removed in a folder).
struct StartUpWritesStamp
{
    QString path;
    bool exists = false;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    bool operator==(const StartUpWritesStamp &) const = default;
};

void PrintTo(const StartUpWritesStamp &stamp, std::ostream *out)
{
    *out << stamp.path.toStdString() << (stamp.exists ? "" : " (missing)") << " inode " << stamp.inode << " mtime "
         << stamp.modifiedNs;
}

StartUpWritesStamp startUpWritesStampOf(const QString &path)
{
    StartUpWritesStamp stamp;
    stamp.path = path;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.inode = info.st_ino;
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

class StartUpWrites : public TestAppHomeFixture
{
protected:
    // The settings file, the keychain folder and every item in it, and their folders.
    QList<StartUpWritesStamp> stamps() const
    {
        const QString preferences = appHome().filePath(QStringLiteral("Library/Preferences"));
        const QString keychain = appHome().filePath(QStringLiteral("Library/Keychain"));
        QList<StartUpWritesStamp> all = {startUpWritesStampOf(preferences),
                                         startUpWritesStampOf(preferences + QStringLiteral("/com.orvanta.app.plist")),
                                         startUpWritesStampOf(keychain)};
        for (const QFileInfo &entry : QDir(keychain).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            all.append(startUpWritesStampOf(entry.filePath()));
        return all;
    }

    void startAndQuit()
    {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(TestPaths::appBinary(), {QStringLiteral("--quit-after-start")});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(app.waitForFinished(60000));
        ASSERT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    }
};

using W = OVKeychainItemWrapper;

TEST_F(StartUpWrites, TheSecondStartOnTheSameHomeWritesNeitherSettingsNorKeychain)
{
    // A crew member signed in on an earlier run: the login item is stored. The service-login item
    // (no service account configured) is not.
    {
        W login(W::loginDataIdentifier());
        login.setObject(W::kSecAttrAccessibleAfterFirstUnlock, W::kSecAttrAccessible);
        login.setObject(W::loginDataIdentifier(), W::kSecAttrService);
        login.setObject(QStringLiteral("crew1"), W::kSecAttrAccount);
        login.setObject(QStringLiteral("secret"), W::kSecValueData);
    }
    TestAppHome::runResetHooks();

    ASSERT_NO_FATAL_FAILURE(startAndQuit()); // the first start on this home sets things up
    const QList<StartUpWritesStamp> before = stamps();
    ASSERT_TRUE(before.at(1).exists) << "the first start wrote no settings file";
    ASSERT_NO_FATAL_FAILURE(startAndQuit());
    EXPECT_EQ(stamps(), before);

    // Nothing was lost on the way: the login is still there, the service item still absent.
    TestAppHome::runResetHooks();
    W login(W::loginDataIdentifier());
    EXPECT_EQ(login.objectForKey(W::kSecAttrAccount), QVariant(QStringLiteral("crew1")));
    EXPECT_EQ(login.objectForKey(W::kSecValueData), QVariant(QStringLiteral("secret")));
    EXPECT_FALSE(OVSecretStore::sharedInstance()->secret(W::secretServiceName(), W::serviceLoginDataIdentifier()));
}

// A fresh start sets up the settings in one write of the file, not one per key nor one per step:
// from the launch to the quit the file is put in place (made from a nameless file, or renamed
// over the old one) exactly once, and it holds what the start set.
TEST_F(StartUpWrites, AFreshStartWritesTheSettingsFileOnce)
{
    const QString folder = appHome().filePath(QStringLiteral("Library/Preferences"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    ASSERT_NO_FATAL_FAILURE(startAndQuit());
    int replaced = 0;
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (ssize_t length; (length = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + length;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(at);
            if (event->len > 0 && QString::fromLocal8Bit(event->name) == QLatin1String("com.orvanta.app.plist"))
                ++replaced;
            at += sizeof(struct inotify_event) + event->len;
        }
    }
    ::close(watch);
    const QString file = folder + QStringLiteral("/com.orvanta.app.plist");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(replaced, 1) << "the settings file was written " << replaced << " times";
    // What the start-up set last, its version stamp, is in it.
    const auto stored = OVPropertyList::readFile(file);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->toMap().value(QStringLiteral("currentAppVersion")).toString().isEmpty());
}

}
