#pragma once

#include <QByteArray>
#include <QString>

// Files other devices send into the transfer area. A sender's name is used only when it is one
// plain, visible component other than "peerStore"; it replaces only a regular file of that name,
// and every write goes through a temporary file renamed into place, so a failed one leaves
// nothing. Refusals are logged.
namespace OVTransferReceivedFile {

// The path in the root for the name; empty when the name is refused.
QString targetPath(const QString &root, const QString &name);
// The name a TCP sender's file is kept under: its MIME type's extension added when it has none,
// every space removed.
QString nameForReceivedFile(const QString &fileName, const QString &mimeType);
// The extension of the transfer protocol's MIME table; empty for a type not in it.
QString mapMimeType(const QString &mimeType);
bool writeData(const QString &root, const QString &name, const QByteArray &data);
// Moves (copies, then removes) the file at localPath in under the name.
bool moveFile(const QString &root, const QString &name, const QString &localPath);

}
