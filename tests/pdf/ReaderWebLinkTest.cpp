// A web link on a PDF page, clicked in the reader, opens the reader's own browser on a page of a
// real HTTP server on 127.0.0.1: a sheet a second after the tap (on the test's clock), the
// document's folder as the browser's file confinement, a form sheet or popover on the tablet when
// the link asks for one, and the link table's other answers for the same click.
#include "core/OVDeviceIdiom.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Annotations/PVLinkAnnotationView.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVReaderPresentation.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Controller/PVWebViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/web/OVWebView.h"

#include "ReaderScreenFixture.h"
#include "support/LocalHttpServer.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestWait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

#include <gtest/gtest.h>

namespace {

// One page with a link box from (100, 100) to (300, 150) in page space to the address.
QByteArray webLinkPDF(const QByteArray &address)
{
    // PDF coordinates count y upward from the page's bottom edge, so the /Rect values 642 and 692
    // are the page-space y values 150 and 100 taken from 792. The address lands unescaped in a PDF
    // literal string, so it must bring no backslash or unbalanced parenthesis of its own.
    return PDFFixtureBuilder::classicPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
         "<< /Type /Annot /Subtype /Link /Rect [100 642 300 692] /Border [0 0 0] /A << /S /URI /URI (" + address + ") >> >>"});
}

// Delivers one left-button event straight to the widget and returns once it has been handled. No
// hit testing takes place, so the caller must name the widget that should receive the event and
// give the position in that widget's own coordinates.
void webLinkMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    // Qt's buttons() is the state after the event: on a release the left button is no longer held,
    // although button() still names it as the cause.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class WebLinkDelegate : public PVViewControllerDelegate
{
public:
    // Keeps the shown controllers in order, for comparison by address. The pointers are not owned,
    // so an entry may outlive its widget and should not be followed later on.
    void pdfViewControllerDidShowController(PVViewController *, QWidget *controller, QWidget *, bool) override { shown.append(controller); }
    QList<QWidget *> shown;
};

class ReaderWebLinkTest : public ReaderScreenFixture
{
protected:
    void SetUp() override
    {
        ReaderScreenFixture::SetUp();
        // The comma expression stores the address and then answers true. With this handler in
        // place an address meant for the desktop ends up in the list, where a test can count it.
        OVURLOpener::setOpenHandler([this](const QUrl &url) { return opened.append(url), true; });
        server.on("GET", "/notam", LocalHttpResponse::text("<html><head><title>NOTAM 0815</title></head><body>Runway 27 closed</body></html>",
                                                           "text/html; charset=utf-8"));
    }
    void TearDown() override
    {
        // A test that leaves early through a failed ASSERT may still have its time source
        // installed, and that source refers to a local variable of the test. It goes first, before
        // the teardown of the reader can ask for the time.
        OVClock::setTimeSource({});
        OVURLOpener::setOpenHandler(nullptr);
        // The delegate member is declared after the reader and would therefore be destroyed before
        // it. Dropping the reader here means it never outlives the delegate it points to, nor the
        // app home that the base class takes down next.
        reader.reset();
        ReaderScreenFixture::TearDown();
    }

    // Writes the bytes as ops.pdf into the app home's manuals folder, opens a reader on that file
    // and returns once the view has appeared and page 0 has a view. The idiom is stored before the
    // reader is built, so that the reader starts out as a phone or a tablet.
    void showReader(const QByteArray &pdf, bool pad)
    {
        OVUserDefaults::standardUserDefaults()->setString(pad ? QStringLiteral("pad") : QStringLiteral("phone"), kOVUserInterfaceIdiomKey);
        const QString folder = appHome().path(QStringLiteral("manuals"));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QStringLiteral("ops.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        file.close();
        reader = std::make_unique<PVViewController>(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path))));
        reader->setDelegate(&delegate);
        reader->resize(768, 1024);
        reader->show();
        // The wait covers both conditions because clickLink() and linkView() go through the view
        // of page 0. A failed ASSERT leaves only this method, which is also why it has to return
        // void.
        ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->pageViewForPage(0); }, 30000));
    }
    // Finds the first web link view among the page's visible annotation views. Null means that the
    // page view or the link's view is not there yet, so callers poll rather than ask once.
    PVLinkAnnotationView *linkView()
    {
        PVPageView *page = reader->pageViewForPage(0);
        if (!page)
            return nullptr;
        for (PVLinkAnnotationBaseView *view : page->visibleAnnotationViews())
            if (auto *link = qobject_cast<PVLinkAnnotationView *>(view))
                return link;
        return nullptr;
    }
    // A click in the middle of the page's link, as the crew makes it.
    void clickLink()
    {
        PVLinkAnnotationView *link = nullptr;
        // The predicate also assigns the view to the outer variable, so the pointer that passed
        // the checks is the one clicked. The width check waits for the layout: a view without a
        // size has no middle to click.
        ASSERT_TRUE(TestWait::until([&] { return (link = linkView()) && link->isVisible() && link->width() > 0; }, 30000));
        PVScrollView *scroll = reader->pageViewForPage(0)->scrollView();
        // The press and release go to the scroll view's viewport and not to the link's view, so
        // the link's centre is carried over by way of global coordinates.
        const QPointF at = scroll->viewport()->mapFromGlobal(link->mapToGlobal(link->rect().center()));
        webLinkMouse(scroll->viewport(), QEvent::MouseButtonPress, at);
        webLinkMouse(scroll->viewport(), QEvent::MouseButtonRelease, at);
    }
    // Looks for the browser in the modal sheet only and gives null when no sheet is up. A browser
    // inside a popover is not found here; the tablet test asks popoverController() for that one.
    PVWebViewController *webScreen() const
    {
        PVPopoverController *sheet = reader ? reader->modalController() : nullptr;
        return sheet ? sheet->findChild<PVWebViewController *>() : nullptr;
    }
    // Saves two pictures of the reader's window, name-a.png and name-b.png, and moves to the next
    // theme after each. The pause before each picture gives the window time to repaint in the
    // theme just set. ORVANTA_SCREENSHOT_DIR replaces the default png folder.
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        for (const char *theme : {"a", "b"}) {
            TestWait::processEventsFor(300);
            EXPECT_TRUE(reader->window()->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, QLatin1String(theme))));
            OVThemeManager::sharedThemeManager()->nextTheme();
        }
    }

    LocalHttpServer server;
    std::unique_ptr<PVViewController> reader;
    WebLinkDelegate delegate;
    QList<QUrl> opened;
};

} // namespace

TEST_F(ReaderWebLinkTest, AClickedWebLinkOpensTheReadersBrowserOnThePageASecondLater)
{
    QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC);
    // Moves the test's time, tells the clock's users about it and then runs the events this has
    // posted. The time is captured by reference because the time source installed below reads the
    // same variable.
    const auto advance = [&now](int ms) {
        now = now.addMSecs(ms);
        OVClock::timeDidChange();
        QApplication::processEvents();
    };
    showReader(webLinkPDF(server.url(QStringLiteral("/notam")).toString().toLatin1()), false);
    ASSERT_EQ(reader->documentController()->linkAction(), PVLinkAction::OpenInApp);
    // Installed only after showReader() has returned, so the reader opens on the usual clock and
    // just the click and the sheet run on the test's time.
    OVClock::setTimeSource([&now] { return now; });
    clickLink();
    // The tap waits out a double click, then the sheet waits its second.
    advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    ASSERT_TRUE(reader->isTryingToPresentController());
    // The two steps close in on one second: after 990 ms no sheet may be there, after 1010 ms it
    // must be. The count starts at the time the clock shows when the tap is recognised, so the 50
    // ms extra spent above do not shorten it.
    advance(990);
    EXPECT_EQ(webScreen(), nullptr);
    advance(20);
    ASSERT_NE(webScreen(), nullptr);
    EXPECT_FALSE(reader->isTryingToPresentController());
    EXPECT_EQ(delegate.shown, QList<QWidget *>({webScreen()}));
    // Loading the page takes real time, so the usual clock comes back before the wait for the
    // server's answer.
    OVClock::setTimeSource({});

    PVWebViewController *screen = webScreen();
    EXPECT_EQ(screen->delegate(), reader.get());
    // Both sides are made canonical, so a symbolic link in the path of the temporary home does not
    // make equal folders look different.
    EXPECT_EQ(QDir(screen->fileConfinementFolder()).canonicalPath(), QDir(appHome().path(QStringLiteral("manuals"))).canonicalPath());
    ASSERT_TRUE(TestWait::until([&] { return screen->titleText() == QStringLiteral("NOTAM 0815") && !screen->isLoading(); }, 60000));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/notam")).size(), 1);
    EXPECT_TRUE(opened.isEmpty()) << "nothing reached the desktop";
    grab(QStringLiteral("reader-web-link"));

    // Done takes the sheet and its browser away; the reader stays.
    const QPointer<PVWebViewController> gone(screen);
    // The QPointer turns null when the browser object is destroyed, so the wait below proves that
    // it was deleted and not merely hidden.
    screen->doneButtonClicked();
    ASSERT_TRUE(TestWait::until([&] { return gone.isNull(); }));
    EXPECT_TRUE(reader->isVisible());
    EXPECT_EQ(reader->page(), 0u);
}

TEST_F(ReaderWebLinkTest, TheSameClickFollowsEveryLinkAction)
{
    showReader(webLinkPDF(server.url(QStringLiteral("/notam")).toString().toLatin1()), false);
    const QUrl address = server.url(QStringLiteral("/notam"));
    // 0 nothing, 2 the desktop without a question; neither opens the browser.
    for (const qint64 action : {0, 2}) {
        reader->documentController()->setLinkAction(PVLinkAction(action));
        opened.clear();
        clickLink();
        // A handed-over address can be waited for, but doing nothing can only be shown by
        // outlasting what might happen. The double click interval plus 1300 ms is longer than the
        // tap's wait and the sheet's second together.
        if (action == 2)
            ASSERT_TRUE(TestWait::until([&] { return !opened.isEmpty(); }));
        else
            TestWait::processEventsFor(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1300);
        EXPECT_EQ(opened, action == 2 ? QList<QUrl>({address}) : QList<QUrl>()) << action;
        EXPECT_EQ(webScreen(), nullptr) << action;
        EXPECT_FALSE(reader->isTryingToPresentController());
    }
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/notam")).isEmpty());
}

TEST_F(ReaderWebLinkTest, OnTheTabletASizedLinkIsAFormSheetAndAPopoverLinkAPopover)
{
    // The page's own link is not clicked in this test. It hands its own URL actions, with the
    // options under test, directly to executePDFAction().
    showReader(webLinkPDF("https://ops.example/"), true);
    // Sized and not a popover: a form sheet of that size, each side raised to 400, centred.
    auto sized = std::make_shared<PVActionURL>(server.url(QStringLiteral("/notam")));
    sized->setOptions({{QStringLiteral("size"), QStringLiteral("500x300")}, {QStringLiteral("controls"), false}});
    ASSERT_TRUE(reader->executePDFAction(sized, QRectF(100, 100, 200, 50), 0));
    ASSERT_TRUE(TestWait::until([&] { return webScreen() != nullptr; }, 10000));
    const QPointer<PVPopoverController> sheet = reader->modalController();
    // The option asks for 500x300: the width is above 400 and stays, while the height is raised
    // from 300 to 400.
    EXPECT_EQ(sheet->size(), QSize(500, 400));
    EXPECT_EQ(sheet->geometry().center(), reader->rect().center());
    EXPECT_EQ(webScreen()->availableActions(), 0u);
    webScreen()->doneButtonClicked();
    // Closing may delete the sheet or only hide it. The QPointer lets the wait accept either
    // without touching a deleted object.
    ASSERT_TRUE(TestWait::until([&] { return !sheet || !sheet->isPopoverVisible(); }));

    // A popover link: a card from the link's rectangle at once, 400 x 400 at least.
    auto popover = std::make_shared<PVActionURL>(server.url(QStringLiteral("/notam")));
    popover->setOptions({{QStringLiteral("popover"), true}});
    ASSERT_TRUE(reader->executePDFAction(popover, QRectF(100, 100, 200, 50), 0));
    // Checked without any wait: unlike the form sheet, the popover must exist as soon as
    // executePDFAction() returns.
    ASSERT_NE(reader->popoverController(), nullptr);
    EXPECT_FALSE(reader->popoverController()->isModal());
    ASSERT_NE(reader->popoverController()->findChild<PVWebViewController *>(), nullptr);
    EXPECT_EQ(reader->popoverController()->findChild<PVWebViewController *>()->availableActions(), unsigned(PVWebViewController::ActionAll));
}

// Checks the pure geometry behind popovers, without a reader. A target that starts left of or
// above the view is moved in with its size kept, one that runs past the far edges is cut (1024 -
// 900 = 124, 768 - 700 = 68), and a very wide one shrinks to a 1 x 1 rectangle at its centre, 10 +
// 900 / 2 = 460.
TEST(ReaderPopoverRect, WideOrOutsideTargetsAndTheArrowsTheyAllow)
{
    const QSizeF view(1024, 768);
    struct Case
    {
        QRectF target;
        bool fromOptions;
        QRectF rect;
    };
    const Case cases[] = {
        {QRectF(100, 100, 200, 40), true, QRectF(100, 100, 200, 40)},
        {QRectF(-20, -10, 200, 40), true, QRectF(0, 0, 200, 40)},
        {QRectF(900, 700, 400, 400), true, QRectF(900, 700, 124, 68)},
        {QRectF(10, 10, 900, 40), true, QRectF(QPointF(460, 30), QSizeF(1, 1))},
        // None: the strip along the top ends at its centre.
        {QRectF(), false, QRectF(QPointF(512, 0.5), QSizeF(1, 1))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PVReaderPresentation::popoverTargetRect(c.target, view, c.fromOptions), c.rect) << c.target.x() << "," << c.target.width();
    // 14 is 15 without the bit of value 1. That bit is dropped for a target from the options at y
    // 100; it stays for one at y 500, and also at y 100 when the target does not come from the
    // options.
    EXPECT_EQ(PVReaderPresentation::popoverArrowsForRect(QRectF(100, 100, 10, 10), view, true), 14u);
    EXPECT_EQ(PVReaderPresentation::popoverArrowsForRect(QRectF(100, 500, 10, 10), view, true), 15u);
    EXPECT_EQ(PVReaderPresentation::popoverArrowsForRect(QRectF(100, 100, 10, 10), view, false), 15u);
}
