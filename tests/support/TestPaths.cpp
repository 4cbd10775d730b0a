#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>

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
