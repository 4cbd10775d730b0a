#pragma once

#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectID.h"

#include <QPointer>

class Document;
struct OVContextSaveInfo;

// A document that a list row or a grid tile shows while a save elsewhere (a synchronisation in the
// background) may delete it: the store frees a deleted object when its save ends, so the view
// keeps the document's context and identifier beside the pointer and hands the pointer out only
// while that context still holds that very object, not deleted. The pointer itself serves
// comparisons only.
class OVListedDocument
{
public:
    OVListedDocument() = default;
    explicit OVListedDocument(Document *document);

    // The document while it lives in its context, else null.
    Document *live() const;
    Document *pointer() const { return m_document; }
    OVManagedObjectContext *context() const { return m_context.data(); }
    // Whether the save removed the document (or it is gone already).
    bool isRemovedBy(const OVContextSaveInfo &info) const;

private:
    Document *m_document = nullptr;
    QPointer<OVManagedObjectContext> m_context;
    OVManagedObjectID m_documentID;
};
