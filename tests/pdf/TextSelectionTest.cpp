/*
 * Drives text and picture selection on a reader screen with synthetic mouse events, then reads the
 * outcome from the selection view, the menu, the loupe, the clipboard and the saved file. The
 * fixture opens a document, waits until its first page is shown and converts page points to places
 * in the viewport; a test then presses there or sets glyphs on the page's selection view directly.
 * The menu and the loupe are shared by the whole process, so teardown resets them before the
 * reader goes. Saved annotations are read back with outside PDF tools, so they are not judged by
 * the code that wrote them.
 */
#include "pdfreader/Controller/PVReaderLocks.h"
#include "pdfreader/Views/PVTextSelectionView.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/TextParser/PVTextParser.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVWebViewController.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/Selection/PVPageViewAccessibility.h"
#include "pdfreader/Selection/PVTextPreloader.h"
#include "pdfreader/Views/PVLoupeView.h"
#include "pdfreader/Views/PVMenuController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/foundation/OVUserDefaults.h"
#include "ui/OVPhotoLibrary.h"
#include "ui/OVThemeManager.h"

#include "AnnotationTestSupport.h"
#include "ReaderScreenFixture.h"
#include "support/PDFFixtureBuilder.h"

#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Stays untouched where it is installed: the tests open copies of it, and the highlight test
// renders it as the picture of the page before any change.
const QString kTextSelectionManual = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");

// Delivers the event at once through sendEvent, so a direct effect can be checked on the next
// line; only what hangs on a timer, such as a long press, needs a wait. On release no button
// counts as held any more, which is how Qt reports it.
void textSelectionMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Takes the image marker out of the titles, so that items shown with a picture compare as plain
// words.
QStringList textSelectionTitles(const PVMenuItemList &items)
{
    QStringList titles;
    for (const PVMenuItemRef &item : items)
        titles << item->text().remove(PVMenuItem::imageMarker());
    return titles;
}

// Finds a button by its object name, which is the item's identifier. The result is null when there
// is no menu bar or no such item.
QToolButton *textSelectionMenuButton(const QString &identifier)
{
    QFrame *bar = PVMenuController::sharedMenuController()->menuBar();
    return bar ? bar->findChild<QToolButton *>(identifier) : nullptr;
}

// Holds one reader screen per test, together with the steps to open it, aim at it and photograph
// it.
class TextSelectionTest : public ReaderScreenFixture
{
protected:
    // The order matters: the shared menu's items can act on the selection view, so they are
    // cleared while the reader still exists, and the reader goes before the base fixture takes its
    // own things down.
    void TearDown() override
    {
        PVMenuController::sharedMenuController()->setMenuVisible(false, false);
        PVMenuController::sharedMenuController()->setMenuItems({});
        // The check avoids making the loupe just to hide it.
        if (PVLoupeView::isSharedLoupeLoaded())
            PVLoupeView::sharedLoupe()->hideLoupeAnimated(false);
        reader.reset();
        ReaderScreenFixture::TearDown();
    }

    QString copyOf(const QString &source, const QString &name)
    {
        const QString path = QDir(appHome().rootPath()).filePath(name);
        // QFile::copy refuses to overwrite, so an earlier file of that name has to go first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(source, path));
        // The copy takes over the permissions of the installed file, which may be read-only, while
        // the tests save into it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // Opens the file in a new reader and returns the view of page 0. A reader counts as ready when
    // it has appeared and that view exists. After a timeout the result can be null, which callers
    // assert against, since a function that returns a value cannot use ASSERT itself.
    PVPageView *showReader(const QString &path, QSize size = QSize(768, 1024))
    {
        reader = std::make_unique<PVViewController>(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path))));
        reader->resize(size);
        reader->show();
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->pageViewForPage(0); }, 30000));
        return reader->pageViewForPage(0);
    }

    // The scroll view's viewport point of a point in top-down page points (unrotated pages).
    static QPointF viewportPoint(PVPageView *page, QPointF topDown)
    {
        const auto info = page->pageInfo();
        // PDF points count upwards from the bottom: on a page 800 high, 250 from the top is y =
        // 550.
        const QPointF pdf(topDown.x(), info->pageRect().height() - topDown.y());
        // The point is converted at zoom 1, then scaled, and only then moved by the page's place
        // in the viewport, which is already in screen units.
        const QPointF inPage = PVConvertPDFPointToViewPoint(0, pdf, info->pageRect(), page->bounds()) * page->zoomScale();
        return QPointF(page->mapTo(page->scrollView()->viewport(), QPoint(0, 0))) + inPage;
    }

    // Saves a picture of the reader as PNG, into the folder from the environment variable if it is
    // set, else into a folder under the home path.
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        TestWait::processEventsFor(30);
        // Lets a loupe finish growing, or be hidden, so that the picture does not catch it
        // halfway.
        if (PVLoupeView::isSharedLoupeLoaded())
            TestWait::until([] { return PVLoupeView::sharedLoupe()->growth() == 1 || PVLoupeView::sharedLoupe()->alpha() == 0; });
        QImage image = reader->grab().toImage();
        // The loupe is a window of its own: painted in at its place.
        if (PVLoupeView::isSharedLoupeLoaded() && PVLoupeView::sharedLoupe()->alpha() > 0) {
            // Its position is in screen coordinates, so it is mapped into the reader before
            // drawing.
            QPainter painter(&image);
            PVLoupeView *loupe = PVLoupeView::sharedLoupe();
            painter.drawImage(reader->mapFromGlobal(loupe->pos()), loupe->renderedContent());
        }
        EXPECT_TRUE(image.save(QStringLiteral("%1/%2.png").arg(folder, name)));
    }

    // Owns the screen under test; the page view from showReader is good only as long as this one
    // lives. Opening another file replaces it.
    std::unique_ptr<PVViewController> reader;
};

TEST_F(TextSelectionTest, ALongPressAndAHandleDragSelectTheWordsAndHighlightLandsOverThemInTheSavedFile)
{
    if (!QFile::exists(kTextSelectionManual))
        GTEST_SKIP() << "shared-mime-info is not installed";
    const QString path = copyOf(kTextSelectionManual, "spec.pdf");
    PVPageView *page = showReader(path);
    ASSERT_NE(page, nullptr);
    QWidget *viewport = page->scrollView()->viewport();

    // "version 0.21 of the Shared MIME-info Database" of the first paragraph.
    const auto words = PDFFixtureBuilder::pdftotextWords(path, 1);
    // Both start null, which stands for "no word yet": one grows to the box of the whole phrase,
    // the other keeps the box of its first word.
    QRectF line;
    QRectF first;
    QStringList expected;
    for (const auto &[text, box] : words) {
        // Picks the words by place, in points from the top left of the page: between 314 and 325
        // down and between 148 and 342 across.
        if (box.top() > 314 && box.bottom() < 325 && box.left() > 148 && box.right() < 342) {
            line = line.isNull() ? box : line.united(box);
            first = first.isNull() ? box : first;
            expected << text;
        }
    }
    // If another edition of the manual is laid out differently, the test stops here instead of
    // failing in the geometry further down.
    ASSERT_EQ(expected, QStringList({"version", "0.21", "of", "the", "Shared", "MIME-info", "Database"}));

    // A long press on the first word picks it under the round loupe.
    const QPointF press = viewportPoint(page, first.center());
    // The button stays down while the wait runs, so the press can grow into a long press.
    textSelectionMouse(viewport, QEvent::MouseButtonPress, press);
    PVTextSelectionView *selection = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        // With false the result can be null as long as the page has no selection view, hence the
        // null check in the condition.
        selection = PVTextSelectionView::selectionViewForPageView(page, false);
        return selection && selection->selectedWord();
    }, 20000));
    EXPECT_EQ(PVWord(selection->selectedWord()->glyphs()).stringValue(), QStringLiteral("version"));
    ASSERT_TRUE(PVLoupeView::isSharedLoupeLoaded());
    PVLoupeView *loupe = PVLoupeView::sharedLoupe();
    EXPECT_EQ(loupe->mode(), PVLoupeView::ModeRound);
    EXPECT_EQ(loupe->alpha(), 1);
    // What is magnified is the scroll view, not the page view inside it.
    EXPECT_EQ(loupe->referenceView(), page->scrollView());
    grab(QStringLiteral("selection-loupe-day"));
    // Lifting the finger keeps the word, hides the loupe and brings up the menu, all before the
    // call returns.
    textSelectionMouse(viewport, QEvent::MouseButtonRelease, press);
    EXPECT_EQ(selection->selectedText(), QStringLiteral("version"));
    EXPECT_EQ(loupe->alpha(), 0);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    // Only the first two titles are compared here; the rest depend on rules that a later test
    // checks.
    EXPECT_EQ(menu->menuItemTitles().mid(0, 2), QStringList({"Copy", "Highlight"}));

    // The end handle dragged to the end of "Database" (the finger a little below the line, as it
    // holds the handle under the text).
    const QRectF handle = selection->endHandleFrame();
    const double zoom = page->zoomScale();
    // The handle's frame is in the page view's own coordinates at zoom 1, already top-down, so it
    // needs the scale and the page's offset but no flip.
    const QPointF handleAt = QPointF(page->mapTo(viewport, QPoint(0, 0))) + handle.center() * zoom;
    textSelectionMouse(viewport, QEvent::MouseButtonPress, handleAt);
    // A press on a handle starts the drag at once, with no long press to wait for. The value 1
    // stands for the end handle.
    EXPECT_EQ(selection->draggingHandle(), 1);
    const QPointF to = viewportPoint(page, QPointF(line.right() + 0.5, line.bottom() + 3));
    // Eight even steps, as a finger would move; the last has the factor 8/8 and lands exactly on
    // the target.
    for (int i = 1; i <= 8; ++i)
        textSelectionMouse(viewport, QEvent::MouseMove, handleAt + (to - handleAt) * (i / 8.0));
    EXPECT_EQ(loupe->mode(), PVLoupeView::ModeRangedEnd);
    grab(QStringLiteral("selection-magnifier-day"));
    textSelectionMouse(viewport, QEvent::MouseButtonRelease, to);
    EXPECT_EQ(selection->selectedText(), expected.join(QLatin1Char(' ')));
    EXPECT_FALSE(selection->isDragHandleSelected());
    // A selection within one line is drawn by the first-line view alone, so the other two stay
    // hidden.
    EXPECT_TRUE(selection->isBodyViewHidden() && selection->isLastLineViewHidden());
    ASSERT_TRUE(menu->isMenuVisible());
    grab(QStringLiteral("selection-menu-day"));
    OVThemeManager::sharedThemeManager()->nextTheme();
    page->update();
    grab(QStringLiteral("selection-menu-night"));
    OVThemeManager::sharedThemeManager()->nextTheme();

    // "Highlight" makes one highlight over the words.
    QToolButton *highlightButton = textSelectionMenuButton(QStringLiteral("Highlight"));
    ASSERT_NE(highlightButton, nullptr);
    highlightButton->click();
    // Making the highlight ends the selection.
    EXPECT_FALSE(selection->hasSelection());
    QList<PVAnnotationRef> highlights;
    // A missing list is read as an empty one, so it shows up as a wrong count below. Deleted
    // annotations can still be in the list and are left out.
    for (const PVAnnotationRef &annotation : reader->document()->annotationsForPage(0, PVAnnotationTypeHighlight).value_or(QList<PVAnnotationRef>()))
        if (!annotation->isDeleted())
            highlights << annotation;
    ASSERT_EQ(highlights.size(), 1);
    const auto highlight = std::dynamic_pointer_cast<PVHighlightAnnotation>(highlights.first());
    // One rectangle per line of text, and the phrase fits on one line.
    ASSERT_EQ(highlight->rects().size(), 1);
    const double height = page->pageInfo()->pageRect().height();
    const QRectF quad = highlight->rects().first().normalized();
    EXPECT_NEAR(quad.left(), line.left(), 1);
    EXPECT_NEAR(quad.right(), line.right(), 1);
    // The highlight's rectangle counts upwards, so its smaller y, which QRectF calls top, is the
    // lower edge of the line: the page height minus the line's bottom.
    EXPECT_NEAR(quad.top(), height - line.bottom(), 1.5);
    EXPECT_NEAR(quad.bottom(), height - line.top(), 1.5);

    // Saved: poppler finds it over the words and draws it there.
    ASSERT_TRUE(reader->document()->saveChangedAnnotationsWithError());
    // The file's structure is checked apart from the annotation, before anything is read back from
    // it.
    EXPECT_TRUE(AnnotationTestSupport::qpdfCheck(path));
    const QJsonArray found = AnnotationTestSupport::popplerAnnotations(path, 0);
    bool over = false;
    for (const QJsonValue &value : found) {
        const QJsonObject entry = value.toObject();
        if (entry.value("type").toString() != QLatin1String("POPPLER_ANNOT_HIGHLIGHT"))
            continue;
        const QJsonArray area = entry.value("area").toArray();
        // Entries 0 and 2 are the left and right edges, so the comparison does not depend on which
        // way y runs. It allows 2 points of slack.
        over = std::abs(area.at(0).toDouble() - line.left()) < 2 && std::abs(area.at(2).toDouble() - line.right()) < 2;
    }
    EXPECT_TRUE(over) << QJsonDocument(found).toJson().toStdString();
    // pdftoppm draws it: along the line the paper differs from the page as shipped.
    const auto render = [this](const QString &file, const QString &name) {
        QProcess pdftoppm;
        const QString base = QDir(appHome().rootPath()).filePath(name);
        // At 72 dpi one pixel is one point, so the word boxes can be used directly as pixel
        // positions. -singlefile leaves the page number out of the name, which is why the file is
        // simply the base with .png.
        pdftoppm.start("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", file, base});
        pdftoppm.waitForFinished(120000);
        return QImage(base + ".png");
    };
    const QImage shown = render(path, QStringLiteral("highlighted"));
    const QImage shipped = render(kTextSelectionManual, QStringLiteral("shipped"));
    // A render that failed shows up here as a null image.
    ASSERT_FALSE(shown.isNull() || shipped.isNull());
    int tinted = 0, elsewhere = 0;
    // Compares every second pixel of a row just under the top of the line. The phrase is less than
    // 194 points wide, so there are at most 97 samples, and more than 40 of them must have
    // changed.
    for (int x = int(line.left()) + 1; x < int(line.right()); x += 2) {
        tinted += shown.pixelColor(x, int(line.top()) + 1) != shipped.pixelColor(x, int(line.top()) + 1);
        // The next paragraph stays as it was.
        elsewhere += shown.pixelColor(x, int(line.top()) + 40) != shipped.pixelColor(x, int(line.top()) + 40);
    }
    EXPECT_GT(tinted, 40);
    EXPECT_EQ(elsewhere, 0);
}

}

namespace {

TEST_F(TextSelectionTest, TheLoupesModesMovesAndMagnification)
{
    // One row per mode: the loupe's size, the shift of its centre from the touched point, and the
    // shift of the magnified image inside it.
    struct Mode
    {
        int mode;
        QSizeF size;
        QPointF centre;
        QPointF image;
    };
    // The last row expects default values. For QSizeF that is the invalid size of -1 by -1, not
    // zero, though the widget itself ends up 0 by 0 in that mode.
    for (const Mode &m : {Mode{0, {128, 128}, {0, -60}, {0, -4}}, Mode{1, {142, 56}, {0, -30}, {0, -22}}, Mode{2, {145, 59}, {0, -40}, {0, -22}},
                          Mode{3, {145, 59}, {0, -30}, {0, -22}}, Mode{4, {}, {}, {}}}) {
        SCOPED_TRACE(m.mode);
        EXPECT_EQ(PVLoupeView::sizeForLoupeMode(m.mode), m.size);
        EXPECT_EQ(PVLoupeView::offsetFromCenterForLoupeMode(m.mode), m.centre);
        EXPECT_EQ(PVLoupeView::magnifiedImageOffsetForMode(m.mode), m.image);
    }
    // A reference with one red square at (100, 100).
    QWidget reference;
    reference.resize(300, 300);
    reference.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    reference.setPalette(palette);
    auto *dot = new QWidget(&reference);
    // Eight points wide from 96 to 104, so its middle is at (100, 100).
    dot->setGeometry(96, 96, 8, 8);
    dot->setAutoFillBackground(true);
    palette.setColor(QPalette::Window, Qt::red);
    dot->setPalette(palette);
    reference.show();

    PVLoupeView loupe(&reference);
    EXPECT_EQ(loupe.mode(), 0);
    // Hiding a loupe never shown does nothing; showing twice animates once.
    loupe.hideLoupeAnimated(true);
    EXPECT_EQ(loupe.animationCount(), 0);
    loupe.showLoupeAnimated(true);
    // It grows out of a fifth of its size 128 points below its place, by the finger.
    EXPECT_DOUBLE_EQ(loupe.growthScale(), 0.2);
    EXPECT_DOUBLE_EQ(loupe.growthOffset(), 128);
    // The second call comes while the first animation runs and must not start another.
    loupe.showLoupeAnimated(true);
    EXPECT_EQ(loupe.animationCount(), 1);
    ASSERT_TRUE(TestWait::until([&] { return loupe.growth() == 1; }));
    EXPECT_DOUBLE_EQ(loupe.growthOffset(), 0);
    // The same mode twice keeps the touch offset; another mode resets it.
    loupe.setTouchPointOffset(QPointF(3, 4));
    loupe.setMode(0);
    EXPECT_EQ(loupe.touchPointOffset(), QPointF(3, 4));
    loupe.setMode(4);
    EXPECT_EQ(loupe.touchPointOffset(), QPointF());
    EXPECT_FALSE(loupe.hasImages());
    EXPECT_EQ(loupe.size(), QSize(0, 0));

    // Magnification 2 at (100, 100): the red square lies at the centre shifted by the image offset,
    // twice its size.
    loupe.setMode(0);
    loupe.setMagnification(2);
    loupe.setTouchPoint(QPointF(100, 100));
    const QImage content = loupe.renderedContent();
    // (64, 64) moved by (0, -4) is (64, 60). The square is 16 wide at magnification 2 and reaches
    // 8 to each side, so 7 to the right is still red and 10 is white.
    const QPoint centre = QPoint(64, 64) + PVLoupeView::magnifiedImageOffsetForMode(0).toPoint();
    EXPECT_EQ(content.pixelColor(centre), QColor(Qt::red));
    EXPECT_EQ(content.pixelColor(centre + QPoint(7, 0)), QColor(Qt::red));
    EXPECT_EQ(content.pixelColor(centre + QPoint(10, 0)), QColor(Qt::white));
    // It floats above the point by its mode's offset, and a move under a point draws nothing anew.
    const QPoint expected = reference.mapToGlobal(QPoint(100, 100)) + QPoint(0, -60) - QPoint(64, 64);
    EXPECT_EQ(loupe.pos(), expected);
    const int redraws = loupe.redrawCount();
    // Both values round back to 100, so the point stays on the same pixel.
    loupe.setTouchPoint(QPointF(100.3, 100.2));
    EXPECT_EQ(loupe.redrawCount(), redraws);
    // Hidden, it shrinks back into its minimised form before its window goes.
    loupe.hideLoupeAnimated(true);
    // The alpha reads 0 as soon as hiding begins, while the window may stay visible until the
    // shrinking ends; that is why the next line waits.
    EXPECT_EQ(loupe.alpha(), 0);
    ASSERT_TRUE(TestWait::until([&] { return !loupe.isVisible(); }));
    EXPECT_DOUBLE_EQ(loupe.growthScale(), 0.2);
    // The minimised form lies 128 below the resting place, where the growth began.
    EXPECT_EQ(loupe.pos(), expected + QPoint(0, 128));

    // Over a dragged handle the glyph shows 28 points tall; one without height keeps the default.
    EXPECT_DOUBLE_EQ(PVTextSelectionView::loupeMagnificationForGlyph(7, 2), 2);
    EXPECT_DOUBLE_EQ(PVTextSelectionView::loupeMagnificationForGlyph(0, 2), PVLoupeView::defaultMagnification());
}

TEST_F(TextSelectionTest, SelectionGeometryHandlesAndTheMenusRules)
{
    if (!QFile::exists(kTextSelectionManual))
        GTEST_SKIP() << "shared-mime-info is not installed";
    PVPageView *page = showReader(copyOf(kTextSelectionManual, "rules.pdf"));
    ASSERT_NE(page, nullptr);
    // Called without the second argument this gives a selection view straight away, with no press
    // needed.
    auto *selection = PVTextSelectionView::selectionViewForPageView(page);
    const PVGlyphList glyphs = reader->document()->textParserForPage(0)->glyphs();
    ASSERT_GT(glyphs.size(), 300);
    // The glyphs of a first-paragraph word run, and of two lines.
    const auto indexOf = [&](const QString &text, qsizetype from = 0) {
        for (qsizetype i = from; i + text.size() <= glyphs.size(); ++i) {
            QString run;
            for (qsizetype j = 0; j < text.size(); ++j)
                run += glyphs.at(i + j)->content;
            if (run == text)
                return i;
        }
        // The cast gives both returns of the lambda the same type, which its deduced return type
        // requires.
        return qsizetype(-1);
    };
    const qsizetype version = indexOf(QStringLiteral("version 0.21"));
    ASSERT_GE(version, 0);
    // 12 is the length of "version 0.21" with its space.
    selection->setSelectedGlyphs(glyphs.mid(version, 12));
    EXPECT_EQ(selection->selectedText(), QStringLiteral("version 0.21"));
    EXPECT_TRUE(selection->isBodyViewHidden());
    EXPECT_TRUE(selection->isLastLineViewHidden());
    const qsizetype many = indexOf(QStringLiteral("Many programs"));
    // The search starts at the first run, so that an earlier occurrence cannot be taken as the end
    // of the selection.
    const qsizetype frequently = indexOf(QStringLiteral("is necessary"), many);
    ASSERT_GT(frequently, many);
    // Runs from the "M" to the last letter of "is necessary", which is 12 characters long. It
    // covers more than one line, so the last-line view comes into use.
    selection->setSelectedGlyphs(glyphs.mid(many, frequently + 12 - many));
    EXPECT_FALSE(selection->isLastLineViewHidden());
    EXPECT_GT(selection->lastLineRect().top(), selection->firstLineRect().top());

    // Dragging the start handle past the end leaves the selection as it was.
    const PVGlyphList before = selection->selectedGlyphs();
    // The press has to come first, because moveHandle is given only a point and relies on a handle
    // being held already.
    ASSERT_TRUE(selection->pressRecognizerShouldHandlePressImmediately(selection->startHandleFrame().center()));
    // 40 to the right and 30 below the end of the selection, which the start handle may not pass.
    selection->moveHandle(selection->endPoint() + QPointF(40, 30));
    EXPECT_EQ(selection->selectedGlyphs(), before);
    // Ends the drag, so that no handle is still held in the checks that follow.
    selection->longPress(PVTextSelectionView::PressState::Ended, QPointF(), nullptr, QPointF());

    // At zoom 2 a handle is 16 points wide in the page's coordinates, 32 on the screen.
    page->scrollView()->setZoomScale(2, false);
    QApplication::processEvents();
    // The handle's size in page coordinates depends on the zoom, so it is worked out again after
    // the change: 32 / 2 = 16.
    selection->updateSelectionHandleSize();
    EXPECT_NEAR(selection->endHandleFrame().width(), 16, 0.5);
    page->scrollView()->setZoomScale(1, false);

    // The text menu: one character has no Search, 101 neither look-up; "Create Link..." with links.
    reader->document()->setEditableAnnotationTypes({"Highlight", "Underline", "StrikeOut", "Link"});
    EXPECT_EQ(textSelectionTitles(selection->menuItemsForTextSelection(QStringLiteral("V"))),
              QStringList({"Copy", "Highlight", "Underline", "Strikeout", "Wikipedia", "Create Link..."}));
    EXPECT_EQ(textSelectionTitles(selection->menuItemsForTextSelection(QString(101, QLatin1Char('x')))),
              QStringList({"Copy", "Highlight", "Underline", "Strikeout", "Create Link..."}));
    // The device kind is taken from the user defaults when the menu is built. On a phone Underline
    // and Strikeout are missing; the value is set back to the tablet's for the checks after it.
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("phone"), kOVUserInterfaceIdiomKey);
    EXPECT_EQ(textSelectionTitles(selection->menuItemsForTextSelection(QStringLiteral("Version"))),
              QStringList({"Copy", "Highlight", "Wikipedia", "Search", "Create Link..."}));
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
    // With 2 both look-ups are gone, Wikipedia and Search, although the same word had them just
    // before. The value 4 further down brings Wikipedia back.
    reader->document()->setAllowedMenuActions(2);
    EXPECT_EQ(textSelectionTitles(selection->menuItemsForTextSelection(QStringLiteral("Version"))),
              QStringList({"Copy", "Highlight", "Underline", "Strikeout", "Create Link..."}));

    // Copy puts the text on the clipboard.
    selection->menuItemsForTextSelection(QStringLiteral("version 0.21")).first()->performBlock();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("version 0.21"));

    // Link targets: a web address in any case, a page number in the document, nothing else.
    selection->setSelectedGlyphs(glyphs.mid(version, 7));
    const auto web = selection->createLinkWithTarget(QStringLiteral("HTTP://example.org/briefing"));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->URL(), QUrl(QStringLiteral("HTTP://example.org/briefing")));
    selection->setSelectedGlyphs(glyphs.mid(version, 7));
    const auto toPage = selection->createLinkWithTarget(QStringLiteral("3"));
    ASSERT_TRUE(toPage);
    // Readers count pages from 1 and the link from 0, so "3" becomes index 2.
    EXPECT_EQ(toPage->pageIndex(), 2);
    selection->setSelectedGlyphs(glyphs.mid(version, 7));
    EXPECT_EQ(selection->createLinkWithTarget(QStringLiteral("999")), nullptr);
    EXPECT_EQ(selection->createLinkWithTarget(QStringLiteral("  ")), nullptr);

    // The look-up: the first preferred language the table has, else English.
    EXPECT_EQ(PVTextSelectionView::wikipediaURLForText(QStringLiteral(" Flight  level "), {"de-DE", "de"}),
              QUrl(QStringLiteral("https://de.m.wikipedia.org/wiki/Flight level")));
    // A regional code the table knows is used in small letters, while "sv" has no entry and falls
    // back to English.
    EXPECT_EQ(PVTextSelectionView::wikipediaURLForText(QStringLiteral("METAR"), {"pt-BR"}).host(), QStringLiteral("pt-br.m.wikipedia.org"));
    EXPECT_EQ(PVTextSelectionView::wikipediaURLForText(QStringLiteral("METAR"), {"sv"}).host(), QStringLiteral("en.m.wikipedia.org"));

    // "Wikipedia" in the menu of a selection, with German preferred: the reader's web screen asks
    // for the German mobile article (the site itself is not reached from the tests).
    reader->document()->setAllowedMenuActions(4);
    // The default locale belongs to the whole process, so it is kept here and put back right after
    // the click, before the wait.
    const QLocale usual = QLocale();
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    selection->setSelectedGlyphs(glyphs.mid(version, 12));
    ASSERT_TRUE(selection->updateMenuAnimated(false));
    ASSERT_NE(textSelectionMenuButton(QStringLiteral("Wikipedia")), nullptr);
    textSelectionMenuButton(QStringLiteral("Wikipedia"))->click();
    QLocale::setDefault(usual);
    PVWebViewController *article = nullptr;
    // The web screen may appear some time after the click, so it is looked up again on each round.
    ASSERT_TRUE(TestWait::until([&] {
        article = reader->findChild<PVWebViewController *>();
        return article && article->isVisible();
    }, 20000));
    // Compared in encoded form, where the space of the selected text has become %20.
    EXPECT_EQ(article->URL().toEncoded(), QByteArray("https://de.m.wikipedia.org/wiki/version%200.21"));
    // On a tablet a popover from the selection's first line.
    ASSERT_TRUE(reader->popoverController());
    EXPECT_TRUE(reader->popoverController()->isAncestorOf(article));
    reader->dismissPopoverAnimated(false);
}

TEST_F(TextSelectionTest, CreateLinkInTheMenuAsksForItsTargetAndTheLinkIsSavedOverTheWords)
{
    if (!QFile::exists(kTextSelectionManual))
        GTEST_SKIP() << "shared-mime-info is not installed";
    PVPageView *page = showReader(copyOf(kTextSelectionManual, "links.pdf"));
    ASSERT_NE(page, nullptr);
    reader->document()->setEditableAnnotationTypes({"Highlight", "Link"});
    auto *selection = PVTextSelectionView::selectionViewForPageView(page);
    const PVGlyphList glyphs = reader->document()->textParserForPage(0)->glyphs();
    qsizetype version = -1;
    // Looks for the phrase glyph by glyph, 12 at a time, and stops at the first place where it is
    // found.
    for (qsizetype i = 0; version < 0 && i + 12 <= glyphs.size(); ++i) {
        QString run;
        for (qsizetype j = 0; j < 12; ++j)
            run += glyphs.at(i + j)->content;
        if (run == QLatin1String("version 0.21"))
            version = i;
    }
    ASSERT_GE(version, 0);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    struct Case
    {
        const char *typed;
    };
    // A web address in capitals and a page number; the empty answer makes nothing.
    for (const Case &c : {Case{"HTTPS://example.org/notam"}, Case{"2"}, Case{""}}) {
        SCOPED_TRACE(c.typed);
        // Selected again in each round, since the link made in the round before was laid over the
        // same words.
        selection->setSelectedGlyphs(glyphs.mid(version, 12));
        ASSERT_TRUE(selection->updateMenuAnimated(false));
        QToolButton *item = menu->menuBar()->findChild<QToolButton *>(QStringLiteral("Create Link..."));
        ASSERT_NE(item, nullptr) << menu->menuItemTitles().join(", ").toStdString();
        item->click();
        PVAlertView *alert = nullptr;
        // The alert comes up after the click, and its text field has to exist before anything can
        // be typed.
        ASSERT_TRUE(TestWait::until([&] {
            alert = reader->findChild<PVAlertView *>();
            return alert && alert->isVisible() && !alert->textFields().isEmpty();
        }, 20000));
        QLineEdit *field = alert->textFields().first();
        field->setFocus();
        for (const QChar ch : QString::fromLatin1(c.typed)) {
            // Each character goes in as a key press of its own that carries only the text, so it
            // passes through the field's own key handling as typing would.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
        }
        EXPECT_EQ(field->text(), QString::fromLatin1(c.typed));
        QPushButton *add = nullptr;
        // The button is found by its label, as the alert holds others too.
        for (QPushButton *button : alert->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Add Link"))
                add = button;
        ASSERT_NE(add, nullptr);
        add->click();
        ASSERT_TRUE(TestWait::until([&] { return !reader->findChild<PVAlertView *>() || !reader->findChild<PVAlertView *>()->isVisible(); }, 20000));
        // A hidden alert would still be a child of the reader, and the next round's lookup could
        // find it in place of the new one. Deleting null does nothing.
        delete reader->findChild<PVAlertView *>();
    }
    // The box of the selected glyphs with the page's rotation taken into account; the saved links
    // are compared with its left and right edges.
    const QRectF words = PVBoundingBoxFromGlyphs(glyphs.mid(version, 12), page->pageInfo()->pageRotationTransform());

    ASSERT_TRUE(reader->document()->saveChangedAnnotationsWithError());
    const QJsonArray found = AnnotationTestSupport::popplerAnnotations(reader->document()->fileURL().toLocalFile(), 0);
    // Keyed by the kind of action, so one web link and one page link make two entries. Links that
    // belong to the manual itself are kept out by their place on the page.
    QMap<QString, QVariant> targets;
    for (const QJsonValue &value : found) {
        const QJsonObject link = value.toObject();
        if (link.value("type") != QLatin1String("link-action"))
            continue;
        const QJsonArray area = link.value("area").toArray();
        // Over the selected words (poppler's area is y-up like the box).
        if (std::abs(area.at(0).toDouble() - words.left()) < 1.5 && std::abs(area.at(2).toDouble() - words.right()) < 1.5)
            targets.insert(link.value("action").toString(), link.value("target").toVariant());
    }
    EXPECT_EQ(targets.size(), 2) << QJsonDocument(found).toJson().toStdString();
    // The scheme is written in its usual small letters; poppler counts pages from 1.
    EXPECT_EQ(targets.value("POPPLER_ACTION_URI").toString(), QStringLiteral("https://example.org/notam"));
    EXPECT_EQ(targets.value("POPPLER_ACTION_GOTO_DEST").toInt(), 2);
}

TEST_F(TextSelectionTest, ADocumentThatForbidsCopyingOffersNoCopyAndNoPictureMenu)
{
    if (!QFile::exists(kTextSelectionManual))
        GTEST_SKIP() << "shared-mime-info is not installed";
    const QString locked = QDir(appHome().rootPath()).filePath(QStringLiteral("locked.pdf"));
    QProcess qpdf;
    // --extract=n takes away the right to copy text out, which the document must then report
    // through allowsCopying().
    qpdf.start(QStringLiteral("qpdf"), {"--encrypt", "", "owner-secret", "256", "--extract=n", "--", kTextSelectionManual, locked});
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    // waitForFinished says only that qpdf ended, not that it succeeded, so the output file is
    // checked as well and the error text is shown if it is absent.
    ASSERT_TRUE(QFile::exists(locked)) << qpdf.readAllStandardError().toStdString();
    PVPageView *page = showReader(locked);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(reader->document()->allowsCopying());
    auto *selection = PVTextSelectionView::selectionViewForPageView(page);
    EXPECT_FALSE(textSelectionTitles(selection->menuItemsForTextSelection(QStringLiteral("version"))).contains(QStringLiteral("Copy")));
    EXPECT_TRUE(selection->menuItemsForImageSelection(PVImageInfo()).isEmpty());
}

}

namespace {

TEST_F(TextSelectionTest, AScreenReaderGetsThePagesTextLineByLineAndTurnsPages)
{
    if (!QFile::exists(kTextSelectionManual))
        GTEST_SKIP() << "shared-mime-info is not installed";
    PVPageView *page = showReader(copyOf(kTextSelectionManual, "spoken.pdf"));
    ASSERT_NE(page, nullptr);
    // The lines of the page come joined into one text without line breaks, and the page's
    // accessible value must be that same text.
    const QString content = PVPageViewAccessibility::pageContent(page);
    EXPECT_TRUE(content.contains(QStringLiteral("Shared MIME-info Database")));
    EXPECT_FALSE(content.contains(QLatin1Char('\n')));
    // Qt keeps this interface in its own cache, so the test does not delete it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(page);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), content);

    // The line under "version" of the first paragraph, and its frame on the screen around the point.
    const auto info = page->pageInfo();
    // 163 across and 319 down is a point on the line with "version"; it is turned upside down
    // first, because the conversion expects PDF points.
    const QPointF onVersion = PVConvertPDFPointToViewPoint(0, QPointF(163, info->pageRect().height() - 319), info->pageRect(), page->bounds());
    const qsizetype line = PVPageViewAccessibility::lineNumberForPoint(page, onVersion);
    ASSERT_GE(line, 0);
    EXPECT_TRUE(PVPageViewAccessibility::contentForLine(page, line).contains(QStringLiteral("version 0.21")));
    const QPoint global = page->mapToGlobal((onVersion * page->zoomScale()).toPoint());
    // The frame is in screen coordinates. The margin of 2 allows for rounding, both of the frame
    // and of the point.
    EXPECT_TRUE(PVPageViewAccessibility::frameForLine(page, line).adjusted(-2, -2, 2, 2).contains(global));
    // Empty space has no line.
    EXPECT_EQ(PVPageViewAccessibility::lineNumberForPoint(page, QPointF(5, 5)), -1);

    // The next-page action turns the page.
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // Works on the reader behind the page view, so the result is read from the reader's page
    // number, which may change a little later.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::nextPageAction());
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 1; }, 20000));
}

}

namespace {

TEST_F(TextSelectionTest, ALongPressOnAPictureOffersCopyAndSavesItAsPNGIntoTheAlbum)
{
    // A page with one 4 × 4 picture drawn 200 × 100 at (100, 500), and no text.
    QByteArray pixels;
    for (int i = 0; i < 16; ++i)
        pixels += QByteArray::fromHex(i % 2 ? "d01020" : "2040e0");
    // The matrix stretches the unit square to 200 by 100 and puts its lower left corner at (100,
    // 500).
    const QByteArray content = "q 200 0 0 100 100 500 cm /Im1 Do Q";
    const QString path = QDir(appHome().rootPath()).filePath(QStringLiteral("picture.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The objects are numbered from 1 in the order of this list, and the references inside them
    // depend on it: 3 is the page, 4 its content and 5 the picture.
    file.write(PDFFixtureBuilder::classicPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> >> >>",
         "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length 48 >>\nstream\n" + pixels
             + "\nendstream"}));
    file.close();
    const QString album = QDir(appHome().rootPath()).filePath(QStringLiteral("Pictures"));
    // Points the album into the test's home, so that nothing is written to the user's own
    // pictures.
    OVUserDefaults::standardUserDefaults()->setString(album, OVPhotoLibrary::albumFolderKey());
    PVPageView *page = showReader(path);
    ASSERT_NE(page, nullptr);
    QWidget *viewport = page->scrollView()->viewport();
    // The middle of the picture: it covers 100 to 300 across and 500 to 600 upwards, so y is 550,
    // or 250 from the top.
    const QPointF press = viewportPoint(page, QPointF(200, 800 - 550));
    textSelectionMouse(viewport, QEvent::MouseButtonPress, press);
    PVTextSelectionView *selection = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        selection = PVTextSelectionView::selectionViewForPageView(page, false);
        return selection && selection->selectedImage();
    }, 20000));
    textSelectionMouse(viewport, QEvent::MouseButtonRelease, press);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(menu->menuItemTitles(), QStringList({"Copy", "Save To Camera Roll"}));
    // The body view marks the picture's box.
    EXPECT_FALSE(selection->isBodyViewHidden());
    // A picture is selected as a whole, so there are no ends to drag.
    EXPECT_FALSE(selection->areHandlesVisible());

    // Written on a worker: the window keeps answering meanwhile, the end is told here.
    QStringList written, reasons;
    // Collects the path and the reason of each save, so the two lists stay in step and a failed
    // save adds an entry as well.
    QObject::connect(selection, &PVTextSelectionView::pictureSaved, selection, [&](const QString &savedPath, const QString &reason) {
        written << savedPath;
        reasons << reason;
    });
    textSelectionMenuButton(QStringLiteral("Save To Camera Roll"))->click();
    ASSERT_TRUE(TestWait::until([&] { return !written.isEmpty(); }, 20000));
    // One save, and no reason for a failure.
    EXPECT_EQ(reasons, QStringList({QString()}));
    const QStringList saved = QDir(album).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(QDir(album).filePath(saved.first()), written.first());
    const QImage picture(QDir(album).filePath(saved.first()));
    // The file has the picture's own pixels, 4 by 4, not the 200 by 100 at which the page draws
    // it.
    EXPECT_EQ(picture.size(), QSize(4, 4));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(0x20, 0x40, 0xe0));
    // Copy puts the picture on the clipboard.
    ASSERT_TRUE(selection->hasSelection());
    ASSERT_TRUE(selection->updateMenuAnimated(false));
    ASSERT_NE(textSelectionMenuButton(QStringLiteral("Copy")), nullptr);
    textSelectionMenuButton(QStringLiteral("Copy"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(4, 4));

    // An album that cannot be made (a file stands in the way): the alert tells why, nothing written.
    const QString blocked = QDir(appHome().rootPath()).filePath(QStringLiteral("blocked"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    OVUserDefaults::standardUserDefaults()->setString(QDir(blocked).filePath(QStringLiteral("Pictures")), OVPhotoLibrary::albumFolderKey());
    ASSERT_TRUE(selection->updateMenuAnimated(false));
    textSelectionMenuButton(QStringLiteral("Save To Camera Roll"))->click();
    // A failed save is reported through the same signal, with an empty path and a reason.
    ASSERT_TRUE(TestWait::until([&] { return written.size() == 2; }, 20000));
    EXPECT_TRUE(written.last().isEmpty());
    EXPECT_FALSE(reasons.last().isEmpty());
    PVAlertView *alert = nullptr;
    // Looks through all widgets of the application, so the check does not depend on which one is
    // the alert's parent.
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *found = qobject_cast<PVAlertView *>(widget); found && found->isVisible())
            alert = found;
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Save To Camera Roll"));
    EXPECT_EQ(alert->message(), reasons.last());
}

}


namespace {

TEST_F(TextSelectionTest, APageShownWithItsMarksHasItsTextParsedInTheBackgroundWhenTheReaderSelectsText)
{
    if (!QFile::exists(kTextSelectionManual))
        GTEST_SKIP() << "shared-mime-info is not installed";
    PVPageView *page = showReader(copyOf(kTextSelectionManual, "preload.pdf"));
    ASSERT_NE(page, nullptr);
    // Text selection on (the reader's default): a load runs and clears itself once the words are in.
    // It waits for the page's image: parsed meanwhile, the text would hold the file from the drawing.
    ASSERT_TRUE(reader->locks()->isTextSelectionEnabled());
    // The image is there before the test starts a load of its own, in keeping with the rule above.
    ASSERT_TRUE(TestWait::until([&] { return !page->backgroundImage().isNull(); }, 30000));
    // Showing the page may have started a load already; dropping it makes sure that the one seen
    // next comes from the annotation call.
    PVTextPreloader::cancel(page);
    page->loadPageAnnotationsAnimated(false, true);
    EXPECT_TRUE(PVTextPreloader::isLoading(page));
    // One load at a time per page view.
    EXPECT_FALSE(PVTextPreloader::preloadTextParser(page));
    EXPECT_TRUE(TestWait::until([&] { return !PVTextPreloader::isLoading(page); }, 30000));
    // The load has left its words with the document's own parser for the page, where the selection
    // will look for them.
    EXPECT_GT(reader->document()->textParserForPage(0)->words().size(), 50);
    // Neither selection nor smart zoom: nothing to parse for.
    reader->locks()->setTextSelectionEnabled(false);
    reader->documentController()->setSmartZoomEnabled(false);
    EXPECT_FALSE(PVTextPreloader::preloadTextParser(page));
    reader->documentController()->setSmartZoomEnabled(true);
    // Text selection is still off here, so smart zoom alone is reason enough to parse.
    EXPECT_TRUE(PVTextPreloader::preloadTextParser(page));
    EXPECT_TRUE(TestWait::until([&] { return !PVTextPreloader::isLoading(page); }, 30000));

    // A page view made ready for another page drops its load.
    ASSERT_TRUE(PVTextPreloader::preloadTextParser(page));
    // Checked without waiting: the load must be dropped by the time this returns, or its result
    // would belong to a page the view no longer shows.
    page->prepareForReuse();
    EXPECT_FALSE(PVTextPreloader::isLoading(page));
}

}
