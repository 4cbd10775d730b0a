// Zip archives from servers and peers: listed, then unpacked into a temporary folder. Whatever the
// outcome, nothing may appear beside the destination and no link inside it may lead out of it.
#include "support/FuzzSupport.h"

#include "platform/files/OVZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

// The message goes to stderr first, since abort() ends the process and libFuzzer then keeps the
// input.
void zipArchiveFinding(const char *what, const QString &path)
{
    std::fprintf(stderr, "zip_archive: %s: %s\n", what, qPrintable(path));
    std::abort();
}

// Called whether or not the unpacking succeeded, as a failed one may leave files behind too.
void checkConfined(const QString &base, const QString &destination)
{
    // QDir::System also lists links whose target does not exist, which a plain listing leaves out.
    const QStringList beside = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : beside) {
        if (name != QFileInfo(destination).fileName())
            zipArchiveFinding("left beside the destination", name);
    }
    // The links below are resolved, so the root has to be as well, or a temporary folder reached
    // through a link would match none of them. It is empty when no destination was created.
    const QString root = QFileInfo(destination).canonicalFilePath();
    if (root.isEmpty())
        return;
    // Without FollowSymlinks the walk lists a link but does not descend through it.
    QDirIterator it(destination, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isSymLink())
            continue;
        const QString resolved = info.canonicalFilePath();
        // The added slash tells siblings apart: "/t/outer" starts with the root "/t/out" but not
        // with "/t/out/".
        if (!resolved.isEmpty() && resolved != root && !resolved.startsWith(root + QLatin1Char('/')))
            zipArchiveFinding("link leads out of the destination", info.filePath());
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QString zipPath = FuzzSupport::path(QStringLiteral("archive.zip"));
    if (!FuzzSupport::writeFile(zipPath, FuzzSupport::bytes(data, size)))
        return 0;
    OVZipArchive::entriesOfZipFile(zipPath);
    const QString base = FuzzSupport::path(QStringLiteral("unzip"));
    // Remains of an earlier input would otherwise be blamed on this one.
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    const QString destination = base + QStringLiteral("/out");
    OVZipArchive::unzipFile(zipPath, destination);
    checkConfined(base, destination);
    QDir(base).removeRecursively();
    return 0;
}
