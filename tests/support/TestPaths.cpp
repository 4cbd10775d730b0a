#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
QString TestPaths::toolBinary(const QString &name) { return buildRoot() + QStringLiteral("/tools/") + name; }
QString TestPaths::sourceRoot()
{
    // testdata is a link to the source tree's tests/data.
    return QDir::cleanPath(QFileInfo(dataDir()).canonicalFilePath() + QStringLiteral("/../.."));
}
