#pragma once

#include <QString>

// Copying one file into place whole or not at all: the bytes go to a hidden temporary file
// beside the target (a dot name, which folder listings skip), which is renamed to the target
// only when complete and only while no entry of that name exists; on any failure nothing is
// left behind. The copy takes the source's permission bits. Any thread.
namespace OVFileCopy {

bool copyWithoutReplacing(const QString &source, const QString &target);

// The same bytes under a second name: a hard link where the file system allows one (for files
// that are only ever replaced by renaming, never written in place), else a copy as above.
bool linkOrCopyWithoutReplacing(const QString &source, const QString &target);

}
