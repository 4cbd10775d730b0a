#pragma once

#include "documentation/screens/OVListedDocument.h"
#include "platform/store/OVIndexPath.h"

#include <QIcon>
#include <QPointer>
#include <optional>

class Document;
class OVDocumentContentListView;
class OVDocumentViewListCellDelegate;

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
