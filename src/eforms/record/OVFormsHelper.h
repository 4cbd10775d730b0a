#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Helpers over form packages and their files, used by eForms, briefings, backups and system
// files: pack a folder or files, unpack, UUID and MD5 texts. Stateless.
//
// Archives come from servers and peers: unpacking refuses entries that would leave the folder
// (absolute names, "..", links) and writes nothing then; packing replaces an archive only with a
// complete new one.
class OVFormsHelper
{
public:
    OVFormsHelper() = delete;

    // Packs the folder's content with entry paths relative to it. An existing archive is replaced
    // only by a complete new one; on failure it stays as it was. Whether that succeeded.
    static bool compressFolder(const QString &folderPath, const QString &zipPath);
    // Packs the listed files, each under its bare name; same replacement rule.
    static bool compressFiles(const QStringList &filePaths, const QString &zipPath);

    // Unpacks the archive into the folder (created when missing), synchronously; no entry may
    // leave the folder, and a refused or damaged archive writes nothing. Whether that succeeded.
    static bool expandZipFile(const QString &zipPath, const QString &folderPath);
    // The same on the shared background queue; the completion runs there with the result.
    static void expandZipFile(const QString &zipPath, const QString &folderPath, std::function<void(bool succeeded)> completion);

    // Deletes the file or folder; whether that succeeded.
    static bool removeDirectory(const QString &path);
    // A new random UUID in its 36-character text form.
    static QString UUIDString();
    // MD5 of the file's bytes as 32 upper-case hexadecimal digits; empty when it cannot be read.
    static QString MD5HashFromFile(const QString &filePath);
    // folder/fileName.extension.
    static QString localPathInFolder(const QString &folder, const QString &fileName, const QString &extension);
};
