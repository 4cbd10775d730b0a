/*
 * Builds test input on disk and reads it back. Archives go straight through libzip, which collects
 * the entries and writes the file at the close; the tree functions loop over the single-file ones,
 * and failures come back as false or as empty content.
 */
#include "support/FixtureBuilders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

bool FixtureBuilders::writeZip(const QString &zipPath, const QList<ZipEntry> &entries)
{
    QFile::remove(zipPath);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const ZipEntry &entry : entries) {
        zip_int64_t index = -1;
        unsigned type = S_IFREG;
        if (entry.kind == ZipEntry::Directory) {
            index = zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_RAW);
            type = S_IFDIR;
        } else {
            // At least one byte is requested, since malloc(0) may return null. The memory comes
            // from malloc because the final 1 below lets libzip release it with free.
            void *copy = std::malloc(size_t(qMax<qsizetype>(1, entry.data.size())));
            std::memcpy(copy, entry.data.constData(), size_t(entry.data.size()));
            zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(entry.data.size()), 1);
            if (!source) {
                std::free(copy);
                zip_discard(archive);
                return false;
            }
            index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
            // libzip takes over the source only when the add succeeds; after a failure it still
            // belongs to this function.
            if (index < 0)
                zip_source_free(source);
            if (entry.kind == ZipEntry::SymbolicLink)
                type = S_IFLNK;
        }
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
        // Unix keeps file type and permissions in the upper 16 bits of the attributes: a regular
        // file with mode 0644 gives 0100644, or 0x81A4, stored as 0x81A40000.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(type | (entry.mode & 07777)) << 16);
    }
    return zip_close(archive) == 0;
}

// Stops at the first file that fails; those already written stay on disk.
bool FixtureBuilders::writeTree(const QString &root, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!writeFile(root + QLatin1Char('/') + it.key(), it.value()))
            return false;
    }
    return true;
}

// Hidden files are included. Empty directories leave no trace in the result, and a file that
// cannot be opened appears with empty content.
QMap<QString, QByteArray> FixtureBuilders::readTree(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).isSymLink())
            continue;
        files.insert(base.relativeFilePath(path), readFile(path));
    }
    return files;
}

bool FixtureBuilders::writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// An empty result can mean an empty file or one that could not be opened.
QByteArray FixtureBuilders::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both arguments are inserted as they are, without escaping.
QByteArray FixtureBuilders::xmlText(const QByteArray &body, const QByteArray &stylesheetHref)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (!stylesheetHref.isEmpty())
        text += "<?xml-stylesheet type=\"text/xsl\" href=\"" + stylesheetHref + "\"?>\n";
    return text + body;
}
