#pragma once

#include "pdf/PVDocument.h"

class DocumentVersion;

// The PDF document of one stored document version; its identity is the version's file hash, so
// that every version with the same file shares one data folder.
class OVPDFDocument : public PVDocument
{
public:
    explicit OVPDFDocument(DocumentVersion *version);

    DocumentVersion *version() const { return m_version; }
    // The version is not its document's current version.
    bool isOldVersion() const { return m_isOldVersion; }

private:
    DocumentVersion *m_version = nullptr;
    bool m_isOldVersion = false;
};
