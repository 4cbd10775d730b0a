/*
 * Drives a PDF reader widget with synthetic mouse input and direct calls, and checks the views it
 * lays over the links and marks of a page: where they sit, how they stack, what they catch, how
 * they flash and fade, and which menus, sheets and alerts they open. A test makes a small document
 * or opens a real manual, shows a reader on it, waits until the page has its views, then acts and
 * compares. Most reactions arrive through the event loop, so results are polled with TestWait
 * rather than read right after the input. The clock, theme manager, menu controller and render
 * queue are shared by the whole process, which is why the fixture cleans up after each test.
 * Delegates record what the reader asks and announces, and Poppler serves as a second opinion on
 * link targets.
 */
#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdfreader/Annotations/PVLinkAnnotationView.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVPageInfo.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"
#include "pdfreader/Views/PVMenuController.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVError.h"
#include "platform/foundation/OVUserDefaults.h"
#include "ui/OVThemeManager.h"

#include "AnnotationTestSupport.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// The tests that use this manual look for the file first and skip when it is not installed. The
// test that saves works on a copy, so this path is only read.
const QString kLinkViewsTasn1 = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");

// Sends the press and the release straight to the widget, one after the other, without the event
// loop running in between. The position is in the widget's own coordinates; callers pass a scroll
// view's viewport together with a viewport point. A reaction may come later, so callers wait for
// its effect.
void linkViewsClick(QWidget *widget, QPointF position)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // In Qt, buttons() is the state after the event: the left button is down after a press and
        // no button is down after the release. button() stays the left one in both, as it names
        // the button that caused the event.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// A press held until the reader's long press has fired (it shows something), then let go.
template <typename Shown>
bool linkViewsLongPress(QWidget *widget, QPointF position, Shown shown)
{
    // The press is sent without its release, so the widget sees a button still held while the wait
    // below runs the event loop and lets the long press come due.
    QMouseEvent press(QEvent::MouseButtonPress, position, widget->mapToGlobal(position), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The outcome is stored instead of returned here, because the release has to be sent even when
    // nothing appeared. Otherwise the widget would stay in its pressed state for the rest of the
    // test.
    const bool appeared = TestWait::until(shown, 20000);
    QMouseEvent release(QEvent::MouseButtonRelease, position, widget->mapToGlobal(position), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    return appeared;
}

// Searches all descendants of the parent, not just direct children, and compares the whole text,
// so case and punctuation must match. A missing button records a failure without ending the test,
// and the caller carries on.
void linkViewsPressButton(QWidget *parent, const QString &title)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>())
        if (button->text() == title) {
            // A click can close the sheet or alert and delete its buttons, so the function returns
            // at once and never touches the remaining pointers of the list.
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << title.toStdString();
}

// Finds an alert without knowing who opened it. A closed alert may still be among the top-level
// widgets until it is deleted, so just a visible one counts; null means none is open. Tests poll
// this both for an alert to come up and for it to go away.
PVAlertView *linkViewsAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *alert = qobject_cast<PVAlertView *>(widget); alert && alert->isVisible())
            return alert;
    return nullptr;
}

// Builds the document in memory from default pages. The tests that turn points into pixels rely on
// such a page being 612 points wide and 792 high.
std::shared_ptr<PVDocument> linkViewsDocument(int pages)
{
    QList<PDFFixtureBuilder::HandPage> list;
    for (int i = 0; i < pages; ++i)
        list.append(PDFFixtureBuilder::HandPage());
    return std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(list)));
}

// The target is a 0-based page index, so 3 leads to the page the user knows as 4. The box is in
// PDF points counted from the bottom of the page: QRectF(72, 600, 200, 20) covers heights 600 to
// 620, and its top() is the lower edge as seen on the page. The link belongs to no page until it
// is passed to addAnnotations.
std::shared_ptr<PVLinkAnnotation> linkViewsLink(qint64 target, QRectF box)
{
    auto link = PVLinkAnnotation::createWithPageIndex(target);
    link->setBoundingBox(box);
    return link;
}

// An app's reader delegate that keeps one link without a view, puts its own view over another and
// lets none be made for a third; it counts the views it is told of.
class LinkViewsAppView : public PVLinkAnnotationView
{
};

// The reader is handed the address of this object, so the tests declare it before the reader and
// it outlives it. Left with its three marks unset it lets all real marks through and merely
// records, which is how the fade test uses it.
struct LinkViewsDelegate : PVViewControllerDelegate
{
    // Must be set before the page loads its marks, because the reader asks about them while
    // loading.
    PVAnnotationRef hidden, replaced, refused;
    // Kept as lists so that order and repeats show: a view announced twice, or announced after the
    // fact without a call before, makes the two lists differ.
    QList<PVLinkAnnotationBaseView *> willShow, didShow;
    QSet<PVAnnotationRef> told;
    // Clears itself when the view is deleted. The delegate creates the view but leaves its
    // lifetime to the reader.
    QPointer<LinkViewsAppView> own;

    bool pdfViewControllerShouldDisplayAnnotation(PVViewController *, const PVAnnotationRef &annotation, PVPageView *) override
    {
        return annotation != hidden;
    }
    // The reader passes the view it intends to use, and the answer decides: the same view, another
    // one in its place, or null for no view at all. The refused link therefore differs from the
    // hidden one, which is turned down by the yes-or-no question above.
    PVLinkAnnotationBaseView *pdfViewControllerAnnotationViewForAnnotation(PVViewController *, PVLinkAnnotationBaseView *proposed,
                                                                           const PVAnnotationRef &annotation, PVPageView *) override
    {
        if (annotation == refused)
            return nullptr;
        if (annotation == replaced) {
            // Made without a parent, a mark or a position. The test later finds it inside the
            // page's annotation container and at the link's place, so it is the reader that
            // supplies these.
            own = new LinkViewsAppView;
            return own;
        }
        return proposed;
    }
    void pdfViewControllerWillShowAnnotationView(PVViewController *, PVLinkAnnotationBaseView *view, PVPageView *) override { willShow << view; }
    void pdfViewControllerDidShowAnnotationView(PVViewController *, PVLinkAnnotationBaseView *view, PVPageView *) override
    {
        didShow << view;
        // Reads the mark from the view instead of from an argument. The app's own view was never
        // given a mark by this delegate, so finding the replaced link in this set shows that the
        // reader set it before this call.
        told.insert(view->annotation());
    }
};

// Fixture for tests that show readers or single views. It makes sure a theme is configured
// beforehand and leaves no rendering, queued event or replaced clock behind.
class AnnotationViewsTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The theme manager outlives the single test, so the themes are configured just when none
        // is current yet.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    // The order matters: cancel the render jobs, let the running ones end, then let the thread
    // pool finish, then deliver what they queued, and take down the base fixture last.
    void TearDown() override
    {
        // A test may have installed a time source that refers to one of its local variables. That
        // variable is gone by now, so the source is dropped before any event is processed below.
        OVClock::setTimeSource({});
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        // Cancelling need not stop a job that is already running, so both counters have to reach
        // zero before going on.
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        // Events posted by the finished work are delivered here, inside the test that caused them,
        // and not in the next one.
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }

    // Returns once the reader has appeared, which does not mean that its page has loaded its
    // annotation views; tests wait for those separately. A delegate that has to be asked during
    // the first load cannot be set through this helper, since the reader is already shown when it
    // returns.
    std::unique_ptr<PVViewController> showReader(const std::shared_ptr<PVDocument> &document, QSize size = QSize(768, 1024))
    {
        auto reader = std::make_unique<PVViewController>(document);
        reader->resize(size);
        reader->show();
        // EXPECT and not ASSERT, because the fatal GoogleTest macros need a function that returns
        // void.
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        return reader;
    }

    // The page's link views, without views of other kinds of marks. A deleted link whose view is
    // still fading out is counted too, so a test that wants it gone has to wait.
    static QList<PVLinkAnnotationView *> linkViews(PVPageView *view)
    {
        QList<PVLinkAnnotationView *> links;
        // A page without a view yields an empty list, so polling conditions can call this before
        // the page is there.
        if (!view)
            return links;
        for (PVLinkAnnotationBaseView *each : view->visibleAnnotationViews())
            if (auto *link = qobject_cast<PVLinkAnnotationView *>(each))
                links.append(link);
        return links;
    }

    // The point of the page view's widget over the middle of an annotation, in the viewport.
    static QPointF viewportPointOf(PVPageView *view, const PVAnnotationRef &annotation, QPointF offset = {})
    {
        // The box is scaled into the page view's rectangle, then moved by the offset, which is in
        // the view's pixels and not in PDF points. The result is rounded and mapped to the
        // viewport, the widget that receives the mouse events.
        const QRectF inPage = annotation->rectForPageRect(QRectF(view->rect()));
        return QPointF(view->mapTo(view->scrollView()->viewport(), (inPage.center() + offset).toPoint()));
    }
};

// ---- On the page ----

TEST_F(AnnotationViewsTest, LinksGetOneViewEachAtTheirRectangleAndAReloadAddsNone)
{
    auto document = linkViewsDocument(3);
    const auto first = linkViewsLink(2, QRectF(72, 600, 200, 20));
    const auto second = linkViewsLink(1, QRectF(72, 500, 200, 20));
    document->addAnnotations({first, second}, 0);
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(TestWait::until([&] { return linkViews(page).size() == 2; }));
    // The link lies where the page shows its rectangle: 200 points wide at the page's scale.
    PVLinkAnnotationView *view = qobject_cast<PVLinkAnnotationView *>(page->cachedAnnotationViewForAnnotation(first));
    ASSERT_NE(view, nullptr);
    // Pixels per PDF point. A page shown 768 pixels wide would give about 1.255, making the 200
    // point link about 251 pixels wide.
    const double scale = page->width() / 612.0;
    EXPECT_NEAR(view->width(), 200 * scale, 1.5);
    EXPECT_NEAR(view->x(), 72 * scale, 1.5);
    // PDF heights count from the bottom and widget heights from the top. The link's upper edge is
    // at 600 + 20 = 620, so it lies 792 - 620 = 172 points below the top of the page. The
    // tolerance of 1.5 pixels leaves room for rounding to whole pixels.
    EXPECT_NEAR(view->y(), (792 - 620) * scale, 1.5);

    page->loadPageAnnotationsAnimated(false, true);
    page->loadPageAnnotationsAnimated(false, false);
    // A reload still under way could add views after the count, so the check below waits until no
    // load is pending.
    TestWait::until([&] { return !page->isAnnotationLoadPending(); });
    EXPECT_EQ(linkViews(page).size(), 2);

    // A new link of this page gets its view at once; one of another page none here.
    document->addAnnotations({linkViewsLink(0, QRectF(72, 400, 100, 20))}, 0);
    document->addAnnotations({linkViewsLink(0, QRectF(72, 300, 100, 20))}, 2);
    EXPECT_EQ(linkViews(page).size(), 3);

    // A changed link of another page is not added to this one.
    auto elsewhere = linkViewsLink(0, QRectF(72, 200, 100, 20));
    document->addAnnotations({elsewhere}, 1);
    elsewhere->documentProvider()->annotationParser()->updateAnnotations({elsewhere}, {}, false);
    EXPECT_EQ(linkViews(page).size(), 3);

    // A deleted link loses its view (at once it no longer counts; it goes once it has faded out).
    first->setDeleted(true);
    // The link is flagged as deleted first, so that this update finds it in that state. Of the
    // three views the page had, those of the second link and of the link at height 400 remain.
    first->documentProvider()->annotationParser()->updateAnnotations({first}, {}, false);
    EXPECT_EQ(page->cachedAnnotationViewForAnnotation(first), nullptr);
    EXPECT_TRUE(TestWait::until([&] { return linkViews(page).size() == 2; }, 20000));
}

// Four links on one page take the four possible ways through the delegate: accepted, kept without
// a view, replaced by the app's view, and refused when the view is proposed.
TEST_F(AnnotationViewsTest, TheReadersDelegateMayKeepAMarkWithoutAViewOrPutItsOwnViewThere)
{
    auto document = linkViewsDocument(2);
    const auto shown = linkViewsLink(1, QRectF(72, 600, 200, 20));
    const auto hidden = linkViewsLink(1, QRectF(72, 500, 200, 20));
    const auto replaced = linkViewsLink(1, QRectF(72, 400, 200, 20));
    const auto refused = linkViewsLink(1, QRectF(72, 300, 200, 20));
    document->addAnnotations({shown, hidden, replaced, refused}, 0);
    LinkViewsDelegate delegate;
    delegate.hidden = hidden;
    delegate.replaced = replaced;
    delegate.refused = refused;
    // Built by hand instead of with showReader, since the delegate has to be in place before the
    // first page loads.
    PVViewController reader(document);
    reader.setDelegate(&delegate);
    reader.resize(768, 1024);
    reader.show();
    ASSERT_TRUE(TestWait::until([&] { return reader.viewDidAppearCalled() && reader.pageViewForPage(0); }));
    PVPageView *page = reader.pageViewForPage(0);
    // Two of four: the accepted link and the replaced one. The app's view derives from
    // PVLinkAnnotationView, so the cast in linkViews finds it as well.
    ASSERT_TRUE(TestWait::until([&] { return linkViews(page).size() == 2; }));
    EXPECT_NE(page->cachedAnnotationViewForAnnotation(shown), nullptr);
    EXPECT_EQ(page->cachedAnnotationViewForAnnotation(hidden), nullptr);
    EXPECT_EQ(page->cachedAnnotationViewForAnnotation(refused), nullptr);
    // The app's own view shows the mark, in its place on the page.
    ASSERT_NE(delegate.own, nullptr);
    EXPECT_EQ(page->cachedAnnotationViewForAnnotation(replaced), delegate.own.data());
    EXPECT_EQ(delegate.own->parentWidget(), page->annotationContainerView());
    EXPECT_TRUE(delegate.own->isVisible());
    // The replaced link covers heights 400 to 420, so its view starts 792 - 420 = 372 points below
    // the top of the page.
    EXPECT_NEAR(delegate.own->y(), (792 - 420) * page->width() / 612.0, 1.5);
    // Told of each view that went onto the page, before and after, and of none for the others.
    EXPECT_EQ(delegate.didShow, delegate.willShow);
    EXPECT_EQ(delegate.told, QSet<PVAnnotationRef>({shown, replaced}));
    EXPECT_TRUE(delegate.didShow.contains(delegate.own.data()));
    reader.setDelegate(nullptr);
}

// Covers two things: the number of links at which a page gives up rounded corners, which lies
// between six and seven, and the stacking order that follows from the z-indexes.
TEST_F(AnnotationViewsTest, ViewsStackBySmallestZIndexInFrontAndCrowdedPagesDropRoundedCorners)
{
    auto document = linkViewsDocument(2);
    QList<PVAnnotationRef> links;
    // The boxes start at heights 700, 660 and so on down to 460. Each is 20 points high, so 20
    // points stay free between neighbours and none overlap.
    for (int i = 0; i < 7; ++i)
        links.append(linkViewsLink(1, QRectF(72, 700 - 40 * i, 100, 20)));
    document->addAnnotations(links.mid(0, 6), 0);
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_TRUE(TestWait::until([&] { return linkViews(page).size() == 6; }));
    for (PVLinkAnnotationView *view : linkViews(page))
        EXPECT_FALSE(view->disableRoundedCorners());
    // The seventh link changes the six views that were already there as well, which is why the
    // loop below looks at all of them again.
    document->addAnnotations({links.last()}, 0);
    ASSERT_EQ(linkViews(page).size(), 7);
    for (PVLinkAnnotationView *view : linkViews(page)) {
        EXPECT_TRUE(view->disableRoundedCorners());
        EXPECT_EQ(view->cornerRadius(), 0);
    }

    // z-indexes 0, 5 and 2 stack back to front as 5, 2, 0 (the rest behind them).
    const auto views = linkViews(page);
    views[0]->setZIndex(0);
    views[1]->setZIndex(5);
    views[2]->setZIndex(2);
    for (int i = 3; i < views.size(); ++i)
        views[i]->setZIndex(9);
    // The z-indexes were set directly on the views, so the page is asked explicitly to sort them.
    page->orderLoadedAnnotationViews();
    QList<quint32> order;
    // Qt paints sibling widgets in the order of children(), the last one on top, so reading this
    // list gives the stack from back to front.
    for (QObject *child : page->annotationContainerView()->children())
        if (auto *view = qobject_cast<PVLinkAnnotationBaseView *>(child))
            order.append(view->zIndex());
    // Seven views: the four with index 9 take places 0 to 3, and mid(4) leaves the three that were
    // set individually.
    EXPECT_EQ(order.mid(4), QList<quint32>({5, 2, 0}));
}

// Works on bare widgets without a reader: one link view in a container, with siblings that are
// added and removed around it.
TEST_F(AnnotationViewsTest, TheGrownHitAreaHoldsUpTo29ViewsAndANeighboursOwnAreaWins)
{
    QWidget container;
    container.resize(1000, 1000);
    auto *target = new PVLinkAnnotationView(&container);
    target->setFrame(QRectF(100, 100, 50, 20));
    // A point 10 points to the right of the frame.
    const QPointF right(60, 10);
    struct Case
    {
        int siblings;
        bool hit;
    };
    for (const Case c : {Case{28, true}, Case{29, false}}) {
        SCOPED_TRACE(c.siblings);
        // The target was added first, so deleting from the end until one child is left clears the
        // siblings of the previous case and keeps the target. A deleted widget leaves its parent's
        // list, which ends the loop.
        while (container.children().size() > 1)
            delete container.children().last();
        // The siblings sit far away in a corner, so their number alone can change the answer. With
        // the target itself, 28 siblings make 29 views and 29 make 30.
        for (int i = 0; i < c.siblings; ++i)
            (new QWidget(&container))->setGeometry(900, 900, 1, 1);
        EXPECT_EQ(target->pointInside(right), c.hit);
    }
    while (container.children().size() > 1)
        delete container.children().last();
    // A neighbouring link under the point takes it; a plain view there does not.
    auto *plain = new QWidget(&container);
    // In the container the tested point is 100 + 60 = 160 across and 100 + 10 = 110 down, which is
    // inside this widget at 155 to 185 and 100 to 120. The neighbouring link below gets the same
    // rectangle, so the kind of view is the one difference.
    plain->setGeometry(155, 100, 30, 20);
    EXPECT_TRUE(target->pointInside(right));
    auto *neighbour = new PVLinkAnnotationView(&container);
    neighbour->setFrame(QRectF(155, 100, 30, 20));
    EXPECT_FALSE(target->pointInside(right));
    // The middle of the target's own frame still belongs to it; a neighbour takes away just the
    // grown margin.
    EXPECT_TRUE(target->pointInside(QPointF(25, 10)));
    // Beyond the overspan nothing.
    delete neighbour;
    // 16 points past the right edge of a view 50 wide. The neighbour was deleted first, so the
    // refusal comes from the distance and not from another link.
    EXPECT_FALSE(target->pointInside(QPointF(50 + 16, 10)));
}

// One width, 5, falls between the two limits: under six, so a tablet hides the link, and not under
// three, so a phone keeps it. The third case shows that the tablet limit applies just while hiding
// is switched on.
TEST_F(AnnotationViewsTest, SmallLinksHideOnTabletsBelowSixPointsAndOnPhonesBelowThree)
{
    struct Case
    {
        const char *idiom;
        bool hide;
        bool takesTouches;
    };
    for (const Case c : {Case{"pad", true, false}, Case{"phone", true, true}, Case{"pad", false, true}}) {
        SCOPED_TRACE(std::string(c.idiom) + (c.hide ? " hiding" : " showing"));
        // The idiom is written to the user defaults before the view is made, so the view meets it
        // from the start.
        OVUserDefaults::standardUserDefaults()->setString(QString::fromLatin1(c.idiom), kOVUserInterfaceIdiomKey);
        PVLinkAnnotationView view;
        view.setHideSmallLinks(c.hide);
        view.setFrame(QRectF(0, 0, 5, 20));
        EXPECT_EQ(view.isUserInteractionEnabled(), c.takesTouches);
        // A hidden link loses its border together with its touches: the stroke width goes to 0
        // along with the interaction flag.
        EXPECT_EQ(view.strokeWidth(), c.takesTouches ? 1 : 0);
    }
}

// Runs on a clock the test moves by hand, so the limits are checked to the millisecond and no real
// time has to pass.
TEST_F(AnnotationViewsTest, AFlashHoldsTheHighlightForAQuarterSecondThenFadesBack)
{
    QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC);
    // The source refers to the local variable, so each later change of it is what the clock
    // reports. The fixture's TearDown removes the source again.
    OVClock::setTimeSource([&now] { return now; });
    // Moves the time, tells the clock about it, and then runs the event loop so that work which
    // came due is carried out before the next check.
    const auto advance = [&now](int ms) {
        now = now.addMSecs(ms);
        OVClock::timeDidChange();
        QApplication::processEvents();
    };
    PVLinkAnnotationView view;
    view.setFrame(QRectF(0, 0, 100, 20));
    view.flashBackground();
    EXPECT_EQ(view.currentBackgroundColor(), view.highlightBackgroundColor());
    // 240 ms are still within the quarter second. The next 20 bring the total to 260 ms, past 250,
    // and the fade has begun.
    advance(240);
    EXPECT_EQ(view.currentBackgroundColor(), view.highlightBackgroundColor());
    advance(20);
    EXPECT_TRUE(view.isFading());
    // Steps of 60 ms, ten at the most, give the fade up to 600 ms. The loop stops as soon as the
    // fade ends, and the check below catches one that never does.
    for (int i = 0; i < 10 && view.isFading(); ++i)
        advance(60);
    EXPECT_FALSE(view.isFading());
    // A view whose background was never set ends clear.
    EXPECT_EQ(view.currentBackgroundColor().alpha(), 0);

    // A held press keeps the highlight; its end restores at once.
    view.touchDown();
    // Four times the length of a flash: a press that is held has no time limit of its own.
    advance(1000);
    EXPECT_EQ(view.currentBackgroundColor(), view.highlightBackgroundColor());
    // Unlike the flash, the end of a press goes back to the old background without a fade.
    view.touchCancel();
    EXPECT_EQ(view.currentBackgroundColor().alpha(), 0);
    EXPECT_FALSE(view.isFading());

    // A new annotation on a pressed view restores it at once and cancels the pending restore.
    view.touchDown();
    // The view gets another link while it is still pressed. The pressed colour belongs to the old
    // link and must not carry over to the new one.
    view.setAnnotation(linkViewsLink(0, QRectF(0, 0, 10, 10)));
    EXPECT_EQ(view.currentBackgroundColor().alpha(), 0);
    EXPECT_FALSE(view.shouldShowPressedColor());
    // 300 ms is longer than the hold of 250, so a restore still pending from before would have
    // started a fade by now.
    advance(300);
    EXPECT_FALSE(view.isFading());
}

TEST_F(AnnotationViewsTest, RoundedCornersComeBackAsTheyWere)
{
    PVLinkAnnotationView view;
    view.setCornerRadius(7);
    view.setDisableRoundedCorners(true);
    // The second call must not store the current radius, which is already 0, as the one to come
    // back to; otherwise the 7 would be lost.
    view.setDisableRoundedCorners(true);
    EXPECT_EQ(view.cornerRadius(), 0);
    view.setDisableRoundedCorners(false);
    EXPECT_EQ(view.cornerRadius(), 7);
    // Enabling again when the corners are already round changes nothing: the radius stays 7.
    view.setDisableRoundedCorners(false);
    EXPECT_EQ(view.cornerRadius(), 7);
}

TEST_F(AnnotationViewsTest, AClickOnALinkTurnsToItsPageAndElsewhereTogglesTheBars)
{
    auto document = linkViewsDocument(5);
    const auto link = linkViewsLink(3, QRectF(72, 600, 200, 20));
    document->addAnnotations({link}, 0);
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_TRUE(TestWait::until([&] { return linkViews(page).size() == 1; }));
    // Noted before the click, so that both later checks can tell whether the bars changed,
    // whatever state they started in.
    const bool bars = reader->hud()->isHUDVisible();
    // Just beside the link (within its grown area) counts as the link.
    const double scale = page->width() / 612.0;
    // The link is 200 points wide, so 100 * scale from its centre is its right edge, and 8 more
    // pixels land just outside the frame.
    linkViewsClick(page->scrollView()->viewport(), viewportPointOf(page, link, QPointF(100 * scale + 8, 0)));
    ASSERT_TRUE(TestWait::until([&] { return reader->page() == 3; }, 20000));
    EXPECT_EQ(reader->hud()->isHUDVisible(), bars);
    // The link lives on page index 0. Its view must not turn up on the page that is shown now.
    EXPECT_EQ(linkViews(reader->pageViewForPage(3)).size(), 0);
    // Far from any link a click only toggles the bars.
    PVPageView *third = reader->pageViewForPage(3);
    linkViewsClick(third->scrollView()->viewport(), QPointF(third->mapTo(third->scrollView()->viewport(), QPoint(300, 300))));
    EXPECT_TRUE(TestWait::until([&] { return reader->hud()->isHUDVisible() != bars; }, 20000));
    EXPECT_EQ(reader->page(), 3u);
}

// ---- Marks drawn into the page: taps, presses, leaving the overlay ----

// One page of marks drawn into the page image, and a second page: two squares 10 points apart, a
// note with text and one without, and a form field that goes to page 2 over a note with text.
QByteArray linkViewsMarksPDF()
{
    // Both pages use this one stream. Its length is written from content.size() below, so the text
    // can change without a number to keep in step.
    const QByteArray content = "BT /F1 12 Tf 72 712 Td (Marks) Tj ET";
    // The place in this list is the object number, starting at 1: the catalog is 1, the page tree
    // 2, the first page 3, its content 4, the marks 5 to 10 and the second page 11. References
    // such as 11 0 R rely on this, so a body inserted in the middle shifts the later ones and the
    // references have to follow.
    const QList<QByteArray> bodies{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 11 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Annot /Subtype /Square /Rect [100 500 200 600] /C [0.9 0.1 0.1] /BS << /W 3 >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [210 500 300 600] /C [0.1 0.1 0.9] /BS << /W 3 >> >>",
        "<< /Type /Annot /Subtype /Text /Rect [400 500 424 524] /Contents (Gate B12 closed) >>",
        "<< /Type /Annot /Subtype /Text /Rect [400 400 424 424] /Contents () >>",
        "<< /Type /Annot /Subtype /Widget /Rect [100 300 300 340] /A << /S /GoTo /D [11 0 R /Fit] >> >>",
        "<< /Type /Annot /Subtype /Text /Rect [190 310 214 334] /Contents (Below the field) >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"};
    return PDFFixtureBuilder::classicPDF(bodies);
}

// Returns the first mark on the first page that has exactly this type and whose box contains the
// point, given in PDF points. Without a match, or without a list of marks, it returns null, so
// callers assert the result before using it.
PVAnnotationRef linkViewsMarkAt(PVDocument &document, quint64 type, QPointF inside)
{
    for (const PVAnnotationRef &annotation : document.annotationsForPage(0, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>()))
        if (annotation->type() == type && annotation->boundingBox().normalized().contains(inside))
            return annotation;
    return nullptr;
}

// Records the marks the reader's delegate is asked about on a tap, taking none.
struct LinkViewsTapRecorder : PVViewControllerDelegate
{
    QList<PVAnnotationRef> tapped;
    bool pdfViewControllerDidTapOnAnnotation(PVViewController *, const std::shared_ptr<PVAnnotation> &annotation, QPointF, QWidget *,
                                             PVPageView *, QPointF) override
    {
        tapped << annotation;
        // False leaves the tap to the reader, so its own reaction, such as showing the note or
        // running the field's action, still takes place and can be checked.
        return false;
    }
};

// Adds the file with marks of several kinds and the conversions from PDF points to the two
// coordinate systems the tests need. Everything else comes from the fixture it extends.
class AnnotationMarksTest : public AnnotationViewsTest
{
protected:
    // Writes the PDF into the test's home folder and opens it from there, so that the document has
    // a file of its own to save to. The file is closed before it is opened as a document, so all
    // its bytes have been written out.
    std::shared_ptr<PVDocument> marksDocument()
    {
        const QString path = QDir(homePath()).filePath(QStringLiteral("marks.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(linkViewsMarksPDF());
        file.close();
        return std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    }
    // Converts into the page view's bounds, taking the page's rotation into account but not the
    // zoom. This is the form longPressedAtViewPoint is called with.
    static QPointF viewPointOfPDF(PVPageView *page, QPointF pdf)
    {
        return PVConvertPDFPointToViewPoint(int(page->pageInfo()->pageRotation()), pdf, page->pageInfo()->pageRect(), page->bounds());
    }
    // For mouse events: the view point is multiplied by the zoom scale and then mapped to the
    // viewport, because the events go to that widget.
    static QPointF viewportPointOfPDF(PVPageView *page, QPointF pdf)
    {
        return QPointF(page->mapTo(page->scrollView()->viewport(), (viewPointOfPDF(page, pdf) * page->zoomScale()).toPoint()));
    }
};

// Taps three places in turn: a note without text, a note with text, and a form field that lies
// over another note. The recorder shows which marks the reader offered to its delegate, and in
// what order.
TEST_F(AnnotationMarksTest, ANoteTapShowsItsTextOnlyWhenItHasSomeAndAFormFieldRunsItsActionAndLetsTheNoteBelowShow)
{
    auto document = marksDocument();
    // Notes are not the crew's to edit here: only their text makes them worth a tap.
    QStringList editable = document->editableAnnotationTypes();
    editable.removeAll(QStringLiteral("Text"));
    document->setEditableAnnotationTypes(editable);
    LinkViewsTapRecorder recorder;
    PVViewController reader(document);
    reader.setDelegate(&recorder);
    reader.resize(768, 1024);
    reader.show();
    ASSERT_TRUE(TestWait::until([&] { return reader.viewDidAppearCalled() && reader.pageViewForPage(0); }));
    PVPageView *page = reader.pageViewForPage(0);
    QWidget *viewport = page->scrollView()->viewport();
    PVMenuController *menu = PVMenuController::sharedMenuController();
    // The points lie inside the notes' rectangles: (410, 510) in the one at 400 to 424 by 500 to
    // 524, (410, 410) in the empty one below it, and (200, 320) in the one under the form field.
    const PVAnnotationRef withText = linkViewsMarkAt(*document, PVAnnotationTypeNote, QPointF(410, 510));
    const PVAnnotationRef empty = linkViewsMarkAt(*document, PVAnnotationTypeNote, QPointF(410, 410));
    const PVAnnotationRef below = linkViewsMarkAt(*document, PVAnnotationTypeNote, QPointF(200, 320));
    ASSERT_TRUE(withText && empty && below);

    // The empty note is no tap target: the bars toggle.
    const bool bars = reader.hud()->isHUDVisible();
    linkViewsClick(viewport, viewportPointOfPDF(page, QPointF(412, 412)));
    // The toggle may come with a delay, so it is awaited. After it the bars are in the state
    // !bars, which is what the later check compares with.
    ASSERT_TRUE(TestWait::until([&] { return reader.hud()->isHUDVisible() != bars; }, 20000));
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_FALSE(recorder.tapped.contains(empty));

    // The note with text is taken: its note shows (an editor on a tablet, else a menu with
    // "Note..."), and the bars stay as they are.
    linkViewsClick(viewport, viewportPointOfPDF(page, QPointF(412, 512)));
    ASSERT_TRUE(TestWait::until([&] { return PVAnnotationMenu::menuAnnotation(page) == withText; }, 20000));
    EXPECT_EQ(recorder.tapped, QList<PVAnnotationRef>{withText});
    if (OVIsPadIdiom())
        EXPECT_NE(reader.popoverController(), nullptr);
    else
        EXPECT_TRUE(menu->isMenuVisible() && menu->menuItemTitles().contains(QStringLiteral("Note...")));
    // A tap can be held back until a double click is ruled out. Waiting past that interval makes
    // sure that a late toggle of the bars would be seen by the check below.
    TestWait::processEventsFor(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(reader.hud()->isHUDVisible(), !bars);
    // The popover and the menu are both put away, since which of them opened depends on the device
    // idiom, and neither may be in the way of the next click.
    reader.dismissPopoverAnimated(false);
    menu->setMenuVisible(false, false);
    QApplication::processEvents();

    // The form field over a note: its go-to runs, and the note below it is still asked about.
    recorder.tapped.clear();
    menu->takeClosedByPress();
    // The point (202, 322) is inside the field, 100 to 300 by 300 to 340, and also inside the
    // note, 190 to 214 by 310 to 334.
    linkViewsClick(viewport, viewportPointOfPDF(page, QPointF(202, 322)));
    ASSERT_TRUE(TestWait::until([&] { return reader.page() == 1; }, 20000));
    // Exactly two questions, the field first and the note after it: running the field's action
    // does not end the search for marks under the finger.
    ASSERT_EQ(recorder.tapped.size(), 2);
    EXPECT_EQ(recorder.tapped.first()->type(), quint64(PVAnnotationTypeWidget));
    EXPECT_EQ(recorder.tapped.last(), below);
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page), below);
    reader.setDelegate(nullptr);
}

TEST_F(AnnotationMarksTest, APressNearTheSelectedMarkKeepsItAndTheLinkSheetAnchorsAtSmallLinksBoxesOnly)
{
    auto document = marksDocument();
    const auto small = linkViewsLink(1, QRectF(72, 700, 100, 20));
    // 0.8 * 612 is 489.6 points, against 100 points for the small link, so the two fall on either
    // side of the width at which the anchor changes.
    const auto wide = linkViewsLink(1, QRectF(40, 650, 0.8 * 612, 30));
    document->addAnnotations({small, wide}, 0);
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_TRUE(TestWait::until([&] { return linkViews(page).size() == 2; }));
    const PVAnnotationRef left = linkViewsMarkAt(*document, PVAnnotationTypeShape, QPointF(150, 550));
    const PVAnnotationRef right = linkViewsMarkAt(*document, PVAnnotationTypeShape, QPointF(250, 550));
    ASSERT_TRUE(left && right);

    // A small link at zoom 1 anchors its sheet at its box; a link 80 % of the page wide, or any
    // link while zoomed, at the finger.
    struct Case
    {
        std::shared_ptr<PVLinkAnnotation> link;
        double zoom;
        bool atBox;
    };
    for (const Case &c : {Case{small, 1, true}, Case{wide, 1, false}, Case{small, 1.5, false}}) {
        SCOPED_TRACE(c.link == small ? (c.zoom == 1 ? "small" : "small zoomed") : "wide");
        // Five points to the right of the centre. An anchor at the finger then differs from one at
        // the box by more than the tolerance of 3 allowed for the centre, as long as the page is
        // not shown smaller than its size in points.
        const QPointF at = viewPointOfPDF(page, c.link->boundingBox().normalized().center() + QPointF(5, 0));
        // The zoom is handed in as an argument, so the page itself does not have to be zoomed for
        // the third case.
        ASSERT_TRUE(page->longPressedAtViewPoint(at, c.zoom));
        PVActionSheet *sheet = page->openAnnotationLinkTargetSheet();
        ASSERT_NE(sheet, nullptr);
        const QRectF box = c.link->rectForPageRect(page->bounds());
        // At the finger the anchor is a rectangle of 1 by 1, so the width alone already tells the
        // two kinds of anchor apart.
        const QRectF expected = c.atBox ? box : QRectF(at, QSizeF(1, 1));
        EXPECT_NEAR(sheet->anchorRect().width(), expected.width(), 1.5);
        EXPECT_NEAR(sheet->anchorRect().center().x(), expected.center().x(), 3);
        linkViewsPressButton(sheet, QStringLiteral("Cancel"));
        // The sheet must be gone before the next case, or that case could read the anchor of this
        // one.
        ASSERT_TRUE(TestWait::until([&] { return !page->openAnnotationLinkTargetSheet(); }));
    }

    // The left square selected: a press 10 points to its right lies on the other square but
    // within 20 points of the selected one, so the selection stays; 40 points in, it moves over.
    page->setSelectedAnnotation(left);
    ASSERT_EQ(page->selectedAnnotation(), left);
    // The selected square ends at 200 and the other starts at 210. A press at 212 is inside the
    // other one but just 12 points from the selected one, which keeps the selection. The press at
    // 240 is 40 points away, beyond the limit of 20.
    page->longPressedAtViewPoint(viewPointOfPDF(page, QPointF(212, 550)), 1);
    EXPECT_EQ(page->selectedAnnotation(), left);
    EXPECT_TRUE(page->longPressedAtViewPoint(viewPointOfPDF(page, QPointF(240, 550)), 1));
    EXPECT_EQ(page->selectedAnnotation(), right);
    page->setSelectedAnnotation(nullptr);
}

// Follows one square through being lifted out of the page image, let go, lifted again while its
// first view still waits, and let go once more.
TEST_F(AnnotationMarksTest, AMarkLeavingTheOverlayKeepsItsViewUntilTheNextPageImageArrives)
{
    auto document = marksDocument();
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    // The page image has to be there first, because the rest of the test compares one finished
    // image with the next.
    ASSERT_TRUE(TestWait::until([&] { return !page->isRendering() && !page->backgroundImage().isNull(); }, 60000));
    const PVAnnotationRef square = linkViewsMarkAt(*document, PVAnnotationTypeShape, QPointF(150, 550));
    ASSERT_NE(square, nullptr);
    ASSERT_FALSE(square->isOverlay());
    // Removing a mark drawn into the page answers yes and draws the page again.
    EXPECT_TRUE(page->removeAnnotation(square, false));

    // Selected, it is lifted out of the page image into a view of its own.
    page->setSelectedAnnotation(square);
    PVLinkAnnotationBaseView *lifted = page->cachedAnnotationViewForAnnotation(square);
    ASSERT_NE(lifted, nullptr);
    EXPECT_TRUE(square->isOverlay());
    // Lifting the square out changes the page image too. Waiting here ensures that the key noted
    // below belongs to a settled image and not to one about to be replaced.
    ASSERT_TRUE(TestWait::until([&] { return !page->isRendering(); }, 60000));

    // Let go, it is drawn into the page again, but its view stays until that image is there, and
    // no longer counts as its view: selected again meanwhile, it gets a new one.
    const qint64 before = page->backgroundImage().cacheKey();
    // A guarded pointer, since the page may delete the view once the new image has arrived. A
    // plain pointer could not show whether the view is still alive.
    const QPointer<PVLinkAnnotationBaseView> waiting(lifted);
    page->setSelectedAnnotation(nullptr);
    EXPECT_FALSE(square->isOverlay());
    EXPECT_EQ(page->cachedAnnotationViewForAnnotation(square), nullptr);
    ASSERT_TRUE(waiting);
    // The view is in the list of visible views and yet not found by the lookup above. Keeping it
    // on screen covers the gap until the image contains the square again; without it the mark
    // would vanish for a moment.
    EXPECT_TRUE(page->visibleAnnotationViews().contains(waiting.data()));
    EXPECT_TRUE(waiting->isVisible());
    page->setSelectedAnnotation(square);
    PVLinkAnnotationBaseView *again = page->cachedAnnotationViewForAnnotation(square);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, waiting.data());
    // Counts the views that show the square, both the current one and any still waiting for the
    // page image, which the lookup by mark would not reveal.
    const auto viewsOfSquare = [&] {
        int count = 0;
        for (PVLinkAnnotationBaseView *view : page->visibleAnnotationViews())
            count += view->annotation() == square ? 1 : 0;
        return count;
    };
    EXPECT_EQ(viewsOfSquare(), 2);
    page->setSelectedAnnotation(nullptr);
    // The second view now waits as well, so both stay until an image with the square arrives, and
    // then both go.
    EXPECT_EQ(viewsOfSquare(), 2);
    ASSERT_TRUE(TestWait::until([&] { return viewsOfSquare() == 0; }, 60000));
    // The cache key identifies the image's content, so a different key shows that the views went
    // because of a new image and not while the old one was still up.
    EXPECT_NE(page->backgroundImage().cacheKey(), before);
    // An overlay mark without a view here has nothing to remove.
    const auto elsewhere = linkViewsLink(1, QRectF(72, 100, 50, 20));
    EXPECT_FALSE(page->removeAnnotation(elsewhere, false));
}

// Sends press, move and release one by one, because what matters here is the state of the link
// between them.
TEST_F(AnnotationViewsTest, ALinkDarkensWhileItIsHeldAndNotForAPressThatEndsAtOnce)
{
    auto document = linkViewsDocument(5);
    const auto link = linkViewsLink(3, QRectF(72, 600, 200, 20));
    document->addAnnotations({link}, 0);
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_TRUE(TestWait::until([&] { return linkViews(page).size() == 1; }));
    PVLinkAnnotationView *view = linkViews(page).first();
    QWidget *viewport = page->scrollView()->viewport();
    const QPointF at = viewportPointOf(page, link);
    const auto send = [&](QEvent::Type type, QPointF position) {
        QMouseEvent event(type, position, viewport->mapToGlobal(position), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    // Compares with the view's own highlight colour, so the test does not depend on the theme or
    // on a fixed colour value.
    const auto darkened = [&] { return view->currentBackgroundColor() == view->highlightBackgroundColor(); };

    // Held: dark from the next turn of the event loop; a drag that starts lets it go at once.
    send(QEvent::MouseButtonPress, at);
    // Darkening is put off to the event loop. That delay is what lets a press that ends at once
    // pass without a dark flicker.
    EXPECT_FALSE(darkened());
    ASSERT_TRUE(TestWait::until(darkened));
    // 40 pixels are far enough to count as a drag. The link has to let go at once, as the finger
    // is now scrolling and not following a link.
    send(QEvent::MouseMove, at + QPointF(0, 40));
    EXPECT_FALSE(darkened());
    EXPECT_FALSE(view->isFading());
    send(QEvent::MouseButtonRelease, at + QPointF(0, 40));
    // The next press must not fall into a drag that is still going on.
    TestWait::until([&] { return !page->scrollView()->isDragging(); });

    // Pressed and let go in one turn: no dark press, only the flash of the tap that follows.
    const QPointF again = viewportPointOf(page, link);
    // The position was worked out anew above, because the drag may have scrolled the page under
    // the viewport.
    send(QEvent::MouseButtonPress, again);
    send(QEvent::MouseButtonRelease, again);
    // One turn of the event loop: the put-off darkening had its chance and must have been called
    // off by the release.
    QApplication::processEvents();
    EXPECT_FALSE(darkened());
    ASSERT_TRUE(TestWait::until([&] { return reader->page() == 3; }, 20000));
}

// After saving, the document holds newly read mark objects. The page has to exchange its views for
// theirs without losing one or showing one twice.
TEST_F(AnnotationMarksTest, AfterASaveThePageShowsTheMarksReadBackFromTheFileOnceEach)
{
    auto document = marksDocument();
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_TRUE(TestWait::until([&] { return !page->visibleAnnotationViews().isEmpty(); }));
    const qsizetype before = page->visibleAnnotationViews().size();
    document->addAnnotations({linkViewsLink(1, QRectF(72, 700, 100, 20))}, 0);
    ASSERT_EQ(page->visibleAnnotationViews().size(), before + 1);

    // The save reads the file again: the views show the marks read back, not the ones before.
    OVError error;
    ASSERT_TRUE(document->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    // True when the number of views is unchanged and each of them refers to a mark the document
    // holds now. A view that still points to an object from before the save fails the second part,
    // even if it looks the same.
    const auto readBack = [&] {
        const auto marks = document->annotationsForPage(0, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>());
        // Kept in a local variable so that both iterators below come from the same list; two calls
        // would return two separate lists.
        const QList<PVLinkAnnotationBaseView *> views = page->visibleAnnotationViews();
        return views.size() == before + 1 && std::all_of(views.begin(), views.end(), [&](PVLinkAnnotationBaseView *view) {
            return marks.contains(view->annotation());
        });
    };
    ASSERT_TRUE(TestWait::until(readBack));

    // An edit of the saved link replaces its one view.
    std::shared_ptr<PVLinkAnnotation> link;
    for (PVLinkAnnotationView *view : linkViews(page))
        link = view->linkAnnotation();
    ASSERT_TRUE(link);
    // The destination is typed as a 1-based page number, so "1" gives page index 0 below.
    ASSERT_TRUE(page->saveLinkDestination(link, QStringLiteral("1")));
    ASSERT_EQ(linkViews(page).size(), 1);
    EXPECT_EQ(linkViews(page).first()->linkAnnotation()->pageIndex(), 0);
}

// ---- On a real manual ----

TEST_F(AnnotationViewsTest, TheManualsContentsLinkTurnsToThePagePopplerNames)
{
    if (!QFile::exists(kLinkViewsTasn1))
        GTEST_SKIP() << "libtasn1-doc is not installed";
    // Poppler's targets of the contents page (the third), by the left edge of their area.
    QList<QPair<double, int>> poppler;
    // The page argument is 0-based: 2 is the third page.
    for (const QJsonValue &value : AnnotationTestSupport::popplerAnnotations(kLinkViewsTasn1, 2)) {
        const QJsonObject entry = value.toObject();
        // Keeps links whose target is a number, that is, a page. A link to a web address has a
        // text there and is left out.
        if (entry.value(QStringLiteral("type")).toString() == QLatin1String("link-action") && entry.value(QStringLiteral("target")).isDouble())
            poppler.append({entry.value(QStringLiteral("area")).toArray().at(1).toDouble(), entry.value(QStringLiteral("target")).toInt()});
    }
    // Guards against a reading that came back nearly empty, which would make the comparison with
    // the page's links below meaningless.
    ASSERT_GE(poppler.size(), 10);

    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(kLinkViewsTasn1)));
    auto reader = showReader(document);
    ASSERT_TRUE(reader->setPage(2, false));
    PVPageView *page = reader->pageViewForPage(2);
    ASSERT_NE(page, nullptr);
    // Both programs must find the same number of page links before single ones are compared. On a
    // timeout the message prints how many the page has.
    ASSERT_TRUE(TestWait::until([&] { return linkViews(page).size() == poppler.size(); }, 20000)) << linkViews(page).size();

    // A contents line some way down: its link and where poppler says it goes.
    std::shared_ptr<PVLinkAnnotation> chosen;
    // Stays -1 until a match is found, which can be told apart from a page number counted from 1.
    int expected = -1;
    for (PVLinkAnnotationView *view : linkViews(page)) {
        const auto link = view->linkAnnotation();
        const QRectF box = link->boundingBox().normalized();
        // Suppose a box covers heights 600 to 620 on a page 792 high. Measured from the bottom,
        // Poppler's y is 600, equal to box.top(). Measured from the top it is 172, and 792 - 172 =
        // 620 equals box.bottom(). Targets up to 10 are passed over, so the chosen link leads well
        // away from the page being shown.
        for (const auto &[y, target] : poppler) {
            // Poppler gives the area from the bottom or from the top of the page.
            if ((std::abs(y - box.top()) < 1 || std::abs(792 - y - box.bottom()) < 1) && target > 10) {
                chosen = link;
                expected = target;
            }
        }
        if (chosen)
            break;
    }
    ASSERT_TRUE(chosen) << "no contents link matches poppler's";
    linkViewsClick(page->scrollView()->viewport(), viewportPointOf(page, chosen));
    // Poppler counts pages from 1 and the reader from 0.
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == quint64(expected - 1); }, 20000))
        << reader->page() << " instead of " << expected - 1;
}

// Takes a link through the whole path: long press, sheet, alert, the changed view on the page, a
// click on it, and finally the saved file as Poppler reads it.
TEST_F(AnnotationViewsTest, ALongPressEditsTheManualsLinkToPageSevenAndPopplerReadsIt)
{
    if (!QFile::exists(kLinkViewsTasn1))
        GTEST_SKIP() << "libtasn1-doc is not installed";
    // The test writes to the file, so it works on a copy in a folder that is removed at the end.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("libtasn1.pdf"));
    ASSERT_TRUE(QFile::copy(kLinkViewsTasn1, path));
    // QFile::copy takes over the permissions of the source, and a system file may be read-only.
    // Without this the later save could not write to the copy.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    auto reader = showReader(document);
    ASSERT_TRUE(reader->setPage(2, false));
    PVPageView *page = reader->pageViewForPage(2);
    ASSERT_TRUE(TestWait::until([&] { return linkViews(page).size() > 10; }, 20000));
    // The lowest contents link.
    std::shared_ptr<PVLinkAnnotation> link;
    // In PDF coordinates top() of a normalized box is its smallest height, so the smallest value
    // belongs to the link nearest the bottom of the page.
    for (PVLinkAnnotationView *view : linkViews(page))
        if (!link || view->linkAnnotation()->boundingBox().normalized().top() < link->boundingBox().normalized().top())
            link = view->linkAnnotation();
    // The link must lead to a page of the document, as its number is compared with button titles
    // and the text field below.
    ASSERT_TRUE(link && link->pageIndex() >= 0);
    // Remembered because the box stays the same through the edit and is how the link is found
    // again, both on the page and in Poppler's list.
    const QRectF box = link->boundingBox().normalized();

    // While links are not editable the sheet only offers to follow the link.
    QWidget *viewport = page->scrollView()->viewport();
    ASSERT_TRUE(linkViewsLongPress(viewport, viewportPointOf(page, link), [&] { return page->openAnnotationLinkTargetSheet(); }));
    PVActionSheet *sheet = page->openAnnotationLinkTargetSheet();
    // Two buttons: the one that follows the link, and Cancel.
    EXPECT_EQ(sheet->buttonTitles().size(), 2);
    EXPECT_EQ(sheet->buttonTitles().last(), QStringLiteral("Cancel"));
    linkViewsPressButton(sheet, QStringLiteral("Cancel"));
    ASSERT_TRUE(TestWait::until([&] { return !page->openAnnotationLinkTargetSheet(); }));

    // Editable: go to the 1-based page, edit, move, remove, cancel; no tap follows the press.
    document->setEditableAnnotationTypes(document->editableAnnotationTypes() << QStringLiteral("Link"));
    ASSERT_TRUE(linkViewsLongPress(viewport, viewportPointOf(page, link), [&] { return page->openAnnotationLinkTargetSheet(); }));
    sheet = page->openAnnotationLinkTargetSheet();
    EXPECT_EQ(sheet->buttonTitles(), QStringList({QStringLiteral("Go to page %1").arg(link->pageIndex() + 1), QStringLiteral("Edit Link"),
                                                  QStringLiteral("Move Link"), QStringLiteral("Remove Link"), QStringLiteral("Cancel")}));
    // Long enough for a tap held back by the double-click check to come through. If the release
    // counted as a tap, the page would have changed by the next line.
    TestWait::processEventsFor(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(reader->page(), 2u);
    // A small link at zoom 1: anchored at its box.
    EXPECT_NEAR(sheet->anchorRect().width(), link->rectForPageRect(page->bounds()).width(), 2);

    linkViewsPressButton(sheet, QStringLiteral("Edit Link"));
    PVAlertView *alert = nullptr;
    // The assignment inside the condition is intended: it keeps the alert that ended the wait.
    ASSERT_TRUE(TestWait::until([&] { return (alert = linkViewsAlert()); }));
    EXPECT_EQ(alert->title(), QStringLiteral("Link Destination"));
    ASSERT_EQ(alert->textFields().size(), 1);
    EXPECT_EQ(alert->textFields().first()->text(), QString::number(link->pageIndex() + 1));
    alert->textFields().first()->setText(QStringLiteral("7"));
    linkViewsPressButton(alert, QStringLiteral("Save"));
    EXPECT_TRUE(TestWait::until([&] { return !linkViewsAlert(); }));

    // The page shows the edited link once, and a click on it goes to page 7.
    std::shared_ptr<PVLinkAnnotation> edited;
    int covering = 0;
    // Edited and unedited link would have the same box, so more than one hit would mean that the
    // old view stayed beside the new one.
    for (PVLinkAnnotationView *view : linkViews(page))
        if (view->linkAnnotation()->boundingBox().normalized() == box)
            ++covering, edited = view->linkAnnotation();
    EXPECT_EQ(covering, 1);
    ASSERT_TRUE(edited);
    // The 7 typed into the alert is a 1-based page number and is stored as index 6.
    EXPECT_EQ(edited->pageIndex(), 6);
    linkViewsClick(viewport, viewportPointOf(page, edited));
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 6; }, 20000)) << reader->page();

    // Saved into the file, poppler reads a go-to to page 7 there.
    OVError error;
    ASSERT_TRUE(document->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    int found = 0;
    for (const QJsonValue &value : AnnotationTestSupport::popplerAnnotations(path, 2)) {
        const QJsonObject entry = value.toObject();
        const QJsonArray area = entry.value(QStringLiteral("area")).toArray();
        // First sorts out other kinds of marks and links that do not start at the same left edge.
        // The height is compared further down.
        if (entry.value(QStringLiteral("type")).toString() != QLatin1String("link-action") || std::abs(area.at(0).toDouble() - box.left()) > 1)
            continue;
        const double y = area.at(1).toDouble();
        // For a box from 100 to 110, an area counted from the bottom starts at y = 100. Counted
        // from the top, its last number is 692, and 792 - 692 = 100 again. Both forms lead to
        // box.top().
        if (std::abs(y - box.top()) < 1 || std::abs(792 - area.at(3).toDouble() - box.top()) < 1) {
            ++found;
            EXPECT_EQ(entry.value(QStringLiteral("target")).toInt(), 7);
        }
    }
    // Exactly one: none would mean that the save lost the link, and two that the old one was still
    // in the file.
    EXPECT_EQ(found, 1);
}

// Checks the text a user may type as a destination: addresses, page numbers within and outside the
// document, other words, and nothing at all.
TEST_F(AnnotationViewsTest, DestinationsTakeWebAndMailAddressesInAnyCaseAndOnlyPagesOfTheDocument)
{
    auto document = linkViewsDocument(5);
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    struct Case
    {
        const char *text;
        bool saved;
        qint64 pageIndex;
        const char *url;
    };
    // The document has five pages, so "1" to "5" are accepted and become indexes 0 to 4, while "0"
    // and "6" lie just outside. An address leaves no page, shown by -1. A refused text leaves the
    // link at its old index 3.
    for (const Case c : {Case{"HTTP://example.org/a", true, -1, "HTTP://example.org/a"}, Case{"Mailto:ops@example.org", true, -1, "Mailto:ops@example.org"},
                         Case{"5", true, 4, ""}, Case{"1", true, 0, ""}, Case{"0", false, 3, ""}, Case{"6", false, 3, ""},
                         Case{"seven", false, 3, ""}}) {
        SCOPED_TRACE(c.text);
        // A fresh link for each row, so that a refused row is compared with the original target
        // and not with the result of the row before.
        auto link = linkViewsLink(3, QRectF(72, 600, 100, 20));
        document->addAnnotations({link}, 0);
        EXPECT_EQ(page->saveLinkDestination(link, QString::fromLatin1(c.text)), c.saved);
        EXPECT_EQ(link->pageIndex(), c.pageIndex);
        if (*c.url) {
            EXPECT_EQ(link->URL(), QUrl(QString::fromLatin1(c.url)));
        }
        if (!c.saved) {
            // A refusal is reported in an alert. It is closed and the events are processed before
            // the next row, which would otherwise find this alert again.
            PVAlertView *refused = linkViewsAlert();
            ASSERT_NE(refused, nullptr);
            refused->close();
            QApplication::processEvents();
        }
    }
    // Return in the destination field leaves the alert without saving.
    auto kept = linkViewsLink(3, QRectF(72, 400, 100, 20));
    document->addAnnotations({kept}, 0);
    PVAlertView *alert = page->showLinkDestinationAlertForAnnotation(kept);
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(TestWait::until([&] { return linkViewsAlert() == alert; }));
    QLineEdit *field = alert->textFields().first();
    // The field starts with the current target counted from 1: index 3 is shown as 4.
    EXPECT_EQ(field->text(), QStringLiteral("4"));
    field->setText(QStringLiteral("2"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the field, so it does not matter whether the window has the keyboard focus.
    QApplication::sendEvent(field, &enter);
    EXPECT_TRUE(TestWait::until([&] { return !linkViewsAlert(); }));
    // The field said 2, which would have been index 1. The old index shows that nothing was taken
    // over.
    EXPECT_EQ(kept->pageIndex(), 3);
    EXPECT_FALSE(kept->isDeleted());

    // An empty destination removes the link and its view.
    auto link = linkViewsLink(3, QRectF(72, 500, 100, 20));
    document->addAnnotations({link}, 0);
    ASSERT_NE(page->cachedAnnotationViewForAnnotation(link), nullptr);
    EXPECT_TRUE(page->saveLinkDestination(link, QString()));
    EXPECT_TRUE(link->isDeleted());
    EXPECT_EQ(page->cachedAnnotationViewForAnnotation(link), nullptr);
}

// Produces pictures for a person to look at. The test itself checks that the sheets open and that
// the files can be written.
TEST_F(AnnotationViewsTest, ScreenshotsOfTheLinksAndTheirSheetInBothThemes)
{
    if (!QFile::exists(kLinkViewsTasn1))
        GTEST_SKIP() << "libtasn1-doc is not installed";
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(kLinkViewsTasn1)));
    document->setEditableAnnotationTypes(document->editableAnnotationTypes() << QStringLiteral("Link"));
    // Links drawn plainly visible for the picture.
    const QColor border = PVLinkAnnotationView::getGlobalBorderColor();
    // This colour is shared by the whole class and not set per view, so the former value is kept
    // and put back below; other tests would otherwise draw with this one.
    PVLinkAnnotationView::setGlobalBorderColor(QColor(14, 33, 204, 160));
    auto reader = showReader(document);
    PVLinkAnnotationView::setGlobalBorderColor(border);
    ASSERT_TRUE(reader->setPage(2, false));
    PVPageView *page = reader->pageViewForPage(2);
    // Waits for the page image as well as the links, so that the picture does not show links over
    // an empty page.
    ASSERT_TRUE(TestWait::until([&] { return linkViews(page).size() > 10 && !page->isRendering() && !page->backgroundImage().isNull(); }, 60000));
    // The environment variable names a folder where the pictures outlast the test. Without it they
    // go into the test's home folder.
    const QString folder = qEnvironmentVariable("PDF_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        const QString name = themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night");
        // The flash is started just before the grab, so the picture shows a highlighted link
        // beside normal ones.
        linkViews(page).first()->flashBackground();
        EXPECT_TRUE(reader->grab().toImage().save(QStringLiteral("%1/links-%2.png").arg(folder, name)));
        const auto link = linkViews(page).last()->linkAnnotation();
        ASSERT_TRUE(linkViewsLongPress(page->scrollView()->viewport(), viewportPointOf(page, link),
                                       [&] { return page->openAnnotationLinkTargetSheet(); }));
        PVActionSheet *sheet = page->openAnnotationLinkTargetSheet();
        EXPECT_TRUE(sheet->grab().toImage().save(QStringLiteral("%1/link-sheet-%2.png").arg(folder, name)));
        // Closed before the theme changes, so that the next round opens a sheet of its own.
        sheet->close();
        themes->nextTheme();
        QApplication::processEvents();
    }
}

// ---- Fades, the menu after creation, taps before the marks are parsed ----

double linkViewsOpacity(const QWidget *view)
{
    // The fade is done with an opacity effect that is taken off at its end. A view without an
    // effect is therefore drawn whole and counts as 1.
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(view->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Follows a view through fading in, being announced, and fading out, then repeats it with
// durations so short that no fade takes place.
TEST_F(AnnotationViewsTest, ANewMarksViewFadesInOverTheReadersDurationAndADeletedOneFadesOut)
{
    auto document = linkViewsDocument(2);
    LinkViewsDelegate delegate;
    auto reader = showReader(document);
    EXPECT_DOUBLE_EQ(reader->documentController()->annotationAnimationDuration(), 0.25);
    reader->setDelegate(&delegate);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_NE(page, nullptr);
    // A load still pending could bring the new link's view in by another way than the one tested
    // here.
    ASSERT_TRUE(TestWait::until([&] { return !page->isAnnotationLoadPending(); }));

    // Long enough to be caught half way on a loaded machine.
    reader->documentController()->setAnnotationAnimationDuration(3.0);
    const auto link = linkViewsLink(1, QRectF(72, 600, 200, 40));
    document->addAnnotations({link}, 0);
    PVLinkAnnotationBaseView *view = page->cachedAnnotationViewForAnnotation(link);
    ASSERT_NE(view, nullptr);
    EXPECT_LT(linkViewsOpacity(view), 1.0);
    // The first announcement comes when the view is put on the page and the second when its fade
    // has ended, so in between there is one call before and none after.
    EXPECT_EQ(delegate.willShow.size(), 1);
    EXPECT_TRUE(delegate.didShow.isEmpty());
    // Grabbed half way in, in both themes.
    ASSERT_TRUE(TestWait::until([&] { return linkViewsOpacity(view) > 0.2; }, 20000));
    const QString folder = qEnvironmentVariable("PDF_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // Both pictures are taken during the same fade, which is another reason for the long duration
    // set above.
    for (int theme = 0; theme < 2; ++theme) {
        qobject_cast<PVLinkAnnotationView *>(view)->flashBackground();
        EXPECT_TRUE(reader->grab().toImage().save(QStringLiteral("%1/link-fading-%2.png").arg(folder, themes->isDayMode() ? "day" : "night")));
        themes->nextTheme();
        QApplication::processEvents();
    }
    ASSERT_TRUE(TestWait::until([&] { return delegate.didShow.size() == 1; }, 20000));
    EXPECT_EQ(delegate.didShow.first(), view);
    // The effect is removed at the end and not just left at full opacity.
    EXPECT_EQ(view->graphicsEffect(), nullptr);

    // Deleted, it no longer counts as the link's view and takes no tap while it fades out.
    link->setDeleted(true);
    link->documentProvider()->annotationParser()->updateAnnotations({link}, {}, false);
    EXPECT_EQ(page->cachedAnnotationViewForAnnotation(link), nullptr);
    // The fading view is still on the page and in its list, but marked as waiting for removal, so
    // the list alone does not tell whether a link still exists.
    ASSERT_EQ(linkViews(page).size(), 1);
    EXPECT_TRUE(page->isWaitingForRemoval(view));
    // Tested at the very centre of the link, where the view is still visible. A tap there must not
    // follow a link that has been deleted.
    EXPECT_EQ(page->linkViewAtViewPoint(link->rectForPageRect(page->bounds()).center()), nullptr);
    const QPointer<PVLinkAnnotationBaseView> going(view);
    ASSERT_TRUE(TestWait::until([&] { return linkViews(page).isEmpty(); }, 20000));
    // Back in the cache for another page, drawn whole again.
    if (going) {
        EXPECT_EQ(going->graphicsEffect(), nullptr);
    }

    // At 0.01 s or less a view comes at once and the reader is told at once.
    for (double quick : {0.0, 0.005}) {
        // 0 and 0.005 both lie below the limit: one stands for no animation at all, the other for
        // a duration too short to be worth one.
        reader->documentController()->setAnnotationAnimationDuration(quick);
        delegate.didShow.clear();
        const auto now = linkViewsLink(1, QRectF(72, 400, 200, 40));
        document->addAnnotations({now}, 0);
        PVLinkAnnotationBaseView *shown = page->cachedAnnotationViewForAnnotation(now);
        ASSERT_NE(shown, nullptr) << quick;
        EXPECT_EQ(shown->graphicsEffect(), nullptr) << quick;
        EXPECT_EQ(delegate.didShow, QList<PVLinkAnnotationBaseView *>{shown}) << quick;
        now->setDeleted(true);
        now->documentProvider()->annotationParser()->updateAnnotations({now}, {}, false);
        // Checked without waiting: at these durations removal is immediate, as showing is.
        EXPECT_TRUE(linkViews(page).isEmpty()) << quick;
    }
    reader->setDelegate(nullptr);
}

TEST_F(AnnotationMarksTest, ANewMarkIsSelectedWithItsMenuOnlyWhenTheReaderAsksAndNeverATextBox)
{
    auto document = marksDocument();
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_NE(page, nullptr);
    // The marks read from the file must be in place first, so that just the marks added below
    // count as new.
    ASSERT_TRUE(TestWait::until([&] { return !page->isAnnotationLoadPending(); }));
    PVMenuController *menu = PVMenuController::sharedMenuController();
    // Makes a shape that belongs to no document yet. The box is in PDF points, like that of the
    // links.
    const auto square = [](QRectF box) {
        auto made = std::make_shared<PVShapeAnnotation>();
        made->setBoundingBox(box);
        return made;
    };

    // Off by default: a new mark is only drawn.
    EXPECT_FALSE(reader->documentController()->showAnnotationMenuAfterCreation());
    document->addAnnotations({square(QRectF(100, 100, 80, 60))}, 0);
    EXPECT_EQ(page->selectedAnnotation(), nullptr);
    EXPECT_FALSE(menu->isMenuVisible());

    reader->documentController()->setShowAnnotationMenuAfterCreation(true);
    // One of another page leaves this one alone.
    document->addAnnotations({square(QRectF(100, 100, 80, 60))}, 1);
    // The reader does ask for the menu now, but the new mark is on the second page, so the first
    // page keeps its selection empty.
    EXPECT_EQ(page->selectedAnnotation(), nullptr);
    const auto made = square(QRectF(300, 100, 80, 60));
    document->addAnnotations({made}, 0);
    // The selection is there as soon as the mark has been added, while the menu appears later and
    // is awaited below.
    EXPECT_EQ(page->selectedAnnotation(), PVAnnotationRef(made));
    ASSERT_TRUE(TestWait::until([&] { return menu->isMenuVisible(); }, 20000));
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page), PVAnnotationRef(made));
    // The crew's next click on the page away from it lets it go.
    linkViewsClick(page->scrollView()->viewport(), viewportPointOfPDF(page, QPointF(500, 700)));
    ASSERT_TRUE(TestWait::until([&] { return !menu->isMenuVisible(); }, 20000));

    // A text box is typed in, not selected with a menu.
    auto box = std::make_shared<PVFreeTextAnnotation>();
    box->setBoundingBox(QRectF(100, 650, 200, 40));
    document->addAnnotations({box}, 0);
    // Menu and selection are still switched on here, so it is the kind of mark that makes the
    // difference. Both checks ask just about the box itself and leave open what else may be
    // selected.
    EXPECT_NE(page->selectedAnnotation(), PVAnnotationRef(box));
    EXPECT_NE(PVAnnotationMenu::menuAnnotation(page), PVAnnotationRef(box));
}

}
