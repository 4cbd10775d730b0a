#pragma once

#include "pdf/PVDocument.h"

class Document;
class DocumentVersion;

// The PDF document of one stored document version. Its identity is the version's file hash, so
// every version with the same file shares one data folder; annotations are embedded in the file.
// Same thread contract as PVDocument.
class OVPDFDocument : public PVDocument
{
public:
    explicit OVPDFDocument(DocumentVersion *version);
    // The document's last version.
    explicit OVPDFDocument(Document *document);

    DocumentVersion *version() const { return m_version; }
    // The version is not its document's current version.
    bool isOldVersion() const { return m_isOldVersion; }

    // The preference for inverted colours adds "kPVInvertRendering".
    QVariantMap renderOptions() const override;
    // A stored file URL outside the current app home is moved under it (the version's file).
    QUrl fileURL() const override;

private:
    DocumentVersion *m_version = nullptr;
    bool m_isOldVersion = false;
};
