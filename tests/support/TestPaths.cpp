/*
 * Finds the build's files from where the running test executable stands and handles the child
 * processes that tests start from there. Each path hangs on one root, the parent of the
 * executable's folder, so the application object must exist before any of them is asked for. Both
 * environments begin as a copy of this process's own, in which an inserted value replaces an
 * inherited one.
 */
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {
QString buildRoot()
{
    // Test executables live in <build>/tests.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    return dir.absolutePath();
}
}

QString TestPaths::dataDir() { return buildRoot() + QStringLiteral("/testdata"); }
QString TestPaths::dataFile(const QString &relativePath) { return dataDir() + QLatin1Char('/') + relativePath; }
QString TestPaths::appBinary() { return buildRoot() + QStringLiteral("/app/orvanta"); }
QString TestPaths::preparedFolder() { return buildRoot() + QStringLiteral("/prepared"); }
QString TestPaths::toolBinary(const QString &name) { return buildRoot() + QStringLiteral("/tools/") + name; }
// The link is resolved before the two steps up: /src/tests/data/../.. gives /src, while the
// unresolved path would lead out of the build folder instead.
QString TestPaths::sourceRoot()
{
    // testdata is a link to the source tree's tests/data.
    return QDir::cleanPath(QFileInfo(dataDir()).canonicalFilePath() + QStringLiteral("/../.."));
}

QProcessEnvironment TestPaths::appEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu --no-sandbox"));
    return env;
}

void TestPaths::stopApp(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The app gets 30 seconds to shut down by itself. The last wait collects a killed process, for
    // up to 10 seconds more, and returns at once when the first wait already saw the end.
    process.terminate();
    if (!process.waitForFinished(30000))
        process.kill();
    process.waitForFinished(10000);
}

QProcessEnvironment TestPaths::runScriptEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_RUN_NO_BUILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ORVANTA_BUILD_DIR"), QFileInfo(TestPaths::appBinary()).absoluteDir().absoluteFilePath(QStringLiteral("..")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANTA_SECRET_BACKEND"), QStringLiteral("file"));
    environment.insert(QStringLiteral("ORVANTA_LOG_QUIET"), QStringLiteral("1"));
    // A value inherited from the test's own process would otherwise reach the script.
    environment.remove(QStringLiteral("ORVANTA_MANAGED_CONFIGURATION"));
    return environment;
}
