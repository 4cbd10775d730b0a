#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Files other devices send, or other applications hand over, into the transfer area. One rule
// for every road: a name is used only when it is one plain, visible component other than
// "peerStore"; it replaces only a regular file of that name, and every write goes through a
// temporary file of a short name of its own beside the target (unnamed while it is written,
// where the file system allows), renamed over the target once whole: a failed or killed write
// leaves nothing and the old file stays whole. What was refused, replaced or could not be
// stored is said on screen (OVAlertPresenter).
namespace OVTransferReceivedFile {

enum class Placement { stored, replaced, refused, failed };

// The path in the root for the name; empty when the name is refused.
QString targetPath(const QString &root, const QString &name);
// The name a TCP sender's file is kept under: its MIME type's extension added when it has none,
// every space removed.
QString nameForReceivedFile(const QString &fileName, const QString &mimeType);
// The extension of the transfer protocol's MIME table; empty for a type not in it.
QString mapMimeType(const QString &mimeType);
Placement writeData(const QString &root, const QString &name, const QByteArray &data);
// Moves (copies, then removes) the file at localPath in under the name.
Placement moveFile(const QString &root, const QString &name, const QString &localPath);
// Puts a copy of source at target whole or not at all (a folder or a link at target is never
// replaced); removes source when asked and the copy is in place. replaced tells whether a file
// stood at target before.
bool replaceFile(const QString &source, const QString &target, bool removeSource, bool *replaced = nullptr);
bool stored(Placement placement);

// Tells the crew what became of the file of that name (nothing for a plain store).
void announce(Placement placement, const QString &name);

// The transfer area's taker of files sent over the device-to-device protocol (module
// "transfer"): stores the file in the root under nameForReceivedFile, says on screen what
// happened and answers whether the file is kept. Main thread.
bool takeProtocolFile(const QVariantMap &protocolMessage);
// Makes takeProtocolFile the taker of the protocol's "transfer" files, whether or not the tab
// was opened; a taker already there (a test's own) stays.
void takeProtocolFiles();

}
