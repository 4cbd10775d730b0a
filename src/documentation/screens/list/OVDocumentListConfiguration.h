#pragma once

#include "platform/store/OVIndexPath.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectID.h"

#include <QIcon>
#include <QPointer>
#include <optional>

class Document;
class OVDocumentContentListView;
class OVDocumentViewListCellDelegate;
struct OVContextSaveInfo;

// A document that a list row shows while a save elsewhere (a synchronisation in the background)
// may delete it: the store frees a deleted object when its save ends, so the row keeps the
// document's context and identifier beside the pointer and hands the pointer out only while that
// context still holds that very object, not deleted. The pointer itself serves comparisons only.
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

// The data of one document list row: what the screen put into the cell. A value compared by its
// document only: two configurations are equal when the first has a document and both have that
// document, so two without a document never are; the hash is the document's. The row's content
// view is made from it once and takes every later configuration of a reused row.
struct OVDocumentListConfiguration
{
    Document *document = nullptr;
    QIcon icon;
    std::optional<OVIndexPath> indexPath;
    OVDocumentViewListCellDelegate *delegate = nullptr;
    std::optional<bool> isDocumentDownloadViewController;

    bool operator==(const OVDocumentListConfiguration &other) const { return document && document == other.document; }
    bool operator!=(const OVDocumentListConfiguration &other) const { return !(*this == other); }

    OVDocumentContentListView *makeContentView() const;
    // A configuration for another cell state: the same.
    OVDocumentListConfiguration updatedForState() const { return *this; }
};

// 0 marker for no document, else a 1 marker then the document's own hash.
size_t qHash(const OVDocumentListConfiguration &configuration, size_t seed = 0);
