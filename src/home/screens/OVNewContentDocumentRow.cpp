/*
 * Turns a document into an icon, a name line and a size line for a list row, or into empty content
 * without a document.
 */
#include "home/screens/OVNewContentDocumentRow.h"

#include "core/OVUtilities.h"
#include "documentation/OVDocumentFavoriteHandler.h"
#include "home/screens/OVHomeTexts.h"
#include "model/Document.h"

OVNewContentRowContent OVNewContentDocumentRow::content() const
{
    OVNewContentRowContent content;
    if (!m_document)
        return content;
    content.icon = OVDocumentFavoriteHandler::iconForDocument(m_document);
    const QString name = m_document->displayName();
    // The fallback keeps the name as first line, which the row delegate draws larger than the
    // rest.
    content.lines << (name.isEmpty() ? QStringLiteral("Unknown document") : name);
    content.lines << OVHomeTexts::wordAndValue("Size", OVUtilities::humanReadableSize(m_document->fileSize().toLongLong()));
    return content;
}
