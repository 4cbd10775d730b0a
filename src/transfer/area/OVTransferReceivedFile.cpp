/*
 * Puts files that arrive from outside into the transfer area, either from bytes in memory or from
 * a file on disk. takeProtocolFile reads the message, settles the name and calls writeData or
 * moveFile; both go through receivedFilePlace, which has targetPath check the name before anything
 * is written. The content reaches the target by a rename, of the source itself or of a temporary
 * file that receivedFileWriteWhole has filled and synced. The outcome comes back as a Placement,
 * which announce turns into a message and stored into a yes or no.
 */
#include "transfer/area/OVTransferReceivedFile.h"

#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "transfer/area/OVFolderManager.h"
#include "transfer/devices/OVProtocolFileTakers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes everything the source gives into a new file in folder and renames it to target. The
// file has no name while it is written (O_TMPFILE), else a short hidden one, so that a name as
// long as the file system allows still gets its temporary file.
bool receivedFileWriteWhole(const QString &folder, const QString &target, const std::function<bool(int fd)> &fill)
{
    const QByteArray folderPath = QFile::encodeName(folder);
    const QByteArray targetPath = QFile::encodeName(target);
    // The temporary name is 24 characters whatever the target is called. It lies in the target's
    // folder because rename works only within one file system.
    const QByteArray temporary = QFile::encodeName(
        QDir(folder).filePath(QStringLiteral(".ov-%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))));
    bool named = false;
    int fd = -1;
#ifdef O_TMPFILE
    // Fails where the file system does not support unnamed files; fd then stays negative and the
    // named file below is tried.
    fd = ::open(folderPath.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
    if (fd < 0) {
        // O_EXCL makes the open fail if the name exists, even as a link, so no other entry is
        // written through.
        fd = ::open(temporary.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        named = true;
    }
    if (fd < 0)
        return false;
    // Synced before the rename, so that after a crash the target's name does not stand for content
    // that never reached the disk.
    bool ok = fill(fd) && ::fsync(fd) == 0;
    // linkat cannot replace an existing entry, so the file is first linked under the temporary
    // name and then renamed over the target. This has to happen before close, since an unnamed
    // file vanishes with its last descriptor. AT_SYMLINK_FOLLOW is needed because the /proc entry
    // is itself a link to the open file.
    if (ok && !named) {
        const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd);
        ok = ::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, temporary.constData(), AT_SYMLINK_FOLLOW) == 0;
        named = ok;
    }
    ::close(fd);
    if (ok)
        ok = std::rename(temporary.constData(), targetPath.constData()) == 0;
    // Covers a failed fill, sync or rename. When named is false there is no directory entry to
    // remove.
    if (!ok && named)
        ::unlink(temporary.constData());
    return ok;
}

bool receivedFileWriteAll(int fd, const char *data, qint64 size)
{
    // write may accept fewer bytes than asked, so the loop moves on by what was taken and repeats
    // a call that a signal interrupted. Size 0 writes nothing and succeeds, which leaves an empty
    // file.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool receivedFileIsRegular(const QString &path)
{
    // lstat looks at the entry itself, so a link to a regular file does not count as one.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

OVTransferReceivedFile::Placement receivedFilePlace(const QString &root, const QString &name,
                                                    const std::function<bool(const QString &target, bool *replaced)> &write)
{
    // The write callback runs only with an accepted target. It must set replaced itself, since the
    // choice between the stored and replaced results rests on that flag.
    const QString target = OVTransferReceivedFile::targetPath(root, name);
    if (target.isEmpty())
        return OVTransferReceivedFile::Placement::refused;
    bool replaced = false;
    if (!write(target, &replaced)) {
        OVLog::info(QStringLiteral("Transfer area: could not write the received file %1").arg(name));
        return OVTransferReceivedFile::Placement::failed;
    }
    if (replaced)
        OVLog::info(QStringLiteral("Transfer area: the received file replaced %1").arg(name));
    return replaced ? OVTransferReceivedFile::Placement::replaced : OVTransferReceivedFile::Placement::stored;
}

}

QString OVTransferReceivedFile::targetPath(const QString &root, const QString &name)
{
    // Refusing a leading dot also keeps received files off the ".ov-" names that temporary files
    // use.
    if (!OVSafePath::isSafeComponent(name) || name.startsWith(QLatin1Char('.')) || name == OVFolderManager::peerStoreFolderName()) {
        OVLog::info(QStringLiteral("Transfer area: refused the received file name %1").arg(name));
        return {};
    }
    const QString target = OVSafePath::childPath(root, name);
    const QFileInfo existing(target);
    // isFile() follows links, so a link to a regular file would pass the last test; it is ruled
    // out separately. Folders and other special entries are refused here too.
    if (target.isEmpty() || existing.isSymLink() || (existing.exists() && !existing.isFile())) {
        OVLog::info(QStringLiteral("Transfer area: refused the received file name %1").arg(name));
        return {};
    }
    return target;
}

QString OVTransferReceivedFile::mapMimeType(const QString &mimeType)
{
    // The table peers send by, as it stands (text files become "xml").
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("application/octet-stream"), QStringLiteral("unknown")},
        {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
        {QStringLiteral("text/plain"), QStringLiteral("xml")},
        {QStringLiteral("application/epub+zip"), QStringLiteral("epub")},
        {QStringLiteral("application/zip"), QStringLiteral("zip")},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
        {QStringLiteral("application/orvanta.html+zip"), QStringLiteral("zip")},
        {QStringLiteral("text/html"), QStringLiteral("xml")},
        {QStringLiteral("application/msword"), QStringLiteral("doc")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"), QStringLiteral("docx")},
        {QStringLiteral("application/vnd.ms-excel"), QStringLiteral("xls")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"), QStringLiteral("xlsx")},
        {QStringLiteral("application/vnd.ms-powerpoint"), QStringLiteral("ppt")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"), QStringLiteral("pptx")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpeg")},
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("audio/mpeg"), QStringLiteral("mpeg")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
    };
    // The match is exact, so a type with parameters, such as "text/plain; charset=utf-8", finds
    // nothing.
    for (const auto &[type, extension] : table)
        if (type == mimeType)
            return extension;
    return {};
}

QString OVTransferReceivedFile::nameForReceivedFile(const QString &fileName, const QString &mimeType)
{
    QString name = fileName;
    // "flight plan" sent as application/pdf becomes "flightplan.pdf", while "my report.txt" keeps
    // its extension whatever the type says. With an unlisted type the name stays without one.
    if (QFileInfo(name).suffix().isEmpty()) {
        const QString extension = mapMimeType(mimeType);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
    }
    name.remove(QLatin1Char(' '));
    return name;
}

bool OVTransferReceivedFile::stored(Placement placement)
{
    return placement == Placement::stored || placement == Placement::replaced;
}

OVTransferReceivedFile::Placement OVTransferReceivedFile::writeData(const QString &root, const QString &name, const QByteArray &data)
{
    // Whether a file stood there is recorded before the write, because afterwards the target is a
    // regular file in either case.
    return receivedFilePlace(root, name, [&data](const QString &target, bool *replaced) {
        *replaced = receivedFileIsRegular(target);
        return receivedFileWriteWhole(QFileInfo(target).absolutePath(), target,
                                      [&data](int fd) { return receivedFileWriteAll(fd, data.constData(), data.size()); });
    });
}

OVTransferReceivedFile::Placement OVTransferReceivedFile::moveFile(const QString &root, const QString &name, const QString &localPath)
{
    return receivedFilePlace(root, name, [&localPath](const QString &target, bool *replaced) {
        // The source is to be removed, so after a success localPath no longer serves as a copy;
        // after a failure it is left where it was.
        return replaceFile(localPath, target, true, replaced);
    });
}

bool OVTransferReceivedFile::replaceFile(const QString &source, const QString &target, bool removeSource, bool *replaced)
{
    const QFileInfo existing(target);
    // Tested here as well as in targetPath, because callers can reach replaceFile without going
    // through it.
    if (existing.isSymLink() || existing.isDir())
        return false;
    const bool hadFile = receivedFileIsRegular(target);
    // A file that is ours to move (a received spool, a handed-over copy) on the same file system
    // takes the target's place in one rename; elsewhere it is copied.
    if (removeSource && receivedFileIsRegular(source)
        && std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
        if (replaced)
            *replaced = hadFile;
        return true;
    }
    // Reached when the source is to be kept, is not a regular file, or could not be renamed, for
    // example across file systems.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const bool placed = receivedFileWriteWhole(existing.absolutePath(), target, [&in](int fd) {
        QByteArray chunk;
        // Reads at most 1 MiB at a time, so a large file is never held in memory whole.
        while (!(chunk = in.read(1 << 20)).isEmpty()) {
            if (!receivedFileWriteAll(fd, chunk.constData(), chunk.size()))
                return false;
        }
        // An empty chunk can mean the end of the file or a read error. Only a true end may count
        // as success, or a cut-off copy would be renamed over the target.
        return in.error() == QFileDevice::NoError && in.atEnd();
    });
    if (!placed)
        return false;
    in.close();
    if (replaced)
        *replaced = hadFile;
    // Comes last, once the copy is in place. The result of the removal does not change the answer,
    // which speaks for the target alone.
    if (removeSource)
        QFile::remove(source);
    return true;
}

void OVTransferReceivedFile::announce(Placement placement, const QString &name)
{
    switch (placement) {
    case Placement::stored:
        return;
    case Placement::replaced:
        OVAlertPresenter::presentAlert(OVLocalizedString("Transfer Area"),
                                       OVLocalizedString("The file %1 was replaced by the file received.").arg(name));
        return;
    case Placement::refused:
        OVAlertPresenter::presentAlert(OVLocalizedString("Transfer Area"),
                                       OVLocalizedString("The file name %1 cannot be used in the transfer area. The file was not stored.").arg(name));
        return;
    case Placement::failed:
        OVAlertPresenter::presentAlert(OVLocalizedString("Transfer Area"),
                                       OVLocalizedString("The received file %1 could not be saved.").arg(name));
        return;
    }
}

bool OVTransferReceivedFile::takeProtocolFile(const QVariantMap &protocolMessage)
{
    const QString module = protocolMessage.value(QStringLiteral("Module")).toString();
    const QString fileName = protocolMessage.value(QStringLiteral("FileName")).toString();
    // A large file arrives on disk and is taken from there now: what is not taken is removed after.
    const QString receivedPath = protocolMessage.value(QStringLiteral("DataFile")).toString();
    // DataFile takes precedence: when it is set, Data is not read.
    const QByteArray data = receivedPath.isEmpty() ? protocolMessage.value(QStringLiteral("Data")).toByteArray() : QByteArray();
    // These messages are turned down without an alert. Empty Data is turned down too, but an empty
    // file named by DataFile goes on to be stored.
    if (module != QLatin1String("transfer") || (data.isEmpty() && receivedPath.isEmpty()) || fileName.isEmpty())
        return false;
    // The name is settled before it is checked, so the check sees the final form: " .hidden" loses
    // its space and is then refused for its leading dot.
    const QString name = nameForReceivedFile(fileName, protocolMessage.value(QStringLiteral("OriginFileType")).toString());
    // Into the root, whatever folder is shown.
    const QString root = OVPathUtilities::applicationDocumentsFolderPath();
    // The root must exist, since the temporary file is created inside it.
    QDir().mkpath(root);
    const Placement placement = receivedPath.isEmpty() ? writeData(root, name, data) : moveFile(root, name, receivedPath);
    // Announced under the settled name, which may differ from the FileName that was sent.
    announce(placement, name);
    return stored(placement);
}

void OVTransferReceivedFile::takeProtocolFiles()
{
    if (!OVProtocolFileTakers::hasTaker(QStringLiteral("transfer")))
        OVProtocolFileTakers::setTaker(QStringLiteral("transfer"), &takeProtocolFile);
}
