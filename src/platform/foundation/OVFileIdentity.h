#pragma once

#include <QString>

#include <optional>
#include <sys/stat.h>

// A file as it stands at its path: its device, inode, size and the times of its last write and
// last change. A file replaced by a rename has another inode, one written in place other times,
// and one given a second name another change time.
struct OVFileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    // Nothing where the path names no regular file.
    static std::optional<OVFileIdentity> of(const QString &path);
    bool operator==(const OVFileIdentity &other) const;
};
