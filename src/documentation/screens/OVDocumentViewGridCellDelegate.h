#pragma once

class Document;
struct OVIndexPath;

// What a document tile or list row asks of the screen that shows it (the document grid): a tap
// on the confirm button, a long press, the info button. Main thread.
class OVDocumentViewGridCellDelegate
{
public:
    virtual ~OVDocumentViewGridCellDelegate() = default;
    virtual void confirmDocument(Document *document, const OVIndexPath &indexPath) = 0;
    virtual void showContextMenu(Document *document, const OVIndexPath &indexPath) = 0;
    virtual void showDetail(Document *document) = 0;
};
