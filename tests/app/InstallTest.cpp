// `cmake --install` into a prefix of the user's choice, as the README tells: the app, its
// libraries and resources, the launcher and the file types in their freedesktop places, and the
// installed app starts from there.
#include "support/TestAppHome.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using AppInstall = TestAppHomeFixture;

QString installRun(const QString &program, const QStringList &arguments, int *exitCode, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        *exitCode = -1;
        return QString::fromLocal8Bit(process.readAll());
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// The folders a program or library names for finding the libraries it needs (its run path), as
// readelf prints them; an empty name stands for the current folder.
QStringList installRunPath(const QString &readelf, const QString &file)
{
    int code = 0;
    const QString dynamic = installRun(readelf, {QStringLiteral("-dW"), file}, &code);
    if (code != 0)
        return {QStringLiteral("(readelf failed: %1)").arg(dynamic)};
    const qsizetype at = dynamic.indexOf(QStringLiteral("Library runpath: ["));
    if (at < 0)
        return {};
    const qsizetype start = at + qsizetype(qstrlen("Library runpath: ["));
    return dynamic.mid(start, dynamic.indexOf(QLatin1Char(']'), start) - start).split(QLatin1Char(':'));
}

// Built or installed, the app and its libraries look for libraries only beside themselves, never
// in the folder the app happens to be started from.
TEST_F(AppInstall, TheAppAndItsLibrariesLookForLibrariesOnlyBesideThemselves)
{
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    ASSERT_FALSE(readelf.isEmpty());
    const QString build = QFileInfo(TestPaths::appBinary()).dir().absoluteFilePath(QStringLiteral(".."));
    for (const char *file : {"app/orvanta", "src/liborvanta.so", "src/liborvanta_ondemand.so", "src/liborvanta_qpdf.so", "src/liborvanta_pdfdraw.so"}) {
        const QStringList folders = installRunPath(readelf, build + QLatin1Char('/') + QLatin1String(file));
        EXPECT_FALSE(folders.isEmpty()) << file;
        for (const QString &folder : folders)
            EXPECT_TRUE(folder.startsWith(QLatin1String("$ORIGIN"))) << file << ": " << folders.join(QLatin1Char(':')).toStdString();
    }
}

TEST_F(AppInstall, InstallsIntoAPrefixWithALauncherAndFileTypesTheDesktopAccepts)
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(cmake.isEmpty());
    ASSERT_FALSE(validate.isEmpty()) << "desktop-file-utils is one of the packages scripts/setup.sh installs";
    const QString prefix = appHome().path(QStringLiteral("prefix with space"));
    const QString build = QFileInfo(TestPaths::appBinary()).dir().absoluteFilePath(QStringLiteral(".."));
    int code = 0;
    const QString installed = installRun(cmake, {QStringLiteral("--install"), build, QStringLiteral("--prefix"), prefix}, &code);
    ASSERT_EQ(code, 0) << installed.toStdString();

    QStringList installedFiles = {QStringLiteral("bin/orvanta"), QStringLiteral("lib/orvanta/liborvanta.so"),
                                  QStringLiteral("lib/orvanta/liborvanta_ondemand.so"), QStringLiteral("lib/orvanta/liborvanta_qpdf.so"),
                                  QStringLiteral("lib/orvanta/liborvanta_pdfdraw.so"),
                                  QStringLiteral("share/orvanta/resources/Info.plist"),
                                  QStringLiteral("share/orvanta/resources/Newsticker20/newsticker.html"),
                                  QStringLiteral("share/orvanta/prepared/OrvantaApp2.sqlite"),
                                  QStringLiteral("share/applications/orvanta.desktop"), QStringLiteral("share/mime/packages/orvanta.xml")};
    // The first screen's drawings the build prepared, every one of them.
    const QStringList preparedDrawings = QDir(TestPaths::preparedFolder() + QStringLiteral("/Drawings")).entryList(QDir::Files);
    EXPECT_FALSE(preparedDrawings.isEmpty());
    for (const QString &drawing : preparedDrawings)
        installedFiles << QStringLiteral("share/orvanta/prepared/Drawings/") + drawing;
    for (const QString &path : std::as_const(installedFiles))
        EXPECT_TRUE(QFileInfo::exists(prefix + QLatin1Char('/') + path)) << path.toStdString();
    // They name the shipped files by their path in the resources, size and time (in seconds):
    // the install keeps the files' times to the second.
    const QString logo = QStringLiteral("/icons/OrvantaLogoNew_night.svg");
    EXPECT_EQ(QFileInfo(prefix + QStringLiteral("/share/orvanta/resources") + logo).lastModified().toSecsSinceEpoch(),
              QFileInfo(TestPaths::sourceRoot() + QStringLiteral("/resources") + logo).lastModified().toSecsSinceEpoch());
    if (const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf")); !readelf.isEmpty()) {
        for (const char *file : {"bin/orvanta", "lib/orvanta/liborvanta.so", "lib/orvanta/liborvanta_ondemand.so"}) {
            const QStringList folders = installRunPath(readelf, prefix + QLatin1Char('/') + QLatin1String(file));
            EXPECT_FALSE(folders.isEmpty()) << file;
            for (const QString &folder : folders)
                EXPECT_TRUE(folder.startsWith(QLatin1String("$ORIGIN"))) << file << ": " << folders.join(QLatin1Char(':')).toStdString();
        }
    }

    // The launcher passes the desktop's own check and names the installed program by its path.
    const QString desktop = prefix + QStringLiteral("/share/applications/orvanta.desktop");
    const QString verdict = installRun(validate, {desktop}, &code);
    EXPECT_EQ(code, 0) << verdict.toStdString();
    EXPECT_TRUE(verdict.trimmed().isEmpty()) << verdict.toStdString();
    QFile launcher(desktop);
    ASSERT_TRUE(launcher.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(launcher.readAll());
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"%1/bin/orvanta\" %U\n").arg(prefix))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("x-scheme-handler/orvanta;")));

    // The file types are in the prefix's MIME database: an .eff file is a flight folder there.
    QFile globs(prefix + QStringLiteral("/share/mime/globs2"));
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        GTEST_SKIP() << "no update-mime-database to build the prefix's MIME database";
    ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
    const QString patterns = QString::fromUtf8(globs.readAll());
    EXPECT_TRUE(patterns.contains(QStringLiteral("application/x-orvanta-flight-folder:*.eff"))) << patterns.left(400).toStdString();
    EXPECT_TRUE(patterns.contains(QStringLiteral("application/x-orvanta-backup:*.ovb")));

    // The installed app finds its libraries and resources by itself and starts. Its first start
    // finds the prepared drawings under the installed share folder: it draws no SVG file (Qt Svg
    // stays unmapped) and keeps no drawing of its own.
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("ORVANTA_RESOURCES_DIR"));
    env.remove(QStringLiteral("ORVANTA_PREPARED_DIR"));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    const QString loaderLog = appHome().path(QStringLiteral("loader"));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), loaderLog);
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(prefix + QStringLiteral("/bin/orvanta"), {QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(app.waitForStarted(10000));
    const qint64 pid = app.processId();
    ASSERT_TRUE(app.waitForFinished(60000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAll().toStdString();
    QFile loaded(QStringLiteral("%1.%2").arg(loaderLog).arg(pid));
    ASSERT_TRUE(loaded.open(QIODevice::ReadOnly)) << loaded.fileName().toStdString();
    const QString libraries = QString::fromLocal8Bit(loaded.readAll());
    EXPECT_TRUE(libraries.contains(QStringLiteral("/lib/orvanta/liborvanta.so"))) << "the installed library";
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Svg.so"))) << "an SVG file drawn at the first start";
    EXPECT_EQ(QDir(homePath() + QStringLiteral("/Library/Caches/Drawings")).entryList(QDir::Files), QStringList());
}

}
