// Files handed to the app on its command line and by a second start to the running app.
#include "platform/application/OVSingleInstance.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// (Not the fixture builders: their zip library maps libcrypto at start, which this program's
// start-up load test must find unmapped.)
bool handOverWrite(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray handOverRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileHandOverApp : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        TestPaths::stopApp(primary);
        TestAppHomeFixture::TearDown();
    }
    void startPrimary(const QStringList &arguments = {})
    {
        primary.setProcessEnvironment(TestPaths::appEnvironment());
        primary.start(TestPaths::appBinary(), arguments);
        ASSERT_TRUE(primary.waitForStarted(10000));
        ASSERT_TRUE(TestWait::until([&] { return logText().contains(QStringLiteral("Start-up finished")); }, 60000))
            << primary.readAllStandardError().toStdString();
    }
    // A second start with these arguments; it must hand them over and quit by itself.
    void startSecond(const QStringList &arguments)
    {
        QProcess second;
        second.setProcessEnvironment(TestPaths::appEnvironment());
        second.start(TestPaths::appBinary(), arguments);
        ASSERT_TRUE(second.waitForStarted(10000));
        ASSERT_TRUE(second.waitForFinished(30000)) << "the second start does not quit";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_EQ(primary.state(), QProcess::Running);
    }
    // What a client of the socket sends, as it is.
    static bool sendRaw(const QByteArray &message)
    {
        QLocalSocket socket;
        socket.connectToServer(OVSingleInstance::defaultServerName());
        if (!socket.waitForConnected(5000))
            return false;
        socket.write(message);
        socket.waitForBytesWritten(5000);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(5000);
        return true;
    }
    QString documents(const QString &relative = {}) const { return QDir(homePath() + QStringLiteral("/Documents")).filePath(relative); }
    QString userFile(const QString &name, const QByteArray &data) const
    {
        const QString path = appHome().path(QStringLiteral("Downloads/") + name);
        EXPECT_TRUE(handOverWrite(path, data));
        return path;
    }
    static bool arrived(const QString &path, const QByteArray &data)
    {
        return TestWait::until([&] { return QFileInfo(path).isFile() && handOverRead(path) == data; }, 30000);
    }

    QProcess primary;
};

TEST_F(FileHandOverApp, FilesOfTheFirstStartAndOfASecondStartLandInTheTransferArea)
{
    const QString first = userFile(QStringLiteral("Briefing notes.txt"), "notes");
    startPrimary({first});
    EXPECT_TRUE(arrived(documents(QStringLiteral("Briefing notes.txt")), "notes"));
    EXPECT_TRUE(QFileInfo::exists(OVSingleInstance::defaultServerName())) << "the socket lives in the app home";
    EXPECT_TRUE(OVSingleInstance::defaultServerName().startsWith(homePath() + QLatin1Char('/')));

    // A second start hands its file (as a file URL, the way the desktop passes it) over.
    const QString manual = userFile(QStringLiteral("manual.pdf"), "%PDF-1.4 manual");
    startSecond({QUrl::fromLocalFile(manual).toString()});
    EXPECT_TRUE(arrived(documents(QStringLiteral("manual.pdf")), "%PDF-1.4 manual"));

    // With a source application the file lands as output.txt in that application's folder.
    const QString report = userFile(QStringLiteral("report.pdf"), "%PDF-1.4 report");
    startSecond({QStringLiteral("--source-app"), QStringLiteral("com.example.reader"), report});
    EXPECT_TRUE(arrived(documents(QStringLiteral("com.example.reader/output.txt")), "%PDF-1.4 report"));

    // The user's own files stay where they were, as they were.
    for (const auto &[path, data] : {std::pair{first, QByteArray("notes")}, {manual, QByteArray("%PDF-1.4 manual")},
                                     {report, QByteArray("%PDF-1.4 report")}})
        EXPECT_EQ(handOverRead(path), data) << path.toStdString();
}

TEST_F(FileHandOverApp, TheRunningAppTakesOnlyWellFormedRequestsForFilesThatExist)
{
    startPrimary();
    const QString evil = userFile(QStringLiteral("evil.txt"), "evil");
    const QByteArray evilPath = QFile::encodeName(evil).toPercentEncoding();
    const QByteArray refused[] = {
        "file " + evilPath + "\n",                                                     // no header
        "orvanta-open 2\nfile " + evilPath + "\n",                                     // unknown version
        "orvanta-open 1\nfile " + evilPath,                                            // cut off mid-line
        "orvanta-open 1\nrun " + evilPath + "\n",                                      // unknown key
        "orvanta-open 1\nfile Downloads%2Fevil.txt\n",                                 // relative path
        "orvanta-open 1\nfile " + QFile::encodeName(appHome().path("Downloads/x/../evil.txt")).toPercentEncoding()
            + "\n",                                                                    // not a clean path
        "orvanta-open 1\nsource-app a\nsource-app b\nfile " + evilPath + "\n",         // two sources
        "orvanta-open 1\nlink https%3A%2F%2Fexample.com\nfile " + evilPath + "\n",     // foreign link
        "orvanta-open 1\nfile %FF%FE\nfile " + evilPath + "\n",                        // not UTF-8
        "orvanta-open 1\n" + QByteArray("file ").append(evilPath).append('\n').repeated(17), // too many
    };
    for (const QByteArray &message : refused)
        ASSERT_TRUE(sendRaw(message)) << message.toStdString();
    // A well-formed request for a file that does not exist, and one whose file is there.
    ASSERT_TRUE(sendRaw("orvanta-open 1\nfile " + QFile::encodeName(appHome().path("Downloads/absent.txt")).toPercentEncoding() + "\n"));
    const QString good = userFile(QStringLiteral("good.txt"), "good");
    ASSERT_TRUE(sendRaw("orvanta-open 1\nfile " + QFile::encodeName(good).toPercentEncoding() + "\n"));

    EXPECT_TRUE(arrived(documents(QStringLiteral("good.txt")), "good"));
    // Every request has been read once the log tells of each.
    const auto count = [&](const char *text) { return logText().count(QLatin1String(text)); };
    EXPECT_TRUE(TestWait::until([&] { return count("request refused") == int(std::size(refused)); }, 30000))
        << logText().toStdString();
    EXPECT_TRUE(TestWait::until([&] { return count("no such file, left out") == 1; }, 30000));
    EXPECT_FALSE(QFileInfo::exists(documents(QStringLiteral("evil.txt"))));
    EXPECT_FALSE(QFileInfo::exists(documents(QStringLiteral("absent.txt"))));
    EXPECT_EQ(primary.state(), QProcess::Running);
}

TEST_F(FileHandOverApp, AHomeTooDeepForASocketPathListensInTheUsersRuntimeFolder)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString deep = appHome().path(QString(120, QLatin1Char('d')));
    qputenv("XDG_DATA_HOME", QFile::encodeName(deep));
    const QString name = OVSingleInstance::defaultServerName();
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_FALSE(name.startsWith(deep));
    EXPECT_TRUE(name.startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/')))
        << name.toStdString();
    EXPECT_NE(name, OVSingleInstance::defaultServerName()) << "each home has a name of its own";
    OVSingleInstance instance(name);
    EXPECT_TRUE(instance.listen());
    EXPECT_TRUE(QFileInfo::exists(name));
    instance.close();
    EXPECT_FALSE(QFileInfo::exists(name));
}

} // namespace
