#pragma once

#include "network/OVDownloadResult.h"
#include "platform/foundation/OVError.h"

class OVManagedObject;

// What happens to one finished package download of a Briefing or a BriefingDefinition: the file
// is checked against the package hash the server announced (MD5, letter case ignored), then the
// item takes the file (localURL_, updateDate_) and is expanded. A file that fails the check is
// deleted and the item keeps no package, so the next synchronisation downloads it again; the
// other versions of the flight, and the files they use, are never touched.
//
// Runs on the thread of the item's context; saves that context.
class OVBriefingDownloadHandler
{
public:
    // True when the item holds a verified, expanded package (or, without a package hash, when
    // nothing could be checked: the file stays and the item is left as it was). False with the
    // error for a failed download, a checksum mismatch or a package that does not expand.
    static bool handleDownloadedItem(OVManagedObject *item, const OVDownloadResult &result, OVError *error = nullptr);
    // The MD5 of a file as lower-case hexadecimal text; empty when it cannot be read.
    static QString md5HexStringOfFile(const QString &path);
};
