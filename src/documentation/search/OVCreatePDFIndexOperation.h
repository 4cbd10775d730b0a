#pragma once

#include "documentation/search/OVCreateIndexOperation.h"

class DocumentVersion;

// The index file of a PDF documentation version: the text of every page in page order, each
// page's text following the previous one directly, written page by page. A file that is missing,
// damaged or encrypted fails the item with an error. The cancellation is read between pages.
class OVCreatePDFIndexOperation : public OVCreateIndexOperation
{
    Q_OBJECT
public:
    explicit OVCreatePDFIndexOperation(DocumentVersion *version);
    DocumentVersion *version() const { return m_version; }

protected:
    QString tempSuffix() const override { return QStringLiteral("_"); }
    Extraction createIndex(QFile &file, OVError *error) override;

private:
    DocumentVersion *m_version = nullptr;
};
