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
    // While the version's document has a display name, files are named after the title also for
    // an index inside the files (a separator in it becomes "-"), numbered from the second on.
    QString fileNameForIndex(quint64 index) override;
    // With the preference for removing watermarks on, a searchable document's version whose
    // watermarks were not removed yet has them dropped from the file in one appended update; the
    // outcome is stored on the version. The store is only touched on the main thread: a provider
    // made elsewhere leaves the step to the next one made there.
    std::shared_ptr<PVDocumentProvider> didCreateDocumentProvider(const std::shared_ptr<PVDocumentProvider> &provider) override;

private:
    DocumentVersion *m_version = nullptr;
    bool m_isOldVersion = false;
};
