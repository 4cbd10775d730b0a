#include "documentation/screens/OVListedDocument.h"

#include "model/Document.h"
#include "platform/store/OVContextSaveInfo.h"

OVListedDocument::OVListedDocument(Document *document) : m_document(document)
{
    if (!document)
        return;
    m_context = document->managedObjectContext();
    m_documentID = document->objectID();
}

Document *OVListedDocument::live() const
{
    OVManagedObjectContext *context = m_context.data();
    // Only an object the context still holds may be read; its identifier tells it from a new
    // object that took the freed one's address.
    if (!m_document || !context || !context->holdsObject(m_document))
        return nullptr;
    if (m_document->objectID() != m_documentID || m_document->isDeleted())
        return nullptr;
    return m_document;
}

bool OVListedDocument::isRemovedBy(const OVContextSaveInfo &info) const
{
    if (!m_document)
        return false;
    return info.deletedObjects.contains(m_documentID) || !live();
}
