/*
 * Drives the tabbed PDF reader, its tab bar and the multi-document container as live widgets over
 * small generated PDF files, and checks names, pages, geometry and stored state. The shared
 * fixture writes four ten-page files and opens a document for each; a test then builds a
 * controller, sends it mouse events or calls it directly, and reads the result back. Tabs travel
 * between controllers through the standard user defaults, so storing and restoring have to meet in
 * one app home. The theme manager and the render queue are shared by the whole process, so themes
 * are configured before a test body runs and rendering is drained after it. One test runs this
 * same binary again as a child process and restores the tabs the child stored.
 */
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVMultiDocumentThumbnailViewController.h"
#include "pdfreader/Controller/PVMultiDocumentViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVReaderGrid.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVTabbedViewController.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVHUDView.h"
#include "pdfreader/PVTabBarView.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVUserDefaults.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/Views/PVTransparentToolbar.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A PDF file of the page count in the folder, its name the document's.
QString tabbedWritePDF(const QString &folder, const QString &name, int pages)
{
    // Page i carries the name and i + 1 as its text, so the first page of B reads "B 1", while the
    // reader's page numbers in the tests count from 0. The name goes into a PDF string in
    // parentheses as it is, so plain letters are expected.
    QList<PDFFixtureBuilder::HandPage> list;
    for (int i = 0; i < pages; ++i) {
        PDFFixtureBuilder::HandPage page;
        page.content = QStringLiteral("BT /F1 48 Tf 72 600 Td (%1 %2) Tj ET").arg(name).arg(i + 1).toLatin1();
        list.append(page);
    }
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".pdf"));
    // The file is closed, and its buffer written out, when this object goes out of scope on
    // return, so the caller can open the path at once.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(PDFFixtureBuilder::handMadePDF(list));
    return path;
}

std::shared_ptr<PVDocument> tabbedOpen(const QString &path)
{
    return std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
}

// Keeps the order of the list, so one comparison with the result checks both which documents are
// there and where they stand.
QStringList tabbedNames(const PVDocumentList &documents)
{
    QStringList names;
    for (const auto &document : documents)
        names.append(QFileInfo(document->fileURL().toLocalFile()).baseName());
    return names;
}

// A null document gives "none", so a comparison that fails prints a name in place of dereferencing
// null.
QString tabbedName(const std::shared_ptr<PVDocument> &document)
{
    return document ? QFileInfo(document->fileURL().toLocalFile()).baseName() : QStringLiteral("none");
}

// Sends a press and a release straight to the widget, with the position in that widget's own
// coordinates. sendEvent runs the handlers before it returns, so a test can check the outcome on
// the next line unless the outcome is animated.
void tabbedClick(QWidget *widget, QPointF position)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt's buttons() tells what is still held after the event: the left button on a press,
        // nothing on a release. The button that caused the event is the left one in both.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

void tabbedPrepareThemes()
{
    // The manager outlives a single test, so a current theme means that an earlier test in this
    // process has configured it already.
    if (!OVThemeManager::sharedThemeManager()->currentTheme())
        OVThemeManager::sharedThemeManager()->configureThemes();
}

// Leaves no render work behind. Jobs are cancelled first to shorten the wait, then the queue gets
// up to a minute to empty, the global thread pool finishes its tasks, and last the event loop
// delivers what those tasks posted to this thread.
void tabbedDrainRenders()
{
    PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
    queue->cancelAllJobs();
    TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
}

// Counts what the tabbed delegate is asked and told.
struct TabbedRecorder : PVTabbedViewControllerDelegate
{
    // All counters start at zero. allowClose is the answer given to the close question, and a test
    // sets it to false to refuse.
    int shouldChange = 0, didChange = 0, shouldClose = 0, didClose = 0, didChangeVisible = 0;
    bool allowClose = true;
    bool tabbedPDFControllerShouldChangeDocuments(PVTabbedViewController *, const PVDocumentList &) override
    {
        ++shouldChange;
        return true;
    }
    void tabbedPDFControllerDidChangeDocuments(PVTabbedViewController *, const PVDocumentList &) override { ++didChange; }
    bool tabbedPDFControllerShouldCloseDocument(PVTabbedViewController *, const std::shared_ptr<PVDocument> &) override
    {
        ++shouldClose;
        return allowClose;
    }
    void tabbedPDFControllerDidCloseDocument(PVTabbedViewController *, const std::shared_ptr<PVDocument> &) override { ++didClose; }
    void tabbedPDFControllerDidChangeVisibleDocument(PVTabbedViewController *, const std::shared_ptr<PVDocument> &) override
    {
        ++didChangeVisible;
    }
};

// Gives each test fresh files A to D in its app home and the documents a to d opened from them.
// Ten pages each means that the last page is number 9 and that three documents together have 30
// pages.
class TabbedReaderTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Comes after the base set-up, so the app home is in place when themes are configured, and
        // before the documents are opened.
        tabbedPrepareThemes();
        folder = appHome().path(QStringLiteral("docs"));
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            paths.insert(name, tabbedWritePDF(folder, name, 10));
        a = tabbedOpen(paths["A"]);
        b = tabbedOpen(paths["B"]);
        c = tabbedOpen(paths["C"]);
        d = tabbedOpen(paths["D"]);
    }
    void TearDown() override
    {
        // Has to come before the base teardown, so that no render job is still at work on a
        // document while the app home is being taken down.
        tabbedDrainRenders();
        TestAppHomeFixture::TearDown();
    }
    // Sets the documents before showing, then waits for the inner reader to report that it has
    // appeared. A time-out is recorded as a failure but the controller is still returned, so the
    // test body goes on.
    std::unique_ptr<PVTabbedViewController> showTabbed(const PVDocumentList &documents = {})
    {
        auto tabbed = std::make_unique<PVTabbedViewController>();
        if (!documents.isEmpty())
            tabbed->setDocuments(documents);
        tabbed->resize(768, 1024);
        tabbed->show();
        EXPECT_TRUE(TestWait::until([&] { return tabbed->pdfController()->viewDidAppearCalled(); }));
        return tabbed;
    }

    QString folder;
    QHash<QString, QString> paths;
    // Held by the fixture, so they live longer than the controllers that are local to a test body.
    std::shared_ptr<PVDocument> a, b, c, d;
};

TEST_F(TabbedReaderTest, DocumentsAreAddedOnceAndTabsCloseAskingTheDelegateOnce)
{
    auto tabbed = showTabbed({a, b});
    TabbedRecorder recorder;
    tabbed->setTabbedDelegate(&recorder);
    // Known documents are not added again; an index past the end appends.
    tabbed->addDocuments({b, c, a}, 1);
    // Of B, C and A only C is new, so it alone goes in at index 1: A, B becomes A, C, B.
    EXPECT_EQ(tabbedNames(tabbed->documents()), QStringList({"A", "C", "B"}));
    tabbed->addDocuments({d}, 99);
    EXPECT_EQ(tabbedNames(tabbed->documents()), QStringList({"A", "C", "B", "D"}));
    EXPECT_EQ(tabbed->tabBar()->tabButtons().size(), 4);
    {
        TestLogCapture log;
        // E is opened but was never added, so removing it must log a line and leave the four tabs
        // alone.
        tabbed->removeDocuments({tabbedOpen(tabbedWritePDF(folder, QStringLiteral("E"), 1))});
        EXPECT_TRUE(log.contains(QStringLiteral("not in self.documents array")));
        EXPECT_EQ(tabbed->documents().size(), 4);
    }
    // Assigning a fresh recorder sets the counters back to zero but keeps its address, which is
    // what the controller was given. The calls made by the two additions above are thus not
    // counted below.
    recorder = TabbedRecorder();

    // Closing the shown tab (A) by its close button: asked and told once, the first remaining shown.
    PVTabBarButton *first = tabbed->tabBar()->tabButtons().first();
    // The point is in the close button's own coordinates, and the event goes to the button and not
    // to the tab around it.
    tabbedClick(first->closeButton(), QPointF(15, 18));
    EXPECT_EQ(tabbedNames(tabbed->documents()), QStringList({"C", "B", "D"}));
    // A stood at index 0, so C takes over that index and the selection below reads 0 again.
    EXPECT_EQ(tabbedName(tabbed->visibleDocument()), "C");
    EXPECT_EQ(recorder.shouldChange, 1);
    EXPECT_EQ(recorder.didChange, 1);
    EXPECT_EQ(recorder.shouldClose, 1);
    EXPECT_EQ(recorder.didClose, 1);
    EXPECT_EQ(tabbed->tabBar()->selectedTabIndex(), 0u);
    // A refused close leaves the tabs.
    recorder.allowClose = false;
    // Calls the bar's delegate method directly, with no mouse event. Index 1 is B at this point,
    // and the refusal must keep all three tabs.
    tabbed->tabBarViewDidSelectCloseButtonOfTabAtIndex(tabbed->tabBar(), 1);
    EXPECT_EQ(tabbed->documents().size(), 3);
    recorder.allowClose = true;
    // A tap on a tab shows its document.
    PVTabBarButton *third = tabbed->tabBar()->tabButtons()[2];
    tabbedClick(third, QPointF(80, 18));
    EXPECT_EQ(tabbedName(tabbed->visibleDocument()), "D");
    // Counted since the reset, so the close of A, the refused close and this tap together make one
    // call.
    EXPECT_EQ(recorder.didChangeVisible, 1);
    EXPECT_EQ(tabbed->tabBar()->selectedTabIndex(), 2u);
    // Closing every tab shows none.
    for (int i = 0; i < 3; ++i)
        tabbed->tabBarViewDidSelectCloseButtonOfTabAtIndex(tabbed->tabBar(), 0);
    // Index 0 was closed three times: the tabs behind a closed one move down, so the next one is
    // at 0 again.
    EXPECT_TRUE(tabbed->documents().isEmpty());
    EXPECT_EQ(tabbed->visibleDocument(), nullptr);
    EXPECT_TRUE(tabbed->tabBar()->tabButtons().isEmpty());
}

// One reader serves all the tabs, so switching documents has to store the place of the old one and
// bring back the place of the new one.
TEST_F(TabbedReaderTest, EachDocumentKeepsItsPlaceAndTurnsRunOnAcrossDocuments)
{
    auto tabbed = showTabbed({a, b, c});
    PVViewController *reader = tabbed->pdfController();
    reader->setPage(4, false);
    tabbed->setVisibleDocument(b);
    // B has not been read yet and opens on its first page; A left at page 4 must come back there.
    EXPECT_EQ(reader->page(), 0u);
    tabbed->setVisibleDocument(a);
    EXPECT_EQ(reader->page(), 4u);

    // Off: a turn past either end fails.
    reader->setPage(9, false);
    // Page 9 is the last of ten. Running on into the next document is off until it is switched on
    // below, so the turn reports false and A stays.
    EXPECT_FALSE(reader->scrollToNextPageAnimated(false));
    EXPECT_EQ(tabbedName(tabbed->visibleDocument()), "A");
    tabbed->setChangeDocumentOnTapPageEndMargin(true);
    // From A's last page: next opens B on its first page; previous from B opens A on its last;
    // previous from A's first page fails.
    EXPECT_TRUE(reader->scrollToNextPageAnimated(false));
    EXPECT_EQ(tabbedName(tabbed->visibleDocument()), "B");
    EXPECT_EQ(reader->page(), 0u);
    EXPECT_TRUE(reader->scrollToPreviousPageAnimated(false));
    EXPECT_EQ(tabbedName(tabbed->visibleDocument()), "A");
    EXPECT_EQ(reader->page(), 9u);
    reader->setPage(0, false);
    EXPECT_FALSE(reader->scrollToPreviousPageAnimated(false));
    // A is the first tab, so there is no document before it to move to, even with running on
    // switched on.
    EXPECT_FALSE(tabbed->scrollToPreviousDocumentAnimated(false));
    tabbed->setVisibleDocument(c);
    reader->setPage(9, false);
    // C is the last tab, so its last page is the end of the whole row: the turn fails and does not
    // wrap round to A.
    EXPECT_FALSE(reader->scrollToNextPageAnimated(false));
    EXPECT_EQ(tabbedName(tabbed->visibleDocument()), "C");
}

TEST_F(TabbedReaderTest, ARestoreMergesTheGivenDocumentsFirst)
{
    {
        auto tabbed = showTabbed({b, a, c});
        tabbed->setVisibleDocument(c);
        tabbed->pdfController()->setPage(3, false);
        // The controller goes out of scope right after this, so the restores below can draw only
        // on what was stored.
        ASSERT_TRUE(tabbed->persistState());
    }
    // The given documents come first and the stored ones that are not among them follow in their
    // stored order. The first given document is shown, or the stored visible one when none is
    // given.
    struct Case
    {
        PVDocumentList given;
        QStringList list;
        QString shown;
    };
    // Stored are B, A, C with C shown. Giving A moves it to the front, which makes A, B, C with A
    // shown; giving nothing returns the stored order with C shown.
    const Case cases[] = {
        {{tabbedOpen(paths["A"])}, {"A", "B", "C"}, "A"},
        {{}, {"B", "A", "C"}, "C"},
    };
    // Inside the loop c is the case and hides the fixture's document c.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        auto tabbed = std::make_unique<PVTabbedViewController>();
        EXPECT_TRUE(tabbed->restoreStateAndMergeWithDocuments(c.given));
        EXPECT_EQ(tabbedNames(tabbed->documents()), c.list);
        EXPECT_EQ(tabbedName(tabbed->visibleDocument()), c.shown);
        EXPECT_EQ(tabbed->tabBar()->tabButtons().size(), 3);
        // The stored page 3 belongs to C, so it can be checked only in the case that shows C.
        if (c.shown == QLatin1String("C")) {
            EXPECT_EQ(tabbed->pdfController()->page(), 3u);
        }
    }
    // The multi-document container keeps its own key: nothing stored there.
    PVMultiDocumentViewController multi;
    EXPECT_FALSE(multi.restoreState());
    // With automatic persistence the state is kept when the app leaves the foreground.
    multi.setDocuments({d});
    multi.setEnableAutomaticStatePersistance(true);
    // Stands in for the app leaving the foreground. The next container restores with no event loop
    // run in between, so the state has to be stored before the post returns.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVApplicationDidEnterBackgroundNotification"));
    PVMultiDocumentViewController again;
    EXPECT_TRUE(again.restoreState());
    EXPECT_EQ(tabbedNames(again.documents()), QStringList({"D"}));
}

// Takes one good stored state and damages it in several ways. A damaged state must be given up as
// a whole, with its key removed, while a document whose file has gone costs only that document.
TEST_F(TabbedReaderTest, AStateThatDoesNotDecodeWholeRestoresNothingAndGoes)
{
    PVDocumentList stored;
    QByteArray whole;
    {
        auto tabbed = showTabbed({b, a, c});
        ASSERT_TRUE(tabbed->persistState());
        // Read under the key that the restore uses, so the damaged copies can be put back in the
        // same place.
        whole = OVUserDefaults::standardUserDefaults()->dataForKey(QStringLiteral("kPVTabbedDocumentsPersistKey"));
    }
    ASSERT_FALSE(whole.isEmpty());
    // A document entry without its UID, in an otherwise good state.
    QVariantMap partial = OVPropertyList::read(whole)->toMap();
    QVariantList entries = partial.value(QStringLiteral("documents")).toList();
    // toList and toMap return copies, so the changed entry has to be put back into the list and
    // the list back into the map, or the stored data would stay whole.
    QVariantMap entry = entries[1].toMap();
    entry.remove(QStringLiteral("UID"));
    entries[1] = entry;
    partial.insert(QStringLiteral("documents"), entries);
    QVariantMap badViewState = OVPropertyList::read(whole)->toMap();
    // The documents in this state are intact; one view state that cannot be decoded must be enough
    // to reject everything.
    badViewState.insert(QStringLiteral("viewStateDictionary"), QVariantMap{{QStringLiteral("x"), QByteArray("garbage")}});
    struct Case
    {
        const char *what;
        QByteArray data;
    };
    // These fail at different depths: the first two are not readable property lists, the last is
    // readable but holds an array where a dictionary is expected, and the two between have the
    // right outer shape with a bad value inside.
    const Case cases[] = {
        {"garbage", QByteArray("bplist00 this is not a property list at all")},
        {"cut short", whole.left(whole.size() / 2)},
        {"a document without UID", OVPropertyList::write(partial, OVPropertyList::Format::Binary)},
        {"a view state that does not decode", OVPropertyList::write(badViewState, OVPropertyList::Format::Binary)},
        {"not a dictionary", OVPropertyList::write(QVariantList{1, 2}, OVPropertyList::Format::Binary)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each case, because the failed restore before it has removed the key.
        OVUserDefaults::standardUserDefaults()->setObject(c.data, QStringLiteral("kPVTabbedDocumentsPersistKey"));
        // A new capture for each case, so a line logged for an earlier case cannot satisfy this
        // one.
        TestLogCapture log;
        PVTabbedViewController tabbed;
        EXPECT_FALSE(tabbed.restoreState());
        EXPECT_TRUE(tabbed.documents().isEmpty());
        EXPECT_EQ(tabbed.visibleDocument(), nullptr);
        EXPECT_FALSE(OVUserDefaults::standardUserDefaults()->containsKey(QStringLiteral("kPVTabbedDocumentsPersistKey")));
        EXPECT_TRUE(log.contains(QStringLiteral("failed to restore persist state")));
    }
    // A stored document whose file is gone is dropped with a line; the rest come back.
    OVUserDefaults::standardUserDefaults()->setObject(whole, QStringLiteral("kPVTabbedDocumentsPersistKey"));
    ASSERT_TRUE(QFile::remove(paths["A"]));
    TestLogCapture log;
    PVTabbedViewController tabbed;
    EXPECT_TRUE(tabbed.restoreState());
    EXPECT_EQ(tabbedNames(tabbed.documents()), QStringList({"B", "C"}));
    EXPECT_TRUE(log.contains(QStringLiteral("the file is gone")));
}

TEST_F(TabbedReaderTest, TabTitlesTheBarFrameAndLinksOpeningTabs)
{
    auto tabbed = showTabbed({a, b, c});
    // Blank titles fall back to the file name without ".pdf".
    b->setTitle(QStringLiteral(" \n\t "));
    c->setTitle(QStringLiteral("Approach Charts"));
    // Asks the controller for the title directly, so the new titles count without rebuilding the
    // bar.
    EXPECT_EQ(tabbed->tabBarViewTitleForTabAtIndex(tabbed->tabBar(), 1), "B");
    EXPECT_EQ(tabbed->tabBarViewTitleForTabAtIndex(tabbed->tabBar(), 2), "Approach Charts");

    // 48 points above the anchor from platform 18 on, 46 before; always 36 high.
    const double anchor = tabbed->tabBarAnchorY();
    EXPECT_EQ(tabbed->tabBar()->geometry(), QRect(0, int(anchor - 48), 768, 36));
    tabbed->setLayoutPlatformVersion(17);
    // The frame is worked out anew here, after the version is set, and only then read.
    tabbed->updateTabBarFrame();
    EXPECT_EQ(tabbed->tabBar()->geometry(), QRect(0, int(anchor - 46), 768, 36));
    tabbed->setLayoutPlatformVersion(18);
    tabbed->updateTabBarFrame();
    EXPECT_GE(tabbed->tabBar()->geometry().top(), 0);
    // QRect's bottom is top + height - 1, so with a height of 36 a bottom of at most 50 means a
    // top of at most 15.
    EXPECT_LE(tabbed->tabBar()->geometry().bottom(), 50);

    // A link to D opens it in a new tab right of the shown one.
    tabbed->setVisibleDocument(a);
    PVViewController *reader = tabbed->pdfController();
    // A is shown at index 0, so D goes in at index 1 and becomes the selected tab.
    EXPECT_TRUE(reader->executePDFAction(std::make_shared<PVActionURL>(QUrl::fromLocalFile(paths["D"])), QRectF(), 0));
    EXPECT_EQ(tabbedNames(tabbed->documents()), QStringList({"A", "D", "B", "C"}));
    EXPECT_EQ(tabbedName(tabbed->visibleDocument()), "D");
    EXPECT_EQ(tabbed->tabBar()->selectedTabIndex(), 1u);
    // A modal link opens its file in a reader of its own on a sheet: the tabs stay as they are.
    const QString e = tabbedWritePDF(folder, QStringLiteral("E"), 2);
    auto modalE = std::make_shared<PVActionURL>(QUrl::fromLocalFile(e));
    modalE->setOptions({{QStringLiteral("modal"), true}});
    tabbed->setVisibleDocument(c);
    EXPECT_TRUE(reader->executePDFAction(modalE, QRectF(), 0));
    PVViewController *sheetReader = nullptr;
    // The sheet may not be there at once, so the condition checks for a null modal controller each
    // time and keeps the reader it finds in sheetReader.
    ASSERT_TRUE(TestWait::until([&] {
        sheetReader = reader->modalController() ? reader->modalController()->findChild<PVViewController *>() : nullptr;
        return sheetReader != nullptr;
    }, 10000));
    // Two pages tell E from the ten-page documents in the tabs.
    EXPECT_EQ(sheetReader->document()->pageCount(), 2u);
    EXPECT_EQ(tabbedNames(tabbed->documents()), QStringList({"A", "D", "B", "C"}));
    EXPECT_EQ(tabbedName(tabbed->visibleDocument()), "C");
    // sheetReader lives inside this sheet and is not used after the sheet is dismissed.
    reader->modalController()->dismissPopoverAnimated(false);

    // Grabbed in both themes: the tab bar over the reader.
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        // The theme is stepped only if the wanted mode is not the current one. With night wanted
        // and day on, false differs from true and one step is taken; with day wanted and day on,
        // none is.
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        TestWait::processEventsFor(100);
        const QImage image = tabbed->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // Pictures are written only if this variable names a folder; the checks do not depend on
        // it.
        const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath(QStringLiteral("tab-bar-%1.png").arg(mode)));
    }
}

TEST_F(TabbedReaderTest, TheTabBarStandsInTheReadersHUDOverTheBandAboveThePagesAndGoesWithIt)
{
    auto tabbed = showTabbed({a, b, c});
    PVViewController *reader = tabbed->pdfController();
    PVTabBarView *bar = tabbed->tabBar();
    // The page views and the tabs may come after the reader has appeared, and the geometry below
    // needs both.
    ASSERT_TRUE(TestWait::until([&] { return reader->pageViewForPage(0) && bar->tabButtons().size() == 3; }));
    // In the HUD, over the top band; the pages start below the band.
    EXPECT_EQ(bar->parentWidget(), reader->HUDView());
    // The bar's parent is the HUD view, so its rectangle is mapped into the controller's
    // coordinates to be compared with the page's position and with the click point.
    const QRect shown(bar->mapTo(tabbed.get(), QPoint(0, 0)), bar->size());
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), 50);
    EXPECT_EQ(shown.width(), 768);
    EXPECT_GE(reader->pageViewForPage(0)->mapTo(tabbed.get(), QPoint(0, 0)).y(), 50);
    // The paging area starts below the 50-point band, with the document's top margin added to it.
    EXPECT_DOUBLE_EQ(reader->boundsForPagingScrollView().top(), 50 + reader->documentController()->margin().top());

    // A click where the second tab shows reaches that tab through the HUD and shows B.
    PVTabBarButton *second = bar->tabButtons()[1];
    const QPoint onSecond = second->mapTo(tabbed.get(), QPoint(80, 18));
    // childAt finds the deepest visible child at a point and passes over widgets that are
    // transparent for the mouse, so it shows what a real click would reach. That may be a child of
    // the tab, hence the ancestor check below.
    QWidget *hit = tabbed->childAt(onSecond);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == second || second->isAncestorOf(hit)) << hit->metaObject()->className();
    tabbedClick(hit, hit->mapFrom(tabbed.get(), onSecond));
    EXPECT_EQ(tabbedName(tabbed->visibleDocument()), "B");
    EXPECT_EQ(bar->selectedTabIndex(), 1u);

    // A click on the page hides the HUD and the tabs with it; the next one brings both back.
    const auto clickPage = [&] {
        PVPageView *page = reader->pageViewForPage(reader->page());
        ASSERT_NE(page, nullptr);
        QWidget *viewport = page->scrollView()->viewport();
        // mapTo works only towards a parent, so the page view has to sit inside this viewport. The
        // middle of the page is turned into the viewport's coordinates.
        tabbedClick(viewport, QPointF(page->mapTo(viewport, QPoint(page->width() / 2, page->height() / 2))));
    };
    ASSERT_TRUE(reader->hud()->isHUDVisible());
    EXPECT_TRUE(bar->isVisible());
    clickPage();
    // The HUD's own state and the visibility of the bar are waited for one after the other, as the
    // widget may still be fading when the state has changed.
    ASSERT_TRUE(TestWait::until([&] { return !reader->hud()->isHUDVisible(); }, 20000));
    // Gone once the HUD has faded out.
    EXPECT_TRUE(TestWait::until([&] { return !bar->isVisible(); }, 20000));
    EXPECT_NE(tabbed->childAt(onSecond), second);
    clickPage();
    ASSERT_TRUE(TestWait::until([&] { return reader->hud()->isHUDVisible(); }, 20000));
    EXPECT_TRUE(bar->isVisible());
    // The bar must return to exactly the rectangle it had before it was hidden.
    EXPECT_EQ(QRect(bar->mapTo(tabbed.get(), QPoint(0, 0)), bar->size()), shown);

    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        TestWait::processEventsFor(100);
        const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            tabbed->grab().save(QDir(shots).filePath(QStringLiteral("tab-bar-in-hud-%1.png").arg(mode)));
    }
}

// In a navigation stack the reader does not fill a bar of its own: its buttons have to appear in
// the bar of the screen that contains it, and its own navigation item stays empty.
TEST_F(TabbedReaderTest, PushedOnANavigationStackTheReadersBarsStandInTheTabbedScreensBar)
{
    OVNavigationController navigation(new QWidget);
    navigation.resize(768, 1024);
    navigation.show();
    auto *tabbed = new PVTabbedViewController;
    tabbed->setDocuments({a, b});
    navigation.pushViewController(tabbed, false);
    PVViewController *reader = tabbed->pdfController();
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->pageViewForPage(0); }));
    EXPECT_TRUE(reader->bars()->useParentNavigationBar());
    // The search item's button in the bar, in the reader's right tool bar; a click opens its screen.
    QWidget *search = nullptr;
    // The button for an item may be made or shown late, so the lookup is repeated until it gives a
    // visible widget.
    ASSERT_TRUE(TestWait::until([&] {
        search = navigation.widgetForBarButtonItem(reader->bars()->searchButtonItem());
        return search && search->isVisible();
    }));
    EXPECT_TRUE(navigation.navigationBar()->isAncestorOf(search));
    EXPECT_TRUE(reader->bars()->rightToolbar()->isAncestorOf(search));
    EXPECT_TRUE(OVNavigationItem::navigationItemOf(reader)->rightBarButtonItems().isEmpty());
    // Pushed over another screen: the back button, no close item.
    EXPECT_TRUE(reader->bars()->leftToolbar()->items().isEmpty());
    tabbedClick(search, QRectF(search->rect()).center());
    // The popover stays open through the loop below, so the pictures of both themes are taken with
    // it on screen.
    ASSERT_TRUE(TestWait::until([&] { return reader->popoverController() && reader->popoverController()->isPopoverVisible(); }));
    const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        TestWait::processEventsFor(100);
        if (!shots.isEmpty())
            navigation.grab().save(QDir(shots).filePath(QStringLiteral("tabbed-in-navigation-%1.png").arg(mode)));
    }
    // A static call: it closes the open popover without being told which one it is.
    PVBarButtonItem::dismissPopoverAnimated(false);
    // Closing the popover leaves the bar as it was; the reader's own item stays empty.
    EXPECT_TRUE(navigation.widgetForBarButtonItem(reader->bars()->searchButtonItem())->isVisible());
}

// Items are numbered through all the documents in their order, so an index is the pages of the
// documents before it plus the page within its own.
TEST_F(TabbedReaderTest, TheGridSpansTheDocuments)
{
    PVMultiDocumentThumbnailViewController grid({a, b, c});
    EXPECT_EQ(grid.numberOfItemsInSection(0), 30u);
    EXPECT_EQ(grid.numberOfItemsInSection(1), 0u);
    quint64 index = 0;
    ASSERT_TRUE(grid.indexFromDocument(c, 3, &index));
    // C comes after A and B, so its page 3 is 10 + 10 + 3 = 23.
    EXPECT_EQ(index, 23u);
    std::shared_ptr<PVDocument> document;
    quint64 page = 0;
    ASSERT_TRUE(grid.documentAndPageFromIndex(12, &document, &page));
    EXPECT_EQ(document, b);
    // Index 12 lies past the ten pages of A, which leaves page 2 of B.
    EXPECT_EQ(page, 2u);
    // The indexes run from 0 to 29, so 30 is the first that has to fail.
    EXPECT_FALSE(grid.documentAndPageFromIndex(30, &document, &page));
    // The item uses the full height of the 200 by 200 box and is 155 wide.
    EXPECT_EQ(grid.itemSizeAtIndex(0, QSizeF(200, 200), false), QSizeF(155, 200));
    // With one item per document the index is that of the document, and the page is 0: index 2 is
    // C.
    grid.setFirstPageOnly(true);
    EXPECT_EQ(grid.numberOfItemsInSection(0), 3u);
    ASSERT_TRUE(grid.documentAndPageFromIndex(2, &document, &page));
    EXPECT_EQ(document, c);
    EXPECT_EQ(page, 0u);
}

// Like tabbedClick, but takes a whole-pixel point, the kind that the centre of an item's frame
// gives.
void tabbedTap(QWidget *widget, QPoint at)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

TEST_F(TabbedReaderTest, TheMultiDocumentContainerSwapsInTheGridOverAllItsDocumentsAndATileOpensItsDocument)
{
    PVMultiDocumentViewController container;
    container.setDocuments({a, b, c});
    container.resize(768, 1024);
    container.show();
    PVViewController *reader = container.pdfController();
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    // The container enters its grid class by name in the reader's table of overrides, and the
    // reader looks there when it makes its thumbnail grid.
    EXPECT_EQ(reader->overrideClassNames().value(QStringLiteral("PVThumbnailViewController")),
              QStringLiteral("PVMultiDocumentThumbnailViewController"));

    reader->setViewMode(PVViewMode::Thumbnails, false);
    auto *grid = qobject_cast<PVMultiDocumentThumbnailViewController *>(reader->grid()->thumbnailController());
    ASSERT_NE(grid, nullptr) << "the container's grid, not the plain one";
    EXPECT_EQ(grid->numberOfItems(), 30);
    // Holds both when there is no filter control and when there is one that is hidden.
    EXPECT_EQ(grid->filterSegment() == nullptr || !grid->filterSegment()->isVisible(), true) << "no filter over several documents";
    const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    // The letters only name the pictures: the first is taken in the theme that is on, the second
    // after one step to the next.
    for (const char *theme : {"a", "b"}) {
        TestWait::until([&] { return grid->cellForItem(0) && grid->cellForItem(0)->isVisible(); });
        TestWait::processEventsFor(300);
        if (!shots.isEmpty())
            container.grab().save(QDir(shots).filePath(QStringLiteral("multi-document-grid-%1.png").arg(QLatin1String(theme))));
        OVThemeManager::sharedThemeManager()->nextTheme();
    }
    // A tile of C's fourth page: C shows on that page, in pages mode.
    quint64 index = 0;
    ASSERT_TRUE(grid->indexFromDocument(c, 3, &index));
    // C's page 3 is item 23, which may be out of view, and a cell is needed before it can be
    // tapped. Hence the scroll and the wait for the cell.
    grid->scrollToItem(int(index));
    ASSERT_TRUE(TestWait::until([&] { return grid->cellForItem(int(index)) != nullptr; }));
    // Item frames are in content coordinates, and taking off the scroll offset gives the place in
    // the viewport. An item at 2000 with the content scrolled by 1500 is tapped around 500.
    tabbedTap(grid->viewport(), grid->frameForItem(int(index)).translated(-grid->contentOffset()).center());
    EXPECT_EQ(reader->viewMode(), PVViewMode::Document);
    EXPECT_EQ(tabbedName(container.visibleDocument()), "C");
    EXPECT_EQ(reader->page(), 3u);

    // One tile per document; a document added reaches the grid made already.
    grid->setFirstPageOnly(true);
    container.addDocuments({d}, 3);
    // Three documents and the added one make four tiles. The grid is the one made before the tile
    // was tapped, so it must have followed the change.
    EXPECT_EQ(grid->numberOfItems(), 4);

    // Off: the grid is made again as the plain grid of the shown document.
    container.setMultiDocumentThumbnails(false);
    EXPECT_FALSE(reader->overrideClassNames().contains(QStringLiteral("PVThumbnailViewController")));
    reader->setViewMode(PVViewMode::Thumbnails, false);
    // The grid is fetched from the reader again, as the earlier pointer belongs to the one that
    // was replaced.
    EXPECT_EQ(qobject_cast<PVMultiDocumentThumbnailViewController *>(reader->grid()->thumbnailController()), nullptr);
    // The plain grid covers just the ten pages of the shown document.
    EXPECT_EQ(reader->grid()->thumbnailController()->numberOfItems(), 10);
    reader->setViewMode(PVViewMode::Document, false);
}

TEST_F(TabbedReaderTest, TheTabbedReaderKeepsThePlainGridAndAnAppsOwnGridIsReplacedWithAWarning)
{
    auto tabbed = showTabbed({a, b});
    EXPECT_FALSE(tabbed->pdfController()->overrideClassNames().contains(QStringLiteral("PVThumbnailViewController")));
    tabbed->pdfController()->setViewMode(PVViewMode::Thumbnails, false);
    EXPECT_EQ(qobject_cast<PVMultiDocumentThumbnailViewController *>(tabbed->pdfController()->grid()->thumbnailController()), nullptr);
    tabbed->pdfController()->setViewMode(PVViewMode::Document, false);

    auto *reader = new PVViewController(nullptr);
    // Set before the container is built, so its constructor finds an entry already there. It must
    // log a line and put its own class in that entry's place.
    reader->setOverrideClassNames({{QStringLiteral("PVThumbnailViewController"), QStringLiteral("PVThumbnailViewController")}});
    TestLogCapture log;
    PVMultiDocumentViewController container(reader);
    EXPECT_TRUE(log.contains(QStringLiteral("already subclassed")));
    EXPECT_EQ(reader->overrideClassNames().value(QStringLiteral("PVThumbnailViewController")),
              QStringLiteral("PVMultiDocumentThumbnailViewController"));
}

// ---- The tab bar alone ----

struct TabBarSource : PVTabBarViewDataSource, PVTabBarViewDelegate
{
    // The number of tabs is the number of titles. A change here reaches the bar when it reloads
    // its data.
    QStringList titles;
    QList<quint64> selected, closed;
    quint64 numberOfTabsInTabBarView(PVTabBarView *) override { return quint64(titles.size()); }
    // The index is not checked, so the bar may ask only for indexes below the count it was given.
    QString tabBarViewTitleForTabAtIndex(PVTabBarView *, quint64 index) override { return titles[qsizetype(index)]; }
    void tabBarViewDidSelectTabAtIndex(PVTabBarView *, quint64 index) override { selected.append(index); }
    void tabBarViewDidSelectCloseButtonOfTabAtIndex(PVTabBarView *, quint64 index) override { closed.append(index); }
};

// Uses the bar with no controller behind it, so the source only records what is reported, and
// neither a close nor a selection changes the tabs.
TEST(TabBarViewTest, TabsFitTheirTitlesWithinTheirLimitsAndReportTaps)
{
    TabBarSource source;
    const QString mid = QStringLiteral("Operations Manual Part A");
    // One title for each outcome: "A" is narrower than the minimum and gets it, the middle one
    // gets the width of its text, and 200 wide letters are held at the maximum of 300.
    source.titles = {QStringLiteral("A"), mid, QString(200, QLatin1Char('W'))};
    QWidget holder;
    holder.resize(1200, 100);
    PVTabBarView bar(&holder);
    bar.setGeometry(0, 0, 1200, 36);
    bar.setDataSource(&source);
    bar.setDelegate(&source);
    bar.setMinTabWidth(150);
    holder.show();
    // These pointers are those of the present tabs. After the minimum width changes, the buttons
    // are asked for again, since the bar rebuilds them.
    const QList<PVTabBarButton *> tabs = bar.tabButtons();
    ASSERT_EQ(tabs.size(), 3);
    const int midWidth = tabs[1]->width();
    EXPECT_EQ(tabs[0]->width(), 150);
    EXPECT_GT(midWidth, 150);
    EXPECT_EQ(tabs[2]->width(), 300);
    EXPECT_EQ(tabs[1]->x(), 150);
    EXPECT_EQ(tabs[2]->x(), 150 + midWidth);
    // Tabs stand side by side with no gap, so the content is as wide as their sum. With a middle
    // tab of 220 the third would start at 370 and the content would be 670 wide.
    EXPECT_EQ(bar.scrollView()->widget()->width(), 150 + midWidth + 300);
    // Having tabs does not select one; the index stays at the not-found value until a tab is
    // chosen.
    EXPECT_EQ(bar.selectedTabIndex(), PVTabBarView::kNotFound);
    // A larger minimum widens every tab after the rebuild.
    bar.setMinTabWidth(200);
    for (PVTabBarButton *tab : bar.tabButtons())
        EXPECT_GE(tab->width(), 200);

    bar.selectTabAtIndex(2, false);
    bar.selectTabAtIndex(1, false);
    EXPECT_EQ(bar.selectedTabIndex(), 1u);
    const QList<PVTabBarButton *> all = bar.tabButtons();
    // Two tabs were selected one after the other, so this checks that the second choice cleared
    // the first.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](PVTabBarButton *t) { return t->isSelected(); }), 1);
    // A tap on a close button reports its tab and selects nothing; a tap on the tab selects it.
    tabbedClick(bar.tabButtons()[0]->closeButton(), QPointF(15, 18));
    EXPECT_EQ(source.closed, QList<quint64>({0}));
    EXPECT_EQ(bar.selectedTabIndex(), 1u);
    tabbedClick(bar.tabButtons()[2], QPointF(100, 18));
    EXPECT_EQ(source.selected, QList<quint64>({2}));
    EXPECT_EQ(bar.selectedTabIndex(), 2u);
    // The tab's own hit area reaches 100 points above and below it.
    EXPECT_TRUE(bar.tabButtons()[0]->pointInside(QPointF(40, 36 + 60)));
    EXPECT_FALSE(bar.tabButtons()[0]->pointInside(QPointF(40, 36 + 101)));
    // Right of the last tab touches pass through; no tabs take none.
    EXPECT_EQ(bar.touchableWidth(), 200 + bar.tabButtons()[1]->width() + 300);
    source.titles.clear();
    // Emptying the titles alone does not tell the bar anything; the reload makes it drop its tabs.
    bar.reloadData();
    EXPECT_EQ(bar.touchableWidth(), 0);
    EXPECT_TRUE(bar.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// ---- A restart: the tabs written by one process, read by the next ----

TEST(TabbedReaderRestartChild, LeavesCOfBACOnPage7AtZoom2)
{
    // The parent test sets this variable, so an ordinary run of the whole suite skips the body.
    const QString folder = qEnvironmentVariable("ORVANTA_TABBED_RESTART_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "the child of TabbedReaderTest.ARestartBringsBackTheTabsAndThePlace";
    // The app home of the parent, in place of this run's own.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, qgetenv((QByteArray("ORVANTA_TABBED_RESTART_") + name).constData()));
    // Runs after the folders are set, so that what the hooks reset is built up again on the
    // parent's app home.
    TestAppHome::runResetHooks();
    tabbedPrepareThemes();
    {
        PVTabbedViewController tabbed;
        tabbed.setDocuments({tabbedOpen(folder + "/B.pdf"), tabbedOpen(folder + "/A.pdf"), tabbedOpen(folder + "/C.pdf")});
        tabbed.resize(768, 1024);
        tabbed.show();
        ASSERT_TRUE(TestWait::until([&] { return tabbed.pdfController()->viewDidAppearCalled(); }));
        tabbedClick(tabbed.tabBar()->tabButtons()[2], QPointF(100, 18));
        ASSERT_EQ(tabbedName(tabbed.visibleDocument()), "C");
        PVViewController *reader = tabbed.pdfController();
        ASSERT_TRUE(reader->setPage(7, false));
        // The zoom belongs to the page's scroll view, so the view of page 7 has to exist before
        // the zoom is set.
        ASSERT_TRUE(TestWait::until([&] { return reader->pageViewForPage(7) && reader->pageViewForPage(7)->scrollView(); }));
        reader->setZoomScale(2, false);
        // Checked before storing, so a zoom that did not take shows up here and not as a failed
        // restore in the parent.
        ASSERT_DOUBLE_EQ(reader->viewState().zoomScale, 2);
        ASSERT_TRUE(tabbed.persistState());
    }
    // The controller is gone by now, so nothing new is asked for while the queue empties.
    tabbedDrainRenders();
    // A failed ASSERT or a skip leaves before this line, so the word tells the parent that the
    // state was really stored. Output to a pipe is buffered, hence the flush.
    std::printf("SAVED\n");
    std::fflush(stdout);
}

TEST_F(TabbedReaderTest, ARestartBringsBackTheTabsAndThePlace)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_TABBED_RESTART_FOLDER"), folder);
    // The folders travel under names of their own, because the child sets up an app home for
    // itself and would replace the plain variables.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QStringLiteral("ORVANTA_TABBED_RESTART_") + QLatin1String(name), qEnvironmentVariable(name));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TabbedReaderRestartChild.*")});
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(TestWait::until([&] { return child.state() == QProcess::NotRunning; }, 120000));
    const QByteArray output = child.readAllStandardOutput();
    // A skipped child would also exit with 0, so the word is looked for before the exit code is
    // checked.
    ASSERT_TRUE(output.contains("SAVED")) << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();

    // This process reads the same app home afresh.
    OVUserDefaults::resetStandardUserDefaults();
    auto tabbed = std::make_unique<PVTabbedViewController>();
    // Restored before the widget is shown, so the reader comes up with the stored document and
    // place.
    ASSERT_TRUE(tabbed->restoreState());
    tabbed->resize(768, 1024);
    tabbed->show();
    PVViewController *reader = tabbed->pdfController();
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    EXPECT_EQ(tabbedNames(tabbed->documents()), QStringList({"B", "A", "C"}));
    EXPECT_EQ(tabbedName(tabbed->visibleDocument()), "C");
    EXPECT_EQ(tabbed->tabBar()->selectedTabIndex(), 2u);
    // Page and zoom have to be right at the same moment. They may arrive some time after the
    // reader has appeared, so both are waited for in one condition, and the last values are
    // printed if it fails.
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 7 && reader->viewState().zoomScale == 2; }, 30000))
        << reader->page() << " " << reader->viewState().zoomScale;
}

} // namespace
