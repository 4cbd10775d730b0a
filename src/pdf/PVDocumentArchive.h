#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>

#include <memory>

class PVDocument;

// A document's sources and settings as a binary property list, and a document read back from
// one, for PVDocument's archivedData and documentWithArchivedData. The archive's keys are
// "files", "basePath", "dataArray", "UID", "title", "isAspectRatioEqual",
// "isAnnotationsEnabled", "allowedMenuActions", "pageRange", "renderOptions" and
// "basePathHomeFolder"; the stored values are written and read as they are, not through the
// document's setters (which would make a UID or drop providers).
//
// Thread contract: any thread that may use the document; nothing is kept between calls.
class PVDocumentArchive
{
public:
    // A base path under the app's home folder records that folder first. Empty, with the error,
    // when a value cannot be written.
    static QByteArray archivedData(PVDocument &document, OVError *error = nullptr);
    // A base path under the recorded home folder moves under the current one. None, with the
    // error, for bytes that are not such an archive.
    static std::unique_ptr<PVDocument> documentWithArchivedData(const QByteArray &data, OVError *error = nullptr);
};
