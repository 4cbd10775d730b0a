#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <QStringList>

// Joins the pages of PDF files into one new file. Pages are copied with their content streams,
// fonts and rotation, so their text stays text. The file is written to a temporary sibling and
// renamed into place, so a failure leaves no half-written file (and any earlier file stays).
//
// Thread contract: any thread; the call blocks until the file is written.
class OVPDFFileMerger
{
public:
    static constexpr int kErrorCannotWrite = 1;

    // The pages of sourcePaths, in order, into destinationPath. A source that cannot be read is
    // left out and named in skipped with the reason ("path: reason"). False, with the error, when
    // the backend cannot be loaded or the file cannot be written.
    static bool mergeFiles(const QStringList &sourcePaths, const QString &destinationPath, QStringList *skipped = nullptr,
                           OVError *error = nullptr);
};
