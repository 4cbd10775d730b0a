/*
 * Drives the annotation toolbar's modes of a PDF reader with synthetic mouse input and checks the
 * annotations that end up in the document. A test writes a PDF into the test's app home, opens it
 * in a shown reader, sets a toolbar mode, then sends a tap or drag to the selection view of page
 * 0. Mouse events are delivered synchronously, so the document, toolbar and menu are mostly read
 * straight afterwards without waiting. Last-used colours, the note editor's customisation block,
 * the render queue and the class registry are shared by the whole process, so tests set what they
 * rely on and teardown clears the block and drains the queue.
 */
#include "pdfreader/Controller/PVReaderLocks.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"
#include "pdfreader/Controller/PVNoteAnnotationController.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"
#include "pdfreader/Views/PVMenuController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVSelectionView.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Comes from an installed documentation package, so the test that reads it is skipped where the
// file does not exist.
const QString kSelectionModesManual = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");

// Sends one left-button event directly to the widget, bypassing the event queue, so its handlers
// have finished when this returns.
void selectionModesMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    // Qt reports the buttons still held after the event, so a release carries none, while a press
    // or move carries the left one.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Press, six evenly spaced moves, release. The last move has i / 6.0 = 1 and so lands exactly on
// the end point before the release; a drag from x 200 to 420 advances about 36.7 per move.
void selectionModesDrag(QWidget *widget, QPointF from, QPointF to)
{
    selectionModesMouse(widget, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 6; ++i)
        selectionModesMouse(widget, QEvent::MouseMove, from + (to - from) * (i / 6.0));
    selectionModesMouse(widget, QEvent::MouseButtonRelease, to);
}

// Press and release at the same point with no move between them, which is what sets a tap apart
// from selectionModesDrag.
void selectionModesTap(QWidget *widget, QPointF at)
{
    selectionModesMouse(widget, QEvent::MouseButtonPress, at);
    selectionModesMouse(widget, QEvent::MouseButtonRelease, at);
}

// An app's own kinds, made in place of the framework's through the document's overrides.
class SelectionModesAppHighlight : public PVHighlightAnnotation
{
public:
    // The same string is used to register the type and as the value in the document's override
    // map, so the three have to stay in step.
    QString className() const override { return QStringLiteral("SelectionModesAppHighlight"); }
};
class SelectionModesAppNote : public PVNoteAnnotation
{
public:
    QString className() const override { return QStringLiteral("SelectionModesAppNote"); }
};
class SelectionModesAppFreeText : public PVFreeTextAnnotation
{
public:
    QString className() const override { return QStringLiteral("SelectionModesAppFreeText"); }
};

// Registers the three app kinds once per process, however often it is called. It has to run before
// a document is given overrides that use these names.
void selectionModesRegisterAppKinds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The framework's own kinds go in first, because the registrations below name them as
        // their base classes.
        PVRegisterAnnotationClasses();
        PVRegisterModelClass<SelectionModesAppHighlight>("SelectionModesAppHighlight", "PVHighlightAnnotation");
        PVRegisterModelClass<SelectionModesAppNote>("SelectionModesAppNote", "PVNoteAnnotation");
        PVRegisterModelClass<SelectionModesAppFreeText>("SelectionModesAppFreeText", "PVFreeTextAnnotation");
    });
}

// Gives each test an app home and a configured theme, with helpers to write a PDF, show it, turn
// page points into widget points and list the annotations left on page 0.
class AnnotationSelectionModesTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The theme manager is shared between tests, so themes are configured only while there is
        // no current one.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        // The block is static and may hold a reference to a test's local list. Clearing it here
        // covers a test that stopped at a failed assertion before clearing it itself.
        PVNoteAnnotationController::setTextViewCustomizationBlock({});
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        // Order matters: cancel the render jobs, wait for running and queued ones to reach zero,
        // let the thread pool finish, then deliver the events that work posted, all before the
        // base fixture is torn down.
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }

    // Opens the file in a reader of fixed size and hands ownership to the caller; the reader
    // closes when the pointer goes out of scope.
    std::unique_ptr<PVViewController> showReader(const QString &path)
    {
        auto reader = std::make_unique<PVViewController>(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path))));
        reader->resize(768, 1024);
        reader->show();
        // Appearing is not enough, since tests fetch the view of page 0 at once. EXPECT is used
        // because a fatal ASSERT needs a function returning void.
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->pageViewForPage(0); }));
        return reader;
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        return appHome().writeFile(name, bytes);
    }

    // A page of the given rotation, 600 × 800.
    QString blankPage(const QString &name, int rotation)
    {
        // The dictionaries refer to one another as objects 2 and 3, matching their places in the
        // list, so keep the order. MediaBox stays 600 × 800 whatever the rotation.
        return write(name, PDFFixtureBuilder::classicPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Rotate "
                                                              + QByteArray::number(rotation) + " >>"}));
    }

    // The page view's widget point of a point in top-down page points (unrotated pages).
    static QPointF widgetPoint(PVPageView *page, QPointF topDown)
    {
        // PDF y grows upwards, so the top-down y is subtracted from the page height: on a
        // 792-point page (85, 76) becomes (85, 716). The conversion uses the page view's unzoomed
        // bounds, hence the final multiplication by the zoom scale.
        const auto info = page->pageInfo();
        const QPointF pdf(topDown.x(), info->pageRect().height() - topDown.y());
        return PVConvertPDFPointToViewPoint(0, pdf, info->pageRect(), page->bounds()) * page->zoomScale();
    }

    // Annotations of the given type on page 0, leaving out those marked deleted. When the document
    // gives no list, the result is empty.
    static QList<PVAnnotationRef> live(PVDocument &document, quint64 type)
    {
        QList<PVAnnotationRef> found;
        for (const PVAnnotationRef &annotation : document.annotationsForPage(0, type).value_or(QList<PVAnnotationRef>()))
            if (!annotation->isDeleted())
                found << annotation;
        return found;
    }
};

// Expected positions come from pdftotext's word boxes, a source independent of the reader's own
// text extraction.
TEST_F(AnnotationSelectionModesTest, ADragOverALineOfTheManualMakesOneHighlightOverItsWordsInTheLastUsedColour)
{
    if (!QFile::exists(kSelectionModesManual))
        GTEST_SKIP() << "libtasn1-doc is not installed";
    // The reader works on a copy in the app home, never on the installed manual itself.
    const QString path = write("manual.pdf", [] {
        QFile file(kSelectionModesManual);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    auto reader = showReader(path);
    PVPageView *page = reader->pageViewForPage(0);
    auto *toolbar = new PVAnnotationToolbar(reader.get(), reader.get());
    // Colours are remembered per kind under its name, so this has to be set before the drag that
    // makes the highlight.
    PVAnnotationToolbar::setLastUsedColor(QColor(0, 200, 90), QStringLiteral("Highlight"));
    toolbar->setToolbarMode(PVAnnotationToolbar::ModeHighlight);
    PVSelectionView *selection = toolbar->selectionViewForPage(0);
    ASSERT_NE(selection, nullptr);
    // Points are computed in the page view's space but sent to the selection view, so the two must
    // belong together.
    EXPECT_EQ(selection->parentWidget(), page);
    // The mode holds the reader's lock for as long as it is on; the end of the test checks that
    // leaving the mode releases it.
    EXPECT_TRUE(reader->locks()->isControllerLocked());

    // "Abstract Syntax Notation One (ASN.1) library" of the title page's second line.
    const auto words = PDFFixtureBuilder::pdftotextWords(path, 1);
    QRectF line;
    QStringList marked;
    for (const auto &[text, box] : words) {
        // Keeps words lying wholly inside a band 240 to 255 points from the top and 190 to 422
        // across, and joins their boxes into the expected line.
        if (box.top() > 240 && box.bottom() < 255 && box.left() >= 190 && box.right() <= 422) {
            line = line.isNull() ? box : line.united(box);
            marked << text;
        }
    }
    // Stops here if another edition of the manual has different words in that place, since the
    // geometry checks below would then mean nothing.
    ASSERT_EQ(marked, QStringList({"Abstract", "Syntax", "Notation", "One", "(ASN.1)", "library"}));
    selectionModesDrag(selection, widgetPoint(page, QPointF(200, 247)), widgetPoint(page, QPointF(420, 249)));
    EXPECT_TRUE(selection->rects().isEmpty() && selection->rawRects().isEmpty());
    const QList<PVAnnotationRef> highlights = live(*reader->document(), PVAnnotationTypeHighlight);
    ASSERT_EQ(highlights.size(), 1);
    const auto highlight = std::dynamic_pointer_cast<PVHighlightAnnotation>(highlights.first());
    ASSERT_EQ(highlight->rects().size(), 1);
    const QRectF quad = highlight->rects().first().normalized();
    const double height = page->pageInfo()->pageRect().height();
    EXPECT_NEAR(quad.left(), line.left(), 1);
    EXPECT_NEAR(quad.right(), line.right(), 1);
    EXPECT_NEAR(quad.top(), height - line.bottom(), 1);
    EXPECT_NEAR(quad.bottom(), height - line.top(), 1);
    EXPECT_EQ(highlight->color(), QColor(0, 200, 90));
    EXPECT_EQ(toolbar->toolbarMode(), PVAnnotationToolbar::ModeHighlight);

    // A tap on it, and a drag over it smaller than 5 × 5 points, select it with its menu and make
    // nothing new.
    PVMenuController *menu = PVMenuController::sharedMenuController();
    selectionModesTap(selection, widgetPoint(page, QPointF(300, 247)));
    EXPECT_EQ(live(*reader->document(), PVAnnotationTypeHighlight).size(), 1);
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page), PVAnnotationRef(highlight));
    EXPECT_TRUE(menu->isMenuVisible());
    // Hides the menu and clears its annotation so that the next checks cannot pass on state left
    // by the tap.
    menu->setMenuVisible(false, false);
    PVAnnotationMenu::setMenuAnnotation(page, nullptr);
    // Moves only 3 × 2 page points, so it has to count as choosing the existing highlight rather
    // than marking text.
    selectionModesDrag(selection, widgetPoint(page, QPointF(300, 247)), widgetPoint(page, QPointF(303, 249)));
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page), PVAnnotationRef(highlight));
    EXPECT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(live(*reader->document(), PVAnnotationTypeHighlight).size(), 1);
    menu->setMenuVisible(false, false);
    PVAnnotationMenu::setMenuAnnotation(page, nullptr);
    toolbar->setToolbarMode(PVAnnotationToolbar::ModeNone);
    EXPECT_TRUE(toolbar->selectionViews().isEmpty());
    EXPECT_FALSE(reader->locks()->isControllerLocked());
}

TEST_F(AnnotationSelectionModesTest, TapsPlaceNotesInsideThePageAndTextBoxesTurnedWithIt)
{
    {
        auto reader = showReader(blankPage("upright.pdf", 0));
        PVPageView *page = reader->pageViewForPage(0);
        auto *toolbar = new PVAnnotationToolbar(reader.get(), reader.get());
        // A drag in note mode makes nothing and ends the mode.
        toolbar->setToolbarMode(PVAnnotationToolbar::ModeNote);
        selectionModesDrag(toolbar->selectionViewForPage(0), QPointF(100, 100), QPointF(200, 200));
        EXPECT_EQ(toolbar->toolbarMode(), PVAnnotationToolbar::ModeNone);
        EXPECT_TRUE(live(*reader->document(), PVAnnotationTypeNote).isEmpty());

        // A note tapped at the corner moves 5 points in; its editor opens.
        toolbar->setToolbarMode(PVAnnotationToolbar::ModeNote);
        selectionModesTap(toolbar->selectionViewForPage(0), QPointF(2, 2));
        const QList<PVAnnotationRef> notes = live(*reader->document(), PVAnnotationTypeNote);
        ASSERT_EQ(notes.size(), 1);
        // The tap at (2, 2) is near the top-left corner. In bottom-up space bottom() is the upper
        // edge, so the 32-point box spans x 5 to 37 and y 763 to 795.
        const QRectF box = notes.first()->boundingBox();
        EXPECT_NEAR(box.left(), 5, 0.01);
        EXPECT_NEAR(box.bottom(), 800 - 5, 0.01);
        EXPECT_EQ(box.size(), QSizeF(32, 32));
        EXPECT_NE(toolbar->noteController(), nullptr);
        EXPECT_EQ(toolbar->toolbarMode(), PVAnnotationToolbar::ModeNone);
        Q_UNUSED(page);
    }
    auto reader = showReader(blankPage("turned.pdf", 90));
    PVPageView *page = reader->pageViewForPage(0);
    auto *toolbar = new PVAnnotationToolbar(reader.get(), reader.get());
    toolbar->setToolbarMode(PVAnnotationToolbar::ModeFreeText);
    // Uses the middle of the widget directly, because widgetPoint handles upright pages only.
    selectionModesTap(toolbar->selectionViewForPage(0), QPointF(page->width() / 2.0, page->height() / 2.0));
    const QList<PVAnnotationRef> boxes = live(*reader->document(), PVAnnotationTypeFreeText);
    ASSERT_EQ(boxes.size(), 1);
    // Sizes are in unrotated page space: 80 wide and 150 high there appears as 150 wide and 80
    // high on a page turned by 90 degrees.
    EXPECT_NEAR(boxes.first()->boundingBox().width(), 80, 0.01);
    EXPECT_NEAR(boxes.first()->boundingBox().height(), 150, 0.01);
    // It is typed into at once.
    PVFreeTextAnnotationView *typing = nullptr;
    for (PVLinkAnnotationBaseView *view : page->visibleAnnotationViews())
        if (auto *freeText = qobject_cast<PVFreeTextAnnotationView *>(view))
            typing = freeText;
    ASSERT_NE(typing, nullptr);
    EXPECT_TRUE(typing->isEditing());
}

TEST_F(AnnotationSelectionModesTest, NewMarksAreMadeAsTheDocumentsOverrideClassesInTheirKindsColours)
{
    selectionModesRegisterAppKinds();
    // "Hello" at (72, 712) on a 612 × 792 page.
    auto reader = showReader(write("hello.pdf", PDFFixtureBuilder::handMadePDF({PDFFixtureBuilder::HandPage()})));
    PVDocument &document = *reader->document();
    ASSERT_TRUE(document.setOverrideClassNames({{"PVHighlightAnnotation", "SelectionModesAppHighlight"},
                                                {"PVNoteAnnotation", "SelectionModesAppNote"},
                                                {"PVFreeTextAnnotation", "SelectionModesAppFreeText"}}));
    PVPageView *page = reader->pageViewForPage(0);
    auto *toolbar = new PVAnnotationToolbar(reader.get(), reader.get());
    PVAnnotationToolbar::setLastUsedColor(QColor(10, 20, 200), QStringLiteral("Underline"));

    // A tap on the word underlines it, as the app's class, in the kind's last colour.
    toolbar->setToolbarMode(PVAnnotationToolbar::ModeUnderline);
    // Lands at PDF point (85, 716), just right of the word's start at x 72 and 4 points above its
    // baseline at 712.
    selectionModesTap(toolbar->selectionViewForPage(0), widgetPoint(page, QPointF(85, 76)));
    const QList<PVAnnotationRef> marks = live(document, PVAnnotationTypeHighlight);
    ASSERT_EQ(marks.size(), 1);
    // Underlines are listed under the highlight type and told apart by highlightType(). The cast
    // proves the object really is the app's class, not merely named like it.
    const auto underline = std::dynamic_pointer_cast<SelectionModesAppHighlight>(marks.first());
    ASSERT_NE(underline, nullptr);
    EXPECT_EQ(underline->highlightType(), int(PVHighlightAnnotation::Underline));
    EXPECT_EQ(underline->typeString(), QStringLiteral("Underline"));
    EXPECT_EQ(underline->color(), QColor(10, 20, 200));
    EXPECT_FALSE(underline->rects().isEmpty());

    toolbar->setToolbarMode(PVAnnotationToolbar::ModeNote);
    selectionModesTap(toolbar->selectionViewForPage(0), QPointF(300, 500));
    ASSERT_EQ(live(document, PVAnnotationTypeNote).size(), 1);
    EXPECT_NE(std::dynamic_pointer_cast<SelectionModesAppNote>(live(document, PVAnnotationTypeNote).first()), nullptr);
    // Placing a note opens its editor, which is dismissed before the next mode is tried.
    reader->dismissPopoverAnimated(false);

    toolbar->setToolbarMode(PVAnnotationToolbar::ModeFreeText);
    selectionModesTap(toolbar->selectionViewForPage(0), QPointF(200, 300));
    ASSERT_EQ(live(document, PVAnnotationTypeFreeText).size(), 1);
    EXPECT_NE(std::dynamic_pointer_cast<SelectionModesAppFreeText>(live(document, PVAnnotationTypeFreeText).first()), nullptr);

    // An entry that names no subclass of the kind still gives a note, the framework's own.
    document.overrideClass(QStringLiteral("PVNoteAnnotation"), QStringLiteral("PVShapeAnnotation"));
    toolbar->setToolbarMode(PVAnnotationToolbar::ModeNote);
    selectionModesTap(toolbar->selectionViewForPage(0), QPointF(400, 600));
    const QList<PVAnnotationRef> notes = live(document, PVAnnotationTypeNote);
    ASSERT_EQ(notes.size(), 2);
    // Compares the exact class name, since a cast to PVNoteAnnotation would also succeed for the
    // app's subclass.
    EXPECT_EQ(notes.last()->className(), QStringLiteral("PVNoteAnnotation"));
}

TEST_F(AnnotationSelectionModesTest, TheNoteEditorsCustomisationRunsEachTimeAnEditorShows)
{
    auto reader = showReader(blankPage("custom.pdf", 0));
    auto *toolbar = new PVAnnotationToolbar(reader.get(), reader.get());
    QList<PVNoteAnnotationController *> seen;
    // Records each editor it is called for and sets a recognisable font size, so the test can
    // check both how often it ran and that its change took effect.
    PVNoteAnnotationController::setTextViewCustomizationBlock([&seen](PVNoteAnnotationController *editor) {
        seen << editor;
        QFont font = editor->textView()->font();
        font.setPointSize(31);
        editor->textView()->setFont(font);
    });
    toolbar->setToolbarMode(PVAnnotationToolbar::ModeNote);
    selectionModesTap(toolbar->selectionViewForPage(0), QPointF(300, 300));
    auto *editor = qobject_cast<PVNoteAnnotationController *>(toolbar->noteController());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(TestWait::until([&] { return editor->isVisible(); }));
    // Exactly one call, for this editor, shows that a single opening does not run the block twice.
    ASSERT_EQ(seen, QList<PVNoteAnnotationController *>({editor}));
    EXPECT_EQ(editor->textView()->font().pointSize(), 31);
    // Shown again, run again; cleared, not at all.
    editor->hide();
    editor->show();
    EXPECT_EQ(seen.size(), 2);
    PVNoteAnnotationController::setTextViewCustomizationBlock({});
    editor->hide();
    editor->show();
    EXPECT_EQ(seen.size(), 2);
    delete editor;
}

}
