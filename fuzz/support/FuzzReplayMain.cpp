// The regression run of a fuzz target without libFuzzer: every file of the folders (or the files)
// named on the command line is fed to the target once, in name order. A crash, a sanitizer report
// or an assertion ends the process as it would under the fuzzer; CTest reports the failure.
#include "support/FuzzSupport.h"
#include "support/TestWatchdog.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

QStringList inputFiles(const QString &argument)
{
    const QFileInfo info(argument);
    if (info.isFile())
        return {info.filePath()};
    QStringList files;
    QDirIterator it(argument, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

}

int main(int argc, char **argv)
{
    // A replay that hangs prints its stacks and ends; the last input it named is the one.
    TestWatchdog::startFromEnvironment();
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << inputFiles(QString::fromLocal8Bit(argv[i]));
    FuzzSupport::initialize();

    QElapsedTimer timer;
    timer.start();
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray data = file.readAll();
        std::fprintf(stderr, "%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(data.size()));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.constData()), static_cast<size_t>(data.size()));
    }
    FuzzSupport::finish();
    std::fprintf(stderr, "%lld inputs replayed in %lld ms\n", static_cast<long long>(files.size()),
                 static_cast<long long>(timer.elapsed()));
    return files.isEmpty() ? 1 : 0;
}
