// The document list row: what it shows for each document state, its timestamp line, its
// requests to the screen, reuse, and download progress, driven through the row as the grid and
// the download list fill it.
#include "core/OVAppCoreServices.h"
#include "documentation/screens/OVDocumentGridViewCell.h"
#include "documentation/screens/list/OVDocumentViewListCellDelegate.h"
#include "documentation/screens/list/OVDocumentContentListView.h"
#include "documentation/screens/list/OVDocumentListProgressView.h"
#include "documentation/screens/list/OVDocumentViewListCell.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Notes each request as a verb and the document's name in one list, so a test can check the
// requests, their order and that none came. The name is read at the moment of the call, so the
// document has to be alive when a row makes a request.
struct ListRowDelegate : OVDocumentViewListCellDelegate
{
    QStringList calls;
    void confirmDocument(Document *document, const OVIndexPath &) override { calls << QStringLiteral("confirm ") + document->displayName(); }
    void showContextMenu(Document *document, const OVIndexPath &) override { calls << QStringLiteral("menu ") + document->displayName(); }
    void showDetail(Document *document) override { calls << QStringLiteral("detail ") + document->displayName(); }
};

// Builds rows the way a screen does, over one managed object context, one fixed time and two
// modules owned by the fixture. Tests first write the defaults and the documents, then call row(),
// and read the result from the row's content view.
class DocumentListRowTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The time source reads the member now through the captured fixture, so every row sees
        // 2026-03-01 12:00 UTC. It must not outlive the fixture, which is why TearDown replaces
        // it.
        OVClock::setTimeSource([this] { return now; });
        OVPreferences::sharedInstance();
        documentation.setName(QStringLiteral("moduleDocumentation"));
        documentation.setIsEnabled(true);
        documentation.setSynchronizeModule(new OVSynchronizeModule); // the module owns it
        documentsModule = documentation.synchronizeModule();
        confirmation.setName(QStringLiteral("moduleConfirmation"));
        confirmation.setIsEnabled(true);
        // The lookup hands out the addresses of the two fixture members and null for any other
        // name. TearDown resets the services, otherwise the function would keep pointers into a
        // destroyed fixture.
        OVAppCoreServices::current().moduleByName = [this](const QString &name) -> OVModule * {
            if (name == documentation.name())
                return &documentation;
            return name == confirmation.name() ? &confirmation : nullptr;
        };
        OVUserDefaults::standardUserDefaults()->setObject(QVariantMap{{QStringLiteral("confirmButtonTitle"), QStringLiteral("Confirm")}},
                                                          QStringLiteral("confirmationTextDictionary"));
        context = OVPersistency::sharedPersistency()->managedObjectContext();
    }
    void TearDown() override
    {
        // The rows go first, while the modules, the delegate and the documents they were given
        // still exist; the services, the clock and the base fixture follow.
        rows.clear();
        OVAppCoreServices::reset();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    // Stores the list of timestamp types. A test calls it before row(), so that the row finds the
    // types when it is configured.
    void timestamps(const QStringList &types)
    {
        OVUserDefaults::standardUserDefaults()->setObject(types, QStringLiteral("documentCellTimestamps"));
    }
    // Makes the plain case: downloaded, marked 1 (no "new" badge), no priority and no
    // confirmation. A test then sets just what it is about. The single version is both added to
    // the document's versions and set as its last one, since lastVersion() is what the tests
    // change afterwards.
    Document *document(const QString &name, bool downloaded = true)
    {
        Document *d = Document::insertNewObjectInContext(context);
        d->setDisplayName(name);
        d->setFileName(name + QStringLiteral(".pdf"));
        d->setMarkedByUserAsOld(1);
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
        version->setIsDownloaded(downloaded);
        version->setVersionInfoText(QStringLiteral("Edition 3"));
        version->setRevisionNumber(QStringLiteral("7"));
        d->addVersionsObject(version);
        d->setLastVersion(version);
        return d;
    }
    // Makes a configured and visible row. Its index path takes the number of rows made so far, so
    // the third row gets (0, 2). The returned pointer stays valid while more rows are added,
    // because a growing vector moves the unique_ptr and not the row it owns.
    OVDocumentViewListCell *row(Document *d, bool downloadList = false)
    {
        auto cell = std::make_unique<OVDocumentViewListCell>();
        cell->setDocument(d);
        cell->setIndexPath(OVIndexPath(0, int(rows.size())));
        cell->setDelegate(&delegate);
        // Set ahead of updateConfiguration(), so that the one configuration made here already
        // knows it is for the download list.
        if (downloadList)
            cell->setIsDocumentDownloadViewController(true);
        cell->updateConfiguration();
        cell->resize(700, 72);
        cell->show();
        settle(cell->contentView());
        rows.push_back(std::move(cell));
        return rows.back().get();
    }
    // A configuration is shown as it is given (no later refresh is waited for); the layout settles.
    static void settle(OVDocumentContentListView *view)
    {
        // An ASSERT in a void helper leaves the helper alone, so a row without a refresh is
        // reported as a failure but row() still returns it and the test goes on.
        ASSERT_GE(view->refreshCount(), 1);
        TestWait::processEventsFor(20);
    }
    // Turns the timestamp lines into texts of the form "type=text". A widget named
    // "timestamp-downloaded" with one label "never" gives "downloaded=never": the prefix is 10
    // characters long, and mid(10) leaves the type. Several labels are joined by a space and empty
    // ones left out. The order is that of the stack's child list.
    static QStringList items(OVDocumentContentListView *view)
    {
        QStringList texts;
        // Direct children are enough to find the lines, while the labels below are searched at any
        // depth within a line.
        for (QWidget *item : view->metaStackView()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!item->objectName().startsWith(QLatin1String("timestamp-")))
                continue;
            QStringList labels;
            for (QLabel *label : item->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    labels << label->text();
            texts << item->objectName().mid(10) + QLatin1Char('=') + labels.join(QLatin1Char(' '));
        }
        return texts;
    }

    // All expected dates are counted from here. As 2026 is not a leap year, two days earlier is
    // 2026-02-27.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    OVModule documentation;
    OVModule confirmation;
    OVSynchronizeModule *documentsModule = nullptr;
    OVManagedObjectContext *context = nullptr;
    ListRowDelegate delegate;
    // Declared last, so that even without TearDown the rows would be destroyed before the
    // delegate, whose address they hold.
    std::vector<std::unique_ptr<OVDocumentViewListCell>> rows;
};

TEST_F(DocumentListRowTest, ConfigurationsCompareByTheirDocumentOnly)
{
    Document *a = document(QStringLiteral("A"));
    OVDocumentListConfiguration none;
    // A configuration without a document equals nothing, not even another one without a document.
    EXPECT_FALSE(none == OVDocumentListConfiguration());
    // The two share the document and differ in index path, delegate and the last flag. They must
    // still be equal, and equal values must give equal hashes or a hash container would keep both.
    OVDocumentListConfiguration first{a, QIcon(), OVIndexPath(0, 1), &delegate, true};
    OVDocumentListConfiguration second{a, QIcon(), OVIndexPath(3, 4), nullptr, std::nullopt};
    EXPECT_TRUE(first == second);
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_NE(qHash(first), qHash(none));
    EXPECT_FALSE((first == OVDocumentListConfiguration{document(QStringLiteral("B")), QIcon(), std::nullopt, nullptr, std::nullopt}));
}

TEST_F(DocumentListRowTest, TimestampsFollowTheConfiguredOrderAndTextsWithoutIcons)
{
    timestamps({QStringLiteral("downloaded"), QStringLiteral("modified")});
    Document *never = document(QStringLiteral("Never synchronised"));
    // With neither a synchronisation nor a modification date each type still gets its line, with
    // "never" as its text.
    EXPECT_EQ(items(row(never)->contentView()), (QStringList{QStringLiteral("downloaded=never"), QStringLiteral("modified=never")}));

    timestamps({QStringLiteral("confirmation"), QStringLiteral("validation"), QStringLiteral("confirmedBy"), QStringLiteral("expiration"),
                QStringLiteral("Modified")});
    // Five types are configured and three lines come out. The local confirmation date drops the
    // confirm-by line, and "Modified" with a capital is not taken for "modified". As the
    // confirmation is still pending, its line says so and shows no date.
    Document *pending = document(QStringLiteral("Pending"));
    pending->setConfirmationRequired(1);
    pending->lastVersion()->setLocalConfirmationDate(now.addDays(-1));
    pending->lastVersion()->setConfirmationPending(true);
    pending->lastVersion()->setValidityDate(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
    pending->lastVersion()->setExpirationDate(QDateTime(QDate(2026, 12, 31), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(items(row(pending)->contentView()),
              (QStringList{QStringLiteral("confirmation=Confirmed: pending"), QStringLiteral("validation=Valid: 2026-02-01"),
                           QStringLiteral("expiration=2026-12-31")}))
        << "no confirm-by line once confirmed on the device; a type of another case adds nothing";

    Document *due = document(QStringLiteral("Due"));
    due->setConfirmationRequired(1);
    // Two days before now is 2026-02-27, so the date has passed and its text takes the error
    // colour. The same five types are still configured, but without a confirmation, validity or
    // expiration date the other lines stay away.
    due->setConfirmBy(now.addDays(-2));
    OVDocumentContentListView *view = row(due)->contentView();
    EXPECT_EQ(items(view), QStringList{QStringLiteral("confirmedBy=Confirm: 2026-02-27")});
    // The text is the line's last label, and its colour is read from the property the row keeps on
    // it.
    QLabel *confirmBy = view->metaStackView()->findChild<QWidget *>(QStringLiteral("timestamp-confirmedBy"))->findChildren<QLabel *>().last();
    EXPECT_EQ(confirmBy->property("ovTextColor").value<QColor>(),
              OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("errorColor")));
    EXPECT_FALSE(view->confirmButton()->isHidden());
    EXPECT_EQ(view->confirmButton()->text(), QStringLiteral("CONFIRM"));
    EXPECT_GE(view->confirmButton()->height(), 44);

    // Anything but a list of texts adds no line.
    OVUserDefaults::standardUserDefaults()->setObject(QVariantList{QStringLiteral("modified"), 3}, QStringLiteral("documentCellTimestamps"));
    // One entry that is not a text, here the number 3, rules out the whole list: the valid
    // "modified" beside it adds no line either.
    EXPECT_TRUE(items(row(never)->contentView()).isEmpty());
}

// A row's confirm button and a tile's read the same: the configured title, or one fallback.
TEST_F(DocumentListRowTest, RowAndTileShowOneConfirmTitleWithOrWithoutAConfiguredOne)
{
    // Three situations: a configured title, a dictionary that has other texts but no title, and no
    // dictionary at all. The last two must give the same fallback. The title is shown in capitals,
    // so "Acknowledge" becomes "ACKNOWLEDGE".
    const struct
    {
        QVariant texts;
        const char *shown;
    } cases[] = {
        {QVariantMap{{QStringLiteral("confirmButtonTitle"), QStringLiteral("Acknowledge")}}, "ACKNOWLEDGE"},
        {QVariantMap{{QStringLiteral("viewTitleConfirmation"), QStringLiteral("To confirm")}}, "CONFIRM"},
        {QVariant(), "CONFIRM"},
    };
    for (const auto &c : cases) {
        // An invalid variant stands for "nothing configured". The key is removed then, because
        // SetUp and the case before have left a dictionary under it.
        if (c.texts.isValid())
            OVUserDefaults::standardUserDefaults()->setObject(c.texts, QStringLiteral("confirmationTextDictionary"));
        else
            OVUserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("confirmationTextDictionary"));
        Document *due = document(QStringLiteral("Due"));
        due->setConfirmationRequired(1);
        OVDocumentContentListView *view = row(due)->contentView();
        EXPECT_FALSE(view->confirmButton()->isHidden());
        EXPECT_EQ(view->confirmButton()->text(), QString::fromLatin1(c.shown));
        // The tile is made after the defaults were changed and gets no document: its button
        // carries the title from the start.
        OVDocumentGridViewCell tile;
        EXPECT_EQ(tile.confirmButton()->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(DocumentListRowTest, MarksByStateAndAReusedRowKeepsNoneOfThem)
{
    Document *marked = document(QStringLiteral("Marked"), false);
    // The value 2 brings the "new" badge, where document() sets 1 for none. Since the version is
    // not downloaded, the confirm button is shown but disabled and the name drawn at half
    // strength.
    marked->setMarkedByUserAsOld(2);
    marked->setPriority(3);
    marked->setConfirmationRequired(1);
    marked->favorite()->setIsFavorite(1);
    OVDocumentViewListCell *cell = row(marked);
    OVDocumentContentListView *view = cell->contentView();
    EXPECT_EQ(view->displayNameLabel()->text(), QStringLiteral("Marked"));
    EXPECT_EQ(view->revisionLabel()->text(), QStringLiteral("7"));
    EXPECT_FALSE(view->iconBadgeImageView()->isHidden());
    EXPECT_FALSE(view->favoriteImageView()->isHidden());
    EXPECT_FALSE(view->confirmButton()->isHidden());
    EXPECT_FALSE(view->confirmButton()->isEnabled()) << "not downloaded";
    EXPECT_EQ(OVDocumentContentListView::alphaOf(view->displayNameLabel()), 0.5);
    // Priority 3 gives a border 8 wide; priority 4 further down gives none, just like a document
    // without a priority.
    EXPECT_EQ(view->borderLayer()->width(), 8);

    // This document has no name, no version and no marks, so each mark of the previous one has to
    // be taken back explicitly and the missing last version has to be coped with.
    Document *bare = Document::insertNewObjectInContext(context);
    cell->setDocument(bare);
    cell->updateConfiguration();
    settle(view);
    EXPECT_EQ(cell->contentView(), view) << "the reused row keeps its content view";
    EXPECT_TRUE(view->displayNameLabel()->text().isEmpty());
    EXPECT_TRUE(view->iconBadgeImageView()->isHidden());
    EXPECT_TRUE(view->favoriteImageView()->isHidden());
    EXPECT_TRUE(view->confirmButton()->isHidden());
    EXPECT_EQ(view->borderLayer()->width(), 0);

    // A downloaded document after the dimmed one shows that reuse also restores full strength. 0.5
    // and 1.0 have exact binary forms, so comparing them for equality is sound.
    Document *plain = document(QStringLiteral("Plain"));
    plain->setPriority(4);
    cell->setDocument(plain);
    cell->updateConfiguration();
    settle(view);
    EXPECT_EQ(OVDocumentContentListView::alphaOf(view->displayNameLabel()), 1.0);
    EXPECT_EQ(view->borderLayer()->width(), 0);
}

TEST_F(DocumentListRowTest, ConfirmAndLongPressReachTheScreenButNotFromTheDownloadList)
{
    Document *due = document(QStringLiteral("Due"));
    due->setConfirmationRequired(1);
    OVDocumentViewListCell *cell = row(due);
    cell->contentView()->confirmButton()->click();
    // A context menu event stands in for the long press. It is sent synchronously, so the calls
    // can be checked on the next line, and the same event serves for the second row.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20), cell->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(cell, &menu);
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("confirm Due"), QStringLiteral("menu Due")}));

    delegate.calls.clear();
    // The document is the same one, still in need of confirmation, so the download list flag alone
    // makes the button and the long press disappear.
    OVDocumentViewListCell *listed = row(due, true);
    EXPECT_FALSE(listed->hasLongPressGestureRecognizer());
    EXPECT_TRUE(listed->contentView()->confirmButton()->isHidden());
    QApplication::sendEvent(listed, &menu);
    EXPECT_TRUE(delegate.calls.isEmpty());

    // With the confirmation module switched off no row offers the button.
    confirmation.setIsEnabled(false);
    // The row is made after the module was switched off, so it meets the disabled module in its
    // first configuration.
    EXPECT_TRUE(row(due)->contentView()->confirmButton()->isHidden());
}

TEST_F(DocumentListRowTest, ProgressStartsTheRingAtAJumpAndIsHandledOnTheMainThread)
{
    Document *loading = document(QStringLiteral("Loading"), false);
    loading->setIsDownloading(true);
    OVDocumentContentListView *view = row(loading)->contentView();
    EXPECT_FALSE(view->downloadProgressView()->isHidden());
    // The ring starts at 0. Values of 0.1 and 0.15 leave the display link off, while 0.25 starts
    // it.
    for (double p : {0.1, 0.15}) {
        documentsModule->setItemProgress(p);
        EXPECT_FALSE(view->isDisplayLinkRunning()) << p;
    }
    documentsModule->setItemProgress(0.25);
    EXPECT_TRUE(view->isDisplayLinkRunning());
    // The running link has to land on the target itself and not merely near it; 0.25 is exact in
    // binary, which allows the plain comparison.
    ASSERT_TRUE(TestWait::until([&] { return view->downloadProgressView()->progress() == 0.25; }));

    // A change announced on another thread reaches the row only through the main thread.
    std::atomic<bool> handledOffMain{false};
    QObject probe;
    QObject::connect(documentsModule, &OVSynchronizeModule::itemProgressChanged, &probe,
                     [&] { handledOffMain = handledOffMain || QThread::currentThread() != qApp->thread(); });
    // The main thread sits in wait() while the worker sets the value, so the row can take it up no
    // earlier than in the event loop of the wait that follows. A setter that waited for the main
    // thread would hang here. The thread object is deleted once the thread has ended.
    QThread *worker = QThread::create([this] { documentsModule->setItemProgress(0.0); });
    worker->start();
    worker->wait();
    delete worker;
    ASSERT_TRUE(TestWait::until([&] { return view->downloadProgressView()->progress() == 0.0; }));
    EXPECT_FALSE(handledOffMain);
}

TEST_F(DocumentListRowTest, AFinishedDownloadRefreshesEveryRowTenAtATime)
{
    std::vector<OVDocumentContentListView *> views;
    // With 25 rows and at most ten at a time, no fewer than three groups are needed.
    for (int i = 0; i < 25; ++i)
        views.push_back(row(document(QStringLiteral("Row %1").arg(i)))->contentView());
    // Building the rows has already refreshed them, so the counts are noted per row and each row
    // must later exceed its own.
    std::vector<int> before;
    for (OVDocumentContentListView *view : views)
        before.push_back(view->refreshCount());
    int mostAtOnce = 0;
    documentsModule->setItemProgress(1.0);
    // All 25 are queued within the call that sets the progress; no event has been processed yet.
    EXPECT_EQ(OVDocumentContentListView::pendingRefreshCount(), 25);
    ASSERT_TRUE(TestWait::until([&] {
        // The number is sampled each time the wait checks its condition. The test for more than 0
        // below makes sure that a refresh was seen at all, as the upper limit would also hold if
        // none was.
        mostAtOnce = qMax(mostAtOnce, OVDocumentContentListView::refreshingCount());
        return !OVDocumentContentListView::isRefreshTimerActive();
    }, 30000));
    EXPECT_LE(mostAtOnce, 10);
    EXPECT_GT(mostAtOnce, 0);
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_GT(views[i]->refreshCount(), before[i]) << i;
    EXPECT_EQ(OVDocumentContentListView::pendingRefreshCount(), 0);
}

TEST_F(DocumentListRowTest, RowsLetGoOfTheDocumentsABackgroundSaveDeletes)
{
    timestamps({QStringLiteral("downloaded"), QStringLiteral("confirmedBy")});
    QList<Document *> documents;
    for (int i = 0; i < 6; ++i) {
        Document *d = document(QStringLiteral("Row %1").arg(i));
        // The ID lets the child context find the same documents by a fetch, as objects are not
        // passed from one context to another.
        d->setFileID(QStringLiteral("row-%1").arg(i));
        d->setConfirmationRequired(1);
        d->setConfirmBy(now.addDays(1));
        d->setPriority(3);
        documents << d;
    }
    OVError error;
    ASSERT_TRUE(context->save(&error)) << error.description().toStdString();
    std::vector<OVDocumentViewListCell *> cells;
    for (Document *d : documents)
        cells.push_back(row(d));

    // Each row has its refresh queued (as a reused row does), and a finished download queues
    // every row through the throttle, when a synchronisation deletes the even rows' documents.
    for (OVDocumentViewListCell *cell : cells)
        cell->updateConfiguration();
    documentsModule->setItemProgress(1.0);
    // The deletion runs as a synchronisation does it: in a child context, whose save passes it on
    // to the main one. Documents 0, 2 and 4 go; 1, 3 and 5 stay as the control.
    std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    child->performBlockAndWait([&] {
        for (int i = 0; i < 6; i += 2)
            for (OVManagedObject *object : child->fetchObjectsForEntityName(Document::entityName(), QStringLiteral("fileID == %@"),
                                                                            {QStringLiteral("row-%1").arg(i)}))
                EXPECT_TRUE(child->deleteObject(object));
        ASSERT_TRUE(OVPersistency::sharedPersistency()->saveChildContext(child.get()));
    });
    // The main context's save frees them.
    ASSERT_TRUE(TestWait::until([&] { return !context->hasChanges(); }, 10000));
    // From here on the pointers of the even documents may be compared or looked up but not
    // followed.
    for (int i = 0; i < 6; i += 2)
        EXPECT_FALSE(context->holdsObject(documents[i])) << i;
    // A theme change reads every row's document again; then the queued refreshes run.
    OVThemeManager::sharedThemeManager()->nextTheme();
    ASSERT_TRUE(TestWait::until([] { return !OVDocumentContentListView::isRefreshTimerActive(); }, 30000));
    // The throttle's timer has stopped; this leaves time for the refreshes the rows queued for
    // themselves.
    TestWait::processEventsFor(150);

    for (int i = 0; i < 6; ++i) {
        OVDocumentViewListCell *cell = cells[size_t(i)];
        OVDocumentContentListView *view = cell->contentView();
        // The odd rows must still show their name and both timestamp lines. The even ones must
        // look like rows that never had a document.
        if (i % 2 == 1) {
            EXPECT_EQ(cell->document(), documents[i]) << i;
            EXPECT_EQ(view->displayNameLabel()->text(), QStringLiteral("Row %1").arg(i));
            EXPECT_EQ(items(view).size(), 2) << i;
            continue;
        }
        EXPECT_EQ(cell->document(), nullptr) << i;
        EXPECT_EQ(view->document(), nullptr) << i;
        EXPECT_TRUE(view->displayNameLabel()->text().isEmpty()) << i;
        EXPECT_TRUE(view->confirmButton()->isHidden()) << i;
        EXPECT_TRUE(items(view).isEmpty()) << i;
        EXPECT_EQ(view->borderLayer()->width(), 0) << i;
        EXPECT_FALSE(view->isConfirmationOverdue());
        // Neither its confirm button nor a long press hands the deleted document to the screen.
        view->confirmButtonAction();
        cell->longPressWithGesture();
    }
    EXPECT_TRUE(delegate.calls.isEmpty()) << delegate.calls.join(QLatin1Char(',')).toStdString();
    // The theme manager is shared by the whole process, so the default theme is put back for the
    // tests that follow.
    OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
}

TEST_F(DocumentListRowTest, ScreenshotsOfTheRowStatesInBothThemes)
{
    timestamps({QStringLiteral("downloaded"), QStringLiteral("modified"), QStringLiteral("confirmedBy")});
    Document *plain = document(QStringLiteral("Operations Manual Part A"));
    plain->lastVersion()->setLastSyncDate(now.addDays(-3));
    plain->lastVersion()->setModifiedDate(now.addDays(-30));
    // This document, second in the list, and the fourth are both new and favourites; one is
    // downloaded and the other is not. Their rows are compared below by position, so the order in
    // the loop matters.
    Document *fresh = document(QStringLiteral("New bulletin"));
    fresh->setMarkedByUserAsOld(2);
    fresh->setPriority(2);
    fresh->favorite()->setIsFavorite(1);
    Document *missing = document(QStringLiteral("Not downloaded"), false);
    missing->setPriority(1);
    missing->lastVersion()->setModifiedDate(now.addDays(-30));
    Document *missingNew = document(QStringLiteral("Not downloaded, new"), false);
    missingNew->setMarkedByUserAsOld(2);
    missingNew->favorite()->setIsFavorite(1);
    missingNew->setConfirmationRequired(1);
    missingNew->setConfirmBy(now.addDays(4));
    Document *overdue = document(QStringLiteral("Overdue notice"));
    overdue->setConfirmationRequired(1);
    overdue->setConfirmBy(now.addDays(-1));
    overdue->setPriority(3);
    QWidget list;
    auto *layout = new QVBoxLayout(&list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (Document *d : {plain, fresh, missing, missingNew, overdue}) {
        OVDocumentViewListCell *cell = row(d);
        cell->setParent(&list);
        layout->addWidget(cell);
    }
    // Five rows of 72 with four gaps of 1 need 364, and 365 leaves them their full height.
    list.resize(700, 5 * 73);
    list.show();
    const QString folder = qEnvironmentVariable("DOCUMENTATION_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        TestWait::processEventsFor(200);
        const QImage image = list.grab().toImage();
        const QColor background = themes->currentTheme()->colorForName(QStringLiteral("tableDocumentBackgroundColor"));
        // A spot near the right edge of the first row must show the bare background, since all
        // strengths below are measured against that colour. Image pixels are taken for widget
        // coordinates, which holds at a device pixel ratio of 1.
        EXPECT_EQ(image.pixelColor(690, 5), background);
        // A row not downloaded is drawn at half strength, its "new" badge (inside the dimmed
        // icon) at a quarter; a downloaded row at full strength.
        auto strongest = [&](const QWidget *view) {
            // The strength is the largest distance of a pixel from the background, summed over
            // red, green and blue. On white, a pixel (55, 155, 205) gives 200 + 100 + 50 = 350;
            // drawn at half strength it lies halfway to white and gives 175, a ratio of 0.5.
            const QRect area(view->mapTo(&list, QPoint()), view->size());
            int most = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    most = std::max(most, std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                                              + std::abs(pixel.blue() - background.blue()));
                }
            }
            return double(most);
        };
        OVDocumentContentListView *full = rows[1]->contentView();
        OVDocumentContentListView *dimmed = rows[3]->contentView();
        const std::pair<const QWidget *, const QWidget *> marks[] = {
            {full->displayNameLabel(), dimmed->displayNameLabel()},
            {full->lastVersionInfoTextLabel(), dimmed->lastVersionInfoTextLabel()},
            {full->favoriteImageView(), dimmed->favoriteImageView()},
            {full->metaStackView()->findChild<QWidget *>(QStringLiteral("timestamp-downloaded")),
             dimmed->metaStackView()->findChild<QWidget *>(QStringLiteral("timestamp-downloaded"))},
        };
        for (const auto &[shown, faded] : marks) {
            // The timestamp lines are looked up by name and may be null, so this comes before they
            // are measured.
            ASSERT_TRUE(shown && faded);
            EXPECT_NEAR(strongest(faded) / strongest(shown), 0.5, 0.08) << shown->objectName().toStdString();
        }
        EXPECT_NEAR(strongest(dimmed->iconBadgeImageView()) / strongest(full->iconBadgeImageView()), 0.25, 0.08);
        // The revision tag is the exception: it keeps its full strength in the dimmed row too.
        EXPECT_NEAR(strongest(dimmed->revisionTagImageView()) / strongest(full->revisionTagImageView()), 1.0, 0.05) << "the tag stays";
        EXPECT_TRUE(image.save(QStringLiteral("%1/list-%2.png").arg(folder, themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night"))));
        themes->nextTheme();
    }
    // The rows are owned by the unique_ptr vector, but as children they would also be deleted by
    // the list when it goes out of scope. Taking them out again leaves one owner.
    for (auto &cell : rows)
        cell->setParent(nullptr);
}

} // namespace
