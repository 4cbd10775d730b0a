/*
 * Passes the merge to the shared backend once that has loaded, and hands back its result and list
 * of skipped sources.
 */
#include "platform/pdf/OVPDFFileMerger.h"

#include "platform/pdf/OVPDFBackend.h"

bool OVPDFFileMerger::mergeFiles(const QStringList &sourcePaths, const QString &destinationPath, QStringList *skipped,
                                 OVError *error)
{
    OVPDFBackend *backend = OVPDFBackend::shared(error);
    if (!backend)
        return false;
    QStringList skippedHere;
    const bool written = backend->mergeFiles(sourcePaths, destinationPath, &skippedHere, error);
    // Filled after a failed write too; untouched when the backend did not load.
    if (skipped)
        *skipped = skippedHere;
    return written;
}
