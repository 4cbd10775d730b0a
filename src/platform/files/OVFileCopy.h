#pragma once

#include <QString>
#include <functional>

// Copying one file into place whole or not at all: the bytes go to a hidden temporary file
// beside the target (a dot name, which folder listings skip), which is renamed to the target
// only when complete and only while no entry of that name exists; on any failure nothing is
// left behind. The copy takes the source's permission bits. Any thread.
namespace OVFileCopy {

bool copyWithoutReplacing(const QString &source, const QString &target);

// The same, the copy being the user's alone (0600) whatever the source's mode, and handed to
// accept by its temporary path once complete, before it is put in place: a copy that accept
// refuses is removed and nothing is placed. accept must leave nothing beside the temporary file.
bool copyPrivatelyWithoutReplacing(const QString &source, const QString &target, const std::function<bool(const QString &copy)> &accept);

// The same bytes under a second name: a hard link where the file system allows one (for files
// that are only ever replaced by renaming, never written in place), else a copy as above.
bool linkOrCopyWithoutReplacing(const QString &source, const QString &target);

}
