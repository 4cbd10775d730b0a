// "Add to favorites" on an item of the app's own object store.
#include "ListKitFixtures.h"

#include "model/Document.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "ui/OVTableViewCell.h"

#include <QMenu>

using namespace ListKit;

namespace {

// Drives the favourites action of a cell's context menu against the app's own persistency, then
// checks the outcome through a second stack opened on the same two paths. The document is saved
// first, the menu is built from the cell that holds it, and triggering the action has to do the
// saving. Only the document's ovUIID passes from the first stack to the second.
class AppModelFavoriteTest : public ListKitTest
{
};

TEST_F(AppModelFavoriteTest, AddToFavoritesSavesTheDocumentsFavorite)
{
    const QString database = appHome().path(QStringLiteral("Database"));
    const QString backup = appHome().path(QStringLiteral("Backup"));
    QString documentID;
    {
        // This stack lives only inside the block, so the check further down reads the store and
        // not objects still held in memory.
        OVPersistency persistency(database, backup);
        OVManagedObjectContext *context = persistency.managedObjectContext();
        ASSERT_NE(context, nullptr);
        Document *document = Document::insertNewObjectInContext(context);
        ASSERT_NE(document, nullptr);
        document->setDisplayName(QStringLiteral("Flight Crew Training Manual"));
        ASSERT_TRUE(context->save());
        documentID = document->ovUIID();
        ASSERT_NE(document->favorite(), nullptr);

        // Declared after the stack, so screen, cell, handler and menu are destroyed before the
        // persistency that owns their document.
        QWidget screen;
        OVTableViewCell cell;
        cell.setCellEntityObject(document);
        OVContextMenuDefaultHandler handler;
        auto menu = OVContextMenuController::contextMenuWithMenuHandler(&handler, &cell);
        menu->showContextMenuWithPresenter(&screen);
        QAction *add = nullptr;
        for (QAction *action : menu->alertController()->actions()) {
            if (action->objectName() == QLatin1String("AddToFavoritesAction"))
                add = action;
        }
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->text(), QStringLiteral("Add to favorites"));
        add->trigger();
        EXPECT_FALSE(handler.lastSaveError().has_value());
    }
    OVPersistency reopened(database, backup);
    const QList<OVManagedObject *> found = reopened.managedObjectContext()->fetchObjectsForEntityName(
        QStringLiteral("Document"), QStringLiteral("ovUIID == %@"), {documentID});
    ASSERT_EQ(found.size(), 1);
    auto *document = static_cast<Document *>(found.first());
    ASSERT_NE(document->favorite(), nullptr);
    EXPECT_TRUE(document->favorite()->isFavorite().toBool());
}

}
