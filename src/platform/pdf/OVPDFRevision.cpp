#include "platform/pdf/OVPDFRevision.h"

#include "platform/foundation/OVFaultSwitch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Readers look for the last "%%EOF" near the end; an end beyond that is not a PDF's own.
constexpr qint64 kOVPDFRevisionTail = 2048;
// The steps of the walk back over an update that was never finished.
constexpr qint64 kOVPDFRevisionWindow = qint64(1) << 20;
// "startxref", an offset of up to 20 digits and the line ends around them.
constexpr qsizetype kOVPDFRevisionStartxrefReach = 48;

bool ovPDFRevisionIsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

QByteArray ovPDFRevisionRead(QIODevice &device, qint64 offset, qint64 length)
{
    if (offset < 0 || !device.seek(offset))
        return {};
    return device.read(length);
}

// Whether the section that an offset names starts there: a table ("xref") or an object (a
// cross-reference stream, "N G obj").
bool ovPDFRevisionSectionAt(QIODevice &device, qint64 offset)
{
    const QByteArray head = ovPDFRevisionRead(device, offset, 40);
    qsizetype at = 0;
    while (at < head.size() && ovPDFRevisionIsSpace(head.at(at)))
        ++at;
    if (head.mid(at, 4) == "xref")
        return true;
    for (int number = 0; number < 2; ++number) {
        const qsizetype digits = at;
        while (at < head.size() && head.at(at) >= '0' && head.at(at) <= '9')
            ++at;
        if (at == digits)
            return false;
        const qsizetype spaces = at;
        while (at < head.size() && ovPDFRevisionIsSpace(head.at(at)))
            ++at;
        if (at == spaces)
            return false;
    }
    return head.mid(at, 3) == "obj";
}

// Whether the "%%EOF" at eof of bytes (read from start of the device) closes a revision:
// "startxref" and an offset right before it, the offset naming a section that lies before.
bool ovPDFRevisionEndsAt(QIODevice &device, const QByteArray &bytes, qint64 start, qsizetype eof)
{
    const qsizetype keyword = bytes.lastIndexOf("startxref", eof);
    if (keyword < 0 || eof - keyword > kOVPDFRevisionStartxrefReach)
        return false;
    qsizetype at = keyword + 9;
    while (at < eof && ovPDFRevisionIsSpace(bytes.at(at)))
        ++at;
    qint64 offset = 0;
    const qsizetype digits = at;
    while (at < eof && bytes.at(at) >= '0' && bytes.at(at) <= '9' && at - digits < 18)
        offset = offset * 10 + (bytes.at(at++) - '0');
    if (at == digits)
        return false;
    while (at < eof && ovPDFRevisionIsSpace(bytes.at(at)))
        ++at;
    return at == eof && offset < start + keyword && ovPDFRevisionSectionAt(device, offset);
}

// Whether nothing but white space follows offset: line ends or padding after the last end.
bool ovPDFRevisionOnlySpaceFrom(QIODevice &device, qint64 offset)
{
    if (!device.seek(offset))
        return false;
    while (!device.atEnd()) {
        const QByteArray chunk = device.read(kOVPDFRevisionWindow);
        if (chunk.isEmpty())
            return false;
        for (const char c : chunk)
            if (!ovPDFRevisionIsSpace(c))
                return false;
    }
    return true;
}

bool ovPDFRevisionFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(QStringLiteral("OVPDFRevision"), OVPDFRevision::kErrorCannotWrite,
                                        QStringLiteral("Cannot save the PDF"), text));
}

void ovPDFRevisionSyncFolder(const QString &path)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

}

qint64 OVPDFRevision::completeLength(QIODevice &device)
{
    const qint64 size = device.size();
    const qint64 tailStart = std::max<qint64>(0, size - kOVPDFRevisionTail);
    const QByteArray tail = ovPDFRevisionRead(device, tailStart, size - tailStart);
    const qsizetype lastEnd = tail.lastIndexOf("%%EOF");
    if (lastEnd >= 0) {
        // An end that does not check out is left to the readers' repair, as before.
        if (!ovPDFRevisionEndsAt(device, tail, tailStart, lastEnd))
            return size;
        qsizetype after = lastEnd + 5;
        while (after < tail.size() && ovPDFRevisionIsSpace(tail.at(after)))
            ++after;
        if (after == tail.size())
            return size;
        // Something was begun after the last end: an update that never got its own.
        return tailStart + lastEnd + 5;
    }
    // No end near the end: the last one that checks out, further back.
    for (qint64 windowEnd = size; windowEnd > 0;) {
        const qint64 windowStart = std::max<qint64>(0, windowEnd - kOVPDFRevisionWindow);
        const QByteArray window = ovPDFRevisionRead(device, windowStart, windowEnd - windowStart);
        if (window.size() != windowEnd - windowStart)
            return size;
        for (qsizetype end = window.lastIndexOf("%%EOF"); end >= 0; end = end > 0 ? window.lastIndexOf("%%EOF", end - 1) : -1) {
            if (ovPDFRevisionEndsAt(device, window, windowStart, end)) {
                const qint64 complete = windowStart + end + 5;
                return ovPDFRevisionOnlySpaceFrom(device, complete) ? size : complete;
            }
        }
        if (windowStart == 0)
            break;
        // Overlapping, so an end across two windows is read whole in one of them.
        windowEnd = windowStart + kOVPDFRevisionStartxrefReach + 5;
    }
    return size;
}

qint64 OVPDFRevision::completeLength(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.size();
    return completeLength(file);
}

QString OVPDFRevision::partPath(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".saving"));
}

void OVPDFRevision::removeAbandonedPart(const QString &path)
{
    const QByteArray part = QFile::encodeName(partPath(path));
    struct stat named {};
    if (::lstat(part.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return;
    const int fd = ::open(part.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    // A save holds the lock from before its first byte until after its rename.
    struct stat opened {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(part.constData(), &named) == 0
        && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
        ::unlink(part.constData());
    ::close(fd);
}

bool OVPDFRevision::writeGrown(const QString &linkOrPath, qint64 keptLength, const QByteArray &update, OVError *error)
{
    // A link stays a link: the file it names is the one replaced.
    const QFileInfo info(linkOrPath);
    const QString path = info.isSymLink() ? info.canonicalFilePath() : linkOrPath;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return ovPDFRevisionFail(error, source.errorString());
    if (keptLength < 0 || keptLength > source.size())
        return ovPDFRevisionFail(error, QStringLiteral("the file is shorter than the revisions to keep"));
    const QString part = partPath(path);
    QFile grown(part);
    // Locked while it is written, so that an open in the meantime leaves it alone; one removed
    // between its creation and the lock is made again.
    bool locked = false;
    for (int attempt = 0; attempt < 3 && !locked; ++attempt) {
        grown.close();
        if (!grown.open(QIODevice::ReadWrite))
            return ovPDFRevisionFail(error, grown.errorString());
        struct stat opened {}, named {};
        locked = ::flock(grown.handle(), LOCK_EX) == 0 && ::fstat(grown.handle(), &opened) == 0
                 && ::lstat(QFile::encodeName(part).constData(), &named) == 0 && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
    }
    if (!locked || !grown.resize(0)) {
        grown.close();
        return ovPDFRevisionFail(error, QStringLiteral("the file's copy cannot be written"));
    }
    bool written = true;
    QByteArray chunk;
    for (qint64 copied = 0; written && copied < keptLength; copied += chunk.size()) {
        chunk = source.read(std::min(kOVPDFRevisionWindow, keptLength - copied));
        written = !chunk.isEmpty() && !OVFaultSwitch::fails(OVFaultSwitch::Step::Write) && grown.write(chunk) == chunk.size();
    }
    written = written && !OVFaultSwitch::fails(OVFaultSwitch::Step::Write) && grown.write(update) == update.size() && grown.flush()
              && !OVFaultSwitch::fails(OVFaultSwitch::Step::Sync) && ::fsync(grown.handle()) == 0;
    const QString reason = grown.error() != QFileDevice::NoError ? grown.errorString() : source.errorString();
    written = written && grown.setPermissions(source.permissions());
    source.close();
    // Renamed while still open, so still locked.
    if (!written || OVFaultSwitch::fails(OVFaultSwitch::Step::Rename)
        || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        grown.close();
        return ovPDFRevisionFail(error, written ? QStringLiteral("the grown file cannot replace the old one") : reason);
    }
    grown.close();
    ovPDFRevisionSyncFolder(path);
    return true;
}
