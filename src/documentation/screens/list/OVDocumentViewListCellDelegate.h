#pragma once

class Document;
struct OVIndexPath;

// What a document list row asks of the list that shows it: a tap
// on the confirm button, a long press, the info button. Main thread.
class OVDocumentViewListCellDelegate
{
public:
    virtual ~OVDocumentViewListCellDelegate() = default;
    virtual void confirmDocument(Document *document, const OVIndexPath &indexPath) = 0;
    virtual void showContextMenu(Document *document, const OVIndexPath &indexPath) = 0;
    virtual void showDetail(Document *document) = 0;
};
