// The favourites handlers of the notices and memo tabs.
#include "home/OVMemoDocumentFavoriteHandler.h"
#include "home/OVNoticesDocumentFavoriteHandler.h"

#include "home/OVHomeDocumentBadge.h"
#include "model/Document.h"
#include "module/OVModule.h"

namespace {

// The title of the module's tab item; empty when the module, its item or the title is missing.
QString ovHomeTabTitle(const QString &moduleName)
{
    OVModule *module = OVHomeDocumentBadge::moduleByName(moduleName);
    QObject *item = module ? module->tabItem() : nullptr;
    return item ? item->property("title").toString() : QString();
}

} // namespace

bool OVNoticesDocumentFavoriteHandler::canHandleFavorite(Favorite *favorite)
{
    Document *document = documentOf(favorite);
    return document && document->isNoticesDocument();
}

QString OVNoticesDocumentFavoriteHandler::favoritesTitle() const
{
    return ovHomeTabTitle(QStringLiteral("moduleNotices"));
}

bool OVMemoDocumentFavoriteHandler::canHandleFavorite(Favorite *favorite)
{
    Document *document = documentOf(favorite);
    return document && document->isMemoDocument();
}

QString OVMemoDocumentFavoriteHandler::favoritesTitle() const
{
    return ovHomeTabTitle(QStringLiteral("moduleMemo"));
}
