#pragma once

#include "platform/foundation/OVOperation.h"

#include <QString>
#include <atomic>

class DocumentVersion;

// Whether the PDF of one document version holds a text: the pages' text (the PDF framework's text
// layer) is searched page by page, ignoring case, until the text is found or the pages end. The
// cancellation is checked between pages. A file that can't be opened is not found.
//
// Made on the version's context queue (the file path is read then); runs on any queue.
class OVPDFTextSearchOperation : public OVOperation
{
    Q_OBJECT
public:
    OVPDFTextSearchOperation(DocumentVersion *version, const QString &searchText);

    DocumentVersion *version() const { return m_version; }
    QString searchText() const { return m_searchText; }
    bool found() const { return m_found.load(); }

    void main() override;
    // Stops the search; the operation ends at its next page.
    void cancelPdfSearch() { cancel(); }

private:
    DocumentVersion *m_version = nullptr;
    QString m_filePath;
    QString m_searchText;
    std::atomic<bool> m_found{false};
};
