// The favourites and history popover over stored documents and web links, tapped as a person
// would: tabs and their memory, groups, history order, empty states, opening and removing rows.
#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentFavoriteHandler.h"
#include "documentation/screens/favorites/OVFavoritesButtonItem.h"
#include "documentation/screens/favorites/OVFavoritesViewController.h"
#include "shell/OVCustomTabGroupAction.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVModuleObject.h"
#include "module/OVModuleRootControllerProtocol.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "pdfreader/Controller/PVViewController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The web links module's part, as far as the popover needs it.
class PopoverLinkHandler : public OVModuleFavoritesHandlerProtocol
{
public:
    // Accepts a favourite only when the object behind it is a web link; a null favourite is
    // refused before refEntity is touched.
    bool canHandleFavorite(Favorite *f) override { return f && dynamic_cast<LinkListItem *>(f->refEntity()); }
    bool canHandleFavoriteType(const QString &type) override { return type == QLatin1String("LinkListItem"); }
    QString titleForFavoriteType(const QString &) override { return QStringLiteral("Web links"); }
    bool canOpenFavorite(Favorite *) override { return true; }
    // Notes the link's name instead of opening a page. It relies on canHandleFavorite having
    // accepted the favourite, since refEntity is used unchecked.
    void openFavorite(Favorite *f) override { opened << f->refEntity()->displayName(); }
    std::optional<OVFavoritesCellDescriptor> cellDescriptorForFavorite(Favorite *f) override
    {
        OVFavoritesCellDescriptor d;
        d.title = f->refEntity()->displayName();
        // Every link counts as available, which gives the tests an active row to set against a
        // document that is not on the device.
        d.enabled = true;
        return d;
    }
    QStringList opened;
};

// Takes the place of the documentation module's root controller: what it collects are the
// documents that the real OVDocumentFavoriteHandler passed on for opening.
struct PopoverRoot : QObject, OVModuleRootControllerProtocol
{
    QStringList opened;
    void openWithModuleObject(const OVModuleObject &object) override
    {
        opened << dynamic_cast<Document *>(object.moduleObject())->displayName();
    }
};

// Puts the popover on the real document handler, a recording link handler and service lookups
// replaced by lambdas. A test stores entries with document() and link(), then calls open(), which
// saves them and builds the popover. It acts through tapSegment() and the table, and reads the
// effect from rows(), tabs, root.opened and linkHandler->opened.
class FavoritesPopoverTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVClock::setTimeSource([this] { return now; });
        context = OVPersistency::sharedPersistency()->managedObjectContext();
        documentation.setName(QStringLiteral("moduleDocumentation"));
        documentation.setTitle(QStringLiteral("Library"));
        documentsHandler = std::make_shared<OVDocumentFavoriteHandler>();
        documentsHandler->setModuleRootController(&root);
        documentation.setModuleFavoritesHandler(documentsHandler);
        links.setName(QStringLiteral("moduleWebLinks"));
        linkHandler = std::make_shared<PopoverLinkHandler>();
        links.setModuleFavoritesHandler(linkHandler);
        OVAppCoreServices &services = OVAppCoreServices::current();
        // Only the documentation module can be found by name here; the web links module gives null
        // like any unknown name.
        services.moduleByName = [this](const QString &name) -> OVModule * { return name == documentation.name() ? &documentation : nullptr; };
        // Asks the handlers in turn, documentation first, and takes the first that accepts the
        // favourite; null means that no module owns it.
        services.moduleForFavorite = [this](Favorite *f) -> OVModule * {
            for (OVModule *m : {&documentation, &links})
                if (m->moduleFavoritesHandler()->canHandleFavorite(f))
                    return m;
            return nullptr;
        };
        // The same search by type name, for when there is only a type such as "LinkListItem" and
        // no single favourite to ask about.
        services.moduleForFavoriteType = [this](const QString &type) -> OVModule * {
            for (OVModule *m : {&documentation, &links})
                if (m->moduleFavoritesHandler()->canHandleFavoriteType(type))
                    return m;
            return nullptr;
        };
        // Notes the module's name instead of switching, so a test sees which tab a tap would have
        // brought forward.
        services.switchToModuleTab = [this](OVModule *m) { tabs << m->name(); };
    }
    void TearDown() override
    {
        // The popover goes first, while the lookups, the clock and the store it was built on still
        // stand. The reset after it drops the lambdas that captured this.
        popover.reset();
        OVAppCoreServices::reset();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    // Stores a document with a single version that is also its last one. openedHoursAgo counts
    // back from now: 5 gives 05:30 on a clock at 10:30, and the default -1 sets no date, which
    // keeps the document out of the history. Nothing is saved here; open() or the test does that.
    Document *document(const QString &name, bool downloaded, bool favourite, int openedHoursAgo = -1)
    {
        Document *d = Document::insertNewObjectInContext(context);
        d->setDisplayName(name);
        d->setFileName(name + QStringLiteral(".pdf"));
        DocumentVersion *v = DocumentVersion::insertNewObjectInContext(context);
        v->setIsDownloaded(downloaded);
        d->addVersionsObject(v);
        d->setLastVersion(v);
        mark(d, QStringLiteral("Document"), favourite, openedHoursAgo);
        return d;
    }
    LinkListItem *link(const QString &name, bool favourite, int openedHoursAgo = -1)
    {
        LinkListItem *l = LinkListItem::insertNewObjectInContext(context);
        l->setDisplayName(name);
        mark(l, QStringLiteral("LinkListItem"), favourite, openedHoursAgo);
        return l;
    }
    void mark(BaseItem *item, const QString &type, bool favourite, int openedHoursAgo)
    {
        // Reuses the item's favourite if it has one, so that an item never ends up with two. The
        // mark and the opening date share this one object, which is why an entry can stand in both
        // tabs.
        Favorite *f = item->favorite() ? item->favorite() : item->insertFavorite();
        f->setType(type);
        f->setIsFavorite(favourite);
        // Zero is a valid value and means opened right now; only a negative one leaves the date
        // unset.
        if (openedHoursAgo >= 0)
            f->setLastOpened(now.addSecs(-3600 * openedHoursAgo));
    }
    OVFavoritesViewController *open(bool hideDismiss = true)
    {
        // Saved before the popover is built, so that it starts from stored entries.
        EXPECT_TRUE(context->save());
        // The new popover is created before reset deletes the previous one. A second open() is
        // therefore a fresh object, and what it remembers can only come from stored settings.
        popover.reset(OVFavoritesViewController::createFavoritesViewController());
        popover->setHideDismissButton(hideDismiss);
        popover->show();
        TestWait::processEventsFor(30);
        return popover.get();
    }
    // Sends a real press and release to the middle of the segment, so the control's own hit
    // testing picks the tab. Setting the index directly would pass that by.
    void tapSegment(int index)
    {
        OVSegmentedControl *control = popover->segmentedControl();
        const QPointF at = control->segmentRect(index).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(control, &press);
        // The buttons argument is NoButton because at release the left button is already up.
        QMouseEvent release(QEvent::MouseButtonRelease, at, control->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control, &release);
        TestWait::processEventsFor(20);
    }
    // Flattens the sections into one list from top to bottom, so group borders do not show in it;
    // tests that care about them check the sections separately.
    QStringList rows() const
    {
        QStringList titles;
        OVTableView *table = popover->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                titles << table->cellForRowAtIndexPath(OVIndexPath(s, r))->text();
        return titles;
    }

    // Read afresh by the clock source at each call and also the base for openedHoursAgo; assigning
    // it moves the app's time in mid-test.
    QDateTime now = QDateTime(QDate(2026, 3, 9), QTime(10, 30), Qt::UTC);
    OVManagedObjectContext *context = nullptr;
    // The service lambdas hand out the addresses of both modules, so these must live until
    // TearDown has reset the services.
    OVModule documentation;
    OVModule links;
    std::shared_ptr<OVDocumentFavoriteHandler> documentsHandler;
    std::shared_ptr<PopoverLinkHandler> linkHandler;
    PopoverRoot root;
    QStringList tabs;
    std::unique_ptr<OVFavoritesViewController> popover;
};

TEST_F(FavoritesPopoverTest, FirstOpensOnFavoritesAndRemembersHistory)
{
    open();
    EXPECT_EQ(popover->size(), QSize(380, 455));
    EXPECT_EQ(popover->segmentedControl()->selectedSegmentIndex(), 0);
    EXPECT_EQ(popover->emptyLabel()->text(), QStringLiteral("No favourites entries"));
    EXPECT_FALSE(popover->emptyLabel()->isHidden());
    // With no rows there is nothing to edit, so the button is off as well.
    EXPECT_FALSE(popover->editButton()->isEnabled());
    tapSegment(1);
    EXPECT_EQ(OVUserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("FavoritesViewControllerTabIndex")).toInt(), 1);
    EXPECT_EQ(popover->emptyLabel()->text(), QStringLiteral("No history entries"));
    // A new popover without the first one's widget state: index 1 can reach it only through the
    // stored default checked above.
    open();
    EXPECT_EQ(popover->segmentedControl()->selectedSegmentIndex(), 1);
}

TEST_F(FavoritesPopoverTest, FavoritesGroupByTypeAndHistoryShowsNewestFirstWithoutHeaders)
{
    // The entries are inserted in an order that matches neither expected list, so a popover that
    // merely kept insertion order would fail both comparisons.
    document(QStringLiteral("QRH"), true, true, 5);
    document(QStringLiteral("FCOM"), true, true);
    link(QStringLiteral("Weather"), true, 1);
    document(QStringLiteral("Bulletin"), true, false, 2);
    open();
    ASSERT_EQ(popover->tableView()->numberOfSections(), 2);
    // "Library" is the title SetUp gave the documentation module, while "Web links" comes from
    // PopoverLinkHandler.
    EXPECT_EQ(popover->titleForHeaderInSection(popover->tableView(), 0), QStringLiteral("Library"));
    EXPECT_EQ(popover->titleForHeaderInSection(popover->tableView(), 1), QStringLiteral("Web links"));
    // Bulletin is missing because it is not marked, and FCOM stands before QRH although it was
    // stored later. Weather comes last as the only row of the second group.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("FCOM"), QStringLiteral("QRH"), QStringLiteral("Weather")}));
    tapSegment(1);
    // By opening time: Weather at 09:30, Bulletin at 08:30, QRH at 05:30. FCOM was never opened
    // and drops out, and links and documents now mix in one list.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Weather"), QStringLiteral("Bulletin"), QStringLiteral("QRH")}));
    EXPECT_TRUE(popover->titleForHeaderInSection(popover->tableView(), 0).isEmpty());
}

TEST_F(FavoritesPopoverTest, ARowNotOnTheDeviceIsHalfOpaqueAndInert)
{
    // Marked as a favourite, but its only version is not downloaded; that is what makes the row
    // inert.
    document(QStringLiteral("Away"), false, true);
    link(QStringLiteral("Weather"), true);
    open();
    OVTableCell *away = popover->tableView()->cellForRowAtIndexPath(OVIndexPath(0, 0));
    ASSERT_EQ(away->text(), QStringLiteral("Away"));
    // The label's opacity is kept in a dynamic property, so the test can read it without looking
    // at pixels.
    EXPECT_EQ(away->textLabel()->property("ovAlpha").toReal(), 0.5);
    popover->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    // Both records have to stay empty: the tap may neither open the document nor bring its tab
    // forward.
    EXPECT_TRUE(root.opened.isEmpty());
    EXPECT_TRUE(tabs.isEmpty());
    // The counter-check: the same kind of tap on the link in the second section does work, so the
    // silence before was due to the row and not to the tapping.
    popover->tableView()->tapRowAtIndexPath(OVIndexPath(1, 0));
    EXPECT_EQ(tabs, QStringList{QStringLiteral("moduleWebLinks")});
    EXPECT_EQ(linkHandler->opened, QStringList{QStringLiteral("Weather")});
}

TEST_F(FavoritesPopoverTest, RemovingFromHistoryKeepsTheMarkAndFromFavoritesTheDate)
{
    Document *both = document(QStringLiteral("Both"), true, true, 3);
    open();
    tapSegment(1);
    // Deleting in the history clears only the opening date; the favourite object and its mark
    // stay, so the entry would still show in the other tab.
    popover->commitDeletion(OVIndexPath(0, 0));
    EXPECT_FALSE(both->favorite()->lastOpened().isValid());
    EXPECT_TRUE(both->favorite()->isFavorite().toBool());
    EXPECT_TRUE(rows().isEmpty());

    // Puts a date back, so that the second half can show it surviving the removal from the
    // favourites.
    both->favorite()->setLastOpened(now.addDays(-1));
    ASSERT_TRUE(context->save());
    // Moves the clock from 10:30 to 10:31, so the lastChange compared below can only have been
    // stamped by this removal.
    now = now.addSecs(60);
    tapSegment(0);
    popover->editButton()->click();
    ASSERT_TRUE(popover->isEditing());
    EXPECT_FALSE(popover->deleteButton()->isHidden());
    // While editing, a tap selects the row instead of opening it, and the delete button then acts
    // on the selection.
    popover->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    popover->deleteButton()->click();
    EXPECT_FALSE(both->favorite()->isFavorite().toBool());
    EXPECT_TRUE(both->favorite()->lastOpened().isValid());
    EXPECT_EQ(both->lastChange(), now);
    // Deleting also ends the editing mode, without another press on the edit button.
    EXPECT_FALSE(popover->isEditing());
}

TEST_F(FavoritesPopoverTest, TheDeleteButtonStandsFurtherInWithADismissButton)
{
    open(true);
    EXPECT_EQ(popover->deleteButtonTrailing(), 16);
    EXPECT_TRUE(popover->dismissButton()->isHidden());
    open(false);
    // 44 more than without the dismiss button, the same figure that is asked of that button as its
    // least height.
    EXPECT_EQ(popover->deleteButtonTrailing(), 60);
    EXPECT_FALSE(popover->dismissButton()->isHidden());
    EXPECT_GE(popover->dismissButton()->height(), 44);
}

TEST_F(FavoritesPopoverTest, ScreenshotsOfBothTabsAndEditingInBothThemes)
{
    document(QStringLiteral("Flight Crew Operating Manual"), true, true, 4);
    // Not on the device, so the pictures include a dimmed row. Thirty hours back is 04:30 on the
    // day before, so the history spans two dates.
    document(QStringLiteral("Quick Reference Handbook"), false, true, 30);
    link(QStringLiteral("Weather briefing"), true, 1);
    open(false);
    // The variable lets a caller collect the pictures; without it they go into the test's own
    // home.
    const QString folder = qEnvironmentVariable("DOCUMENTATION_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        // The name is taken from the theme itself and not from the loop index, so it is right
        // whichever theme the app starts in.
        const QString name = themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night");
        // The previous pass ended on the history tab, so each pass has to return to the favourites
        // first.
        tapSegment(0);
        TestWait::processEventsFor(50);
        EXPECT_TRUE(popover->grab().toImage().save(QStringLiteral("%1/favorites-%2.png").arg(folder, name)));
        popover->editButton()->click();
        TestWait::processEventsFor(50);
        EXPECT_TRUE(popover->grab().toImage().save(QStringLiteral("%1/favorites-editing-%2.png").arg(folder, name)));
        // The second press leaves editing again, so that the history picture shows the plain list.
        popover->editButton()->click();
        tapSegment(1);
        TestWait::processEventsFor(50);
        EXPECT_TRUE(popover->grab().toImage().save(QStringLiteral("%1/history-%2.png").arg(folder, name)));
        themes->nextTheme();
    }
}

TEST_F(FavoritesPopoverTest, TheTabBarsShowFavoritesEntryOpensThePopoverWithItsDismissButton)
{
    document(QStringLiteral("FCOM"), true, true);
    // This popover is built by the tab bar's action and not by open(), so the test has to save by
    // itself.
    ASSERT_TRUE(context->save());
    QWidget window;
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    const QList<OVCustomTabGroupAction> actions = OVCustomTabGroupAction::standardActions(OVCustomTabGroupAction::Form::Table);
    // Looked up by its title, so the entry may stand anywhere in the list of actions.
    const auto entry = std::find_if(actions.cbegin(), actions.cend(), [](const OVCustomTabGroupAction &a) { return a.title == QStringLiteral("Show Favorites"); });
    ASSERT_NE(entry, actions.cend());
    entry->handler();
    OVFavoritesViewController *shown = nullptr;
    // The action returns no popover, so it is sought among the visible top-level widgets until it
    // appears.
    ASSERT_TRUE(TestWait::until([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<OVFavoritesViewController *>(w); f && f->isVisible())
                shown = f;
        return shown != nullptr;
    }));
    EXPECT_FALSE(shown->dismissButton()->isHidden());
    EXPECT_EQ(shown->tableView()->numberOfSections(), 1);
    // The guard turns null only when the object is destroyed, so the last wait proves that
    // dismissing deletes the popover and does not merely hide it.
    QPointer<OVFavoritesViewController> guard(shown);
    shown->dismissButton()->click();
    EXPECT_TRUE(TestWait::until([&] { return guard.isNull(); }));
}

// The reader's bar button, pressed over a real PDF: the popover hands the open document its
// add-favourite button, marks it, and a favourite opened from it closes the popover.
TEST_F(FavoritesPopoverTest, TheReadersButtonMarksTheOpenDocumentAndClosesWhenAFavouriteOpens)
{
    // This local hides the fixture's open(), and the popover here comes from the reader's button,
    // so the context is saved by hand below.
    Document *open = document(QStringLiteral("Open manual"), true, false);
    document(QStringLiteral("FCOM"), true, true);
    ASSERT_TRUE(context->save());
    auto *reader = new PVViewController;
    reader->setDocumentPath(QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"));
    OVNavigationController navigation(reader);
    navigation.resize(900, 700);
    navigation.show();
    OVFavoritesButtonItem *item = OVFavoritesButtonItem::installInReader(reader, open);
    ASSERT_NE(item, nullptr);
    // A second opening hands over the document without a second button.
    EXPECT_EQ(OVFavoritesButtonItem::installInReader(reader, open), item);
    EXPECT_EQ(item->activeItem(), open);
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_FALSE(item->text().isEmpty());
    QToolButton *button = nullptr;
    // The bar's widget is found by object name below the navigation controller, and the wait
    // covers the time until it is laid out and visible.
    ASSERT_TRUE(TestWait::until([&] {
        button = navigation.findChild<QToolButton *>(QStringLiteral("favoritesButtonItem"));
        return button && button->isVisible();
    }));
    EXPECT_GE(button->height(), 44);
    button->click();
    ASSERT_TRUE(TestWait::until([&] { return item->popoverController() && item->popoverController()->isVisible(); }));
    // A guarded pointer, because the popover may be deleted when it closes; the waits below accept
    // a deleted one as well as a hidden one.
    QPointer<OVFavoritesViewController> shown = item->popoverController();
    EXPECT_EQ(shown->activeItem(), open);
    // Unlike the popover from the tab bar, this one shows no dismiss button; a second press on the
    // bar button closes it.
    EXPECT_TRUE(shown->dismissButton()->isHidden());
    EXPECT_EQ(shown->size(), QSize(380, 455));
    {
        // The reader's bar with its button, and the popover over it, in both themes.
        const QString folder = qEnvironmentVariable("DOCUMENTATION_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        for (const char *name : {"first", "second"}) {
            TestWait::processEventsFor(30);
            EXPECT_TRUE(navigation.grab().toImage().save(QStringLiteral("%1/reader-bar-%2.png").arg(folder, QLatin1String(name))));
            EXPECT_TRUE(shown->grab().toImage().save(QStringLiteral("%1/reader-popover-%2.png").arg(folder, QLatin1String(name))));
            // A theme change while the popover shows repaints its rows too.
            ASSERT_FALSE(shown->tableView()->visibleCells().isEmpty());
            // The expected colour is read anew in each pass. In the second pass it belongs to the
            // theme just switched to, so rows still painted for the first would fail.
            EXPECT_EQ(shown->tableView()->visibleCells().first()->backgroundColor(),
                      themes->currentTheme()->colorForName(QStringLiteral("tableDocumentBackgroundColor")));
            themes->nextTheme();
        }
    }
    ASSERT_FALSE(shown->addFavoriteButton()->isHidden());
    shown->addFavoriteButton()->click();
    EXPECT_TRUE(open->favorite()->isFavorite().toBool());
    EXPECT_EQ(open->lastChange(), now);
    // FCOM and the document just marked: the open list takes up the new favourite without being
    // reopened.
    ASSERT_TRUE(TestWait::until([&] { return shown->tableView()->numberOfRowsInSection(0) == 2; }));

    // Pressing again while open closes it, as every reader bar item does; the next press opens a
    // new one.
    button->click();
    ASSERT_TRUE(TestWait::until([&] { return shown.isNull() || shown->isHidden(); }));
    button->click();
    // The local now hides the fixture's clock value inside this lambda. Comparing with shown rules
    // out the old popover if it was only hidden; if it was deleted, shown is null and any visible
    // popover counts.
    ASSERT_TRUE(TestWait::until([&] {
        OVFavoritesViewController *now = item->popoverController();
        return now && now != shown && now->isVisible();
    }));
    shown = item->popoverController();
    ASSERT_TRUE(TestWait::until([&] { return shown->tableView()->numberOfRowsInSection(0) == 2; }));
    // Row 0 is FCOM, since the group is sorted by title and "Open manual" follows it.
    shown->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    // Checked without a wait: the tap has reached the root controller by the time it returns,
    // while the popover may take a little longer to close.
    EXPECT_EQ(root.opened, QStringList{QStringLiteral("FCOM")});
    EXPECT_TRUE(TestWait::until([&] { return shown.isNull() || shown->isHidden(); }));
}

} // namespace
