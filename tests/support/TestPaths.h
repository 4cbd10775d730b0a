#pragma once
#include <QProcessEnvironment>
#include <QString>

class QProcess;

// Places the tests find at run time, relative to the build folder.
namespace TestPaths {
// tests/data of the source tree.
QString dataDir();
QString dataFile(const QString &relativePath);
// The app executable built beside the tests.
QString appBinary();
// What the build made for a first start (OVBundle::preparedFolderPath() of the built app).
QString preparedFolder();
// A program of tools/ built beside the tests ("orvanta_demo_server").
QString toolBinary(const QString &name);
// The source tree the build was made from (tests/data's parent's parent).
QString sourceRoot();
// The environment an app process of a test runs in: this process's, offscreen, with the web
// engine's sandbox off as in CTest.
QProcessEnvironment appEnvironment();
// The environment scripts/run.sh runs in from a test: this build's binaries (no build of its own),
// offscreen, the file secret store, a quiet log and no managed configuration of the test's.
QProcessEnvironment runScriptEnvironment();
// Ends an app process a test started: asked to terminate, killed when it does not.
void stopApp(QProcess &process);
}
