/*
 * Drives the reader's annotation toolbar with synthetic mouse and pen events and checks what ends
 * up in memory, on screen and in the PDF. A fixture supplies a fresh app home and a visible reader
 * over a painted document, and drains background rendering afterwards. The tests switch the
 * toolbar into a mode, send events to the overlay it puts on a page, then read the annotations
 * back from the document's parser. The drawing, stamp and signature tests also save, and have qpdf
 * or poppler judge the written file. Theme, user defaults, render queue, menu and signature store
 * are shared objects, so setup, cleanup and order matter.
 */
#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"
#include "pdf/Model/PVStyleManager.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVReaderLocks.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdf/Annotations/PVStampAnnotation.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "pdf/Annotations/PVSignatureStore.h"
#include "pdfreader/Toolbar/PVSignatureViewController.h"
#include "pdfreader/Toolbar/PVStampViewController.h"
#include "pdfreader/Views/PVMenuController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVSelectionView.h"
#include "platform/foundation/OVUserDefaults.h"
#include "ui/OVThemeManager.h"

#include "AnnotationTestSupport.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QJsonArray>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QTabletEvent>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A stroke through the points by mouse, or by pen when tablet is set.
void toolbarStroke(QWidget *view, const QList<QPointF> &points, bool tablet = false)
{
    // Static, so one device outlives the events that point to it, and built on the first call
    // rather than at program start.
    static const QPointingDevice pen(QStringLiteral("toolbar pen"), 4244, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                                     QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    // Runs once more than there are points, because the release repeats the last position: three
    // points give press at the first, move to the second, move to the third, release at the third.
    // A single point gives just press and release. The list must not be empty, since the clamped
    // index would then be -1.
    for (qsizetype i = 0; i < points.size() + 1; ++i) {
        const bool press = i == 0, release = i == points.size();
        const QPointF point = points.at(std::min(i, points.size() - 1));
        const QPointF global = view->mapToGlobal(point);
        if (tablet) {
            // Qt's convention for the two button arguments: the first is the button that caused
            // the event, so it is empty for moves, and the second is the state after the event, so
            // it is empty on release.
            QTabletEvent event(press ? QEvent::TabletPress : release ? QEvent::TabletRelease : QEvent::TabletMove, &pen, point, global, 0.6, 0,
                               0, 0, 0, 0, Qt::NoModifier, press || release ? Qt::LeftButton : Qt::NoButton,
                               release ? Qt::NoButton : Qt::LeftButton);
            // Delivery is synchronous, so the view has handled the event by the time the loop goes
            // on and callers may check the result straight after the stroke.
            QApplication::sendEvent(view, &event);
        } else {
            QMouseEvent event(press ? QEvent::MouseButtonPress : release ? QEvent::MouseButtonRelease : QEvent::MouseMove, point, point, global,
                              press || release ? Qt::LeftButton : Qt::NoButton, release ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        }
    }
}

// Clicks the bar's button for the action as a person would.
void toolbarClick(QToolBar *bar, QAction *action)
{
    // A failed ASSERT leaves only this helper, not the calling test, which is why callers check
    // the toolbar's mode again where the following steps depend on it.
    ASSERT_NE(action, nullptr);
    // Gives null when the action exists but is not on the bar, so this also proves that the button
    // is offered.
    QWidget *button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr) << action->objectName().toStdString();
    // Qt widgets do not react to mouse events while disabled; without this check the click would
    // vanish silently and the failure would show up much later.
    ASSERT_TRUE(button->isEnabled()) << action->objectName().toStdString();
    const QPointF centre = QRectF(button->rect()).center();
    // A Qt button reports a click when it is released after being pressed, so both events are
    // needed and in this order.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, centre, button->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
}

// Gives an empty array both for an empty file and for one that can't be opened, so a failed read
// shows up in the callers' size and prefix comparisons rather than here.
QByteArray toolbarRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test its own home and a known idiom, and takes care that no render work outlives the
// test that started it.
class AnnotationToolbarTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Stored after the base class has set up the test home. The tests expect the full pad
        // toolbar unless they ask for the phone's with setPhoneIdiom.
        OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
        // The theme manager is shared by the tests in a process, so it is configured only when it
        // has no theme yet. A theme switched by an earlier test therefore stays, which is why code
        // that needs day or night asks for the current mode first.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        // The order matters: cancel what is queued, wait for running jobs to end, let the thread
        // pool finish, then deliver the events those threads posted. Only after that may the base
        // class take down the test home.
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }
    // A three-page PDF painted by Qt, opened in a reader at the size, showing the page.
    std::unique_ptr<PVViewController> openReader(const QString &path, QSize size, quint64 page)
    {
        EXPECT_TRUE(PDFFixtureBuilder::writePaintedPDF(path, 3));
        auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
        // Embedded mode puts annotations into the PDF itself, which the comparisons of the file's
        // bytes and the outside tools rely on.
        document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
        auto reader = std::make_unique<PVViewController>(document);
        reader->resize(size);
        reader->show();
        // The page is set only once the reader has appeared, and its view is then waited for
        // separately because it need not exist right after setPage. Both waits only EXPECT, so
        // callers still check the page view for null before using it.
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        reader->setPage(page, false);
        EXPECT_TRUE(TestWait::until([&] { return reader->pageViewForPage(page) != nullptr; }));
        QApplication::processEvents();
        return reader;
    }
    // Opens the file again as a new document, so the answer comes from the bytes on disk and not
    // from what the open reader holds. Pages count from 0.
    QList<PVAnnotationRef> savedAnnotations(const QString &path, quint64 page)
    {
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        return document->documentProviders().value(0)->annotationParser()->annotationsForPage(page, PVAnnotationTypeAll);
    }
};

} // namespace

TEST_F(AnnotationToolbarTest, ButtonsFollowTheEditableKindsAndLastUsedValuesAreKept)
{
    // No document is needed here: the test looks only at the bar's items, its mode and the stored
    // last-used values.
    PVViewController reader;
    PVAnnotationToolbar toolbar(&reader);
    toolbar.setEditableAnnotationTypes({"Ink", "Highlight"});
    EXPECT_EQ(toolbar.itemNames(), QStringList({"space", "Ink", "space", "Highlight", "space", "Done"}));
    // The phone: no shapes or lines, and stamp and image only before the third button.
    toolbar.setEditableAnnotationTypes({"Highlight", "Underline", "StrikeOut", "Square", "Stamp", "Image"});
    // Six kinds and Done make seven items, each with a space in front of it.
    EXPECT_EQ(toolbar.itemNames().filter("space").size(), 7);
    toolbar.setPhoneIdiom(true);
    // Square goes as a shape. Highlight, Underline and StrikeOut already fill three buttons, so
    // Stamp and Image, which come after them, are dropped too.
    EXPECT_EQ(toolbar.itemNames(), QStringList({"space", "Highlight", "space", "Underline", "space", "StrikeOut", "space", "Done"}));

    // Pressing a highlight button twice returns to no mode.
    toolbar.setPhoneIdiom(false);
    // Triggers the action directly, since this bar is never shown and has no button to click.
    toolbar.actionForMode(PVAnnotationToolbar::ModeHighlight)->trigger();
    EXPECT_EQ(toolbar.toolbarMode(), PVAnnotationToolbar::ModeHighlight);
    toolbar.actionForMode(PVAnnotationToolbar::ModeHighlight)->trigger();
    EXPECT_EQ(toolbar.toolbarMode(), PVAnnotationToolbar::ModeNone);

    // Recently used colours: the one given goes first, the others keep their order.
    const QColor a(Qt::red), b(Qt::green), c(Qt::blue), d(Qt::yellow);
    // Set in reverse, so that the last one given, a, ends up in front. The exact comparison below
    // also needs a history that was empty at the start.
    for (const QColor &color : {c, b, a})
        PVAnnotationToolbar::setLastUsedGlobalColor(color);
    EXPECT_EQ(PVAnnotationToolbar::lastUsedGlobalColors(), QList<QColor>({a, b, c}));
    // A colour already in the list moves to the front instead of appearing twice: a, b, c becomes
    // b, a, c.
    PVAnnotationToolbar::setLastUsedGlobalColor(b);
    EXPECT_EQ(PVAnnotationToolbar::lastUsedGlobalColors(), QList<QColor>({b, a, c}));
    PVAnnotationToolbar::setLastUsedGlobalColor(d);
    EXPECT_EQ(PVAnnotationToolbar::lastUsedGlobalColors(), QList<QColor>({d, b, a, c}));
    // A stored width of 1 reads 3.
    PVAnnotationToolbar::setLastUsedLineWidth(1, "Ink");
    EXPECT_EQ(PVAnnotationToolbar::lastUsedLineWidthForAnnotationTypeString("Ink"), 3);
    // 1.5 reads back as 3 as well, so the replacement is not limited to a width of exactly 1.
    PVAnnotationToolbar::setLastUsedLineWidth(1.5, "Ink");
    EXPECT_EQ(PVAnnotationToolbar::lastUsedLineWidthForAnnotationTypeString("Ink"), 3);
}

TEST_F(AnnotationToolbarTest, StrokesOnAReaderPageBecomeInkShapesAndLinesSavedIntoTheFile)
{
    const QString path = QDir(appHome().rootPath()).filePath("drawing.pdf");
    auto reader = openReader(path, QSize(700, 1000), 0);
    ASSERT_TRUE(reader);
    // Taken before the first annotation, to show later that saving only appends to these bytes.
    const QByteArray before = toolbarRead(path);
    auto *toolbar = new PVAnnotationToolbar(reader.get());
    toolbar->setEditableAnnotationTypes({"Ink", "Square", "Line"});
    toolbar->showToolbar();
    // Lets the pending layout run, so that the geometry read below is the final one.
    QApplication::processEvents();
    EXPECT_EQ(toolbar->geometry().top(), 0);
    EXPECT_EQ(toolbar->width(), reader->width());
    EXPECT_GE(toolbar->height(), 44);
    EXPECT_GE(toolbar->widgetForAction(toolbar->actionForMode(PVAnnotationToolbar::ModeInk))->height(), 44);

    // Sketch: red three times, blue, red; every stroke by mouse, the blue one by pen.
    toolbarClick(toolbar, toolbar->actionForMode(PVAnnotationToolbar::ModeInk));
    ASSERT_EQ(toolbar->toolbarMode(), PVAnnotationToolbar::ModeInk);
    // While a drawing mode is on, the reader is locked and its own taps are off, so strokes are
    // not taken for paging or selection. Done must undo both, which is checked after the click on
    // it.
    EXPECT_TRUE(reader->locks()->isControllerLocked());
    EXPECT_FALSE(reader->documentController()->internalTapGesturesEnabled());
    PVPageView *pageView = reader->pageViewForPage(0);
    ASSERT_NE(pageView, nullptr);
    PVDrawView *drawView = toolbar->drawViewForPage(0);
    ASSERT_NE(drawView, nullptr);
    // As a child of the page view, the draw view takes strokes in view coordinates; the later
    // checks divide by the page's scale to get page points.
    EXPECT_EQ(drawView->parentWidget(), pageView);
    // No width has been stored in this test home, so this is the default. The same 3 returns in
    // the size of the rectangles' boxes.
    EXPECT_EQ(drawView->lineWidth(), 3);
    const QColor red(Qt::red), blue(Qt::blue);
    // The order is chosen for the grouping check further down: three reds in a row, then a blue,
    // then a red that must not join the first three.
    const struct
    {
        QColor color;
        bool pen;
    } strokes[] = {{red, false}, {red, false}, {red, false}, {blue, true}, {red, false}};
    for (int i = 0; i < 5; ++i) {
        toolbar->setDrawColor(strokes[i].color);
        // The strokes start at 100, 140, 180, 220 and 260, so the blue one, number 3 from zero,
        // starts at 220 with its middle point at 230. The pixel check below counts on this
        // spacing.
        const double y = 100 + 40 * i;
        toolbarStroke(drawView, {QPointF(100, y), QPointF(200, y + 10), QPointF(300, y)}, strokes[i].pen);
    }
    // On the draw view every stroke is its own action, whatever its colour; strokes are joined
    // into annotations only when the drawing is done.
    ASSERT_EQ(drawView->actionList().size(), 5);
    EXPECT_TRUE(toolbar->undoItem()->isEnabled());
    toolbarClick(toolbar, toolbar->doneDrawingItem());
    EXPECT_EQ(toolbar->toolbarMode(), PVAnnotationToolbar::ModeNone);
    EXPECT_FALSE(reader->locks()->isControllerLocked());
    EXPECT_TRUE(reader->documentController()->internalTapGesturesEnabled());
    // The colour of the last stroke is remembered, although blue was used in between.
    EXPECT_EQ(PVAnnotationToolbar::lastUsedColorForAnnotationTypeString("Ink"), red);
    EXPECT_EQ(PVAnnotationToolbar::lastUsedGlobalColors().value(0), red);

    // Rectangles: each its own annotation, its box half the width larger than the drag.
    toolbarClick(toolbar, toolbar->actionForMode(PVAnnotationToolbar::ModeRectangle));
    // Half transparent on purpose: the annotation is expected to keep an opaque colour and carry
    // the 0.5 separately as its alpha, as checked below.
    toolbar->setDrawColor(QColor::fromRgbF(0, 0.5, 0, 0.5));
    // Asked for again, because the ink mode has ended and the pointer from it must not be used in
    // the new one.
    drawView = toolbar->drawViewForPage(0);
    ASSERT_NE(drawView, nullptr);
    // For a rectangle the first and last points are opposite corners, so this drag measures 150 by
    // 80 in view coordinates.
    toolbarStroke(drawView, {QPointF(100, 400), QPointF(250, 480)});
    toolbarStroke(drawView, {QPointF(300, 400), QPointF(400, 500)});
    toolbarClick(toolbar, toolbar->doneDrawingItem());
    // A cancelled line changes nothing, not even the last-used colour.
    toolbarClick(toolbar, toolbar->actionForMode(PVAnnotationToolbar::ModeLine));
    toolbar->setDrawColor(Qt::magenta);
    toolbarStroke(toolbar->drawViewForPage(0), {QPointF(100, 600), QPointF(300, 650)});
    toolbarClick(toolbar, toolbar->cancelItem());
    EXPECT_FALSE(PVAnnotationToolbar::lastUsedColorForAnnotationTypeString("Line").isValid());

    const auto document = reader->document();
    // Read from the open document's parser, so this holds before anything has been written to the
    // file.
    const QList<PVAnnotationRef> made = document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    QList<int> inkLines;
    QList<PVAnnotationRef> shapes;
    for (const PVAnnotationRef &annotation : made) {
        if (const auto *ink = dynamic_cast<const PVInkAnnotation *>(annotation.get()))
            inkLines << int(ink->lines().size());
        if (annotation->type() == PVAnnotationTypeShape)
            shapes << annotation;
        EXPECT_NE(annotation->type(), quint64(PVAnnotationTypeLine));
    }
    // Neighbouring strokes of the same colour become one ink annotation with several lines: red,
    // red, red, blue, red gives 3, 1 and 1. The last red stays apart because joining it to the
    // first would change the drawing order.
    EXPECT_EQ(inkLines, QList<int>({3, 1, 1}));
    ASSERT_EQ(shapes.size(), 2);
    // View points per page point. At a scale of 2, a drag of 150 would give 75 page points plus
    // the width of 3, 1.5 on each side, so 78.
    const double scale = pageView->scaleForPageView();
    const auto pageInfo = document->pageInfoForPage(0);
    EXPECT_NEAR(shapes.first()->boundingBox().width(), 150 / scale + 3, 0.01);
    EXPECT_NEAR(shapes.first()->boundingBox().height(), 80 / scale + 3, 0.01);
    EXPECT_EQ(shapes.first()->color(), QColor::fromRgbF(0, 0.5, 0, 1));
    EXPECT_NEAR(shapes.first()->alpha(), 0.5, 0.001);

    // Saved in a later turn: appended, checked by qpdf, drawn by pdftoppm where they were drawn.
    ASSERT_TRUE(TestWait::until([&] { return toolbarRead(path).size() > before.size() && document->documentProviders().value(0)->annotationParser()->dirtyAnnotations().isEmpty(); }, 30000));
    const QByteArray after = toolbarRead(path);
    // An incremental save leaves the original bytes untouched and adds its objects behind them.
    EXPECT_TRUE(after.startsWith(before));
    QString check;
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path, &check)) << check.toStdString();
    // Three ink annotations and two rectangles; the cancelled line is not among them.
    EXPECT_EQ(savedAnnotations(path, 0).size(), 5);
    QProcess pdftoppm;
    const QString base = QDir(appHome().rootPath()).filePath("drawn");
    // At 72 dpi one pixel is one page point, so positions need no further scaling. The tool counts
    // pages from 1, so its page 1 is page 0 here, and -singlefile keeps the page number out of the
    // file name, giving drawn.png.
    pdftoppm.start("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", path, base});
    // Also false when the program can't be started, so a machine without pdftoppm fails here
    // instead of at the image.
    ASSERT_TRUE(pdftoppm.waitForFinished(120000));
    const QImage shown(base + ".png");
    ASSERT_FALSE(shown.isNull());
    // The middle of the blue stroke, from view to page points to pixels (72 dpi, y down); the
    // smoothed curve passes a few points above its middle control point.
    const QPointF middle = QPointF(200, 100 + 40 * 3 + 10) / scale;
    // Looks at a column of 15 pixels, from 10 above the point to 4 below it. The bounds on red and
    // blue leave room for blended edge pixels, two blue ones are enough, and a single red one
    // would mean that a stroke lies in the wrong place or has the wrong colour.
    int bluePixels = 0, redPixels = 0;
    for (int dy = -10; dy <= 4; ++dy) {
        const QColor pixel = shown.pixelColor(int(middle.x()), int(middle.y()) + dy);
        bluePixels += pixel.blue() > 150 && pixel.red() < 120;
        redPixels += pixel.red() > 150 && pixel.blue() < 120;
    }
    EXPECT_GE(bluePixels, 2);
    EXPECT_EQ(redPixels, 0);
    Q_UNUSED(pageInfo);
}

TEST_F(AnnotationToolbarTest, UndoRunsAcrossPagesAndHidingMidDrawingGivesTheReaderBack)
{
    const QString path = QDir(appHome().rootPath()).filePath("pages.pdf");
    auto reader = openReader(path, QSize(1366, 1024), 1);
    ASSERT_TRUE(reader);
    // The wide window shows pages 1 and 2 side by side, counted from 0; the comments below call
    // them page 2 and page 3. The undo test needs both views at once.
    ASSERT_TRUE(TestWait::until([&] { return reader->pageViewForPage(1) && reader->pageViewForPage(2); }));
    auto *toolbar = new PVAnnotationToolbar(reader.get());
    toolbar->setEditableAnnotationTypes({"Ink"});
    toolbar->showToolbar();
    // Grabbed in both themes (kept where ORVANTA_SCREENSHOT_DIR names): the buttons, then the
    // drawing bar over two drawn pages.
    auto grabBoth = [&](const QString &name) {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
            // Switches only when the current mode differs from the wanted one, so the loop works
            // whichever theme is active at the start. It ends in night mode, and the test goes on
            // in that.
            if ((mode == QLatin1String("day")) != themes->isDayMode())
                themes->nextTheme();
            QApplication::processEvents();
            const QImage image = reader->grab().toImage();
            EXPECT_FALSE(image.isNull());
            // Grabbing and the null check run in every case; the image is written only when a
            // folder is named.
            const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                image.save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name, mode)));
        }
    };
    grabBoth(QStringLiteral("annotation-toolbar"));
    // Enters the mode directly; the way through the button is covered by the test before.
    toolbar->showDrawingToolbarWithMode(PVAnnotationToolbar::ModeInk);
    PVDrawView *two = toolbar->drawViewForPage(1);
    PVDrawView *three = toolbar->drawViewForPage(2);
    ASSERT_TRUE(two && three);
    toolbarStroke(two, {QPointF(50, 50), QPointF(100, 80)});
    toolbarStroke(three, {QPointF(50, 50), QPointF(100, 80)});
    // Goes back to the first view after a stroke on the other, so an undo that kept to one view at
    // a time would take the strokes in the wrong order.
    toolbarStroke(two, {QPointF(50, 150), QPointF(100, 180)});
    // Undo: page 2's last stroke, then page 3's.
    EXPECT_TRUE(toolbar->undoDrawing());
    // The order was two, three, two. The first undo takes the second stroke from two and leaves
    // one on each, the next one empties three.
    EXPECT_EQ(two->actionList().size(), 1);
    EXPECT_EQ(three->actionList().size(), 1);
    EXPECT_TRUE(toolbar->undoDrawing());
    EXPECT_EQ(three->actionList().size(), 0);
    // A stroke on page 2 after undoing: nothing undone comes back, and undo twice takes both of
    // page 2's strokes.
    toolbarStroke(two, {QPointF(50, 250), QPointF(100, 280)});
    EXPECT_FALSE(toolbar->redoItem()->isEnabled());
    // The new stroke landed on two, yet the undone stroke on three has to be forgotten as well;
    // otherwise a redo would bring back something from before the new stroke.
    EXPECT_FALSE(three->canRedo());
    EXPECT_FALSE(two->canRedo());
    EXPECT_TRUE(toolbar->undoDrawing());
    EXPECT_TRUE(toolbar->undoDrawing());
    EXPECT_EQ(two->actionList().size(), 0);
    EXPECT_EQ(three->actionList().size(), 0);
    // With nothing left to undo the call reports false, and the views stay as they are.
    EXPECT_FALSE(toolbar->undoDrawing());
    // Redo goes forward from the start, so the first thing to return is the oldest of the two
    // strokes undone last.
    EXPECT_TRUE(toolbar->redoDrawing());
    EXPECT_EQ(two->actionList().size(), 1);
    grabBoth(QStringLiteral("annotation-drawing-bar"));

    // Hidden while drawing: the strokes go, the reader takes taps again and is unlocked.
    EXPECT_TRUE(reader->locks()->isControllerLocked());
    // One redone stroke is still on the page at this moment, so hiding really has something to
    // discard.
    toolbar->hideToolbar();
    EXPECT_FALSE(reader->locks()->isControllerLocked());
    EXPECT_TRUE(reader->documentController()->internalTapGesturesEnabled());
    EXPECT_TRUE(toolbar->drawViews().isEmpty());
    // Unlike Done, hiding must not turn the strokes into annotations, so the parser has nothing
    // waiting to be saved.
    EXPECT_TRUE(reader->document()->documentProviders().value(0)->annotationParser()->dirtyAnnotations().isEmpty());
}

TEST_F(AnnotationToolbarTest, TheStampPickerPlacesACopyOfTheTappedStampSavedWithItsAppearance)
{
    // The grid: 17 stamps in order, picture stamps 130 × 130, the others 130 × 46.
    PVStampViewController picker;
    QStringList subjects;
    for (const auto &stamp : picker.stamps())
        subjects << stamp->subject();
    EXPECT_EQ(subjects, QStringList({"Approved", "Not Approved", "Draft", "Final", "Completed", "Confidential", "For Public Release",
                                     "Not For Public Release", "For Comment", "Void", "Preliminary Results", "Information only", "Accepted",
                                     "Rejected", "Initial Here", "Sign Here", "Witness"}));
    ASSERT_EQ(picker.cells().size(), 17);
    EXPECT_EQ(picker.cells().at(0)->size(), QSize(130, 46));
    // Index 12 is "Accepted", the first of the picture stamps in the list above. The order of the
    // subjects matters, because cells are picked by index here and further down.
    EXPECT_EQ(picker.cells().at(12)->size(), QSize(130, 130));
    EXPECT_EQ(PVStampViewController::itemSizeForStamp(PVStampAnnotation(QStringLiteral("Mine"))), QSize(130, 45));
    picker.resize(picker.sizeHint());
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        QApplication::processEvents();
        const QImage image = picker.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("stamp-picker-%1.png").arg(mode)));
    }

    // The editor: both switches give "date, time"; none an empty second line, so an upright stamp.
    PVTextStampViewController editor;
    const QDateTime moment(QDate(2026, 12, 19), QTime(16, 31));
    const QString both = PVTextStampViewController::subtextForDate(moment, true, true);
    // Only the date, the separator and the hour with its minutes are fixed; what follows the
    // minutes is left open.
    EXPECT_TRUE(both.startsWith(QStringLiteral("12/19/26, "))) << both.toStdString();
    EXPECT_TRUE(both.contains(QStringLiteral("4:31"))) << both.toStdString();
    editor.subjectTextField()->setText(QStringLiteral("Approved"));
    editor.dateSwitch()->setChecked(false);
    editor.timeSwitch()->setChecked(false);
    EXPECT_EQ(editor.stampAnnotation()->subject(), "Approved");
    EXPECT_TRUE(editor.stampAnnotation()->subtext().isEmpty());
    // A null QString also counts as empty, so the two checks together pin down a subtext that is
    // present but has no characters.
    EXPECT_FALSE(editor.stampAnnotation()->subtext().isNull());
    EXPECT_FALSE(editor.stampAnnotation()->isStandardStamp());

    // From the toolbar's stamp button, a tap on "Sign Here" puts a copy in the page's centre.
    const QString path = QDir(appHome().rootPath()).filePath("stamped.pdf");
    auto reader = openReader(path, QSize(700, 1000), 0);
    ASSERT_TRUE(reader);
    const QByteArray before = toolbarRead(path);
    auto *toolbar = new PVAnnotationToolbar(reader.get());
    toolbar->setEditableAnnotationTypes({"Stamp"});
    toolbar->showToolbar();
    toolbarClick(toolbar, toolbar->actionForMode(PVAnnotationToolbar::ModeStamp));
    ASSERT_EQ(toolbar->toolbarMode(), PVAnnotationToolbar::ModeStamp);
    PVStampViewController *shown = toolbar->stampViewController();
    ASSERT_NE(shown, nullptr);
    // The sixteenth stamp, counted from 0; the subject is checked next, so a changed order fails
    // clearly instead of placing another stamp.
    PVStampCell *signHere = shown->cells().at(15);
    ASSERT_EQ(signHere->annotation()->subject(), "Sign Here");
    const QPointF centre = QRectF(signHere->rect()).center();
    // The release alone is sent, without a press before it, so the cell has to act on the release.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, centre, signHere->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(signHere, &release);
    EXPECT_EQ(toolbar->toolbarMode(), PVAnnotationToolbar::ModeNone);
    const auto document = reader->document();
    const auto placed = document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeStamp);
    ASSERT_EQ(placed.size(), 1);
    // Different objects: the annotation on the page must be a copy, so that changing or saving it
    // leaves the picker's stamp as it was.
    EXPECT_NE(placed.first().get(), signHere->annotation().get());
    const QRectF pageRect = document->pageInfoForPage(0)->pageRect();
    EXPECT_EQ(placed.first()->boundingBox().size(), QSizeF(200, 70));
    EXPECT_NEAR(placed.first()->boundingBox().center().x(), pageRect.center().x(), 0.01);
    EXPECT_NEAR(placed.first()->boundingBox().center().y(), pageRect.center().y(), 0.01);

    // Saves at once instead of waiting for a later turn, so the file can be read directly
    // afterwards.
    ASSERT_TRUE(document->saveChangedAnnotationsWithError());
    EXPECT_TRUE(toolbarRead(path).startsWith(before));
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path));
    bool withAppearance = false;
    // Searches every object in the file, since the number given to the new annotation isn't known.
    // Entries of another shape turn into empty objects in toObject and simply don't match.
    const QJsonObject objects = AnnotationTestSupport::qpdfObjects(path);
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        const QJsonObject value = it.value().toObject().value("value").toObject();
        withAppearance |= value.value("/Subtype") == "/Stamp" && value.value("/Name") == "/SHSignHere" && value.value("/AP").isObject();
    }
    EXPECT_TRUE(withAppearance);
    QProcess pdftoppm;
    const QString base = QDir(appHome().rootPath()).filePath("stamped");
    pdftoppm.start("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", path, base});
    ASSERT_TRUE(pdftoppm.waitForFinished(120000));
    const QImage image(base + ".png");
    ASSERT_FALSE(image.isNull());
    // The stamp's own dark red in the middle of its box.
    const QRectF box = placed.first()->boundingBox();
    // The box is 200 wide, so starting 20 in from the left and stopping 10 before the right gives
    // about 85 samples at steps of 2, of which more than 20 must be reddish. A white or grey pixel
    // does not count, because its red is not 40 above its blue.
    int stampInk = 0;
    for (int x = int(box.left()) + 20; x < int(box.right()) - 10; x += 2) {
        // PDF points count upwards from the bottom and image rows downwards from the top, hence
        // the subtraction from the page's height.
        const QColor pixel = image.pixelColor(x, int(pageRect.height() - box.center().y()));
        stampInk += pixel.red() > pixel.blue() + 40;
    }
    EXPECT_GT(stampInk, 20);
}

TEST_F(AnnotationToolbarTest, SignatureModeOpensThePagesSignatureMenuWhereThePageIsTappedAndPlacesTheSignatureThere)
{
    const QString path = QDir(appHome().rootPath()).filePath("signed.pdf");
    auto reader = openReader(path, QSize(700, 1000), 0);
    ASSERT_TRUE(reader);
    auto *toolbar = new PVAnnotationToolbar(reader.get());
    toolbar->setEditableAnnotationTypes({"Signature"});
    toolbar->showToolbar();
    PVSignatureStore *store = PVSignatureStore::sharedSignatureStore();
    // The shared store reads this test home's secret store afresh.
    store->setSignatures(std::nullopt);
    EXPECT_FALSE(store->signatures().has_value());
    PVPageView *pageView = reader->pageViewForPage(0);
    ASSERT_NE(pageView, nullptr);
    const auto document = reader->document();
    const auto pageInfo = document->pageInfoForPage(0);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    // Asks the parser anew on each call, so the counts below follow the document as signatures are
    // added.
    const auto inks = [&] { return document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeInk); };
    const auto inPDF = [&](QPointF widgetPoint) {
        // Falls back to 1 for a zoom of zero or less, which would otherwise break the division
        // that takes the widget point back to unzoomed coordinates.
        const double zoom = pageView->zoomScale() > 0 ? pageView->zoomScale() : 1;
        return PVConvertViewPointToPDFPoint(int(pageInfo->pageRotation()), widgetPoint / zoom, pageInfo->pageRect(), pageView->bounds());
    };
    // The button, then a click on the page: the menu opens there and the mode ends.
    const auto tapInSignatureMode = [&](QPointF at) {
        toolbarClick(toolbar, toolbar->actionForMode(PVAnnotationToolbar::ModeSignature));
        ASSERT_EQ(toolbar->toolbarMode(), quint32(PVAnnotationToolbar::ModeSignature));
        // A view laid over the page catches the tap; the click goes to it and not to the page view
        // underneath.
        PVSelectionView *selection = toolbar->selectionViewForPage(0);
        ASSERT_NE(selection, nullptr);
        ASSERT_TRUE(selection->isVisible());
        ASSERT_TRUE(reader->locks()->isControllerLocked());
        // Nothing opens before the page is tapped.
        for (auto *shown : reader->window()->findChildren<PVSignatureViewController *>())
            EXPECT_FALSE(shown->isVisible());
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, at, selection->mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(selection, &event);
        }
        // The mode is over as soon as the menu opens, before anything is chosen: the overlay is
        // gone and the reader unlocked. From here on only the menu's target remembers where the
        // tap was.
        EXPECT_EQ(toolbar->toolbarMode(), quint32(PVAnnotationToolbar::ModeNone));
        EXPECT_TRUE(toolbar->selectionViews().isEmpty());
        EXPECT_FALSE(reader->locks()->isControllerLocked());
        ASSERT_TRUE(menu->isMenuVisible());
        EXPECT_EQ(menu->menuItemTitles(), QStringList({"My Signature", "Customer Signature"}));
        EXPECT_EQ(menu->targetView(), pageView);
        EXPECT_EQ(menu->targetRect().topLeft(), at);
    };
    const auto chooseFromMenu = [&](const QString &title) {
        // Found by object name, so the menu's buttons must be named after their titles.
        auto *button = menu->menuBar()->findChild<QToolButton *>(title);
        ASSERT_NE(button, nullptr);
        button->click();
    };

    // Nothing stored: "My Signature" opens the pad; a signature by mouse, Done.
    const QPointF first(180, 260);
    tapInSignatureMode(first);
    if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty())
        for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
            OVThemeManager *themes = OVThemeManager::sharedThemeManager();
            if ((mode == QLatin1String("day")) != themes->isDayMode())
                themes->nextTheme();
            QApplication::processEvents();
            reader->grab().save(QDir(folder).filePath(QStringLiteral("signature-menu-%1.png").arg(mode)));
        }
    chooseFromMenu(QStringLiteral("My Signature"));
    // Looks for a visible pad, because one that was closed earlier may still be a child of the
    // window.
    const auto shownPad = [&]() -> PVSignatureViewController * {
        for (auto *shown : reader->window()->findChildren<PVSignatureViewController *>())
            if (shown->isVisible())
                return shown;
        return nullptr;
    };
    auto *pad = shownPad();
    ASSERT_NE(pad, nullptr);
    QApplication::processEvents();
    // Kept now, because the pad may be deleted after Done and the width is needed for the size
    // check.
    const double padWidth = pad->drawView()->width();
    ASSERT_GT(padWidth, 100);
    // Together the two strokes run from 100 to 420 across, which is the 320 in the width check
    // below. With a pad 800 wide and a page view 600 wide, the signature would be 322 * 800 /
    // 1200, about 215 points.
    toolbarStroke(pad->drawView(), {QPointF(100, 200), QPointF(200, 150), QPointF(300, 250), QPointF(400, 180)});
    toolbarStroke(pad->drawView(), {QPointF(120, 300), QPointF(420, 300)}, true);
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        QApplication::processEvents();
        const QImage image = pad->grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("signature-pad-%1.png").arg(mode)));
    }
    // The loop ends in night mode, so this goes back to day before the signature is accepted.
    if (!OVThemeManager::sharedThemeManager()->isDayMode())
        OVThemeManager::sharedThemeManager()->nextTheme();
    // Clears itself when the pad is deleted, so the wait can accept both a pad that is gone and
    // one that is merely hidden without touching a dead pointer.
    const QPointer<PVSignatureViewController> padGone(pad);
    pad->doneButton()->click();
    ASSERT_TRUE(TestWait::until([&] { return !padGone || !padGone->isVisible(); }));

    ASSERT_EQ(inks().size(), 1);
    // The cast holds because inks() filters by the ink type, and the pointer outlives the
    // temporary list only as long as the document keeps the annotation.
    const auto *ink = static_cast<const PVInkAnnotation *>(inks().first().get());
    // Both strokes, mouse and pen, go into a single annotation.
    EXPECT_EQ(ink->lines().size(), 2);
    EXPECT_EQ(ink->lineWidth(), 2);
    // Its width: the drawn 320 points and the line's 2, scaled by the pad's width over twice the
    // page's; centred on the tap, not on the page.
    EXPECT_NEAR(ink->boundingBox().width(), (320 + 2) * padWidth / (2.0 * pageView->bounds().width()), 3);
    EXPECT_NEAR(ink->boundingBox().center().x(), inPDF(first).x(), 1);
    EXPECT_NEAR(ink->boundingBox().center().y(), inPDF(first).y(), 1);
    // Makes sure the tap lies well away from the middle of the page; otherwise a signature wrongly
    // centred on the page could pass the checks above.
    EXPECT_GT(std::abs(ink->boundingBox().center().y() - pageInfo->pageRect().center().y()), 50);
    const auto stored = store->signatures();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), 1);

    // Saved, poppler reads the ink there.
    ASSERT_TRUE(document->saveChangedAnnotationsWithError());
    bool found = false;
    // A second PDF library reads the file, so the check does not depend on the parser that belongs
    // to the writing code.
    for (const QJsonValue &value : AnnotationTestSupport::popplerAnnotations(path, 0))
        found |= value.toObject().value("type") == "POPPLER_ANNOT_INK";
    EXPECT_TRUE(found);

    // Next time the stored signature is offered; a click places it again, at the new tap.
    const QPointF second(420, 700);
    tapInSignatureMode(second);
    chooseFromMenu(QStringLiteral("My Signature"));
    auto *selector = reader->window()->findChild<PVSignatureSelectorViewController *>();
    ASSERT_NE(selector, nullptr);
    // One row for the one signature stored by the first round; the same menu entry now leads to
    // this list instead of an empty pad.
    ASSERT_EQ(selector->rows().size(), 1);
    EXPECT_EQ(selector->preferredContentSize(), QSize(320, 80));
    selector->resize(340, 140);
    if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty())
        selector->grab().toImage().save(QDir(folder).filePath(QStringLiteral("signature-list.png")));
    selector->rows().first()->click();
    // Placed within the click itself, so no wait is needed. The new annotation is the last in the
    // list, and the first one stays where it was.
    ASSERT_EQ(inks().size(), 2);
    EXPECT_NEAR(inks().last()->boundingBox().center().x(), inPDF(second).x(), 1);
    EXPECT_NEAR(inks().last()->boundingBox().center().y(), inPDF(second).y(), 1);

    // A customer's signature goes on the page but not into the crew's store.
    tapInSignatureMode(QPointF(300, 450));
    chooseFromMenu(QStringLiteral("Customer Signature"));
    // Looked up again, since the earlier pointer may refer to a deleted pad.
    pad = shownPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->windowTitle(), QStringLiteral("Customer Signature"));
    toolbarStroke(pad->drawView(), {QPointF(100, 200), QPointF(300, 220)});
    pad->doneButton()->click();
    EXPECT_EQ(inks().size(), 3);
    // Still the one signature from the first round, although the page now has three.
    EXPECT_EQ(store->signatures()->size(), 1);
    // The store is shared, so it is emptied again to keep this signature out of tests that run
    // later in the same process.
    store->setSignatures(std::nullopt);
}
