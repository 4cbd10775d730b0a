#pragma once

#include "home/screens/OVNewContentRowContent.h"

class Document;
class OVDocumentFavoriteHandler;

// One document of the new-content sheet: its type icon (from the page's favourites handler),
// its name ("Unknown document" without one) and its size. Main thread only.
class OVNewContentDocumentRow
{
public:
    OVNewContentDocumentRow(Document *document, OVDocumentFavoriteHandler *)
        : m_document(document)
    {
    }
    OVNewContentRowContent content() const;

private:
    Document *m_document;
};
