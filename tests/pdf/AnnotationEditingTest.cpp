/*
 * Drives the annotation editing of the PDF reader end to end: views and their cache, the selection
 * frame, presses and menus, notes, typed free text and saving. Most tests build a one-page PDF in
 * a temporary home, show a reader on it, send mouse or touch events straight to the viewport or
 * the frame, and then read the state of the page, the frame and the annotations. The pure geometry
 * tests do without a document and put a frame over a plain box. What was saved is read back with
 * the external programs qpdf and pdftoppm, which must be on the path. The render queue, theme
 * manager, menu controller and notification centre are shared by the whole process, so teardown
 * drains the queue and tests hide a menu that may be left over.
 */
#include "pdfreader/Controller/PVViewController.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"
#include "pdfreader/Annotations/PVGenericAnnotationView.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/Controller/PVAnnotationViewCache.h"
#include "pdfreader/Controller/PVNoteAnnotationController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"
#include "pdfreader/Views/PVMenuController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVResizableView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/application/OVMemoryWarning.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QProcess>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTextEdit>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// One page, 600 × 800, with a stored note whose text is markup (shown literally) and a square.
QByteArray editingPDF()
{
    // The references inside the strings number the objects by their place in the list: 1 catalog,
    // 2 page tree, 3 page, 4 note, 5 square. Tests depend on these values: the note is looked for
    // as "4 0 R" after a save, and the square's Rect gives the box (300, 300, 100 × 80) that
    // presses and moves are measured against.
    return PDFFixtureBuilder::classicPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [4 0 R 5 0 R] >>",
         "<< /Type /Annot /Subtype /Text /Rect [100 700 132 732] /Contents (<img src=x>) /C [1 0.85 0.25] /Name /Comment >>",
         "<< /Type /Annot /Subtype /Square /Rect [300 300 400 380] /C [1 0 0] >>"});
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray editingReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// qpdf's objects of the newest revision and the references of the first page's /Annots.
struct EditingQpdfView
{
    // Keyed as qpdf writes them, with a prefix before the reference: the page of the fixture is
    // found under "obj:3 0 R".
    QJsonObject objects;
    QStringList annots;
};

EditingQpdfView editingQpdf(const QString &path)
{
    // A qpdf that cannot be started or prints nothing leaves the JSON empty, and the lookups below
    // then give an empty view instead of failing here. The callers notice through their checks on
    // the annotations and contents.
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {"--json", "--json-key=pages", "--json-key=qpdf", path});
    qpdf.waitForFinished(60000);
    const QJsonObject json = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
    EditingQpdfView view;
    const QString page = json.value("pages").toArray().at(0).toObject().value("object").toString();
    // The "qpdf" array holds a header object first and the map of objects after it. Each object
    // met replaces the one before, so the map is what remains.
    for (const QJsonValue &part : json.value("qpdf").toArray())
        if (part.isObject())
            view.objects = part.toObject();
    // Follows page reference, object, value and /Annots in turn. The references are expected
    // directly in the page's array; each lookup that misses gives an empty value, so the loop
    // simply does not run.
    for (const QJsonValue &reference : view.objects.value("obj:" + page).toObject().value("value").toObject().value("/Annots").toArray())
        view.annots << reference.toString();
    return view;
}

// Reads one string value of an object's dictionary. Text strings come back with the "u:" prefix of
// qpdf's JSON, which is why the tests compare with "u:" in front of the words. A missing object, a
// missing key or a value that is not a string gives an empty string.
QString editingValue(const EditingQpdfView &view, const QString &reference, const QString &key)
{
    return view.objects.value("obj:" + reference).toObject().value("value").toObject().value(key).toString();
}

void editingMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    // The buttons are those held after the event, so a release reports none while a press or a
    // move reports the left one. Code that takes a move for a drag looks at this state.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    // Sent, not posted: the handlers have run by the time the call returns, so a test may check
    // the result on its next line.
    QApplication::sendEvent(widget, &event);
}

const QPointingDevice *editingTouchScreen()
{
    // A static, so the events of a drag come from one and the same device and the pointer stays
    // valid for as long as events may refer to it.
    static QPointingDevice device(QStringLiteral("test touch screen"), 4711, QInputDevice::DeviceType::TouchScreen,
                                  QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
    return &device;
}

void editingTouch(QWidget *widget, QEvent::Type type, QPointF position)
{
    // A cancel has no point state of its own here and falls to Updated, the same as a move; the
    // event type alone tells them apart.
    const QEventPoint::State state = type == QEvent::TouchBegin ? QEventPoint::Pressed
                                     : type == QEvent::TouchEnd ? QEventPoint::Released
                                                                : QEventPoint::Updated;
    const QPointF global = widget->mapToGlobal(position);
    // The point id is fixed at 1, which makes successive calls the same finger. A second finger
    // cannot be played with this helper.
    QEventPoint point(1, state, global, global);
    QTouchEvent event(type, editingTouchScreen(), Qt::NoModifier, {point});
    QApplication::sendEvent(widget, &event);
}

// A drag on the frame from one of its points to a point of its container, by mouse or by touch,
// in small steps (the frame moves under the finger).
void editingDrag(PVResizableView *frame, QPointF from, QPointF toInContainer, bool touch)
{
    // Taken before the press, while the frame still stands at its old place. The path is planned
    // in the container, which does not move, since a path in the frame's own coordinates would
    // shift with each step the frame follows.
    const QPointF startInContainer = frame->mapToParent(from);
    const int steps = 8;
    touch ? editingTouch(frame, QEvent::TouchBegin, from) : editingMouse(frame, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i) {
        const QPointF inContainer = startInContainer + (toInContainer - startInContainer) * (double(i) / steps);
        // The position is mapped with the frame's place at this very step. The mapping is done on
        // whole pixels and the lost fraction is added again: a point at 212.5 is rounded to 213,
        // mapped, and then moved by -0.5, so the steps do not gather rounding errors.
        const QPointF local = frame->mapFromParent(inContainer.toPoint()) + (inContainer - inContainer.toPoint());
        touch ? editingTouch(frame, QEvent::TouchUpdate, local) : editingMouse(frame, QEvent::MouseMove, local);
    }
    const QPointF last = frame->mapFromParent(toInContainer.toPoint());
    touch ? editingTouch(frame, QEvent::TouchEnd, last) : editingMouse(frame, QEvent::MouseButtonRelease, last);
}

// The right edge of the dark (text) pixels inside a rect of a grab, or -1 with none: what shows
// of a text box's words, whichever widget drew them.
int editingTextRightEdge(const QImage &image, const QRect &rect)
{
    // A pixel counts as dark when its strongest channel is below 90, so black or dark grey letters
    // count, while a blue such as (20, 40, 160) does not because of its 160. The rect is first cut
    // to the image; with nothing in common the loops do not run and -1 is returned.
    int right = -1;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) < 90)
                right = std::max(right, x);
        }
    return right;
}

QPointF editingKnobCentre(const PVResizableView *frame, quint32 knob)
{
    // Goes through QRectF because the centre of a QRect is a whole pixel and lies half a pixel or
    // more off: for a 20 × 20 rect at the origin QRect gives (9, 9), QRectF (10, 10).
    return QRectF(frame->outerKnob(knob)->geometry()).center();
}

// An app's reader delegate: records what presses and taps on marks ask, and answers as told.
struct EditingReaderDelegate : PVViewControllerDelegate
{
    // The three answers can be changed between presses. The defaults let the reader go on as it
    // would: taps are not taken, selection is allowed and menus are shown.
    bool takeTaps = false;
    bool allowSelection = true;
    bool allowMenus = true;
    // The mark with the point that was pressed, measured inside the mark's box.
    QList<QPair<PVAnnotationRef, QPointF>> tapped;
    // Counts the questions, whatever the answer, so a test can tell a refused selection from one
    // that was not asked about.
    int selectionQuestions = 0;
    QList<PVAnnotationRef> selected;
    // The mark a menu was asked for and its box; for a press on blank paper the mark is null and
    // the rect is a null rect.
    QList<QPair<PVAnnotationRef, QRectF>> menus;

    bool pdfViewControllerDidTapOnAnnotation(PVViewController *, const PVAnnotationRef &annotation, QPointF annotationPoint, QWidget *,
                                             PVPageView *, QPointF) override
    {
        tapped.append({annotation, annotationPoint});
        // True tells the reader that the app has dealt with the press, and the question about
        // selection is then not asked.
        return takeTaps;
    }
    bool pdfViewControllerShouldSelectAnnotation(PVViewController *, const PVAnnotationRef &, PVPageView *) override
    {
        ++selectionQuestions;
        return allowSelection;
    }
    void pdfViewControllerDidSelectAnnotation(PVViewController *, const PVAnnotationRef &annotation, PVPageView *) override
    {
        selected.append(annotation);
    }
    // The app keeps the crew from removing marks.
    PVMenuItemList pdfViewControllerShouldShowMenuItemsForAnnotation(PVViewController *, const PVMenuItemList &items, const QRectF &,
                                                                     const PVAnnotationRef &annotation, const QRectF &annotationRect,
                                                                     PVPageView *) override
    {
        // Recorded before the answer is chosen, so a menu that is refused counts as well. The
        // delegate test relies on it when it expects two entries after its last press.
        menus.append({annotation, annotationRect});
        if (!allowMenus)
            return {};
        QList<std::shared_ptr<PVMenuItem>> kept;
        // An item is dropped if either its identifier is "Remove" or its text ends with that word;
        // the others keep their order.
        for (const auto &item : items)
            if (item->identifier() != QLatin1String("Remove") && !item->text().endsWith(QLatin1String("Remove")))
                kept << item;
        return kept;
    }
};

// Gives the tests a home of their own to write PDFs into, a shown reader, and lookups of the views
// and marks on the first page. The base class's setup runs first and its teardown last, so the
// home is there for as long as reader, jobs and views may use it.
class AnnotationEditingTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The theme manager outlives a single test, so the themes are configured just when none is
        // current yet.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        // The order matters: waiting jobs are dropped first, then the running ones are awaited,
        // then the global thread pool, and after that the events they posted are delivered. The
        // base teardown comes last, because a job still at work could otherwise be reading from a
        // home that is already being taken down.
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        return appHome().writeFile(name, bytes);
    }

    // Returns once the reader has appeared, or with a failed expectation once the wait runs out.
    // It must be an EXPECT, for an ASSERT returns without a value and cannot stand in a function
    // that returns one. Having appeared does not mean that annotation views or the page's picture
    // are there yet, so tests wait for those themselves.
    std::unique_ptr<PVViewController> showReader(const std::shared_ptr<PVDocument> &document)
    {
        auto reader = std::make_unique<PVViewController>(document);
        reader->resize(768, 1024);
        reader->show();
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        return reader;
    }

    // A press held until it has done what is awaited (by default: the page's frame shows), or
    // until the long-press time has surely passed.
    static void pressLong(PVPageView *page, QWidget *viewport, QPointF at, const std::function<bool()> &done = {})
    {
        // Only the press is sent; the caller has to send the release, and may send moves before it
        // to go on with the same press.
        editingMouse(viewport, QEvent::MouseButtonPress, at);
        QElapsedTimer held;
        held.start();
        TestWait::until([&] {
            // With a condition given, the 1500 ms limit is off and the wait may last the full 20
            // seconds. Without one, either a visible frame or 1500 ms end it, which is what lets a
            // press on blank paper or on a mark that may not be selected come to an end. No
            // failure is reported here, so callers check the outcome.
            return (done ? done() : page->resizableView() && page->resizableView()->isVisible()) || (!done && held.elapsed() > 1500);
        }, 20000);
    }

    // The first visible annotation view of the asked class, or null when the page is null or shows
    // none. This makes it fit as a wait condition while the views are still being loaded.
    template <typename View>
    static View *viewOf(PVPageView *page)
    {
        if (!page)
            return nullptr;
        for (PVLinkAnnotationBaseView *each : page->visibleAnnotationViews())
            if (auto *view = qobject_cast<View *>(each))
                return view;
        return nullptr;
    }

    // Deleted marks are passed over. An edit may mark the stored annotation as deleted and put a
    // changed copy in its place, and the search then finds the copy. A page without a list of
    // annotations is treated like an empty one.
    static PVAnnotationRef annotationOfType(PVDocument &document, quint64 type)
    {
        for (const PVAnnotationRef &annotation : document.annotationsForPage(0, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>()))
            if (annotation->type() == type && !annotation->isDeleted())
                return annotation;
        return nullptr;
    }

    // A frame over a plain box in a page-sized container (the geometry needs no page).
    struct Stage
    {
        // Owned through a pointer, so the widget stays where it is when the stage is returned or
        // moved and the two raw pointers below remain valid. They are not to be used after the
        // container is gone.
        std::unique_ptr<QWidget> container;
        PVGenericAnnotationView *tracked = nullptr;
        PVResizableView *frame = nullptr;
    };
    static Stage stageWithBox(const QRectF &box, const PVAnnotationRef &annotation = std::make_shared<PVShapeAnnotation>())
    {
        // The box gets its annotation and its place before the frame is made over it, so the frame
        // starts from the final geometry. Container coordinates run from (0, 0) to (600, 800), and
        // the limits checked by the tests are those of this container.
        Stage stage;
        stage.container = std::make_unique<QWidget>();
        stage.container->resize(600, 800);
        stage.tracked = new PVGenericAnnotationView(stage.container.get());
        stage.tracked->setAnnotation(annotation);
        stage.tracked->setFrame(box);
        stage.frame = new PVResizableView(stage.tracked, stage.container.get());
        stage.container->show();
        stage.frame->show();
        return stage;
    }
};

// ---- Views and their cache ----

TEST_F(AnnotationEditingTest, ANoteGetsItsViewFromTheCacheAgainAndAMemoryWarningEmptiesIt)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(write("notes.pdf", editingPDF()))));
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    // The views are made some time after the reader has appeared, hence the wait. The QPointer
    // that follows turns null when its view is destroyed, which is how the test later tells a view
    // that is kept from one that is let go.
    ASSERT_TRUE(TestWait::until([&] { return viewOf<PVNoteAnnotationView>(page) != nullptr; }, 30000));
    const QPointer<PVNoteAnnotationView> first = viewOf<PVNoteAnnotationView>(page);
    EXPECT_EQ(first->size(), QSize(32, 32));
    EXPECT_EQ(first->iconRenderCount(), 1);
    // A new text leaves the icon as drawn; a new colour or icon draws it anew.
    const PVAnnotationRef shown = first->annotation();
    // Posts a change of one key for the shown note and returns how often the icon has been drawn
    // so far. The count is a running total: 1 from the first showing, still 1 after "contents", 2
    // after "color" and 3 after "iconName".
    const auto changed = [&](const QString &key) {
        OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationChangedNotification, QVariant::fromValue(shown),
                                                                          {{kPVAnnotationChangedNotificationKeyPathKey, QStringList{key}}});
        return first->iconRenderCount();
    };
    EXPECT_EQ(changed(QStringLiteral("contents")), 1);
    EXPECT_EQ(changed(QStringLiteral("color")), 2);
    EXPECT_EQ(changed(QStringLiteral("iconName")), 3);

    // Shown again: the very view that showed the note before.
    page->loadPageAnnotationsAnimated(false, true);
    EXPECT_EQ(viewOf<PVNoteAnnotationView>(page), first.data());

    // Taking the views off the page hands the note's view to the cache instead of destroying it,
    // so one view is stored.
    page->removeAllAnnotationViews();
    PVAnnotationViewCache *cache = reader->annotationViewCache();
    EXPECT_EQ(cache->storedViewCount(), 1);
    // A view showing nothing is let go, not kept; a second view of the note's class for the note
    // takes the first one's place, and is the one the note gets next.
    const QPointer<PVNoteAnnotationView> empty = new PVNoteAnnotationView;
    cache->recycleAnnotationView(empty);
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(cache->storedViewCount(), 1);
    const QPointer<PVNoteAnnotationView> later = new PVNoteAnnotationView;
    later->setAnnotation(first->annotation());
    cache->recycleAnnotationView(later);
    EXPECT_EQ(cache->storedViewCount(), 1);
    // The view stored before is destroyed when the later one takes its place, so the cache holds
    // one view for the note and not two.
    EXPECT_TRUE(first.isNull());
    page->loadPageAnnotationsAnimated(false, true);
    EXPECT_EQ(viewOf<PVNoteAnnotationView>(page), later.data());
    page->removeAllAnnotationViews();
    EXPECT_EQ(cache->storedViewCount(), 1);
    // Sent while the note's view lies in the cache and not on the page, so it is the stored view
    // that goes. Loading the page again must then make a new one.
    OVNotificationCenter::defaultCenter()->postNotification(QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification));
    EXPECT_EQ(cache->storedViewCount(), 0);
    EXPECT_TRUE(later.isNull());
    page->loadPageAnnotationsAnimated(false, true);
    EXPECT_NE(viewOf<PVNoteAnnotationView>(page), nullptr);
}

// Counts the requests for drawing around each change. A count that stays the same means that the
// picture already drawn is reused.
TEST_F(AnnotationEditingTest, AViewRedrawsOnlyWhenItsSizeChangesByMoreThanHalfAPoint)
{
    QWidget container;
    container.resize(600, 800);
    auto annotation = std::make_shared<PVShapeAnnotation>();
    annotation->setBoundingBox(QRectF(100, 100, 50, 50));
    auto *view = new PVGenericAnnotationView(&container);
    view->setAnnotation(annotation);
    view->setFrame(QRectF(10, 10, 100, 100));
    // The cases follow one another on the same view, so each starts from the size the one before
    // left. In the third, the height goes from 100 to 100.6, more than 0.51; in the fourth, the
    // width goes from 100.5 to 101.6 and the height stays.
    struct Case
    {
        QRectF frame;
        bool redraws;
    } cases[] = {
        {QRectF(40, 70, 100, 100), false},   // a move alone
        {QRectF(40, 70, 100.5, 100), false}, // within 0.51
        {QRectF(40, 70, 100.5, 100.6), true},
        {QRectF(40, 70, 101.6, 100.6), true},
    };
    for (const Case &each : cases) {
        const int before = view->displayRequestCount();
        view->setFrame(each.frame);
        EXPECT_EQ(view->displayRequestCount() > before, each.redraws) << each.frame.width() << "x" << each.frame.height();
    }
    // A "boundingBox" change moves the view without drawing it anew; another change draws it.
    view->layoutInContainer();
    // Counted after the view has been laid out at the annotation's box. The box then moves from x
    // 100 to x 200 and remains 50 × 50, so no change of size can hide behind the move.
    int before = view->displayRequestCount();
    annotation->setBoundingBox(QRectF(200, 100, 50, 50));
    view->annotationsChanged(annotation, nullptr, {QStringLiteral("boundingBox")});
    EXPECT_EQ(view->displayRequestCount(), before);
    before = view->displayRequestCount();
    view->annotationsChanged(annotation, nullptr, {QStringLiteral("color")});
    EXPECT_GT(view->displayRequestCount(), before);
    // A copy replacing the annotation keeps the view.
    auto copy = annotation->copyAnnotation();
    // The second argument is the annotation being replaced; the calls above pass null there
    // because the annotation changed in place.
    view->annotationsChanged(copy, annotation, {QStringLiteral("contents")});
    EXPECT_EQ(view->annotation(), copy);
}

// ---- The selection frame ----

TEST_F(AnnotationEditingTest, MiddleKnobsShowOnlyOnBoxesWiderOrHigherThanSixtyPoints)
{
    struct Case
    {
        // The limit itself is excluded: at 60 a pair is hidden, at 61 it shows. The width decides
        // about the top and bottom middles and the height about the left and right ones, while the
        // corner knob shows in each of the cases.
        QSizeF content;
        bool horizontalMiddles;
        bool verticalMiddles;
    } cases[] = {{{60, 100}, false, true}, {{61, 100}, true, true}, {{100, 60}, true, false}, {{100, 61}, true, true}};
    for (const Case &each : cases) {
        Stage stage = stageWithBox(QRectF(QPointF(200, 200), each.content));
        EXPECT_EQ(PVResizableView::isKnobShown(stage.frame->outerKnob(PVResizableView::KnobTopMiddle)), each.horizontalMiddles)
            << each.content.width();
        EXPECT_EQ(PVResizableView::isKnobShown(stage.frame->outerKnob(PVResizableView::KnobBottomMiddle)), each.horizontalMiddles);
        EXPECT_EQ(PVResizableView::isKnobShown(stage.frame->outerKnob(PVResizableView::KnobMiddleLeft)), each.verticalMiddles)
            << each.content.height();
        EXPECT_TRUE(PVResizableView::isKnobShown(stage.frame->outerKnob(PVResizableView::KnobBottomRight)));
    }
}

// The same drags are played by mouse and by touch and must end in the same boxes. The first part
// checks the snap to the ratio the box had at the start, the second the snap to a square.
TEST_F(AnnotationEditingTest, ResizingSnapsToTheFirstAspectRatioAndToASquareByMouseAndTouch)
{
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        {
            // The bottom right knob dragged 10 points below the diagonal of a 100 × 50 box.
            Stage stage = stageWithBox(QRectF(100, 100, 100, 50));
            // The box's corner starts at (200, 150). Dragged to (300, 210) it would make 200 ×
            // 110, ratio 1.82; on the diagonal of the 2 : 1 box the height for 200 is 100. The
            // snap takes the 10 points back, so the right edge stays at 300 and the ratio is 2.
            PVResizableView *frame = stage.frame;
            quint32 guide = 0;
            struct Watch : PVResizableViewDelegate
            {
                quint32 *guide;
                // The guide is visible during the drag and gone after the release. The bits are
                // therefore gathered at each change of the frame, and the final state is checked
                // apart from them.
                void resizableViewChangedFrame(PVResizableView *view) override { *guide |= view->visibleGuide(); }
            } watch;
            watch.guide = &guide;
            frame->setDelegate(&watch);
            editingDrag(frame, editingKnobCentre(frame, PVResizableView::KnobBottomRight), QPointF(300, 210), touch);
            const QRectF box = stage.tracked->frame();
            EXPECT_NEAR(box.width() / box.height(), 2.0, 0.02) << box.width() << "x" << box.height();
            EXPECT_NEAR(box.right(), 300, 1);
            EXPECT_EQ(guide & PVResizableView::GuideDiagonalDown, PVResizableView::GuideDiagonalDown);
            EXPECT_EQ(frame->visibleGuide(), PVResizableView::GuideNone);
            EXPECT_EQ(frame->mode(), PVResizableView::ModeIdle);
        }
        // One pixel down makes 95 into 96, close enough to the width of 100 to snap to a square.
        // It makes 105 into 106, which is too far from 100 and stays. The width is not touched by
        // a bottom knob and remains 100 in both.
        struct Case
        {
            double height;
            QSizeF expected;
        } cases[] = {{95, QSizeF(100, 100)}, {105, QSizeF(100, 105)}};
        for (const Case &each : cases) {
            // The bottom middle knob barely moved.
            Stage stage = stageWithBox(QRectF(100, 100, 100, each.height));
            const QPointF knob = editingKnobCentre(stage.frame, PVResizableView::KnobBottomMiddle);
            editingDrag(stage.frame, knob, stage.frame->mapToParent(knob.toPoint()) + QPointF(0, 1), touch);
            const QSizeF size = stage.tracked->frame().size();
            EXPECT_NEAR(size.width(), each.expected.width(), 1) << each.height;
            EXPECT_NEAR(size.height(), each.height == 95 ? 100 : 106, 1) << each.height;
        }
    }
}

TEST_F(AnnotationEditingTest, SmallBoxesResizeWithoutAJumpAndTheFrameStaysOnThePage)
{
    // 20 × 20 is below the 32-point minimum: a small drag leaves it about its own size.
    Stage small = stageWithBox(QRectF(200, 200, 20, 20));
    // The corner moves by 2, so the box should come to about 22 × 22. A bound of 24 leaves room
    // for rounding but not for a jump to the 32-point minimum.
    const QPointF knob = editingKnobCentre(small.frame, PVResizableView::KnobBottomRight);
    editingDrag(small.frame, knob, small.frame->mapToParent(knob.toPoint()) + QPointF(2, 2), false);
    EXPECT_LT(small.tracked->frame().width(), 24);
    EXPECT_LT(small.tracked->frame().height(), 24);

    // Shrinking from the left below the minimum keeps the right edge.
    Stage shrink = stageWithBox(QRectF(200, 200, 100, 100));
    // The left edge is pulled from 200 to 290, which would leave a width of 10. The minimum of 32
    // stops it near 268, with the right edge still at 300.
    editingDrag(shrink.frame, editingKnobCentre(shrink.frame, PVResizableView::KnobMiddleLeft), QPointF(290, 250), false);
    EXPECT_NEAR(shrink.tracked->frame().right(), 300, 1);
    EXPECT_NEAR(shrink.tracked->frame().width(), 32, 1);

    // Moved far past the page's corner: the knob rectangle stays inside the page.
    Stage moved = stageWithBox(QRectF(400, 600, 100, 100));
    editingDrag(moved.frame, QPointF(moved.frame->width() / 2, moved.frame->height() / 2), QPointF(900, 1200), true);
    // The knob rectangle is given in the frame's coordinates and is moved by the frame's position
    // into those of the container. The half point in the limits allows for rounding. The width
    // must still be 100: a move that hits the border stops and does not squeeze the box.
    const QRectF knobs = moved.frame->knobRect().translated(moved.frame->frame().topLeft());
    EXPECT_LE(knobs.right(), 600.5);
    EXPECT_LE(knobs.bottom(), 800.5);
    EXPECT_NEAR(moved.tracked->frame().width(), 100, 1);

    // A touch the system cancels mid-drag ends it as a release would: the box stays where the
    // finger left it and later moves do nothing.
    Stage cancelled = stageWithBox(QRectF(200, 200, 100, 100));
    // The middle of the frame lies over the box's centre, (250, 250) in the container. Five steps
    // of (8, 6) carry it 40 right and 30 down, so the box goes from (200, 200) to (240, 230). Were
    // the drag still on, the later mouse move by 60 would shift it further.
    const QPointF middle(cancelled.frame->width() / 2, cancelled.frame->height() / 2);
    editingTouch(cancelled.frame, QEvent::TouchBegin, middle);
    for (int step = 1; step <= 5; ++step)
        editingTouch(cancelled.frame, QEvent::TouchUpdate, cancelled.frame->mapFromParent((QPointF(250, 250) + QPointF(8, 6) * step).toPoint()));
    editingTouch(cancelled.frame, QEvent::TouchCancel, middle);
    EXPECT_EQ(cancelled.frame->mode(), quint32(PVResizableView::ModeIdle));
    EXPECT_NEAR(cancelled.tracked->frame().left(), 240, 1.5);
    EXPECT_NEAR(cancelled.tracked->frame().top(), 230, 1.5);
    editingMouse(cancelled.frame, QEvent::MouseMove, middle + QPointF(60, 60));
    EXPECT_NEAR(cancelled.tracked->frame().left(), 240, 1.5);
}

// Checks which knobs a mark gets from its kind: a line shows its two ends and no outer knobs, a
// polygon one inner knob a point as well as the outer ones. It then takes points away in the
// middle of a drag.
TEST_F(AnnotationEditingTest, LinesShowTwoInnerKnobsAndPolygonsFiveWithTheirOuterKnobs)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(write("points.pdf", editingPDF()))));
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_NE(page, nullptr);
    auto line = std::make_shared<PVLineAnnotation>();
    line->setLinePoints({QPointF(100, 100), QPointF(300, 200)});
    auto polygon = std::make_shared<PVPolygonAnnotation>(PVPolygonAnnotation::Polygon);
    polygon->setPoints({QPointF(100, 100), QPointF(200, 100), QPointF(250, 200), QPointF(150, 260), QPointF(80, 200)});
    // The box has to follow the new points before the view is laid out from it. Here the points
    // span 170 × 160, more than 60 both ways, so none of the middle knobs is left out for lack of
    // room.
    polygon->recalculateBoundingBox();
    struct Case
    {
        PVAnnotationRef annotation;
        int inner;
        bool outer;
    } cases[] = {{line, 2, false}, {polygon, 5, true}};
    for (const Case &each : cases) {
        auto *view = new PVGenericAnnotationView(page->annotationContainerView());
        view->setAnnotation(each.annotation);
        view->layoutInContainer();
        PVResizableView frame(view, page->annotationContainerView());
        frame.setPageView(page);
        frame.setTrackedView(view);
        frame.show();
        EXPECT_EQ(frame.innerKnobs().size(), each.inner);
        int shown = 0;
        // The knob ids run without a gap from the top left to the bottom right. isHidden() asks
        // whether the knob itself was hidden and not whether it can be seen, so the count does not
        // depend on the widgets above it.
        for (quint32 knob = PVResizableView::KnobTopLeft; knob <= PVResizableView::KnobBottomRight; ++knob)
            shown += frame.outerKnob(knob)->isHidden() ? 0 : 1;
        EXPECT_EQ(shown, each.outer ? 8 : 0);
        // Inner and outer knobs together widen the frame by 20 points a side.
        const double margin = frame.contentFrame().left() - frame.frame().left();
        EXPECT_NEAR(margin, each.outer ? 60 : 40, 0.01);
        // The tracked view goes before the frame, whose destructor runs at the end of this loop
        // body. The frame therefore has to survive the loss of the view it stands over.
        delete view;
    }

    // A point drag whose point goes away meanwhile ends cleanly.
    auto *view = new PVGenericAnnotationView(page->annotationContainerView());
    view->setAnnotation(polygon);
    view->layoutInContainer();
    PVResizableView frame(view, page->annotationContainerView());
    frame.setPageView(page);
    frame.show();
    // The last knob belongs to the fifth point, index 4. Once the polygon is cut to three points,
    // that index no longer exists, and the next move must end the drag. The count of 3 afterwards
    // shows that the drag did not write its old list of points back.
    const QPointF knob = QRectF(frame.innerKnobs().last()->geometry()).center();
    editingMouse(&frame, QEvent::MouseButtonPress, knob);
    ASSERT_EQ(frame.mode(), PVResizableView::ModeAdjust);
    editingMouse(&frame, QEvent::MouseMove, knob + QPointF(4, 4));
    polygon->setPoints(polygon->points().mid(0, 3));
    editingMouse(&frame, QEvent::MouseMove, knob + QPointF(8, 8));
    EXPECT_EQ(frame.mode(), PVResizableView::ModeIdle);
    EXPECT_EQ(polygon->points().size(), 3);
    editingMouse(&frame, QEvent::MouseButtonRelease, knob + QPointF(8, 8));
}

// Goes the whole way of a user: a long press on a link opens the sheet, "Move Link" puts the frame
// on the link, and a second press drags it.
TEST_F(AnnotationEditingTest, MoveLinkFromTheLongPressSheetPutsTheLinkWhereTheFrameIsDragged)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(write("move.pdf", editingPDF()))));
    // Link is added to the kinds that may be edited before the reader is shown, so that the link
    // can be offered for moving.
    document->setEditableAnnotationTypes(document->editableAnnotationTypes() << QStringLiteral("Link"));
    auto link = PVLinkAnnotation::createWithPageIndex(0);
    link->setBoundingBox(QRectF(100, 400, 120, 40));
    document->addAnnotations({link}, 0);
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_TRUE(TestWait::until([&] { return viewOf<PVLinkAnnotationView>(page) != nullptr; }, 30000));
    QWidget *viewport = page->scrollView()->viewport();
    // The way from page points to a press position: rectForPageRect() turns the mark's box into
    // pixels of the page view, and mapTo() shifts them into the viewport, where the events are
    // sent.
    const QPointF centre(page->mapTo(viewport, link->rectForPageRect(QRectF(page->rect())).center().toPoint()));

    editingMouse(viewport, QEvent::MouseButtonPress, centre);
    ASSERT_TRUE(TestWait::until([&] { return page->openAnnotationLinkTargetSheet() != nullptr; }, 20000));
    editingMouse(viewport, QEvent::MouseButtonRelease, centre);
    bool pressed = false;
    for (QPushButton *button : page->openAnnotationLinkTargetSheet()->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Move Link")) {
            // The click runs its handler at once and may close the sheet, so the loop stops here
            // and touches no further button.
            button->click();
            pressed = true;
            break;
        }
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(TestWait::until([&] { return page->resizableView() && page->resizableView()->isVisible(); }, 10000));
    EXPECT_EQ(page->selectedAnnotation(), PVAnnotationRef(link));

    // Dragged 60 right and 30 down on the screen: the link follows in page points.
    const QRectF before = link->boundingBox();
    editingMouse(viewport, QEvent::MouseButtonPress, centre);
    for (int i = 1; i <= 6; ++i)
        editingMouse(viewport, QEvent::MouseMove, centre + QPointF(10 * i, 5 * i));
    editingMouse(viewport, QEvent::MouseButtonRelease, centre + QPointF(60, 30));
    // Turns pixels of the page view into page points. On a 600-point page shown 750 pixels wide
    // this is 0.8, so 60 pixels right are 48 points and 30 pixels down are -24, because the y axis
    // of a PDF page points up.
    const double pointsPerPixel = page->pageInfo()->pageRect().width() / page->rect().width();
    // Asked for again instead of using the link from above, since an edit may put a changed copy
    // in the place of the mark. The old box was copied before the drag and is still good for
    // comparing.
    const PVAnnotationRef moved = page->selectedAnnotation();
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->boundingBox().left() - before.left(), 60 * pointsPerPixel, 1.5);
    EXPECT_NEAR(moved->boundingBox().top() - before.top(), -30 * pointsPerPixel, 1.5);
    EXPECT_NEAR(moved->boundingBox().width(), before.width(), 1.5);
    // A press elsewhere lets the frame go.
    editingMouse(viewport, QEvent::MouseButtonPress, QPointF(20, viewport->height() - 20));
    editingMouse(viewport, QEvent::MouseButtonRelease, QPointF(20, viewport->height() - 20));
    EXPECT_FALSE(page->resizableView()->isVisible());
}

// Runs through the three outcomes of a long press: nothing under it, a mark that may not be
// edited, and one that is selected. In the last case the press is not let go, so the moves after
// it belong to the same gesture.
TEST_F(AnnotationEditingTest, ALongPressOnAnyEditableMarkSelectsItAndTheSamePressMovesIt)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(write("press.pdf", editingPDF()))));
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    const PVAnnotationRef square = annotationOfType(*document, PVAnnotationTypeShape);
    ASSERT_NE(square, nullptr);
    QWidget *viewport = page->scrollView()->viewport();
    const QPointF centre(page->mapTo(viewport, square->rectForPageRect(QRectF(page->rect())).center().toPoint()));
    const auto pressLong = [&](QPointF at) { AnnotationEditingTest::pressLong(page, viewport, at); };

    // Blank paper: nothing to select.
    pressLong(QPointF(20, viewport->height() - 40));
    editingMouse(viewport, QEvent::MouseButtonRelease, QPointF(20, viewport->height() - 40));
    EXPECT_EQ(page->selectedAnnotation(), nullptr);

    // A kind the document does not let the crew edit stays unselected.
    const QStringList editable = document->editableAnnotationTypes();
    // The list holds the names of annotation kinds. It is put back after the check, or the square
    // could not be selected in the part that follows.
    QStringList withoutSquares = editable;
    withoutSquares.removeAll(QStringLiteral("Square"));
    document->setEditableAnnotationTypes(withoutSquares);
    pressLong(centre);
    editingMouse(viewport, QEvent::MouseButtonRelease, centre);
    EXPECT_EQ(page->selectedAnnotation(), nullptr);
    document->setEditableAnnotationTypes(editable);

    // The square: selected by the press, dragged 60 right and 30 down without letting go.
    pressLong(centre);
    ASSERT_TRUE(page->resizableView() && page->resizableView()->isVisible());
    EXPECT_EQ(page->selectedAnnotation(), square);
    const QRectF before = square->boundingBox();
    // No new press is sent before these moves: the one that selected the square is still held and
    // has to turn into the drag.
    for (int i = 1; i <= 6; ++i)
        editingMouse(viewport, QEvent::MouseMove, centre + QPointF(10 * i, 5 * i));
    editingMouse(viewport, QEvent::MouseButtonRelease, centre + QPointF(60, 30));
    const double pointsPerPixel = page->pageInfo()->pageRect().width() / page->rect().width();
    const PVAnnotationRef moved = page->selectedAnnotation();
    ASSERT_NE(moved, nullptr);
    // Let go, the moved mark shows its menu.
    PVMenuController *menu = PVMenuController::sharedMenuController();
    ASSERT_TRUE(TestWait::until([&] { return menu->isMenuVisible(); }));
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page), moved);
    EXPECT_EQ(menu->menuItemTitles(), PVMenuController::titlesOfItems(PVAnnotationMenu::menuItemsForAnnotation(page, moved)));
    EXPECT_EQ(moved->type(), PVAnnotationTypeShape);
    EXPECT_NEAR(moved->boundingBox().left() - before.left(), 60 * pointsPerPixel, 1.5);
    EXPECT_NEAR(moved->boundingBox().top() - before.top(), -30 * pointsPerPixel, 1.5);
    EXPECT_NEAR(moved->boundingBox().width(), before.width(), 1.5);
    // Selected, it shows as a view of its own; let go, it is drawn into the page again.
    EXPECT_TRUE(moved->isOverlay());
    editingMouse(viewport, QEvent::MouseButtonPress, QPointF(20, viewport->height() - 40));
    editingMouse(viewport, QEvent::MouseButtonRelease, QPointF(20, viewport->height() - 40));
    EXPECT_EQ(page->selectedAnnotation(), nullptr);
    EXPECT_FALSE(moved->isOverlay());
    // The move did not change the stored square: it was marked as deleted, and the selected
    // annotation is the copy that took its place.
    EXPECT_TRUE(square->isDeleted());
}

// Takes the reader's questions in their order: may the app take the press, may the mark be
// selected, and which menu items remain. Each part changes one answer and presses again at the
// same place.
TEST_F(AnnotationEditingTest, TheReadersDelegateMayTakeAPressOnAMarkRefuseItsSelectionAndTrimItsMenus)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(write("asked.pdf", editingPDF()))));
    auto reader = showReader(document);
    EditingReaderDelegate delegate;
    reader->setDelegate(&delegate);
    PVPageView *page = reader->pageViewForPage(0);
    PVAnnotationRef square = annotationOfType(*document, PVAnnotationTypeShape);
    ASSERT_NE(square, nullptr);
    QWidget *viewport = page->scrollView()->viewport();
    const QPointF centre(page->mapTo(viewport, square->rectForPageRect(QRectF(page->rect())).center().toPoint()));
    const QPointF blank(20, viewport->height() - 40);
    PVMenuController *menu = PVMenuController::sharedMenuController();

    // Taken by the delegate: asked with the point inside the square's box (100 × 80), nothing
    // selected.
    delegate.takeTaps = true;
    pressLong(page, viewport, centre, [&] { return !delegate.tapped.isEmpty(); });
    editingMouse(viewport, QEvent::MouseButtonRelease, centre);
    ASSERT_EQ(delegate.tapped.size(), 1);
    EXPECT_EQ(delegate.tapped.first().first, square);
    // The square is 100 × 80 points and is pressed at its centre, so the point comes as (50, 40):
    // measured from the box's corner in page points and not in pixels of the screen.
    EXPECT_NEAR(delegate.tapped.first().second.x(), 50, 2);
    EXPECT_NEAR(delegate.tapped.first().second.y(), 40, 2);
    EXPECT_EQ(delegate.selectionQuestions, 0);
    EXPECT_EQ(page->selectedAnnotation(), nullptr);

    // Refused: asked, not selected, not told.
    delegate.takeTaps = false;
    delegate.allowSelection = false;
    // The frame will not show when selection is refused, so the wait is for the question itself.
    // The count of 1 also shows that the press taken before did not ask.
    pressLong(page, viewport, centre, [&] { return delegate.selectionQuestions == 1; });
    editingMouse(viewport, QEvent::MouseButtonRelease, centre);
    EXPECT_EQ(delegate.selectionQuestions, 1);
    EXPECT_EQ(page->selectedAnnotation(), nullptr);
    EXPECT_TRUE(delegate.selected.isEmpty());

    // Allowed: selected and told.
    delegate.allowSelection = true;
    pressLong(page, viewport, centre);
    editingMouse(viewport, QEvent::MouseButtonRelease, centre);
    EXPECT_EQ(delegate.selected, QList<PVAnnotationRef>({square}));
    // Held without moving, the mark is left as it was: no copy, no drift of its box.
    EXPECT_EQ(page->selectedAnnotation(), square);
    EXPECT_FALSE(square->isDeleted());
    EXPECT_EQ(square->boundingBox(), QRectF(300, 300, 100, 80));
    editingMouse(viewport, QEvent::MouseButtonPress, blank);
    editingMouse(viewport, QEvent::MouseButtonRelease, blank);
    // The selection has to be gone before the next part, or the tap there would meet a mark that
    // is already selected.
    ASSERT_TRUE(TestWait::until([&] { return page->selectedAnnotation() == nullptr; }));
    menu->setMenuVisible(false, false);

    // A tap shows the mark's menu as the delegate trims it: no Remove.
    square = annotationOfType(*document, PVAnnotationTypeShape);
    delegate.menus.clear();
    editingMouse(viewport, QEvent::MouseButtonPress, centre);
    editingMouse(viewport, QEvent::MouseButtonRelease, centre);
    ASSERT_TRUE(TestWait::until([&] { return menu->isMenuVisible(); }, 20000));
    ASSERT_FALSE(delegate.menus.isEmpty());
    EXPECT_EQ(delegate.menus.last().first, square);
    EXPECT_EQ(delegate.menus.last().second, square->boundingBox());
    // The untrimmed items are the measure. They must contain "Remove" first, for otherwise a menu
    // without it would prove nothing about the delegate.
    const QStringList offered = PVMenuController::titlesOfItems(PVAnnotationMenu::menuItemsForAnnotation(page, square));
    ASSERT_TRUE(offered.contains(QStringLiteral("Remove")));
    QStringList trimmed = offered;
    trimmed.removeAll(QStringLiteral("Remove"));
    EXPECT_EQ(menu->menuItemTitles(), trimmed);
    // The first entry came from the long press, the second from this tap: a tap selects the mark
    // too and tells the delegate.
    EXPECT_EQ(delegate.selected.size(), 2);
    editingMouse(viewport, QEvent::MouseButtonPress, blank);
    editingMouse(viewport, QEvent::MouseButtonRelease, blank);
    ASSERT_TRUE(TestWait::until([&] { return page->selectedAnnotation() == nullptr; }));
    menu->setMenuVisible(false, false);

    // A long press on blank paper offers the new marks through it too (no mark, no rect); an
    // empty answer shows no menu.
    delegate.menus.clear();
    pressLong(page, viewport, blank);
    editingMouse(viewport, QEvent::MouseButtonRelease, blank);
    ASSERT_EQ(delegate.menus.size(), 1);
    EXPECT_EQ(delegate.menus.first().first, nullptr);
    EXPECT_TRUE(delegate.menus.first().second.isNull());
    EXPECT_TRUE(menu->isMenuVisible());
    menu->setMenuVisible(false, false);
    delegate.allowMenus = false;
    pressLong(page, viewport, blank);
    editingMouse(viewport, QEvent::MouseButtonRelease, blank);
    EXPECT_EQ(delegate.menus.size(), 2);
    EXPECT_FALSE(menu->isMenuVisible());
    // The delegate is a local declared after the reader and is destroyed before it. It is taken
    // off here so that the reader, while closing, does not call an object that is gone.
    reader->setDelegate(nullptr);
}

// A highlight belongs to its text and gets no frame to drag; the long press brings up its menu
// while the finger is still down. The second half repeats this zoomed in, where a held press could
// also turn into scrolling.
TEST_F(AnnotationEditingTest, ALongPressOnAHighlightShowsItsMenuForItCannotMove)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(write("marked.pdf", editingPDF()))));
    auto highlight = std::make_shared<PVHighlightAnnotation>(PVHighlightAnnotation::Highlight);
    // The box and the list of marked rects are set to the same area, so the centre that is pressed
    // surely lies on the highlight.
    highlight->setBoundingBox(QRectF(100, 500, 200, 20));
    highlight->setRects({QRectF(100, 500, 200, 20)});
    document->addAnnotations({highlight}, 0);
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    QWidget *viewport = page->scrollView()->viewport();
    const QPointF centre(page->mapTo(viewport, highlight->rectForPageRect(QRectF(page->rect())).center().toPoint()));
    PVMenuController *menu = PVMenuController::sharedMenuController();
    menu->setMenuVisible(false, false);

    editingMouse(viewport, QEvent::MouseButtonPress, centre);
    ASSERT_TRUE(TestWait::until([&] { return menu->isMenuVisible(); }, 20000));
    editingMouse(viewport, QEvent::MouseButtonRelease, centre);
    // Letting go must not close the menu that the press opened.
    EXPECT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page), PVAnnotationRef(highlight));
    EXPECT_EQ(menu->menuItemTitles(), PVMenuController::titlesOfItems(PVAnnotationMenu::menuItemsForAnnotation(page, highlight)));
    EXPECT_TRUE(menu->menuItemTitles().contains(QStringLiteral("Remove")));
    // Nothing moved it.
    EXPECT_FALSE(highlight->isDeleted());
    EXPECT_EQ(highlight->boundingBox(), QRectF(100, 500, 200, 20));
    menu->setMenuVisible(false, false);

    // Zoomed in, the press ends with the menu: the finger moving on after it scrolls nothing.
    PVScrollView *scroll = page->scrollView();
    // At twice the size the page is larger than the viewport, so there is something to scroll and
    // a wrong drag would show in the offset.
    scroll->setZoomScale(2, false);
    const QRectF zoomed = highlight->rectForPageRect(QRectF(page->rect()));
    // Adding the highlight's present place to the offset and taking (200, 200) away brings its
    // centre to that point of the viewport. The scroll view may hold the offset within its
    // content, so the place to press is worked out again afterwards.
    scroll->setContentOffset(scroll->contentOffset() + QPointF(page->mapTo(viewport, zoomed.center().toPoint())) - QPointF(200, 200),
                             false);
    const QPointF pressed(page->mapTo(viewport, zoomed.center().toPoint()));
    ASSERT_TRUE(viewport->rect().contains(pressed.toPoint()));
    const QPointF offset = scroll->contentOffset();
    editingMouse(viewport, QEvent::MouseButtonPress, pressed);
    ASSERT_TRUE(TestWait::until([&] { return menu->isMenuVisible(); }, 20000));
    // Ten moves, 120 pixels left and 150 up in the end, are far more than a trembling finger. With
    // the press already used up by the menu, the offset has to stay exactly as it was.
    for (int step = 1; step <= 10; ++step)
        editingMouse(viewport, QEvent::MouseMove, pressed + QPointF(-12 * step, -15 * step));
    EXPECT_FALSE(scroll->isDragging());
    editingMouse(viewport, QEvent::MouseButtonRelease, pressed + QPointF(-120, -150));
    EXPECT_EQ(scroll->contentOffset(), offset);
    EXPECT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page), PVAnnotationRef(highlight));
    menu->setMenuVisible(false, false);
}

// ---- Notes and free text ----

TEST_F(AnnotationEditingTest, APressHeldOnASelectedTextBoxUnderItsMenuTypesInItAndTheTextIsSaved)
{
    const QString path = write("held.pdf", editingPDF());
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    // Embedded writes the annotations into the PDF itself, which is why the checks after the save
    // read the same path.
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    auto box = std::make_shared<PVFreeTextAnnotation>();
    box->setFontSize(14);
    box->setContents(QStringLiteral("RWY"));
    box->setBoundingBox(QRectF(100, 450, 200, 80));
    document->addAnnotations({box}, 0);
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    QWidget *viewport = page->scrollView()->viewport();
    const QPointF centre(page->mapTo(viewport, box->rectForPageRect(QRectF(page->rect())).center().toPoint()));
    PVMenuController *menu = PVMenuController::sharedMenuController();
    menu->setMenuVisible(false, false);

    // Selected by a long press, let go: its menu.
    pressLong(page, viewport, centre);
    editingMouse(viewport, QEvent::MouseButtonRelease, centre);
    ASSERT_TRUE(TestWait::until([&] { return menu->isMenuVisible(); }));
    ASSERT_EQ(page->selectedAnnotation(), PVAnnotationRef(box));
    // The selected box has a view of its own; it is looked up by annotation, as the page keeps it.
    auto *view = qobject_cast<PVFreeTextAnnotationView *>(page->cachedAnnotationViewForAnnotation(box));
    ASSERT_NE(view, nullptr);

    // A quick click on it types nothing and shows its menu again; a press held still on it under
    // the menu begins the edit.
    editingMouse(viewport, QEvent::MouseButtonPress, centre);
    editingMouse(viewport, QEvent::MouseButtonRelease, centre);
    EXPECT_FALSE(view->isEditing());
    ASSERT_TRUE(TestWait::until([&] { return menu->isMenuVisible(); }));
    EXPECT_EQ(page->selectedAnnotation(), PVAnnotationRef(box));
    // The box's text as the page draws it, inside the box (its frame's blue border left out).
    const QRect boxInReader = QRect(view->mapTo(reader.get(), QPoint(0, 0)), view->size()).adjusted(3, 3, -3, -3);
    // The page's picture with the box's text may still be on its way from the render queue.
    int drawnRight = -1;
    // Grabs the reader until dark pixels appear in the box. The last value found stays in
    // drawnRight and is the measure for the editor's text and for the typed words below.
    ASSERT_TRUE(TestWait::until([&] {
        drawnRight = editingTextRightEdge(reader->grab().toImage(), boxInReader);
        return drawnRight > boxInReader.left();
    })) << drawnRight;
    editingMouse(viewport, QEvent::MouseButtonPress, centre);
    ASSERT_TRUE(TestWait::until([&] { return view->isEditing(); }, 20000));
    EXPECT_FALSE(menu->isMenuVisible());
    // The finger moving on no longer drags the box, and letting go keeps the edit (the release
    // took the editor's focus and ended the round at once).
    const QRectF before = box->boundingBox();
    for (int i = 1; i <= 5; ++i)
        editingMouse(viewport, QEvent::MouseMove, centre + QPointF(10 * i, 10 * i));
    editingMouse(viewport, QEvent::MouseButtonRelease, centre + QPointF(50, 50));
    // Changes of focus may come through the event loop, so they are let in before the editor is
    // asked whether it still has the focus.
    QApplication::processEvents();
    ASSERT_TRUE(view->isEditing());
    EXPECT_TRUE(view->textView()->hasFocus());
    EXPECT_EQ(page->selectedAnnotation()->boundingBox(), before);
    // The editor shows the words where and as large as the page drew them, the drawing hidden.
    EXPECT_FALSE(view->annotationImageView()->isVisible());
    // Four pixels are allowed between the drawn and the edited text, as the two are laid out by
    // different code.
    EXPECT_NEAR(editingTextRightEdge(reader->grab().toImage(), boxInReader), drawnRight, 4);
    // The cursor goes to the end first, so that the typed characters come after "RWY" and not in
    // front of it.
    view->textView()->moveCursor(QTextCursor::End);
    for (const QChar c : QStringLiteral(" 27L")) {
        // The key code is 0 and the character travels in the event's text, which is what the
        // editor inserts. This way no key codes are needed for digits or blanks.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(view->textView(), &press);
    }
    EXPECT_EQ(view->annotation()->contents(), QStringLiteral("RWY 27L"));
    // The typed words show on the page, past where the old text ended, in both themes.
    const QFontMetricsF metrics(view->textView()->font());
    // The width the added " 27L" should take, as the difference of two measured texts in the
    // editor's own font. The check asks for 60 percent of it, so small differences in the drawing
    // do not matter, while text that is cut off or not shown does.
    const double grown = metrics.horizontalAdvance(QStringLiteral("RWY 27L")) - metrics.horizontalAdvance(QStringLiteral("RWY"));
    // The pictures go to the folder named in PDF_PNG_DIR, or to "png" in the test's home if it is
    // not set.
    const QString folder = qEnvironmentVariable("PDF_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    int typedRight = -1;
    // Takes the picture in the current theme and then switches, with the file named after the
    // theme that is on. The edit has to survive the switch, hence the check at the start of each
    // round.
    for (int theme = 0; theme < 2; ++theme) {
        const QString name = themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night");
        QApplication::processEvents();
        ASSERT_TRUE(view->isEditing()) << name.toStdString();
        const QImage grab = reader->grab().toImage();
        typedRight = editingTextRightEdge(grab, boxInReader);
        EXPECT_GT(typedRight, drawnRight + grown * 0.6) << name.toStdString();
        EXPECT_TRUE(grab.save(QStringLiteral("%1/held-text-box-%2.png").arg(folder, name)));
        themes->nextTheme();
    }

    OVError error;
    // Saved while the editor is still open: the typed words have to reach the file without the
    // edit being ended first.
    ASSERT_TRUE(document->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    const EditingQpdfView qpdf = editingQpdf(path);
    QStringList contents;
    for (const QString &reference : qpdf.annots)
        contents << editingValue(qpdf, reference, QStringLiteral("/Contents"));
    EXPECT_TRUE(contents.contains(QStringLiteral("u:RWY 27L"))) << contents.join(QLatin1Char('|')).toStdString();

    // Another reader draws the saved words as wide as they were typed (page units, not points).
    const double scale = page->PDFScale();
    // A path without an extension: with -singlefile, pdftoppm adds ".png" to it and no page
    // number.
    const QString base = QDir(homePath()).filePath(QStringLiteral("held-poppler"));
    QProcess pdftoppm;
    // At 72 dots an inch one point is one pixel, so 72 times the page's scale draws the page as
    // large as the reader does and the pixels can be compared.
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(72 * scale), QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                                                QStringLiteral("-singlefile"), path, base});
    ASSERT_TRUE(pdftoppm.waitForFinished(120000));
    const QImage poppler(base + QStringLiteral(".png"));
    ASSERT_FALSE(poppler.isNull());
    // The box runs from y 450 to 530 counted from the bottom of an 800-point page, so its top lies
    // 270 points below the top of the picture. At a scale of 1.25 this gives x 125, y 337.5 and a
    // size of 250 × 100. Three pixels are cut off around it, as for the reader's box.
    const QRect boxInPoppler = QRectF(100 * scale, (800 - 530) * scale, 200 * scale, 80 * scale).toRect().adjusted(3, 3, -3, -3);
    // The box lies at another place in each picture, so the widths from its left edge are compared
    // and not the positions.
    EXPECT_NEAR(editingTextRightEdge(poppler, boxInPoppler) - boxInPoppler.left(), typedRight - boxInReader.left(), 4);
}

TEST_F(AnnotationEditingTest, ASelectedRightAlignedTextBoxKeepsItsDrawnTextAtTheRightEdgeAsItGrows)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(write("right.pdf", editingPDF()))));
    auto box = std::make_shared<PVFreeTextAnnotation>();
    box->setContents(QStringLiteral("ATIS K"));
    // 2 is right alignment, the value a PDF uses for it as well.
    box->setTextAlignment(2);
    box->setBoundingBox(QRectF(100, 450, 200, 80));
    document->addAnnotations({box}, 0);
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    page->setSelectedAnnotation(box);
    auto *view = qobject_cast<PVFreeTextAnnotationView *>(page->cachedAnnotationViewForAnnotation(box));
    ASSERT_NE(view, nullptr);
    // The box's picture comes from the render queue, so the test waits until there is a pixmap to
    // measure.
    ASSERT_TRUE(TestWait::until([&] { return view->annotationImageView() && !view->annotationImageView()->pixmap().isNull(); }, 30000));
    const QSize drawn = view->annotationImageView()->size();
    // Makes the view 40 pixels wider without a new drawing. The picture must keep its size and
    // move with the right edge, for stretching it would distort the letters and leaving it would
    // take the text off its edge.
    view->resize(view->width() + 40, view->height());
    EXPECT_EQ(view->annotationImageView()->size(), drawn);
    EXPECT_EQ(view->annotationImageView()->geometry().right(), view->rect().right());
    page->setSelectedAnnotation(nullptr);
}

// Changes a note read from the file and checks both sides of the save: in memory the old note is
// deleted and the editor holds its successor, and in the file the page refers to the new object.
TEST_F(AnnotationEditingTest, AStoredNoteEditedIsSavedAsANewNoteAndTheOldOneLeavesTheAnnots)
{
    const QString path = write("edited.pdf", editingPDF());
    const QByteArray before = editingReadAll(path);
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    const PVAnnotationRef note = annotationOfType(*document, PVAnnotationTypeNote);
    ASSERT_NE(note, nullptr);
    // Makes sure that the note has a place among the page's stored annotations, since the way it
    // is replaced is what is being tested.
    ASSERT_GE(note->indexOnPage(), 0);

    PVNoteAnnotationController editor(note);
    editor.show();
    // Markup in a file is text: shown as written, and read-only until a tap.
    EXPECT_EQ(editor.textView()->toPlainText(), QStringLiteral("<img src=x>"));
    EXPECT_TRUE(editor.textView()->isReadOnly());
    // A text edit gets its mouse events through its viewport, so the tap is sent there and not to
    // the editor itself.
    editingMouse(editor.textView()->viewport(), QEvent::MouseButtonPress, QPointF(10, 10));
    editingMouse(editor.textView()->viewport(), QEvent::MouseButtonRelease, QPointF(10, 10));
    EXPECT_FALSE(editor.textView()->isReadOnly());
    editor.textView()->selectAll();
    editor.textView()->insertPlainText(QStringLiteral("Fuel 12.4 t (checked)"));

    OVError error;
    ASSERT_TRUE(document->saveChangedAnnotationsWithError(&error)) << error.description().toStdString();
    EXPECT_TRUE(note->isDeleted());
    EXPECT_NE(editor.annotation(), note);
    const QByteArray after = editingReadAll(path);
    // The save adds a new revision behind the old bytes and leaves them untouched, so the former
    // file is still the beginning of the new one.
    EXPECT_TRUE(after.startsWith(before));
    const EditingQpdfView qpdf = editingQpdf(path);
    // Two references remain: the square and the new note. Object 4 is the note as it was stored,
    // and it may still lie in the old bytes as long as /Annots no longer names it.
    ASSERT_EQ(qpdf.annots.size(), 2);
    EXPECT_FALSE(qpdf.annots.contains(QStringLiteral("4 0 R")));
    QStringList contents;
    for (const QString &reference : qpdf.annots)
        contents << editingValue(qpdf, reference, QStringLiteral("/Contents"));
    EXPECT_TRUE(contents.contains(QStringLiteral("u:Fuel 12.4 t (checked)"))) << contents.join(QLatin1Char('|')).toStdString();
}

TEST_F(AnnotationEditingTest, AnEmptyNoteOpensReadyToTypeAndItsIconAndColourGoToTheNote)
{
    auto note = std::make_shared<PVNoteAnnotation>();
    note->setColor(Qt::yellow);
    // The second argument tells whether the note may be edited; the last editor of this test
    // passes false and gets no bar items.
    PVNoteAnnotationController editor(note, true);
    editor.show();
    EXPECT_FALSE(editor.textView()->isReadOnly());
    ASSERT_NE(editor.copyItem(), nullptr);
    ASSERT_NE(editor.optionsItem(), nullptr);
    EXPECT_EQ(editor.rightBarItems().first(), editor.trashItem());
    ASSERT_EQ(editor.iconButtons().size(), 12);
    ASSERT_EQ(editor.colorButtons().size(), 6);
    // The seventh of twelve buttons lies back at the left margin and further down, which is where
    // a grid of six in a row begins its second row.
    EXPECT_EQ(editor.iconButtons().at(6)->geometry().topLeft(), QPoint(4, 42));
    editor.iconButtons().at(3)->click();
    EXPECT_EQ(note->iconName(), QStringLiteral("Check"));
    // The chosen button carries a "marked" property, so the choice can be seen without looking at
    // its drawing.
    EXPECT_TRUE(editor.iconButtons().at(3)->property("marked").toBool());
    editor.changeColor(PVNoteAnnotationController::noteColors().at(4));
    EXPECT_EQ(note->color(), PVNoteAnnotationController::noteColors().at(4));
    // With the options shown, a tap on the text hides them and the typing goes on.
    editor.showOptions(true);
    ASSERT_TRUE(editor.areOptionsShown());
    editingMouse(editor.textView()->viewport(), QEvent::MouseButtonPress, QPointF(10, 10));
    editingMouse(editor.textView()->viewport(), QEvent::MouseButtonRelease, QPointF(10, 10));
    EXPECT_FALSE(editor.areOptionsShown());
    EXPECT_FALSE(editor.textView()->isReadOnly());
    // Typed, then the app leaves the foreground: the text is in the note.
    editor.textView()->insertPlainText(QStringLiteral("Gate B12"));
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVApplicationDidEnterBackgroundNotification"));
    EXPECT_EQ(note->contents(), QStringLiteral("Gate B12"));

    // Free text in the editor: only the trash; without rights nothing of its own.
    auto freeText = std::make_shared<PVFreeTextAnnotation>();
    PVNoteAnnotationController textEditor(freeText, true);
    EXPECT_EQ(textEditor.copyItem(), nullptr);
    EXPECT_EQ(textEditor.optionsItem(), nullptr);
    EXPECT_NE(textEditor.trashItem(), nullptr);
    EXPECT_EQ(textEditor.deleteAnnotationActionTitle(), QStringLiteral("Delete Free Text"));
    PVNoteAnnotationController readOnly(note, false);
    EXPECT_TRUE(readOnly.leftBarItems().isEmpty() && readOnly.rightBarItems().isEmpty());
    EXPECT_TRUE(readOnly.textView()->isReadOnly());
}

// Sets up the view by hand through the cache instead of selecting the box on the page, so scale
// and zoom have to be given to it before the edit. A frame stands over it to show that resizing is
// locked for as long as the text is typed.
TEST_F(AnnotationEditingTest, FreeTextIsTypedInPlaceAndAZoomEndsTheRound)
{
    const QString path = write("freetext.pdf", editingPDF());
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_NE(page, nullptr);
    auto freeText = std::make_shared<PVFreeTextAnnotation>();
    freeText->setFontName(QStringLiteral("NoSuchFont-Regular"));
    freeText->setFontSize(14);
    freeText->setContents(QStringLiteral("<b>not bold</b>"));
    freeText->setBoundingBox(QRectF(100, 500, 150, 80));
    document->addAnnotations({freeText}, 0);
    auto *view = qobject_cast<PVFreeTextAnnotationView *>(
        reader->annotationViewCache()->prepareAnnotationView(freeText, freeText->rectForPageRect(QRectF(page->annotationContainerView()->rect())), page));
    ASSERT_NE(view, nullptr);
    view->setPDFScale(page->PDFScale());
    view->setZoomScale(1);
    view->show();
    PVResizableView frame(view, page->annotationContainerView());
    frame.show();
    EXPECT_TRUE(frame.allowResizing());

    view->beginEditing();
    QTextEdit *first = view->textView();
    ASSERT_NE(first, nullptr);
    // Beginning again during an edit must keep the editor that is open, with its text and cursor,
    // so the same pointer is expected.
    view->beginEditing();
    EXPECT_EQ(view->textView(), first);
    EXPECT_FALSE(frame.allowResizing());
    // Markup stays text; an unknown font falls back at the zoomed size.
    EXPECT_EQ(first->toPlainText(), QStringLiteral("<b>not bold</b>"));
    // The font size in points times the page's scale, rounded to a whole pixel: at a scale of
    // 1.25, 14 gives 17.5 and so 18.
    EXPECT_EQ(first->font().pixelSize(), qRound(14 * page->PDFScale()));
    first->moveCursor(QTextCursor::End);
    first->insertPlainText(QStringLiteral(" FL350"));
    EXPECT_EQ(view->annotation()->contents(), QStringLiteral("<b>not bold</b> FL350"));

    // A new zoom would leave the open editor at the old size. It ends the edit instead, and the
    // frame may be resized again.
    view->setZoomScale(2);
    EXPECT_FALSE(view->isEditing());
    EXPECT_TRUE(frame.allowResizing());
}

// ---- Pictures ----

TEST_F(AnnotationEditingTest, ScreenshotsOfTheFrameTheNoteEditorAndTypedFreeTextInBothThemes)
{
    const QString path = write("shots.pdf", editingPDF());
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    auto reader = showReader(document);
    PVPageView *page = reader->pageViewForPage(0);
    // Waits for the page's own picture, or the screenshots could show blank paper under the frame.
    ASSERT_TRUE(TestWait::until([&] { return !page->isRendering() && !page->backgroundImage().isNull(); }, 60000));
    const PVAnnotationRef square = annotationOfType(*document, PVAnnotationTypeShape);
    ASSERT_NE(square, nullptr);
    auto *hosting = reader->annotationViewCache()->prepareAnnotationView(
        square, square->rectForPageRect(QRectF(page->annotationContainerView()->rect())), page);
    ASSERT_NE(hosting, nullptr);
    hosting->setZoomScale(1);
    hosting->show();
    PVResizableView frame(hosting, page->annotationContainerView());
    // Set by hand, as a guide otherwise shows during a drag and there is none here.
    frame.setVisibleGuide(PVResizableView::GuideDiagonalDown);
    frame.show();

    auto freeText = std::make_shared<PVFreeTextAnnotation>();
    freeText->setBoundingBox(QRectF(80, 150, 220, 60));
    freeText->setColor(QColor(20, 40, 160));
    document->addAnnotations({freeText}, 0);
    auto *typed = qobject_cast<PVFreeTextAnnotationView *>(reader->annotationViewCache()->prepareAnnotationView(
        freeText, freeText->rectForPageRect(QRectF(page->annotationContainerView()->rect())), page));
    ASSERT_NE(typed, nullptr);
    typed->setPDFScale(page->PDFScale());
    typed->show();
    typed->beginEditing();
    typed->textView()->insertPlainText(QStringLiteral("Fuel checked 12.4 t"));

    const QString folder = qEnvironmentVariable("PDF_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    const PVAnnotationRef note = annotationOfType(*document, PVAnnotationTypeNote);
    PVNoteAnnotationController editor(note, true);
    editor.show();
    editor.showOptions(true);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        const QString name = themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night");
        QApplication::processEvents();
        // The knobs show as they should once their fades are over: a box this large has all eight.
        for (quint32 knob = PVResizableView::KnobTopLeft; knob <= PVResizableView::KnobBottomRight; ++knob) {
            // Each knob fades through an opacity effect, with the animations as the effect's
            // children. The opacity is read once none of them is running; read earlier, it could
            // be some value on the way.
            const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(frame.outerKnob(knob)->graphicsEffect());
            ASSERT_NE(effect, nullptr);
            ASSERT_TRUE(TestWait::until([&] {
                const auto fades = effect->findChildren<QPropertyAnimation *>();
                return std::none_of(fades.begin(), fades.end(), [](const auto *fade) { return fade->state() == QAbstractAnimation::Running; });
            }));
            EXPECT_EQ(effect->opacity(), 1) << name.toStdString() << " knob " << knob;
        }
        EXPECT_TRUE(reader->grab().toImage().save(QStringLiteral("%1/editing-page-%2.png").arg(folder, name)));
        // The options slide in from below, so the picture is taken once the panel's lower edge
        // lies inside the editor.
        EXPECT_TRUE(TestWait::until([&] { return editor.optionsView()->geometry().bottom() <= editor.height(); }, 5000));
        EXPECT_TRUE(editor.grab().toImage().save(QStringLiteral("%1/note-editor-%2.png").arg(folder, name)));
        themes->nextTheme();
    }
}

}
