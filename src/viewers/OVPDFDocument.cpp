#include "viewers/OVPDFDocument.h"

#include "model/Document.h"
#include "model/DocumentVersion.h"

OVPDFDocument::OVPDFDocument(DocumentVersion *version)
    : PVDocument(version ? version->localURL() : QUrl(), version ? version->fileHash() : QString()), m_version(version)
{
    if (!version)
        return;
    Document *document = version->document();
    DocumentVersion *current = document ? document->lastVersion() : nullptr;
    m_isOldVersion = current && current != version && version->floatVersion() < current->floatVersion();
}
