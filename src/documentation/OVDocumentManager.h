#pragma once

#include "platform/foundation/OVError.h"

#include <QObject>

class DocumentVersion;

// The documentation's store manager: what is done to a version's stored file and download
// state outside a synchronisation.
class OVDocumentManager : public QObject
{
    Q_OBJECT
public:
    explicit OVDocumentManager(QObject *parent = nullptr);

    // Marks the version as never synchronised, not indexed and not downloaded, with no size.
    void resetVersion(DocumentVersion *version);
    // Deletes the version's stored file; a file that cannot be removed is left (and logged).
    void resetFileForVersion(DocumentVersion *version);
    // Copies the version's file into the Documents folder (the transfer area) as the document's
    // display name with the file's extension, replacing a file of that name. Only an exportable
    // document is copied. A failed copy leaves the earlier file as it was. False (with the error) when nothing was copied.
    bool copyVersionToTransfer(DocumentVersion *version, OVError *error = nullptr);
    // The name the copy gets: the display name with its path separators replaced, so that it
    // names one file in the Documents folder, and the file's extension.
    static QString transferFileNameForVersion(const DocumentVersion *version);
};
