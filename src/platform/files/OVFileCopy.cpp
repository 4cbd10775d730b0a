/*
 * Copies a regular file into a temporary beside the target and gives it the target's name only
 * once the bytes, the permissions and the close have succeeded. OVFileCopyInto drives both copying
 * functions: OVFileCopyAll moves the bytes, the caller's accept may look at the closed copy, and
 * OVFileCopyPlace names it without replacing anything. The linking function tries a hard link
 * first and falls back on that copy.
 */
#include "platform/files/OVFileCopy.h"

#include "platform/files/OVPrivateFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Closes a descriptor when it goes.
struct OVFileCopyDescriptor
{
    int fd = -1;
    ~OVFileCopyDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool closeChecked()
    {
        // The descriptor is given up before the close, so the destructor cannot close the same
        // number again when another file may already have it.
        const int closing = std::exchange(fd, -1);
        return ::close(closing) == 0;
    }
};

bool OVFileCopyAll(int from, int to, off_t size)
{
    // In the kernel where the file system allows it; read and write otherwise.
    off_t left = size;
    // With null offsets the kernel call moves both descriptors' own positions. If it copies 40 of
    // 100 bytes and then stops with EINVAL, the loop after it goes on from byte 40.
    while (left > 0) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, size_t(left), 0);
        if (copied > 0) {
            left -= copied;
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return false;
    }
    char buffer[64 * 1024];
    // Reads to the end of the file, not to size: a file that reported length 0 or grew since fstat
    // is copied whole as well.
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer + written, size_t(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            written += put;
        }
    }
}

// Moves the finished temporary to the target unless an entry of that name exists.
bool OVFileCopyPlace(const QByteArray &temporary, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link fails on a taken name too.
    if (::link(temporary.constData(), target.constData()) != 0)
        return false;
    ::unlink(temporary.constData());
    return true;
}

// The copy of source at target; mode is the copy's permission bits, or -1 for the source's.
bool OVFileCopyInto(const QString &source, const QString &target, int mode, const std::function<bool(const QString &)> &accept)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const QFileInfo targetInfo(target);
    // exists() follows links and is false for a dangling one, hence the second test. This check
    // only saves work; OVFileCopyPlace decides if the name is taken meanwhile.
    if (from.isEmpty() || to.isEmpty() || targetInfo.exists() || targetInfo.isSymLink())
        return false;
    OVFileCopyDescriptor in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
    struct stat status = {};
    if (in.fd < 0 || ::fstat(in.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    QByteArray temporary = QFile::encodeName(targetInfo.absolutePath()) + "/." + QFile::encodeName(targetInfo.fileName()) + ".XXXXXX";
    OVFileCopyDescriptor out{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (out.fd < 0)
        return false;
    const unsigned permissions = mode >= 0 ? unsigned(mode) : unsigned(status.st_mode & 0777);
    const bool written = OVFileCopyAll(in.fd, out.fd, status.st_size) && ::fchmod(out.fd, OVPrivateFiles::withinCreationMask(permissions)) == 0;
    // A delayed write error may show only at close, so its result counts before the copy is
    // accepted or placed.
    const bool closed = out.closeChecked();
    if (written && closed && (!accept || accept(QFile::decodeName(temporary))) && OVFileCopyPlace(temporary, to))
        return true;
    ::unlink(temporary.constData());
    return false;
}

}

namespace OVFileCopy {

bool copyWithoutReplacing(const QString &source, const QString &target)
{
    return OVFileCopyInto(source, target, -1, {});
}

bool copyPrivatelyWithoutReplacing(const QString &source, const QString &target, const std::function<bool(const QString &copy)> &accept)
{
    return OVFileCopyInto(source, target, S_IRUSR | S_IWUSR, accept);
}

}

bool OVFileCopy::linkOrCopyWithoutReplacing(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile() || QFileInfo(source).isSymLink())
        return false;
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // A taken name ends it; other link errors, such as two different file systems, lead to a copy.
    if (errno == EEXIST)
        return false;
    return copyWithoutReplacing(source, target);
}
