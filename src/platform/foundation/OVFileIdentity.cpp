/*
 * Takes a snapshot of a regular file's stat data, so that comparing two snapshots tells whether a
 * path still holds the same unchanged file.
 */
#include "platform/foundation/OVFileIdentity.h"

#include <QFile>

std::optional<OVFileIdentity> OVFileIdentity::of(const QString &path)
{
    struct stat status {};
    // stat follows symbolic links, so a link yields its target's identity; a directory or a
    // missing path yields nothing.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return OVFileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool OVFileIdentity::operator==(const OVFileIdentity &other) const
{
    return device == other.device && inode == other.inode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
        && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}
