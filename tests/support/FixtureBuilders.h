#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// Small fixtures built on the fly: zip archives written with libzip directly (so they can hold
// entries our own writer refuses to make, such as "../evil", "/abs" or links that lead out),
// file trees, and XML texts.
namespace FixtureBuilders {

struct ZipEntry
{
    enum Kind { File, Directory, SymbolicLink };
    QByteArray name;      // stored exactly as given
    QByteArray data;      // file content, or the link target
    Kind kind = File;
    unsigned mode = 0644; // permission bits stored with the entry

    static ZipEntry file(const QByteArray &name, const QByteArray &data, unsigned mode = 0644)
    {
        return {name, data, File, mode};
    }
    static ZipEntry directory(const QByteArray &name) { return {name, {}, Directory, 0755}; }
    static ZipEntry link(const QByteArray &name, const QByteArray &target) { return {name, target, SymbolicLink, 0777}; }
};

// Writes an archive holding the entries in order; false when libzip refuses.
bool writeZip(const QString &zipPath, const QList<ZipEntry> &entries);

// Creates files (parents included) from relative path -> content.
bool writeTree(const QString &root, const QMap<QString, QByteArray> &files);
// Every regular file below root as relative path -> content (links are not followed).
QMap<QString, QByteArray> readTree(const QString &root);

bool writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);

// An XML text: the declaration, an optional stylesheet instruction, then the body.
QByteArray xmlText(const QByteArray &body, const QByteArray &stylesheetHref = {});

}
