/*
 * Retypes a document's favourite before the ordinary document menu carries out the chosen action.
 * Both handlers share one helper and differ in where the type comes from: a fixed word for
 * notices, the memo tab's title for memos.
 */
#include "home/screens/OVHomeContextMenuHandlers.h"

#include "documentation/screens/OVDocumentPaneScreen.h"
#include "home/OVHomeDocumentBadge.h"
#include "home/screens/OVConfirmationsSortController.h"
#include "model/Document.h"
#include "model/Favorite.h"
#include "module/OVModule.h"

namespace {

// Leaves everything as it is when there is no document, no favourite or no type.
void ovHomeMarkFavorite(Document *document, const std::optional<QString> &type)
{
    Favorite *favorite = document ? document->favorite() : nullptr;
    if (favorite && type)
        favorite->setType(*type);
}

} // namespace

void OVContextMenuNoticeHandler::handleAction(const QString &actionId)
{
    ovHomeMarkFavorite(document(), QStringLiteral("Notices"));
    OVContextMenuDocumentHandler::handleAction(actionId);
}

std::optional<QString> OVContextMenuMemoHandler::memoFavoriteType()
{
    OVModule *memo = OVHomeDocumentBadge::moduleByName(QStringLiteral("moduleMemo"));
    if (!memo)
        return QStringLiteral("Crew memo");
    QObject *item = memo->tabItem();
    const QString title = item ? item->property("title").toString() : QString();
    // An empty title gives no type rather than an empty one, so the favourite keeps the type it
    // has.
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

void OVContextMenuMemoHandler::handleAction(const QString &actionId)
{
    ovHomeMarkFavorite(document(), memoFavoriteType());
    OVContextMenuDocumentHandler::handleAction(actionId);
}

