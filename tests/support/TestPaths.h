#pragma once
#include <QString>

// Places the tests find at run time, relative to the build folder.
namespace TestPaths {
// tests/data of the source tree.
QString dataDir();
QString dataFile(const QString &relativePath);
// The app executable built beside the tests.
QString appBinary();
}
