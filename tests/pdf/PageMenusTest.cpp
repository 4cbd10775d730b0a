/*
 * Drives the page menus of a PDF reader the way a user would, with synthetic mouse and key events,
 * and checks what ends up on the page. A test builds a one-page PDF on disk, shows it in a reader
 * owned by the fixture, sets which annotation kinds may be edited, and then opens menus through
 * PVAnnotationMenu or a long press on the page's viewport. The menu controller, clipboard, user
 * defaults, theme and signature store are shared by the whole process, so what a test leaves there
 * can reach the next one. Several tests finish by saving and reading the file back with Poppler,
 * which checks the written PDF and not just the objects in memory.
 */
#include "pdfreader/Selection/PVAnnotationMenu.h"

#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVSignatureStore.h"
#include "pdf/Annotations/PVStampAnnotation.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"
#include "pdfreader/ColorPicker/PVColorSelectionViewController.h"
#include "pdfreader/ColorPicker/PVColorView.h"
#include "pdfreader/ColorPicker/PVSimplePageViewController.h"
#include "pdfreader/Controller/PVFontSelectorViewController.h"
#include "pdfreader/Controller/PVNoteAnnotationController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Views/PVTextSelectionView.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/Selection/PVPageViewPickerDelegate.h"
#include "pdfreader/Style/PVAnnotationStyleViewController.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "pdfreader/Drawing/PVDrawView.h"
#include "pdfreader/Toolbar/PVSignatureViewController.h"
#include "pdfreader/Toolbar/PVStampViewController.h"
#include "pdfreader/Views/PVLoupeView.h"
#include "pdfreader/Views/PVMenuController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/foundation/OVUserDefaults.h"
#include "ui/OVPhotoLibrary.h"
#include "ui/OVThemeManager.h"

#include "AnnotationTestSupport.h"
#include "ReaderScreenFixture.h"
#include "support/PDFFixtureBuilder.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QStringList pageMenusTitles(const PVMenuItemList &items)
{
    return PVMenuController::titlesOfItems(items);
}

// Builds one left-button event and delivers it at once through sendEvent, so its direct effects
// can be checked on the next line. The held-buttons state is the one after the event: empty for a
// release, left for a press or a move. `position` is in the widget's own coordinates, and the
// global position is derived from it.
void pageMenusMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// No event loop runs between the two events, so a timer that waits for a long press cannot fire in
// the middle. Tests that want a long press send the press and release themselves and wait in
// between.
void pageMenusClick(QWidget *widget, QPointF position)
{
    pageMenusMouse(widget, QEvent::MouseButtonPress, position);
    pageMenusMouse(widget, QEvent::MouseButtonRelease, position);
}

// QClipboard takes ownership of `data`. Pass a fresh heap object for each call, and neither delete
// it nor use it again afterwards.
void pageMenusSetClipboard(QMimeData *data)
{
    QGuiApplication::clipboard()->setMimeData(data);
}

class PageMenusTest : public ReaderScreenFixture
{
protected:
    void TearDown() override
    {
        // The shared menu is hidden and emptied while the reader still exists. The reader goes
        // next, and the base fixture is torn down last, after the view controller that used its
        // surroundings.
        PVMenuController::sharedMenuController()->setMenuVisible(false, false);
        PVMenuController::sharedMenuController()->setMenuItems({});
        QGuiApplication::clipboard()->clear();
        reader.reset();
        ReaderScreenFixture::TearDown();
    }

    // Writes the idiom into the standard user defaults. Menus built afterwards follow it, so a
    // test can switch between "phone" and "pad" with the same page on screen.
    void setIdiom(const char *idiom) { OVUserDefaults::standardUserDefaults()->setString(QString::fromLatin1(idiom), kOVUserInterfaceIdiomKey); }

    // One page of 600 × 800 (turned as asked), shown in a reader.
    PVPageView *showBlankPage(int rotation = 0, QSize size = QSize(768, 1024))
    {
        // The rotation is part of the file name, so a test that shows an upright and a turned page
        // writes blank0.pdf and blank90.pdf and does not overwrite the file of the first reader.
        const QString path = QDir(appHome().rootPath()).filePath(QStringLiteral("blank%1.pdf").arg(rotation));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The references "2 0 R" and "3 0 R" rely on the strings being numbered from 1 in list
        // order: catalog, page tree, page. Adding an object in front would mean renumbering them.
        file.write(PDFFixtureBuilder::classicPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Rotate " + QByteArray::number(rotation) + " >>"}));
        // Closing flushes QFile's buffer, so the whole PDF is on disk before the document opens it
        // by URL.
        file.close();
        // Assigning here destroys the reader of an earlier call. Page pointers obtained from that
        // call must not be used any more.
        reader = std::make_unique<PVViewController>(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path))));
        reader->resize(size);
        reader->show();
        // EXPECT is used because a function that returns a value cannot contain ASSERT. After a
        // timeout the failure is recorded and the result may be null, which is why callers check
        // the page before going on.
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->pageViewForPage(0); }, 30000));
        return reader->pageViewForPage(0);
    }

    // Annotations of the given type on page 0, without the deleted ones. A deleted annotation can
    // still be listed by the document, so counts would be too high without the filter. A lookup
    // that yields no list counts as an empty one.
    QList<PVAnnotationRef> live(quint64 type) const
    {
        QList<PVAnnotationRef> found;
        for (const PVAnnotationRef &annotation : reader->document()->annotationsForPage(0, type).value_or(QList<PVAnnotationRef>()))
            if (!annotation->isDeleted())
                found << annotation;
        return found;
    }

    // Owned by the fixture, so it outlives the local variables of a test body. Observers and
    // delegates that point at such locals have to be detached before the body ends.
    std::unique_ptr<PVViewController> reader;
};

// The menus are built for annotation objects that were never added to the document. The menu
// depends here on the annotation, the idiom and the document's editable types, not on a selection.
TEST_F(PageMenusTest, AnnotationMenusListTheirEntriesInTheOrderOfTheDevice)
{
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    auto freeText = std::make_shared<PVFreeTextAnnotation>();
    auto highlight = std::make_shared<PVHighlightAnnotation>(PVHighlightAnnotation::Underline);
    auto note = std::make_shared<PVNoteAnnotation>();
    auto square = std::make_shared<PVShapeAnnotation>();
    struct Case
    {
        const char *idiom;
        PVAnnotationRef annotation;
        QStringList titles;
    };
    // On the phone the style entries are folded into one "Style...", while the pad lists them
    // singly. The order differs as well: a note has "Remove" before "Note..." on the phone and
    // after it on the pad. The comparison is for exact lists, so a moved entry fails as much as a
    // missing one.
    const QList<Case> cases = {
        {"phone", freeText, {"Edit", "Remove", "Style...", "Copy"}},
        {"pad", freeText, {"Edit", "Color...", "Opacity...", "Fill Color...", "Font...", "Size...", "Alignment...", "Copy", "Remove"}},
        // Neither markup nor notes are copied.
        {"pad", highlight, {"Type...", "Color...", "Opacity...", "Note...", "Remove"}},
        {"pad", note, {"Color...", "Opacity...", "Note...", "Remove"}},
        {"phone", note, {"Style...", "Remove", "Note..."}},
        {"pad", square, {"Color...", "Fill Color...", "Opacity...", "Thickness...", "Note...", "Copy", "Remove"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.idiom) + " " + c.annotation->typeString().toStdString());
        setIdiom(c.idiom);
        EXPECT_EQ(pageMenusTitles(PVAnnotationMenu::menuItemsForAnnotation(page, c.annotation)), c.titles);
    }
    // Fixes the idiom for the checks below, so they do not depend on which case happens to stand
    // last in the list.
    setIdiom("pad");

    // An ink of a document that may not edit ink: "Note..." only with contents; nothing once deleted.
    reader->document()->setEditableAnnotationTypes({"Highlight", "FreeText"});
    auto ink = std::make_shared<PVInkAnnotation>();
    EXPECT_TRUE(PVAnnotationMenu::menuItemsForAnnotation(page, ink).isEmpty());
    ink->setContents(QStringLiteral("checked"));
    EXPECT_EQ(pageMenusTitles(PVAnnotationMenu::menuItemsForAnnotation(page, ink)), QStringList({"Note..."}));
    // The contents are still "checked" here, so the empty menu comes from the deleted flag alone.
    ink->setDeleted(true);
    EXPECT_TRUE(PVAnnotationMenu::menuItemsForAnnotation(page, ink).isEmpty());
    // With "Highlight" the only markup kind, no "Type..."; an underline is no longer editable.
    EXPECT_TRUE(PVAnnotationMenu::menuItemsForAnnotation(page, highlight).isEmpty());
    EXPECT_EQ(pageMenusTitles(PVAnnotationMenu::menuItemsForAnnotation(page, std::make_shared<PVHighlightAnnotation>())), QStringList({"Color...", "Opacity...", "Note...", "Remove"}));
}

// Checks the create menu twice: first as a plain item list, then as the menu a long press really
// brings up, with "Paste" carried through to a selected text box.
TEST_F(PageMenusTest, TheCreateMenuFollowsTheEditableKindsAndTheClipboard)
{
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    reader->document()->setEditableAnnotationTypes({"Ink", "FreeText", "Text", "Stamp", "Image"});
    // The clipboard offers a text entry without characters. That must not count as something to
    // paste, so the list below begins with "Draw" and has no "Paste".
    auto *empty = new QMimeData;
    empty->setText(QString());
    pageMenusSetClipboard(empty);
    const PVMenuItemList items = PVAnnotationMenu::menuItemsForNewAnnotationAtPoint(page, QPointF(100, 100));
    EXPECT_EQ(pageMenusTitles(items), QStringList({"Draw", "Free Text", "Note", "Stamp", "Image"}));
    // The item titled "Image" carries the identifier "Stamp". Titles and identifiers are therefore
    // not interchangeable when an item is looked up.
    EXPECT_EQ(items.last()->identifier(), QStringLiteral("Stamp"));

    QGuiApplication::clipboard()->setText(QStringLiteral("ATIS information Kilo"));
    // value(0) gives an empty string for an empty list, so a missing menu shows up as a failed
    // comparison and not as an out-of-range access.
    EXPECT_EQ(pageMenusTitles(PVAnnotationMenu::menuItemsForNewAnnotationAtPoint(page, QPointF(100, 100))).value(0), QStringLiteral("Paste"));

    // Reached by a long press on empty space, the menu's "Note" puts a 32-point note there.
    QWidget *viewport = page->scrollView()->viewport();
    // The events go to the scroll view's viewport, so the point on the page is translated into
    // viewport coordinates first. The page need not begin at the viewport's corner.
    const QPointF at(page->mapTo(viewport, QPoint(200, 300)));
    pageMenusMouse(viewport, QEvent::MouseButtonPress, at);
    // The event loop runs while the button is held. Once the press has become a long one, a text
    // selection view exists under the page, and releasing then opens the create menu. Releasing
    // earlier would make it a mere tap.
    ASSERT_TRUE(TestWait::until([&] { return page->findChild<QWidget *>(QStringLiteral("PVTextSelectionView")) != nullptr; }, 20000));
    pageMenusMouse(viewport, QEvent::MouseButtonRelease, at);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(menu->menuItemTitles(), QStringList({"Paste", "Draw", "Free Text", "Note", "Stamp", "Image"}));
    // Pictures are taken just when the variable names a folder, and no expectation reads them.
    // nextTheme() is called an even number of times, so a cycle of two themes ends where it began
    // and the checks below run in the theme they started with.
    if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty()) {
        reader->grab().save(QDir(folder).filePath(QStringLiteral("create-menu-day.png")));
        OVThemeManager::sharedThemeManager()->nextTheme();
        // Lets the widgets handle the theme change before the second picture is grabbed.
        QApplication::processEvents();
        reader->grab().save(QDir(folder).filePath(QStringLiteral("create-menu-night.png")));
        OVThemeManager::sharedThemeManager()->nextTheme();
    }
    // Pasting plain text makes a free text box of 200 × 200 whose centre is the pressed point, and
    // the clipboard text becomes its contents.
    menu->menuBar()->findChild<QToolButton *>(QStringLiteral("Paste"))->click();
    const QList<PVAnnotationRef> boxes = live(PVAnnotationTypeFreeText);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->contents(), QStringLiteral("ATIS information Kilo"));
    EXPECT_EQ(boxes.first()->boundingBox().size(), QSizeF(200, 200));
    // (200, 300) is a point on the zoomed page widget. The conversion works in unzoomed page
    // units, hence the division by the zoom scale before the point is turned into PDF coordinates.
    const QPointF centre = PVConvertViewPointToPDFPoint(0, QPointF(200, 300) / page->zoomScale(), page->pageInfo()->pageRect(), page->bounds());
    EXPECT_NEAR(boxes.first()->boundingBox().center().x(), centre.x(), 0.5);
    EXPECT_NEAR(boxes.first()->boundingBox().center().y(), centre.y(), 0.5);
    // The pasted box is selected and its menu shows.
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page), boxes.first());
    EXPECT_TRUE(menu->isMenuVisible());
    // Escape closes it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(reader.get(), &escape);
    EXPECT_FALSE(menu->isMenuVisible());
}

// Follows one square through colour, opacity and thickness choices, and checks the item lists
// behind them. Showing the menu for the square also makes it the page's menu annotation, which the
// later edits act on.
TEST_F(PageMenusTest, ColourListsRecentColoursOpacityAndHighlightKinds)
{
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(100, 100, 80, 60));
    reader->document()->addAnnotations({square}, 0);
    PVAnnotationMenu::showMenuForAnnotation(page, square, false);
    ASSERT_EQ(PVAnnotationMenu::menuAnnotation(page), PVAnnotationRef(square));
    PVMenuController *menu = PVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    // "Color..." puts the colours in the menu's place.
    menu->menuBar()->findChild<QToolButton *>(QStringLiteral("Color..."))->click();
    ASSERT_TRUE(menu->isMenuVisible());
    // Just the first six titles are compared, because recently used colours and "Custom..." follow
    // the fixed ones.
    EXPECT_EQ(menu->menuItemTitles().mid(0, 6), QStringList({"White", "Yellow", "Red", "Green", "Blue", "Black"}));
    if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QApplication::processEvents();
        reader->grab().save(QDir(folder).filePath(QStringLiteral("style-submenu-day.png")));
        OVThemeManager::sharedThemeManager()->nextTheme();
        QApplication::processEvents();
        reader->grab().save(QDir(folder).filePath(QStringLiteral("style-submenu-night.png")));
        OVThemeManager::sharedThemeManager()->nextTheme();
    }
    // Red: the square turns red and its menu comes back.
    menu->menuBar()->findChild<QToolButton *>(QStringLiteral("Red"))->click();
    // The mark is fetched from the page again and not read through `square`, since an edit may put
    // a copy in the place of the annotation it started from.
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page)->color(), QColor(Qt::red));
    EXPECT_TRUE(menu->menuItemTitles().contains(QStringLiteral("Thickness...")));
    // Five colours for a list that keeps four. They are added from cyan to gray and the newest
    // comes first, so the result is gray, dark blue, dark green, magenta, and cyan has dropped
    // out.
    const QList<QColor> chosen = {Qt::cyan, Qt::magenta, Qt::darkGreen, Qt::darkBlue, Qt::gray};
    for (const QColor &color : chosen)
        PVAnnotationMenu::addRecentColor(color);
    const PVMenuItemList fill = PVAnnotationMenu::colorMenuItemsForAnnotation(page, square, true);
    QStringList identifiers;
    for (const PVMenuItemRef &item : fill)
        identifiers << item->identifier();
    // Seven fixed entries, four recent colours and "Custom..." make 12. The fill list has seven
    // fixed entries where the stroke list has six, because "Clear" comes first.
    ASSERT_EQ(identifiers.size(), 7 + 4 + 1);
    EXPECT_EQ(identifiers.mid(0, 7), QStringList({"Clear", "White", "Yellow", "Red", "Green", "Blue", "Black"}));
    EXPECT_EQ(identifiers.last(), QStringLiteral("Custom..."));
    EXPECT_EQ(PVAnnotationMenu::recentColors(), QList<QColor>({Qt::gray, Qt::darkBlue, Qt::darkGreen, Qt::magenta}));

    auto highlight = std::make_shared<PVHighlightAnnotation>(PVHighlightAnnotation::Underline);
    QStringList names;
    for (const auto &[name, color] : PVAnnotationMenu::defaultColorOptionsForAnnotationType(PVAnnotationTypeHighlight))
        names << name;
    EXPECT_EQ(names, QStringList({"Yellow", "Red", "Green", "Blue", "Pink", "Black"}));
    EXPECT_FALSE(pageMenusTitles(PVAnnotationMenu::colorMenuItemsForAnnotation(page, highlight, false)).contains("Clear"));
    const PVMenuItemList kinds = PVAnnotationMenu::highlightTypeMenuItemsForAnnotation(page, highlight);
    ASSERT_EQ(pageMenusTitles(kinds), QStringList({"Highlight", "Underline", "Strikeout"}));
    // The kind the mark already has is disabled, and another kind can be chosen. The mark is an
    // underline, so index 1 is off while index 0, "Highlight", is on.
    EXPECT_TRUE(kinds.at(0)->isEnabled());
    EXPECT_FALSE(kinds.at(1)->isEnabled());

    // 50 %: alpha 0.5, announced with the annotation as it was; the swatch shows the checkerboard.
    QList<OVNotification> posted;
    OVNotificationCenter::defaultCenter()->addObserver(reader.get(), kPVAnnotationChangedNotification,
                                                       [&posted](const OVNotification &notification) { posted << notification; });
    const PVMenuItemList opacity = PVAnnotationMenu::opacityMenuItemsForAnnotation(page, square, QColor(Qt::red));
    ASSERT_EQ(pageMenusTitles(opacity), QStringList({"25 %", "50 %", "75 %", "100 %"}));
    // Runs the item's action directly, without a menu on screen. Index 1 is "50 %", and the action
    // edits the page's menu annotation.
    opacity.at(1)->performBlock();
    const PVAnnotationRef edited = PVAnnotationMenu::menuAnnotation(page);
    ASSERT_TRUE(edited);
    EXPECT_DOUBLE_EQ(edited->alpha(), 0.5);
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.last().userInfo.value(kPVAnnotationChangedNotificationKeyPathKey).toStringList(), QStringList({"alpha"}));
    EXPECT_TRUE(posted.last().userInfo.contains(kPVAnnotationChangedNotificationOriginalAnnotationKey));
    // pixelColor counts device pixels while the swatch is laid out in points, hence the factor. At
    // a ratio of 2, the points (5, 5) and (15, 5) are read at pixels (10, 10) and (30, 10).
    // Half-transparent red lets the board shine through, so the two differ; opaque red would give
    // the same colour twice.
    const QImage half = opacity.at(1)->image();
    const double dpr = half.devicePixelRatio();
    // Over a light square of the checkerboard and over a white one the red differs.
    EXPECT_NE(half.pixelColor(int(5 * dpr), int(5 * dpr)), half.pixelColor(int(15 * dpr), int(5 * dpr)));
    // A colour already set changes nothing.
    const qsizetype before = posted.size();
    EXPECT_EQ(PVAnnotationMenu::changeProperty(page, QStringLiteral("color"), edited->color()), nullptr);
    EXPECT_EQ(posted.size(), before);
    OVNotificationCenter::defaultCenter()->removeObserver(reader.get());

    // The 40-point preview line is clamped to 16 points.
    const QImage thick = PVAnnotationMenu::thicknessImage(Qt::red, 40);
    // Counts the red pixels down the middle column, which gives the line's thickness in device
    // pixels. The limits leave out a white background, whose green is 255, and pale edge pixels.
    // At a device pixel ratio of 2, a 16-point line gives about 32 such pixels, and the division
    // brings that back to 16.
    int red = 0;
    for (int y = 0; y < thick.height(); ++y)
        red += thick.pixelColor(thick.width() / 2, y).red() > 200 && thick.pixelColor(thick.width() / 2, y).green() < 60;
    EXPECT_NEAR(red / thick.devicePixelRatio(), 16, 1);
}

// Mostly plain geometry: these helpers return sizes and rectangles without a menu on screen. A
// reader is needed just for the stamps, whose size depends on how the page is turned.
TEST_F(PageMenusTest, PicturesStampsAndBoxesAreSizedAndKeptInsideThePage)
{
    struct Quality
    {
        QSizeF picture;
        QStringList titles;
    };
    // The aspect ratio is kept and the result rounded: 3000 × 2000 at a width of 800 gives 533,
    // and at 1024 gives 683. The upright 900 × 1000 picture goes down to 600 × 667 and gets no
    // medium choice. The highest quality is the picture's own size. An 800 × 600 picture offers
    // nothing to choose.
    for (const Quality &q : {Quality{QSizeF(3000, 2000), {"Low Quality (800 x 533)", "Medium Quality (1024 x 683)", "High Quality (3000 x 2000)"}},
                             Quality{QSizeF(900, 1000), {"Low Quality (600 x 667)", "High Quality (900 x 1000)"}},
                             Quality{QSizeF(800, 600), {}}}) {
        QStringList titles;
        for (const auto &choice : PVAnnotationMenu::imageQualityChoices(q.picture))
            titles << choice.title();
        EXPECT_EQ(titles, q.titles);
    }

    // A box wider than the page lies inside it, 5 points to spare on each side.
    const QRectF page(0, 0, 600, 800);
    // The page is 600 wide, so 590 remain between the margins. The box is scaled by 590 / 900 in
    // both directions, which takes its height from 90 to 59, so the shape is kept rather than the
    // sides being cut off.
    const QRectF inside = PVAnnotationMenu::rectInsidePage(QRectF(-50, 100, 900, 90), page);
    EXPECT_GE(inside.left(), 5);
    EXPECT_LE(inside.right(), 595);
    EXPECT_NEAR(inside.width(), 590, 1);
    EXPECT_NEAR(inside.height(), 59, 1);
    // Two points from the left edge: moved right to 5.
    EXPECT_EQ(PVAnnotationMenu::rectInsidePage(QRectF(2, 100, 40, 20), page).left(), 5);

    PVPageView *upright = showBlankPage(0);
    PVStampAnnotation plain(QStringLiteral("Approved"));
    const auto stamp = PVAnnotationMenu::stampFromTemplate(upright, plain, std::nullopt);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->boundingBox().size(), QSizeF(200, 70));
    // Without a point: centred on the page.
    EXPECT_EQ(stamp->boundingBox().center(), QPointF(300, 400));
    // Showing the second page destroys the first reader, so `upright` is not used below this
    // point.
    PVPageView *turned = showBlankPage(90);
    // On a page turned by 90 degrees the sides of the box are swapped in PDF coordinates, so the
    // stamp still appears wider than tall to the reader.
    EXPECT_EQ(PVAnnotationMenu::stampFromTemplate(turned, plain, std::nullopt)->boundingBox().size(), QSizeF(70, 200));
}

// Runs the whole path of a stamp: long press, create menu, picker in a popover, new annotation,
// saved file. The pressed point has to survive from the first step to the placement.
TEST_F(PageMenusTest, AStampChosenFromTheCreateMenusPickerLandsWhereThePageWasPressedAndIsSaved)
{
    setIdiom("pad");
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    reader->document()->setEditableAnnotationTypes({"Stamp"});
    QWidget *viewport = page->scrollView()->viewport();
    const QPointF pressed(250, 400);
    const QPointF at(page->mapTo(viewport, pressed.toPoint()));
    pageMenusMouse(viewport, QEvent::MouseButtonPress, at);
    ASSERT_TRUE(TestWait::until([&] { return page->findChild<QWidget *>(QStringLiteral("PVTextSelectionView")) != nullptr; }, 20000));
    pageMenusMouse(viewport, QEvent::MouseButtonRelease, at);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    menu->menuBar()->findChild<QToolButton *>(QStringLiteral("Stamp"))->click();

    // The picker opens in the reader's popover beside the pressed point, not as a window of its own.
    PVStampViewController *picker = nullptr;
    // Waits for three things in turn: a popover, a visible picker inside it, and at least one cell
    // in the picker. The popover is asked for again on each try, because it may not exist yet.
    ASSERT_TRUE(TestWait::until([&] {
        picker = reader->popoverController() ? reader->popoverController()->findChild<PVStampViewController *>() : nullptr;
        return picker && picker->isVisible() && !picker->cells().isEmpty();
    }, 20000));
    EXPECT_FALSE(picker->isWindow());
    const QRect card(reader->popoverController()->mapTo(reader.get(), QPoint(0, 0)), reader->popoverController()->size());
    const QPoint pressedInReader = page->mapTo(reader.get(), pressed.toPoint());
    // The card's centre has to be within one card width of the press horizontally, so the popover
    // is anchored near the point without the test fixing its exact place.
    EXPECT_LT(std::abs(card.center().x() - pressedInReader.x()), card.width()) << "card " << card.x() << "," << card.y();
    if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty()) {
        reader->grab().save(QDir(folder).filePath(QStringLiteral("stamp-picker-day.png")));
        OVThemeManager::sharedThemeManager()->nextTheme();
        QApplication::processEvents();
        reader->grab().save(QDir(folder).filePath(QStringLiteral("stamp-picker-night.png")));
        OVThemeManager::sharedThemeManager()->nextTheme();
    }

    PVStampCell *cell = picker->cells().first();
    // Read before the click, because choosing a stamp closes the popover and the cell may go with
    // it.
    const QString subject = cell->annotation()->subject();
    pageMenusClick(cell, QPointF(cell->width() / 2.0, cell->height() / 2.0));
    ASSERT_TRUE(TestWait::until([&] { return !reader->popoverController(); }, 20000));
    const QList<PVAnnotationRef> stamps = live(PVAnnotationTypeStamp);
    ASSERT_EQ(stamps.size(), 1);
    EXPECT_EQ(std::static_pointer_cast<PVStampAnnotation>(stamps.first())->subject(), subject);
    // `pressed` was a point on the zoomed page, so it is divided by the zoom scale as in the paste
    // test. The stamp's centre, not its corner, has to land there.
    const QPointF centre = PVConvertViewPointToPDFPoint(0, pressed / page->zoomScale(), page->pageInfo()->pageRect(), page->bounds());
    EXPECT_NEAR(stamps.first()->boundingBox().center().x(), centre.x(), 1);
    EXPECT_NEAR(stamps.first()->boundingBox().center().y(), centre.y(), 1);
    // The new stamp is selected with its menu shown.
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page), stamps.first());

    ASSERT_TRUE(reader->document()->saveChangedAnnotationsWithError());
    // Poppler reads the file afresh, so this count covers what was written. The comparison adds 1
    // for each stamp found, and on failure the whole list is printed.
    const QJsonArray found = AnnotationTestSupport::popplerAnnotations(reader->document()->fileURL().toLocalFile(), 0);
    int saved = 0;
    for (const QJsonValue &value : found)
        saved += value.toObject().value("type").toString() == QLatin1String("POPPLER_ANNOT_STAMP");
    EXPECT_EQ(saved, 1) << QJsonDocument(found).toJson().toStdString();
}

// The rectangle is not placed at the press. The menu item switches the annotation toolbar to its
// rectangle mode, the shape is dragged out on a drawing view over the page, and "done" turns it
// into an annotation and takes the toolbar away again.
TEST_F(PageMenusTest, ARectangleFromTheCreateMenuBringsTheDrawingBarForOneDrawingAndIsSaved)
{
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    // The editable kind is called "Square", while its menu entry is titled "Rectangle".
    reader->document()->setEditableAnnotationTypes({"Square", "Ink"});
    QWidget *viewport = page->scrollView()->viewport();
    const QPointF at(page->mapTo(viewport, QPoint(300, 300)));
    pageMenusMouse(viewport, QEvent::MouseButtonPress, at);
    ASSERT_TRUE(TestWait::until([&] { return page->findChild<QWidget *>(QStringLiteral("PVTextSelectionView")) != nullptr; }, 20000));
    pageMenusMouse(viewport, QEvent::MouseButtonRelease, at);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    menu->menuBar()->findChild<QToolButton *>(QStringLiteral("Rectangle"))->click();

    // The bar shows in its drawing mode with a drawing view over the page.
    auto *toolbar = reader->findChild<PVAnnotationToolbar *>();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(toolbar->toolbarMode(), PVAnnotationToolbar::ModeRectangle);
    PVDrawView *drawView = toolbar->drawViewForPage(0);
    ASSERT_NE(drawView, nullptr);
    ASSERT_TRUE(drawView->isVisible());
    // The first point is the press and the other two are moves with the button held. The release
    // follows after the loop at the last point, so the drag runs from (100, 100) to (300, 250).
    for (const QPointF &point : {QPointF(100, 100), QPointF(200, 150), QPointF(300, 250)}) {
        const bool press = point == QPointF(100, 100);
        pageMenusMouse(drawView, press ? QEvent::MouseButtonPress : QEvent::MouseMove, point);
    }
    pageMenusMouse(drawView, QEvent::MouseButtonRelease, QPointF(300, 250));
    // The done item is an action, so the toolbar is asked for the widget that stands for it, and
    // that widget is clicked like any other button.
    QWidget *done = toolbar->widgetForAction(toolbar->doneDrawingItem());
    ASSERT_NE(done, nullptr);
    pageMenusClick(done, QRectF(done->rect()).center());

    // One drawing: the bar goes again once it is done.
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_EQ(toolbar->toolbarMode(), PVAnnotationToolbar::ModeNone);
    ASSERT_EQ(live(PVAnnotationTypeShape).size(), 1);
    ASSERT_TRUE(reader->document()->saveChangedAnnotationsWithError());
    const QJsonArray found = AnnotationTestSupport::popplerAnnotations(reader->document()->fileURL().toLocalFile(), 0);
    int squares = 0;
    for (const QJsonValue &value : found)
        squares += value.toObject().value("type").toString() == QLatin1String("POPPLER_ANNOT_SQUARE");
    EXPECT_EQ(squares, 1) << QJsonDocument(found).toJson().toStdString();
}

// Follows a text from typing to copying, pasting and saving. Each step relies on the one before:
// editing has to end before the box shows a menu, and the copy has to be on the clipboard before
// the second long press offers "Paste".
TEST_F(PageMenusTest, AFreeTextTypedFromTheCreateMenuIsSavedAndItsCopyPastesWhereThePageIsPressedNext)
{
    setIdiom("phone");
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    reader->document()->setEditableAnnotationTypes({"FreeText", "Square"});
    QGuiApplication::clipboard()->clear();
    QWidget *viewport = page->scrollView()->viewport();
    PVMenuController *menu = PVMenuController::sharedMenuController();
    // `inPage` is a point on the zoomed page widget. The release is held back until the loupe is
    // visible, and the menu is waited for after it, because it need not be there as soon as the
    // release has been handled.
    const auto longPress = [&](QPoint inPage) {
        const QPointF at(page->mapTo(viewport, inPage));
        pageMenusMouse(viewport, QEvent::MouseButtonPress, at);
        // Held until the press has become a long one: the loupe shows.
        EXPECT_TRUE(TestWait::until([&] { return PVLoupeView::isSharedLoupeLoaded() && PVLoupeView::sharedLoupe()->alpha() > 0; }, 20000));
        pageMenusMouse(viewport, QEvent::MouseButtonRelease, at);
        EXPECT_TRUE(TestWait::until([&] { return menu->isMenuVisible(); }, 20000));
    };
    // Looks up a menu button by its object name and clicks it. A missing menu bar or button fails
    // with the titles that were there instead. The ASSERT leaves just this lambda, so the test
    // body goes on with its next line.
    const auto tapItem = [&](const char *title) {
        QToolButton *button = menu->menuBar() ? menu->menuBar()->findChild<QToolButton *>(QLatin1String(title)) : nullptr;
        ASSERT_NE(button, nullptr) << title << " in " << menu->menuItemTitles().join(", ").toStdString();
        button->click();
    };

    longPress(QPoint(200, 250));
    tapItem("Free Text");
    QList<PVAnnotationRef> boxes = live(PVAnnotationTypeFreeText);
    ASSERT_EQ(boxes.size(), 1);
    auto *typing = qobject_cast<PVFreeTextAnnotationView *>(page->cachedAnnotationViewForAnnotation(boxes.first()));
    ASSERT_NE(typing, nullptr);
    ASSERT_TRUE(typing->isEditing());
    // Keys are sent to whatever widget has the focus. This also checks that choosing "Free Text"
    // puts the cursor in the new box without a further click.
    QWidget *field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    for (const QChar c : QStringLiteral("RWY 27 closed")) {
        // The key code is 0 and the character travels as the event's text, so the field has to
        // take its input from the text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
    // No menu pops over the text while it is typed.
    PVAnnotationMenu::showMenuForAnnotation(page, boxes.first(), false);
    EXPECT_FALSE(menu->isMenuVisible());
    // Ending the edit hands the typed text to the annotation. The live list is read again
    // afterwards, so the check uses what the document now holds.
    typing->endEditing();
    boxes = live(PVAnnotationTypeFreeText);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->contents(), QStringLiteral("RWY 27 closed"));

    // Its menu's Copy, then a long press elsewhere and Paste: a second box with the same text there.
    PVAnnotationMenu::setMenuAnnotation(page, boxes.first());
    PVAnnotationMenu::showMenuForAnnotation(page, boxes.first(), false);
    ASSERT_TRUE(menu->isMenuVisible());
    tapItem("Copy");
    // Copying an annotation stores it in the application's own format. That is how "Paste" can
    // bring back a box, and not just a piece of text.
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kPVAnnotationPasteboardType));
    // The box is deselected so that the next long press concerns the empty page and not the
    // selected mark.
    page->setSelectedAnnotation(nullptr);
    longPress(QPoint(350, 600));
    EXPECT_EQ(menu->menuItemTitles().value(0), QStringLiteral("Paste"));
    tapItem("Paste");
    boxes = live(PVAnnotationTypeFreeText);
    ASSERT_EQ(boxes.size(), 2);
    const QPointF centre = PVConvertViewPointToPDFPoint(0, QPointF(350, 600) / page->zoomScale(), page->pageInfo()->pageRect(), page->bounds());
    // The order of the two boxes in the document is not assumed. The pasted one is the box that
    // contains the pressed point; if neither did, the centre checks below would fail.
    const PVAnnotationRef pasted = boxes.first()->boundingBox().contains(centre) ? boxes.first() : boxes.last();
    EXPECT_EQ(pasted->contents(), QStringLiteral("RWY 27 closed"));
    EXPECT_NEAR(pasted->boundingBox().center().x(), centre.x(), 1);
    EXPECT_NEAR(pasted->boundingBox().center().y(), centre.y(), 1);

    ASSERT_TRUE(reader->document()->saveChangedAnnotationsWithError());
    const QJsonArray found = AnnotationTestSupport::popplerAnnotations(reader->document()->fileURL().toLocalFile(), 0);
    int typed = 0;
    // Counts free texts that have both the type and the exact contents, so the original and its
    // copy give 2.
    for (const QJsonValue &value : found)
        typed += value.toObject().value("type").toString() == QLatin1String("POPPLER_ANNOT_FREE_TEXT") &&
                 value.toObject().value("contents").toString() == QLatin1String("RWY 27 closed");
    EXPECT_EQ(typed, 2) << QJsonDocument(found).toJson().toStdString();
}

// The colour picker acts on the selected mark. If it stayed open while the selection moved from
// the first square to the second, the next colour picked would go to the wrong one.
TEST_F(PageMenusTest, AnotherMarkTappedWhileAPickerIsOpenClosesThePickerSoItCannotRecolourIt)
{
    setIdiom("pad");
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    QList<std::shared_ptr<PVShapeAnnotation>> squares;
    // The boxes are in PDF coordinates and lie well apart, so a click on the centre of the second
    // cannot hit the first.
    for (const QRectF &box : {QRectF(100, 600, 120, 80), QRectF(300, 200, 120, 80)}) {
        auto square = std::make_shared<PVShapeAnnotation>();
        square->setBoundingBox(box);
        square->setColor(Qt::blue);
        reader->document()->addAnnotations({square}, 0);
        page->addAnnotation(square, false);
        squares << square;
    }
    PVAnnotationMenu::showMenuForAnnotation(page, squares.first(), false);
    PVAnnotationMenu::showColorPickerForAnnotation(page, squares.first(), false);
    ASSERT_TRUE(TestWait::until([&] { return reader->popoverController() && reader->popoverController()->isVisible(); }, 20000));

    QWidget *viewport = page->scrollView()->viewport();
    // rectForAnnotationInPDFView gives the rectangle in the reader's coordinates. The viewport
    // receives the click, so the centre is mapped from the reader into the viewport.
    const QPointF second = viewport->mapFrom(reader.get(), PVAnnotationMenu::rectForAnnotationInPDFView(page, squares.last()).center().toPoint());
    pageMenusClick(viewport, second);
    // The selection has to move to the second square first. The popover is waited for separately,
    // since it may take some turns of the event loop to disappear.
    ASSERT_TRUE(TestWait::until([&] { return PVAnnotationMenu::menuAnnotation(page) == squares.last(); }, 20000));
    EXPECT_TRUE(TestWait::until([&] { return !reader->popoverController(); }, 20000));
    EXPECT_TRUE(PVMenuController::sharedMenuController()->isMenuVisible());
}

// Two strokes on the signature pad become one ink annotation, scaled down and centred on the point
// the pad was opened for.
TEST_F(PageMenusTest, ASignatureDrawnOnThePadLandsAsInkAtAQuarterOfItsSizeAndPopplerReadsIt)
{
    PVPageView *page = showBlankPage(0, QSize(1000, 1300));
    ASSERT_NE(page, nullptr);
    reader->document()->setEditableAnnotationTypes({"Signature", "Ink"});
    PVSignatureStore::sharedSignatureStore()->setSignatureSavingEnabled(false);
    const QPointF at(300, 300);
    PVAnnotationMenu::showNewSignatureMenuAtPoint(page, at);
    PVSignatureViewController *pad = nullptr;
    // The pad is looked for under the reader's window and not in its popover, and it has to be
    // visible before strokes can be sent to it.
    ASSERT_TRUE(TestWait::until([&] {
        pad = reader->window()->findChild<PVSignatureViewController *>();
        return pad && pad->isVisible();
    }));
    QApplication::processEvents();
    // Two strokes 400 points wide by mouse.
    for (const QList<QPointF> &stroke : {QList<QPointF>{QPointF(100, 200), QPointF(250, 150), QPointF(500, 250)},
                                         QList<QPointF>{QPointF(120, 300), QPointF(500, 300)}}) {
        // Runs one step past the last point so that the release is sent there a second time. For
        // the first stroke: press at (100, 200), moves to (250, 150) and (500, 250), then release
        // at (500, 250). std::min keeps the index inside the list in that extra step.
        for (qsizetype i = 0; i <= stroke.size(); ++i) {
            const bool press = i == 0, release = i == stroke.size();
            pageMenusMouse(pad->drawView(), press ? QEvent::MouseButtonPress : release ? QEvent::MouseButtonRelease : QEvent::MouseMove,
                           stroke.at(std::min(i, stroke.size() - 1)));
        }
    }
    // Read before "done" is clicked, because the pad may be gone afterwards.
    const double padWidth = pad->drawView()->width();
    pad->doneButton()->click();
    const QList<PVAnnotationRef> inks = live(PVAnnotationTypeInk);
    ASSERT_EQ(inks.size(), 1);
    // The scale depends on how wide the pad is compared with the page. A pad 300 wide on a page
    // 600 wide would give 300 / 1200 = 0.25. The strokes run from x 100 to x 500, so the expected
    // width would then be 402 × 0.25 = 100.5.
    const double factor = padWidth / (2.0 * page->bounds().width());
    const QRectF box = inks.first()->boundingBox();
    EXPECT_NEAR(box.width(), (400 + 2) * factor, 3);
    // `at` went straight to the menu call and not through a mouse event, so it is already in
    // unzoomed page units and is not divided by the zoom scale.
    const QPointF centre = PVConvertViewPointToPDFPoint(0, at, page->pageInfo()->pageRect(), page->bounds());
    EXPECT_NEAR(box.center().x(), centre.x(), 1);
    EXPECT_NEAR(box.center().y(), centre.y(), 1);

    ASSERT_TRUE(reader->document()->saveChangedAnnotationsWithError());
    const QJsonArray found = AnnotationTestSupport::popplerAnnotations(reader->document()->fileURL().toLocalFile(), 0);
    bool ink = false;
    for (const QJsonValue &value : found)
        ink |= value.toObject().value("type").toString() == QLatin1String("POPPLER_ANNOT_INK");
    EXPECT_TRUE(ink) << QJsonDocument(found).toJson().toStdString();
    // The store is shared by the process, so saving is switched on again for the tests that
    // follow.
    PVSignatureStore::sharedSignatureStore()->setSignatureSavingEnabled(true);
}

// Feeds the paste four kinds of unusable data under the application's own clipboard format. Each
// has to return null, leave the page empty and write a warning to the log. A genuine copy pasted
// at the end shows that the data, and not the set-up, was the reason.
TEST_F(PageMenusTest, HostilePastesWarnAndPasteNothing)
{
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    // A real copy to tamper with.
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(100, 100, 80, 60));
    ASSERT_TRUE(square->copyToClipboard());
    // The bytes are kept in a variable because the second copy below replaces the clipboard's
    // contents.
    const QByteArray archive = QGuiApplication::clipboard()->mimeData()->data(kPVAnnotationPasteboardType);
    ASSERT_FALSE(archive.isEmpty());
    QByteArray foreign = archive;
    foreign.replace("PVShapeAnnotation", "PVSecretAnnotation");
    auto huge = std::make_shared<PVShapeAnnotation>();
    // 1e308 is still a finite double, the limit being about 1.8e308, but adding two such lengths
    // overflows to infinity. The box can thus be archived as a number and still be useless for
    // geometry.
    huge->setBoundingBox(QRectF(0, 0, 1e308, 1e308));
    ASSERT_TRUE(huge->copyToClipboard());
    const QByteArray enormous = QGuiApplication::clipboard()->mimeData()->data(kPVAnnotationPasteboardType);

    QStringList lines;
    // The observer writes into `lines` by reference, so it has to be removed while that list
    // exists. The loop below uses EXPECT and no ASSERT, so a failed case does not skip the
    // removal.
    const int token = OVLog::addObserver([&lines](OVLog::Level, const QDateTime &, const QString &line) { lines << line; });
    struct Case
    {
        const char *name;
        QByteArray data;
    };
    for (const Case &c : {Case{"garbage", QByteArray(4096, '\x7f')}, Case{"100 MB", QByteArray(100 * 1024 * 1024, 'a')},
                          Case{"unknown class", foreign}, Case{"1e308 box", enormous}}) {
        SCOPED_TRACE(c.name);
        // A new object for each case, since the clipboard takes over the one it is given.
        auto *data = new QMimeData;
        data->setData(kPVAnnotationPasteboardType, c.data);
        pageMenusSetClipboard(data);
        EXPECT_EQ(PVAnnotationMenu::pasteAtPoint(page, QPointF(100, 100)), nullptr);
        EXPECT_TRUE(live(PVAnnotationTypeAll).isEmpty());
    }
    OVLog::removeObserver(token);
    // Four cases, so at least four matching lines. More are accepted, as one paste may log more
    // than once.
    EXPECT_GE(lines.filter(QStringLiteral("Clipboard contained invalid data")).size(), 4) << lines.join('\n').toStdString();

    // The untampered copy pastes.
    auto *data = new QMimeData;
    data->setData(kPVAnnotationPasteboardType, archive);
    pageMenusSetClipboard(data);
    const PVAnnotationRef pasted = PVAnnotationMenu::pasteAtPoint(page, QPointF(100, 100));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->boundingBox().size(), QSizeF(80, 60));
    EXPECT_EQ(live(PVAnnotationTypeShape).size(), 1);
}

}

namespace {

// The choice of a file and of a quality are both answered by the test: a provider returns a fixed
// path in place of the photo picker, and the action sheet's button is clicked directly.
TEST_F(PageMenusTest, APictureFromTheAlbumIsOfferedAtItsQualitiesAndPlacedWhereThePageWasPressed)
{
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    reader->document()->setEditableAnnotationTypes({"Image", "Stamp"});
    const QString album = QDir(appHome().rootPath()).filePath(QStringLiteral("album"));
    QDir().mkpath(album);
    QImage picture(3000, 2000, QImage::Format_RGB32);
    picture.fill(QColor(20, 90, 160));
    const QString file = QDir(album).filePath(QStringLiteral("runway.png"));
    ASSERT_TRUE(picture.save(file));
    // The provider is set for the whole process and captures the path by value. It is reset to
    // null after the picture has been chosen.
    OVPhotoLibrary::setPickPathProvider([file](QWidget *, const QString &) { return file; });

    const QPointF at(300, 400);
    const PVMenuItemList items = PVAnnotationMenu::menuItemsForNewAnnotationAtPoint(page, at);
    // The position of "Image" is looked up by title, because entries such as "Paste" can shift it.
    const qsizetype image = pageMenusTitles(items).indexOf(QStringLiteral("Image"));
    ASSERT_GE(image, 0);
    items.at(image)->performBlock();
    PVActionSheet *sheet = nullptr;
    // The sheet is searched among all widgets of the application, so the test does not depend on
    // who its parent is. There is no wait: it has to be visible as soon as the item's action
    // returns.
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *found = qobject_cast<PVActionSheet *>(widget); found && found->isVisible())
            sheet = found;
    ASSERT_NE(sheet, nullptr);
    QStringList titles;
    QPushButton *low = nullptr;
    for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
        titles << button->text();
        if (button->text().startsWith(QStringLiteral("Low Quality")))
            low = button;
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("Medium Quality (1024 x 683)"))) << titles.join(", ").toStdString();
    ASSERT_NE(low, nullptr);
    low->click();
    OVPhotoLibrary::setPickPathProvider(nullptr);

    const QList<PVAnnotationRef> stamps = live(PVAnnotationTypeStamp);
    ASSERT_EQ(stamps.size(), 1);
    const auto stamp = std::dynamic_pointer_cast<PVStampAnnotation>(stamps.first());
    // The stored picture has the size of the chosen low quality, so the 3000 × 2000 original does
    // not go into the document.
    EXPECT_EQ(stamp->image().size(), QSize(800, 533));
    EXPECT_EQ(stamp->subject(), QStringLiteral("Image Stamp"));
    // A third of the size that fits the 600 × 800 page, centred on the press.
    EXPECT_NEAR(stamp->boundingBox().width(), 200, 1);
    // 800 × 533 scaled to the page width of 600 is about 600 × 400, and a third of that is 200 ×
    // 133.3.
    EXPECT_NEAR(stamp->boundingBox().height(), 133.3, 1);
    const QPointF centre = PVConvertViewPointToPDFPoint(0, at, page->pageInfo()->pageRect(), page->bounds());
    EXPECT_NEAR(stamp->boundingBox().center().x(), centre.x(), 1);
    EXPECT_NEAR(stamp->boundingBox().center().y(), centre.y(), 1);
}

}

namespace {

// Takes a box that is already stored in the file through a colour and a font change, each made in
// a picker, and checks both in the saved PDF. Saving first matters: edits to a stored mark behave
// differently from edits to one just created.
TEST_F(PageMenusTest, TheColourAndFontPickersAnswersLandOnTheMarkAndAreSaved)
{
    setIdiom("pad");
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    // A stored free text: every edit goes to a fresh copy that replaces it.
    auto box = std::make_shared<PVFreeTextAnnotation>();
    box->setContents(QStringLiteral("Gate B12"));
    box->setBoundingBox(QRectF(100, 500, 200, 80));
    reader->document()->addAnnotations({box}, 0);
    ASSERT_TRUE(reader->document()->saveChangedAnnotationsWithError());
    // The box as the document now holds it, read from the file.
    const PVAnnotationRef stored = live(PVAnnotationTypeFreeText).value(0);
    ASSERT_TRUE(stored);
    // From here on `box` is the annotation the document holds after saving, not the object created
    // above. Comparing with the old object would miss the replacement that is checked below.
    box = std::dynamic_pointer_cast<PVFreeTextAnnotation>(stored);
    ASSERT_TRUE(box);
    QList<OVNotification> posted;
    OVNotificationCenter::defaultCenter()->addObserver(reader.get(), kPVAnnotationChangedNotification,
                                                       [&posted](const OVNotification &notification) { posted << notification; });
    // Finds a visible widget by class name among all widgets, whatever its parent is. It returns
    // null while there is none, so it can be polled from a wait.
    const auto picked = [] (const char *type) -> QWidget * {
        for (QWidget *widget : QApplication::allWidgets())
            if (widget->inherits(type) && widget->isVisible())
                return widget;
        return nullptr;
    };

    // The saved file is shown anew: the page view of the page once it is laid out.
    const auto settledPage = [&] {
        // Writes the result into the outer `page`. After a save the earlier pointer may belong to
        // a view that is no longer shown, so it is fetched anew and used once it is visible and
        // has a size.
        EXPECT_TRUE(TestWait::until([&] {
            page = reader->pageViewForPage(0);
            return page && !page->bounds().isEmpty() && page->isVisible();
        }, 20000));
        return page;
    };
    // Color... → Custom...: the picker opens over the box; a swatch clicked colours it.
    PVAnnotationMenu::showMenuForAnnotation(settledPage(), box, false);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    menu->menuBar()->findChild<QToolButton *>(QStringLiteral("Color..."))->click();
    // The first click puts the colour list in the menu's place, so the menu bar is asked for again
    // here. A button pointer from before that click would not do.
    menu->menuBar()->findChild<QToolButton *>(QStringLiteral("Custom..."))->click();
    QWidget *picker = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (picker = picked("PVSimplePageViewController")) != nullptr; }));
    if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty()) {
        TestWait::processEventsFor(50);
        reader->grab().save(QDir(folder).filePath(QStringLiteral("mark-color-picker-day.png")));
        OVThemeManager::sharedThemeManager()->nextTheme();
        TestWait::processEventsFor(50);
        reader->grab().save(QDir(folder).filePath(QStringLiteral("mark-color-picker-night.png")));
        OVThemeManager::sharedThemeManager()->nextTheme();
    }
    // A card beside the box, at its full size.
    ASSERT_TRUE(reader->popoverController());
    const QRectF boxInReader = PVAnnotationMenu::rectForAnnotationInPDFView(page, box);
    const QRect card = reader->popoverController()->geometry();
    EXPECT_GE(card.height(), 560);
    // The card has to lie wholly below or wholly above the box, so the mark stays in view while it
    // is coloured. One unit of slack allows for rounding.
    EXPECT_TRUE(card.top() >= boxInReader.bottom() - 1 || card.bottom() <= boxInReader.top() + 1) << card.top() << " " << boxInReader.top();
    // Black is on no palette: it opens on the hue page. A click on the first dot turns to the
    // first palette; one of its swatches once it is laid out.
    auto *pager = qobject_cast<PVSimplePageViewController *>(picker);
    ASSERT_NE(pager, nullptr);
    pageMenusClick(pager->pageControl(), pager->pageControl()->dotCentre(0));
    PVColorView *swatch = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        // Takes the first swatch that is visible, laid out and of another colour than the box. The
        // box's own colour would be no use, since setting a colour that is already set changes
        // nothing and posts nothing.
        for (PVColorSelectionViewController *palette : picker->findChildren<PVColorSelectionViewController *>())
            for (PVColorView *view : palette->colorViews())
                if (view->isVisible() && !view->rect().isEmpty() && view->color() != box->color() && !swatch)
                    swatch = view;
        return swatch != nullptr;
    }));
    QColor chosen = swatch->color();
    // The swatch's colour is compared as opaque, because the mark's colour is expected without the
    // swatch's alpha.
    chosen.setAlphaF(1);
    pageMenusClick(swatch, QRectF(swatch->rect()).center());
    const PVAnnotationRef coloured = PVAnnotationMenu::menuAnnotation(page);
    ASSERT_TRUE(coloured);
    // A stored mark is not edited in place. The page's menu annotation is now a coloured copy, the
    // stored box is marked deleted, and the notification carries that box as the original.
    EXPECT_NE(coloured, PVAnnotationRef(box));
    EXPECT_TRUE(box->isDeleted());
    EXPECT_EQ(coloured->color(), chosen);
    EXPECT_EQ(PVAnnotationMenu::recentColors().value(0), chosen);
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.last().userInfo.value(kPVAnnotationChangedNotificationKeyPathKey).toStringList(), QStringList({"color"}));
    EXPECT_EQ(posted.last().userInfo.value(kPVAnnotationChangedNotificationOriginalAnnotationKey).value<PVAnnotationRef>(), PVAnnotationRef(box));
    // The picker stays for the next pick; the page under it stays touchable.
    EXPECT_TRUE(picker->isVisible());
    ASSERT_TRUE(reader->popoverController());
    // The reader's view is among the popover's passthrough views, so touches still reach the page
    // while the picker is open.
    EXPECT_TRUE(reader->popoverController()->passthroughViews().contains(PVAnnotationMenu::readerPassthroughView(reader.get())));
    reader->dismissPopoverAnimated(false);

    // Font...: the list opens; a family clicked becomes the box's font.
    PVAnnotationMenu::showMenuForAnnotation(settledPage(), coloured, false);
    ASSERT_TRUE(menu->isMenuVisible());
    QToolButton *fontButton = menu->menuBar()->findChild<QToolButton *>(QStringLiteral("Font..."));
    ASSERT_NE(fontButton, nullptr) << menu->menuItemTitles().join(", ").toStdString();
    fontButton->click();
    PVFontSelectorViewController *fonts = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (fonts = qobject_cast<PVFontSelectorViewController *>(picked("PVFontSelectorViewController"))) != nullptr; }));
    QListWidget *list = fonts->listWidget();
    ASSERT_GT(list->count(), 1);
    if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty()) {
        TestWait::processEventsFor(50);
        reader->grab().save(QDir(folder).filePath(QStringLiteral("mark-font-list-day.png")));
    }
    const auto freeText = std::dynamic_pointer_cast<PVFreeTextAnnotation>(coloured);
    // Skips rows that hold the box's present font, so that the click causes a real change. If row
    // 0 is the present font, row 1 is taken. The loop stops at the last row and so stays inside
    // the list.
    int row = 0;
    while (row < list->count() - 1 && fonts->fontFamilyNames().value(row) == freeText->fontName())
        ++row;
    const QString family = fonts->fontFamilyNames().value(row);
    // visualItemRect is relative to the viewport, so the row has to be scrolled into view before
    // its centre can be clicked.
    list->scrollToItem(list->item(row));
    pageMenusClick(list->viewport(), QRectF(list->visualItemRect(list->item(row))).center());
    // `freeText` is the same object as `coloured`. That copy has not been saved yet, so the font
    // is set on it directly, with no further replacement.
    EXPECT_EQ(freeText->fontName(), family);
    EXPECT_EQ(posted.last().userInfo.value(kPVAnnotationChangedNotificationKeyPathKey).toStringList(), QStringList({"fontName"}));
    reader->dismissPopoverAnimated(false);
    OVNotificationCenter::defaultCenter()->removeObserver(reader.get());

    // Saved and read back: one free text, in the chosen colour and font.
    ASSERT_TRUE(reader->document()->saveChangedAnnotationsWithError());
    const QString file = reader->document()->fileURL().toLocalFile();
    int boxes = 0;
    // Counts the free texts Poppler finds on the page, so a replaced box that was still shown
    // would make it 2.
    for (const QJsonValue &value : AnnotationTestSupport::popplerAnnotations(file, 0))
        boxes += value.toObject().value("type").toString() == QLatin1String("POPPLER_ANNOT_FREE_TEXT");
    EXPECT_EQ(boxes, 1);
    // The replaced box may stay in the file as an unused object: one of the boxes has both.
    QStringList appearances;
    // This goes through all objects of the file, including those no page refers to any more, and
    // collects the default appearance string of each free text.
    for (const QJsonValue &value : AnnotationTestSupport::qpdfObjects(file))
        if (value.toObject().value("value").toObject().value("/Subtype").toString() == QLatin1String("/FreeText"))
            appearances << value.toObject().value("value").toObject().value("/DA").toString();
    // "rg" is the PDF operator for an RGB fill colour with components from 0 to 1. Pure red would
    // read "1.000 0.000 0.000 rg".
    const QString rgb = QString::asprintf("%.3f %.3f %.3f rg", chosen.redF(), chosen.greenF(), chosen.blueF());
    // PDF font names are usually written without spaces, so a family such as "DejaVu Sans" may
    // appear as "DejaVuSans". Either form is accepted.
    const QString name = QString(family).remove(QLatin1Char(' '));
    const auto inChosenStyle = [&](const QString &appearance) { return appearance.contains(rgb) && (appearance.contains(name) || appearance.contains(family)); };
    // Exactly one box may have both the colour and the font. The replaced one lacks them even if
    // it is still in the file.
    EXPECT_EQ(std::count_if(appearances.cbegin(), appearances.cend(), inChosenStyle), 1) << appearances.join(" | ").toStdString();
}

}

namespace {

// An app's delegate: drops "Copy" from mark menus, offers nothing on empty space, and refuses
// selections of more than one glyph while hearing each selection.
class PageMenusDelegate : public PVViewControllerDelegate
{
public:
    PVMenuItemList pdfViewControllerShouldShowMenuItemsForAnnotation(PVViewController *, const PVMenuItemList &items, const QRectF &,
                                                                     const PVAnnotationRef &annotation, const QRectF &rect, PVPageView *) override
    {
        // Recorded before the answer is chosen, so requests that get an empty menu are noted as
        // well.
        askedRects << rect;
        // No annotation means the menu for empty space was asked for. Returning an empty list
        // keeps that menu from appearing.
        if (!annotation)
            return {};
        PVMenuItemList kept;
        for (const PVMenuItemRef &item : items)
            if (item->identifier() != QLatin1String("Copy"))
                kept << item;
        return kept;
    }
    bool pdfViewControllerShouldSelectText(PVViewController *, const QString &, const PVGlyphList &glyphs, const QRectF &, PVPageView *) override
    {
        // An empty selection passes too, so clearing the selection is not refused.
        return glyphs.size() <= 1;
    }
    void pdfViewControllerDidSelectText(PVViewController *, const QString &text, const PVGlyphList &, const QRectF &, PVPageView *) override
    {
        selected << text;
    }
    // The rectangles of the menu requests, in the order they came in.
    QList<QRectF> askedRects;
    QStringList selected;
};

// Uses one delegate for both of its roles: filtering menu items and deciding on text selections.
TEST_F(PageMenusTest, TheReadersDelegateShapesTheMenusAndMayRefuseASelection)
{
    setIdiom("pad");
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    // Lives on the stack of the test, while the reader lives until TearDown. The delegate is
    // therefore detached at the end of the body.
    PageMenusDelegate delegate;
    reader->setDelegate(&delegate);
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(100, 100, 80, 60));
    reader->document()->addAnnotations({square}, 0);
    PVAnnotationMenu::showMenuForAnnotation(page, square, false);
    PVMenuController *menu = PVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    // The pad's list for a shape without its "Copy"; the order of the rest is unchanged.
    EXPECT_EQ(menu->menuItemTitles(), QStringList({"Color...", "Fill Color...", "Opacity...", "Thickness...", "Note...", "Remove"}));
    EXPECT_EQ(delegate.askedRects.value(0), QRectF(100, 100, 80, 60));
    // Nothing for empty space: no create menu.
    EXPECT_FALSE(PVAnnotationMenu::showCreateMenuAtPoint(page, QPointF(300, 300)));
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_EQ(delegate.askedRects.value(1), QRectF());

    // A refused selection keeps the one before; each accepted one is heard with its text.
    auto glyph = [](const QString &content, double x) {
        // Glyphs are made by hand, as the blank page has no text. With a width of 8, the glyphs at
        // x 100 and x 108 stand side by side like neighbouring letters.
        auto made = std::make_shared<PVGlyph>();
        made->content = content;
        made->frame = QRectF(x, 700, 8, 12);
        return made;
    };
    PVTextSelectionView *selection = PVTextSelectionView::selectionViewForPageView(page);
    const PVGlyphList one = {glyph(QStringLiteral("A"), 100)};
    selection->setSelectedGlyphs(one);
    selection->setSelectedGlyphs({glyph(QStringLiteral("B"), 100), glyph(QStringLiteral("C"), 108)});
    // The two-glyph selection was refused, so the single "A" is still selected and the delegate
    // has heard of no other text.
    EXPECT_EQ(selection->selectedGlyphs(), one);
    EXPECT_EQ(delegate.selected, QStringList({"A"}));
    reader->setDelegate(nullptr);
}

}

namespace {

// Covers two ways in which a separate controller reaches the selected mark: through the page
// view's picker delegate for a style, and through the note editor for a removal.
TEST_F(PageMenusTest, TheStyleSheetsChangeAndTheNoteEditorsRemovalReachTheSelectedMark)
{
    setIdiom("pad");
    PVPageView *page = showBlankPage();
    ASSERT_NE(page, nullptr);
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setBoundingBox(QRectF(100, 100, 80, 60));
    reader->document()->addAnnotations({square}, 0);
    PVAnnotationMenu::showMenuForAnnotation(page, square, false);
    ASSERT_EQ(PVAnnotationMenu::menuAnnotation(page), PVAnnotationRef(square));

    // A style sheet editing a copy of its own tells the page view, which sets the value on the mark.
    QList<OVNotification> posted;
    OVNotificationCenter::defaultCenter()->addObserver(reader.get(), kPVAnnotationChangedNotification,
                                                       [&posted](const OVNotification &notification) { posted << notification; });
    // The sheet holds a copy, so changing the alpha there does not touch the mark by itself. The
    // value reaches the mark through the delegate made for this page view, which is what the next
    // check reads.
    PVAnnotationStyleViewController sheet(square->copyAnnotation(), PVPageViewPickerDelegate::forPageView(page));
    sheet.setAlpha(0.25);
    EXPECT_DOUBLE_EQ(PVAnnotationMenu::menuAnnotation(page)->alpha(), 0.25);
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.last().userInfo.value(kPVAnnotationChangedNotificationKeyPathKey).toStringList(), QStringList({"alpha"}));
    OVNotificationCenter::defaultCenter()->removeObserver(reader.get());

    // Note... opens the editor beside the mark; its removal closes it and clears the selection.
    PVMenuController::sharedMenuController()->menuBar()->findChild<QToolButton *>(QStringLiteral("Note..."))->click();
    PVNoteAnnotationController *editor = nullptr;
    // The editor is searched again on each try, because it need not exist yet when the click
    // returns.
    ASSERT_TRUE(TestWait::until([&] {
        editor = reader->findChild<PVNoteAnnotationController *>();
        return editor && editor->isVisible();
    }));
    // Takes the step that follows the user's confirmation, so no dialog has to be answered here.
    editor->confirmDeleteAnnotation();
    EXPECT_TRUE(square->isDeleted());
    EXPECT_TRUE(TestWait::until([&] { return !reader->popoverController(); }));
    // The page must not keep a removed mark as its menu annotation, or later menu actions would
    // still act on it.
    EXPECT_EQ(PVAnnotationMenu::menuAnnotation(page), nullptr);
}

}
