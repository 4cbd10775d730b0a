/*
 * Drives the annotation style sheet, the colour pickers and the hue wheel as live widgets, mostly
 * by synthetic mouse events, and checks what they report and what ends up in the annotation. The
 * helpers send press, move and release straight to a widget, and two listener classes stand in as
 * delegates and record the calls they get. One test goes the whole way: toolbar swatch, sheet in a
 * popover, colour picker, then a pen stroke read back from the document. Themes, user defaults,
 * the render queue, the style manager and the list of picker pages are shared by the whole
 * process, so the fixture or the test itself has to put them back.
 */
#include "core/OVDeviceIdiom.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"
#include "pdf/Annotations/PVStampAnnotation.h"
#include "pdf/Model/PVStyleManager.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/ColorPicker/PVColorSelectionViewController.h"
#include "pdfreader/ColorPicker/PVColorView.h"
#include "pdfreader/ColorPicker/PVHSVColorPickerController.h"
#include "pdfreader/ColorPicker/PVLoupeLayer.h"
#include "pdfreader/ColorPicker/PVSimplePageViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Style/PVAnnotationStyleViewController.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVUserDefaults.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include "AnnotationTestSupport.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Press and release at a point of the widget, as a mouse does.
void styleClick(QWidget *widget, QPointF at = QPointF(-1, -1))
{
    // A fatal assertion in a void helper leaves only the helper. The calling test runs on, so a
    // null widget here shows as this failure followed by whatever the missing click causes.
    ASSERT_NE(widget, nullptr);
    // A negative x is the mark for "no point given", and y is not looked at. A caller can
    // therefore not click left of the widget with this helper.
    if (at.x() < 0)
        at = QRectF(widget->rect()).center();
    // By Qt's convention buttons() is the state after the event: the left button is down at the
    // press and no longer among the held ones at the release, though button() names it both times.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, at, widget->mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        // sendEvent delivers before it returns, so the event may live on the stack and the caller
        // can check the effect on its next line without running the event loop.
        QApplication::sendEvent(widget, &event);
    }
}

// Drags the slider's handle by mouse to a point of its groove (x from its left).
void styleDragSlider(QSlider *slider, int toX)
{
    // The slider's own initStyleOption is protected, so the fields that decide where the handle
    // lies are copied by hand. Leave out the range or the position and the style would compute a
    // handle somewhere else, and the press would miss it.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    // Pressing the middle of the handle starts a drag. A press on the bare groove is a different
    // action in Qt, a step or a jump depending on the style.
    const QPointF from = QRectF(handle).center();
    // Only x travels; y stays on the handle's centre line, so the helper serves horizontal
    // sliders.
    const QPointF to(toX, from.y());
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, at, slider->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A stop half way gives the slider two moves, so the tests see a value change in steps and not
    // just one jump. During a move no button is the cause, but the left one is still held.
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Keeps what the sheet tells, in order.
class StyleSheetListener : public QObject, public PVAnnotationStyleViewControllerDelegate
{
public:
    QStringList heard;
    void annotationStyleControllerDidChangeProperty(PVAnnotationStyleViewController *, const QString &property) override { heard << property; }
};

// Answers a fixed colour in use and keeps the choices.
class StylePickerListener : public QObject, public PVColorSelectionViewControllerDelegate
{
public:
    // Starts as an invalid QColor, which the picker takes as "no colour in use".
    QColor current;
    QList<std::pair<QColor, bool>> chosen;
    QColor colorSelectionControllerSelectedColor(QWidget *, const QVariant &) override { return current; }
    void colorSelectionControllerDidSelectColor(QWidget *, const QColor &color, bool finished, const QVariant &) override
    {
        // The flag is kept beside the colour because the order and finish of the reports matter: a
        // wheel drag gives unfinished ones up to its release.
        chosen.append({color, finished});
    }
};

// Reads the titles from the cell models and not from the cell widgets. The preview row has an
// empty title, so it shows up as "" in the expected lists.
QStringList styleRowTitles(const PVStaticTableViewController &sheet, int section)
{
    QStringList titles;
    for (int row = 0; row < sheet.numberOfRowsInSection(section); ++row)
        titles << sheet.cellModelForIndexPath(section, row)->title;
    return titles;
}

// Grabs the widget once in day and once in night mode and checks that both renders give an image.
// The theme is shared and is not put back: whatever it was before, the night pass comes last.
void styleGrabBoth(QWidget *widget, const QString &name)
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        // Switches only when the current mode differs from the wanted one. Starting in day mode,
        // the first pass leaves the theme alone and the second calls nextTheme once; starting in
        // night mode, both passes call it.
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        // Lets updates queued by the theme change run first, so the grab shows the new theme.
        QApplication::processEvents();
        const QImage image = widget->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // Without the variable no file is written and the grab serves only as a rendering check.
        // With it, the name "style-sheet" gives style-sheet-day.png and style-sheet-night.png.
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name, mode)));
    }
}

// Gives each test its own home and known shared settings, and lets background rendering end before
// that home goes away.
class AnnotationStyleSheetTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so the defaults written below and the
        // cleanup both happen while the test home is in place.
        TestAppHomeFixture::SetUp();
        OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
        // The theme manager lives as long as the process, so only the first test that finds it
        // without a theme has to configure it.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        // The order matters: cancel first so that no queued job keeps the wait going, then wait
        // for running jobs and for the thread pool, and only then deliver the events those threads
        // may have posted to this one.
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        // The shared style manager outlives the test home: what the pen's strokes recorded goes,
        // so later tests start from no recent colours.
        PVStyleManager *styles = PVStyleManager::sharedStyleManager();
        // An invalid QVariant stands for "nothing recorded". The shared colour is stored under the
        // same name as property and as group, the pen's three values under the group "Ink".
        styles->setLastUsedValue(QVariant(), QStringLiteral("globalAnnotationColor"), QStringLiteral("globalAnnotationColor"));
        for (const QString &property : {QStringLiteral("color"), QStringLiteral("lineWidth"), QStringLiteral("alpha")})
            styles->setLastUsedValue(QVariant(), property, QStringLiteral("Ink"));
        TestAppHomeFixture::TearDown();
    }
};

} // namespace

// Walks a table of annotation kinds and compares the sheet's sections, row titles and preferred
// size with the expected ones, without showing the sheet.
TEST_F(AnnotationStyleSheetTest, RowsFollowTheAnnotationKind)
{
    auto line = std::make_shared<PVLineAnnotation>();
    line->setTypeString(QStringLiteral("Line"));
    auto square = std::make_shared<PVShapeAnnotation>();
    square->setShapeType(PVShapeAnnotation::Square);
    // The heights follow one sum: 20 for the sheet, 20 for each section, 44 for each row, and 100
    // more when the preview row is there. Ink without preview is 20 + 20 + 3 * 44 = 172 and with
    // it 272; free text has three sections and six rows, 20 + 60 + 264 = 344.
    const struct
    {
        PVAnnotationRef annotation;
        // Asks for the preview row. The stamp and the null annotation ask for it too and still get
        // no section, so the flag alone adds nothing.
        bool preview;
        QList<QStringList> sections;
        int height;
    } cases[] = {
        {std::make_shared<PVInkAnnotation>(), true, {{"", "Color", "Opacity", "Thickness"}}, 272},
        {std::make_shared<PVInkAnnotation>(), false, {{"Color", "Opacity", "Thickness"}}, 172},
        {std::make_shared<PVFreeTextAnnotation>(), false, {{"Color", "Fill Color", "Opacity", "Thickness"}, {"Font"}, {""}}, 20 + 60 + 6 * 44},
        {square, false, {{"Color", "Fill Color", "Opacity", "Thickness"}}, 20 + 20 + 4 * 44},
        // A line's fill comes after its thickness.
        {line, false, {{"Color", "Opacity", "Thickness", "Fill Color"}}, 20 + 20 + 4 * 44},
        // Kinds without style rows: an empty sheet, the bare margin high.
        {std::make_shared<PVStampAnnotation>(), true, {}, 20},
        {nullptr, true, {}, 20},
    };
    for (const auto &c : cases) {
        // Names the failing row of the table in the output; the null annotation has no type string
        // to ask for.
        SCOPED_TRACE((c.annotation ? c.annotation->typeString() : QStringLiteral("none")).toStdString());
        PVAnnotationStyleViewController sheet(c.annotation);
        sheet.setShowPreviewArea(c.preview);
        sheet.loadViewIfNeeded();
        // Fatal, because the loop below indexes the expected list by the sheet's own section count
        // and would run past its end if the sheet had more.
        ASSERT_EQ(sheet.numberOfSections(), c.sections.size());
        for (int s = 0; s < sheet.numberOfSections(); ++s)
            EXPECT_EQ(styleRowTitles(sheet, s), c.sections.at(s));
        EXPECT_EQ(sheet.preferredContentSize(), QSize(420, c.height));
    }
    // The font row reads size and family.
    auto text = std::make_shared<PVFreeTextAnnotation>();
    text->setFontSize(14);
    PVAnnotationStyleViewController sheet(text);
    sheet.loadViewIfNeeded();
    ASSERT_NE(sheet.cellForRowAtIndexPath(1, 0), nullptr);
    // Only the start is compared, since the family name after the size is left open here. The
    // trailing blank keeps a size such as "14 pts" from passing.
    EXPECT_TRUE(sheet.cellForRowAtIndexPath(1, 0)->textLabel()->text().startsWith("14 pt ")) << sheet.cellForRowAtIndexPath(1, 0)->textLabel()->text().toStdString();
}

// Works on one free text annotation from start to end, so later checks build on earlier edits. The
// listener is cleared before each group of checks that counts or names what was told.
TEST_F(AnnotationStyleSheetTest, SlidersAndSwatchesEditTheAnnotationAndTellTheDelegate)
{
    auto text = std::make_shared<PVFreeTextAnnotation>();
    text->setColor(Qt::black);
    text->setFillColor(Qt::white);
    text->setLineWidth(3);
    StyleSheetListener listener;
    PVAnnotationStyleViewController sheet(text, &listener);
    const QColor red(Qt::red), green(Qt::green);
    // Two colours for four swatch places, so that filled and unfilled swatches can be tested in
    // the same row.
    sheet.setLastUsedColors({red, green});
    sheet.resize(420, 400);
    // The sheet has to be shown and laid out before the drags, because the handle positions are
    // computed from the sliders' real sizes.
    sheet.show();
    QApplication::processEvents();
    styleGrabBoth(&sheet, "style-sheet-free-text");

    // Opacity dragged to its left end stops at 10%; every step is told twice.
    auto *opacity = qobject_cast<PVSliderCell *>(sheet.cellForRowAtIndexPath(0, 2));
    ASSERT_NE(opacity, nullptr);
    styleDragSlider(opacity->slider(), 0);
    EXPECT_NEAR(text->alpha(), 0.1, 1e-9);
    EXPECT_EQ(opacity->sliderLabel()->text(), "10%");
    // The two checks that follow would also hold for an empty list: zero is even, and zero of zero
    // entries are "alpha". This one makes sure the drag was heard at all.
    ASSERT_FALSE(listener.heard.isEmpty());
    EXPECT_EQ(listener.heard.size() % 2, 0);
    EXPECT_EQ(listener.heard.count("alpha"), listener.heard.size());
    // Thickness to its right end: 40 px, told once a step.
    listener.heard.clear();
    auto *thickness = qobject_cast<PVSliderCell *>(sheet.cellForRowAtIndexPath(0, 3));
    ASSERT_NE(thickness, nullptr);
    // The target x equals the width, just past the last pixel, so the handle is pushed against its
    // right end whatever margin the style keeps. The width began at 3, so 40 can only come from
    // the drag.
    styleDragSlider(thickness->slider(), thickness->slider()->width());
    EXPECT_EQ(text->lineWidth(), 40);
    EXPECT_EQ(thickness->sliderLabel()->text(), "40 px");
    ASSERT_FALSE(listener.heard.isEmpty());
    EXPECT_EQ(listener.heard.count("lineWidth"), listener.heard.size());

    // Two recent colours: swatches 2 and 3 stay white and ignore taps.
    auto *fillRow = qobject_cast<PVColorCell *>(sheet.cellForRowAtIndexPath(0, 1));
    ASSERT_NE(fillRow, nullptr);
    // Fatal, because the swatches are then taken by index up to 3. The row holds four views even
    // with only two recent colours.
    ASSERT_EQ(fillRow->colorViewArray().size(), 4);
    EXPECT_EQ(fillRow->colorViewArray().at(0)->color(), red);
    EXPECT_EQ(fillRow->colorViewArray().at(1)->color(), green);
    for (int i : {2, 3})
        EXPECT_EQ(fillRow->colorViewArray().at(i)->color(), QColor(Qt::white));
    listener.heard.clear();
    styleClick(fillRow->colorViewArray().at(3));
    EXPECT_TRUE(listener.heard.isEmpty());
    // A recent colour tapped in the fill row fills; the stroke stays.
    styleClick(fillRow->colorViewArray().at(1));
    EXPECT_EQ(listener.heard, QStringList({"fillColor"}));
    EXPECT_EQ(text->fillColor(), green);
    EXPECT_EQ(text->color(), QColor(Qt::black));
    // rgb() leaves the alpha out, so this compares the red, green and blue shown by the row,
    // whatever opacity goes with them.
    EXPECT_EQ(fillRow->color().rgb(), green.rgb());
    EXPECT_TRUE(fillRow->colorViewArray().at(1)->isSelected());
    // The selected one again changes nothing.
    styleClick(fillRow->colorViewArray().at(1));
    // Still the one entry from the first tap: a swatch that is already selected sends no second
    // notice.
    EXPECT_EQ(listener.heard.size(), 1);
    // In the stroke row it strokes.
    styleClick(qobject_cast<PVColorCell *>(sheet.cellForRowAtIndexPath(0, 0))->colorViewArray().at(0));
    EXPECT_EQ(listener.heard.last(), "color");
    EXPECT_EQ(text->color(), red);

    // Alignment segments by mouse.
    auto *alignment = qobject_cast<PVSegmentedCell *>(sheet.cellForRowAtIndexPath(2, 0));
    ASSERT_NE(alignment, nullptr);
    ASSERT_EQ(alignment->numberOfSegments(), 3);
    EXPECT_EQ(alignment->segmentAt(1)->accessibleName(), "Center");
    styleClick(alignment->segmentAt(2));
    // The segment's index is the stored alignment value: the third segment, index 2, gives 2.
    EXPECT_EQ(text->textAlignment(), 2);
    EXPECT_EQ(listener.heard.last(), "textAlignment");
}

// Covers the palettes first as data, then as laid out pages, then inside the paged picker. The
// picker's page list is static, so the part at the end that changes it must restore it.
TEST_F(AnnotationStyleSheetTest, ShippedPalettesKeepTheCountRuleAndPagesLayTheirSwatchesOut)
{
    // Every palette of the bundle reads, and with its shades keeps six or fewer or groups of four.
    for (const char *name : {"ColorsRainbow", "ColorsModern", "ColorsVintage", "ColorsBlackWhite"}) {
        SCOPED_TRACE(name);
        // The second argument asks for shades. Without it the base colours come alone, one to six
        // of them.
        const auto plain = PVColorSelectionViewController::colorsFromPalletURL(PVColorSelectionViewController::palettePath(name), false);
        ASSERT_TRUE(plain.has_value());
        EXPECT_TRUE(plain->size() > 0 && plain->size() <= 6);
        const auto shaded = PVColorSelectionViewController::colorsFromPalletURL(PVColorSelectionViewController::palettePath(name), true);
        ASSERT_TRUE(shaded.has_value());
        // Each base colour becomes a run of four, itself and three darker ones, so six give 24.
        // The layout checks below count on these runs: indexes 0 to 3 are the first colour, 4 to 7
        // the second.
        EXPECT_EQ(shaded->size(), plain->size() * 4);
        // Each shade 0.1 darker than the one above it, never below 0.
        const QColor base = shaded->at(0), third = shaded->at(3);
        // Index 3 is three steps below the base, hence 0.3: a red of 1.0 becomes 0.7, and one of
        // 0.2 stops at 0. Only the red channel is compared.
        EXPECT_NEAR(third.redF(), std::max(0.0, base.redF() - 0.3), 0.002);
    }
    // A palette that cannot be read gives an empty optional, which differs from a palette without
    // colours.
    EXPECT_FALSE(PVColorSelectionViewController::colorsFromPalletURL(PVColorSelectionViewController::palettePath("NoSuchPalette"), true));

    // 24 grouped colours on 420 × 542: three columns, two rows of cells 132 × 255 from (8, 16).
    std::unique_ptr<PVColorSelectionViewController> page(PVColorSelectionViewController::selectionViewControllerWithPallet("ColorsRainbow", true));
    ASSERT_EQ(page->colors().size(), 24);
    page->resize(420, 542);
    // Qt holds back the resize event of a widget that is not shown, so the layout is asked for
    // directly after each resize.
    page->layoutViews();
    // Index 0 is the top and index 3 the bottom swatch of the first group. Across, 420 less 8 on
    // both sides and two gaps of 4 leaves 396, or 132 for each of three columns. Each group of 255
    // is shared by four swatches, 63.75 each, so whole pixels may differ by one.
    const QRect top = page->colorViews().at(0)->geometry(), bottom = page->colorViews().at(3)->geometry();
    EXPECT_EQ(top.topLeft(), QPoint(8, 16));
    EXPECT_EQ(top.width(), 132);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the true edge.
    EXPECT_EQ(bottom.bottom() + 1 - top.top(), 255);
    EXPECT_NEAR(top.height(), 63.75, 1);
    EXPECT_EQ(page->colorViews().at(4)->geometry().left(), 8 + 132 + 4);
    // With three groups in a row, index 12 opens the fourth group and so the second row, one group
    // height and a gap of 4 further down.
    EXPECT_EQ(page->colorViews().at(12)->geometry().top(), 16 + 255 + 4);
    // The style number tells a swatch's place in its group: 1 on top, 2 in between, 3 at the
    // bottom. Palettes without shades use 0.
    EXPECT_EQ(page->colorViews().at(0)->borderStyle(), 1);
    EXPECT_EQ(page->colorViews().at(2)->borderStyle(), 2);
    EXPECT_EQ(page->colorViews().at(3)->borderStyle(), 3);
    // At 300 high: six columns in one row.
    page->resize(420, 300);
    page->layoutViews();
    // Index 20 opens the sixth and last group. Having the same top as index 0 means that nothing
    // wrapped, and lying right of index 16 means that the columns still run on.
    EXPECT_EQ(page->colorViews().at(20)->geometry().top(), page->colorViews().at(0)->geometry().top());
    EXPECT_GT(page->colorViews().at(20)->geometry().left(), page->colorViews().at(16)->geometry().left());
    // Six plain colours: six rounded swatches.
    std::unique_ptr<PVColorSelectionViewController> mono(PVColorSelectionViewController::selectionViewControllerWithPallet("ColorsBlackWhite", false));
    ASSERT_EQ(mono->colorViews().size(), 6);
    for (PVColorView *view : mono->colorViews())
        EXPECT_EQ(view->borderStyle(), 0);

    // The picker opens on the first palette holding the colour in use and marks it; a tap reports
    // at once, finished, the tapped swatch alone selected.
    StylePickerListener listener;
    // Pairs a colour in use with the page expected to open. Page 2 is the vintage palette and page
    // 4 the hue page, which takes both a colour found in no palette and an invalid one.
    const struct
    {
        QColor current;
        int page;
    } openings[] = {{page->colors().at(5), 0}, {*PVColorSelectionViewController::colorsFromPalletURL(PVColorSelectionViewController::palettePath("ColorsVintage"), true)->cbegin(), 2},
                    {QColor(1, 2, 3), 4}, {QColor(), 4}};
    for (const auto &opening : openings) {
        // Set before the picker is built, since the picker asks its delegate for the colour in
        // use.
        listener.current = opening.current;
        std::unique_ptr<PVSimplePageViewController> picker(PVColorSelectionViewController::defaultColorPickerWithTitle(QString(), &listener, "color"));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->viewControllers().size(), 5);
        // An empty title is replaced by a default one.
        EXPECT_EQ(picker->titleText(), "Choose Color");
        picker->show();
        QApplication::processEvents();
        EXPECT_EQ(picker->page(), opening.page);
        auto *shown = qobject_cast<PVColorSelectionViewController *>(picker->viewControllers().at(opening.page));
        // The cast gives null for the hue page, which is no palette page. It has no swatches to
        // count, so the loop goes on after checking its type.
        if (!shown) {
            EXPECT_NE(qobject_cast<PVHSVColorPickerController *>(picker->viewControllers().at(opening.page)), nullptr);
            continue;
        }
        // Counts the selected swatches of the opened page. One is expected when the page holds the
        // colour, so a second mark would fail as much as a missing one.
        int selected = 0;
        for (PVColorView *view : shown->colorViews())
            selected += view->isSelected();
        EXPECT_EQ(selected, opening.current.isValid() && shown->colors().contains(opening.current) ? 1 : 0);
    }
    listener.current = QColor();
    std::unique_ptr<PVSimplePageViewController> picker(PVColorSelectionViewController::defaultColorPickerWithTitle("Choose Fill Color", &listener, "fillColor"));
    picker->show();
    QApplication::processEvents();
    // With no colour in use the picker opens on the hue page, so page 0 is not the one in view.
    // The clicks still arrive because they are sent to the swatch itself and not through the
    // window.
    auto *first = qobject_cast<PVColorSelectionViewController *>(picker->viewControllers().at(0));
    styleClick(first->colorViews().at(9));
    styleClick(first->colorViews().at(9));
    // The same swatch clicked twice gives two reports, unlike the sheet's recent colours, where a
    // selected one stays silent.
    ASSERT_EQ(listener.chosen.size(), 2);
    EXPECT_EQ(listener.chosen.at(0), std::make_pair(first->colors().at(9), true));
    EXPECT_TRUE(first->colorViews().at(9)->isSelected());
    // A tap on the third dot turns to the vintage page.
    styleClick(picker->pageControl(), picker->pageControl()->dotCentre(2));
    EXPECT_EQ(picker->page(), 2);
    // Without the hue page an unknown colour opens the first page.
    PVColorSelectionViewController::setDefaultColorPickerStyles({0, 1, 2, 3});
    listener.current = QColor(1, 2, 3);
    std::unique_ptr<PVSimplePageViewController> palettesOnly(PVColorSelectionViewController::defaultColorPickerWithTitle(QString(), &listener, "color"));
    palettesOnly->show();
    QApplication::processEvents();
    EXPECT_EQ(palettesOnly->page(), 0);
    // Nothing to show: no picker.
    PVColorSelectionViewController::setDefaultColorPickerStyles({9});
    // The style 9 matches no page, so the result is null and not an empty picker.
    EXPECT_EQ(PVColorSelectionViewController::defaultColorPickerWithTitle(QString(), &listener, "color"), nullptr);
    // The list is static and would otherwise stay at the unknown style for later pickers in the
    // same process.
    PVColorSelectionViewController::setDefaultColorPickerStyles({0, 1, 2, 3, 4});
}

// Runs a real reader with a real document, because the popover, the pen and the saved annotation
// only meet there. Many steps wait on a condition with TestWait, since showing, pushing and
// closing finish after the call returns.
TEST_F(AnnotationStyleSheetTest, TheDrawingBarsSwatchOpensThePenSheetWhoseColourAndWidthTheNextStrokesTake)
{
    const QString path = QDir(appHome().rootPath()).filePath("styled.pdf");
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(path, 2));
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    PVViewController reader(document);
    reader.resize(800, 1000);
    reader.show();
    ASSERT_TRUE(TestWait::until([&] { return reader.viewDidAppearCalled(); }));
    reader.setPage(0, false);
    // The page view is needed before the toolbar opens its drawing mode, as the later steps use
    // the draw view of page 0.
    ASSERT_TRUE(TestWait::until([&] { return reader.pageViewForPage(0) != nullptr; }));
    auto *toolbar = new PVAnnotationToolbar(&reader);
    toolbar->setEditableAnnotationTypes({"Ink"});
    toolbar->showToolbar();
    toolbar->showDrawingToolbarWithMode(PVAnnotationToolbar::ModeInk);
    QApplication::processEvents();

    // The swatch opens the sheet in a popover below it: preview, colour, opacity, thickness.
    styleClick(toolbar->strokeColorButton());
    PVAnnotationStyleViewController *sheet = toolbar->styleViewController();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(reader.popoverController(), nullptr);
    EXPECT_TRUE(reader.popoverController()->isPopoverVisible());
    ASSERT_EQ(sheet->numberOfSections(), 1);
    EXPECT_EQ(styleRowTitles(*sheet, 0), QStringList({"", "Color", "Opacity", "Thickness"}));
    // The same height as ink with its preview row in the table of the first test.
    EXPECT_EQ(sheet->preferredContentSize(), QSize(420, 272));
    QApplication::processEvents();
    styleGrabBoth(&reader, "style-sheet");

    // Thickness by mouse: the pen takes it at once.
    auto *thickness = qobject_cast<PVSliderCell *>(sheet->cellForRowAtIndexPath(0, 3));
    ASSERT_NE(thickness, nullptr);
    styleDragSlider(thickness->slider(), thickness->slider()->width());
    EXPECT_EQ(toolbar->lineWidth(), 40);
    // Both ends are checked: the toolbar's own value and the draw view that already exists for the
    // page, which must follow without being made anew.
    EXPECT_EQ(toolbar->drawViewForPage(0)->lineWidth(), 40);
    // The pointer is tested first because a closed popover may leave none, and then the check
    // should fail and not crash.
    EXPECT_TRUE(reader.popoverController() && reader.popoverController()->isPopoverVisible());

    // The colour row pushes the picker; a swatch colours the pen.
    styleClick(sheet->cellForRowAtIndexPath(0, 1));
    auto *picker = qobject_cast<PVSimplePageViewController *>(sheet->colorPicker());
    ASSERT_NE(picker, nullptr);
    // The click only starts the push, so the picker's visibility is awaited before its swatches
    // are used.
    ASSERT_TRUE(TestWait::until([&] { return picker->isVisible(); }));
    QApplication::processEvents();
    EXPECT_TRUE(reader.popoverController() && reader.popoverController()->isPopoverVisible());
    styleGrabBoth(&reader, "style-color-picker");
    // Asked again after the screenshots, which change the theme underneath the open popover.
    EXPECT_TRUE(reader.popoverController() && reader.popoverController()->isPopoverVisible());
    auto *palette = qobject_cast<PVColorSelectionViewController *>(picker->viewControllers().at(picker->page()));
    // Also fails when the picker opened on its hue page, so the pen's colour at this point has to
    // be one from a palette.
    ASSERT_NE(palette, nullptr);
    const QColor chosen = palette->colors().at(8);
    styleClick(palette->colorViews().at(8));
    EXPECT_EQ(toolbar->drawColor().rgb(), chosen.rgb());
    EXPECT_EQ(toolbar->strokeColorButton()->color().rgb(), chosen.rgb());
    EXPECT_TRUE(reader.popoverController() && reader.popoverController()->isPopoverVisible());

    // Back returns to the sheet, and the card to its size.
    PVNavigationPopoverContent *host = nullptr;
    // Climbs from the picker to the nearest ancestor of the popover's content type and stops at
    // the first match or at the top level.
    for (QWidget *up = picker->parentWidget(); up && !host; up = up->parentWidget())
        host = qobject_cast<PVNavigationPopoverContent *>(up);
    ASSERT_NE(host, nullptr);
    // The card is 52 higher than what it shows: 560 for the picker makes 612, and 272 for the
    // sheet makes 324 after going back.
    EXPECT_EQ(host->preferredContentSize(), QSize(420, 560 + 52));
    styleClick(host->navigationController()->backButton());
    ASSERT_TRUE(TestWait::until([&] { return host->preferredContentSize() == QSize(420, 272 + 52); }));
    EXPECT_TRUE(sheet->isVisible());

    // The swatch again closes the sheet.
    styleClick(toolbar->strokeColorButton());
    // Closing may either drop the sheet or merely hide it, and both count. The toolbar is asked
    // anew at each try, as the pointer taken earlier may no longer be valid.
    ASSERT_TRUE(TestWait::until([&] { return !toolbar->styleViewController() || !toolbar->styleViewController()->isVisible(); }));

    // A stroke now, saved: the ink is in the chosen colour and width.
    PVDrawView *drawView = toolbar->drawViewForPage(0);
    ASSERT_NE(drawView, nullptr);
    const QList<QPointF> points{QPointF(100, 300), QPointF(200, 320), QPointF(300, 300)};
    // Runs one step beyond the list: for three points, i = 0 presses at the first, 1 and 2 move,
    // and 3 releases. The std::min keeps that last step on the final point.
    for (qsizetype i = 0; i <= points.size(); ++i) {
        const bool press = i == 0, release = i == points.size();
        const QPointF point = points.at(std::min(i, points.size() - 1));
        QMouseEvent event(press ? QEvent::MouseButtonPress : release ? QEvent::MouseButtonRelease : QEvent::MouseMove, point, point,
                          drawView->mapToGlobal(point), press || release ? Qt::LeftButton : Qt::NoButton, release ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(drawView, &event);
    }
    // Ends the drawing mode and hands the stroke over, so it must come before the annotations are
    // read.
    toolbar->doneDrawing();
    const QList<PVAnnotationRef> made = document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    // Exactly one: the three points belong to one press and release, and the clicks on the swatch
    // and the sheet must not have left ink.
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first()->color().rgb(), chosen.rgb());
    EXPECT_EQ(made.first()->lineWidth(), 40);
}

// With no margins and a width of 296 the wheel has its centre at (148, 148) and a radius of 148,
// from which the expected points follow. Hue is the angle, saturation the distance from the
// centre, and brightness is kept apart.
TEST_F(AnnotationStyleSheetTest, TheHueWheelAnswersTheColourUnderAPointAndSnapsOutsideTouchesToItsRim)
{
    PVHSVColorPickerController page;
    StylePickerListener listener;
    listener.current = QColor::fromRgbF(1, 0, 0);
    page.setDelegate(&listener);
    page.setMargin(QMarginsF(0, 0, 0, 0));
    page.resize(296, 400);
    page.show();
    QApplication::processEvents();
    PVColorPickerView *wheel = page.colorPicker();
    // Fatal, as the coordinates below mean nothing for a wheel of another size.
    ASSERT_EQ(wheel->width(), 296);

    // Colours put the selection where the wheel shows them.
    const struct
    {
        QColor color;
        QPointF selection;
        double brightness;
    } placements[] = {
        {QColor::fromRgbF(1, 0, 0), QPointF(296, 148), 1},
        {QColor::fromRgbF(0, 0, 0), QPointF(148, 148), 0},
        {QColor::fromRgbF(0.5, 0.5, 0.5), QPointF(148, 148), 0.5},
    };
    for (const auto &placement : placements) {
        SCOPED_TRACE(placement.color.name().toStdString());
        page.setSelectionColor(placement.color);
        EXPECT_NEAR(wheel->selection().x(), placement.selection.x(), 0.5);
        EXPECT_NEAR(wheel->selection().y(), placement.selection.y(), 0.5);
        EXPECT_NEAR(wheel->brightness(), placement.brightness, 0.001);
        EXPECT_NEAR(page.brightnessSlider()->brightness(), placement.brightness, 0.001);
    }
    // Pure blue lies below-left of the centre; the wheel itself is at full brightness throughout.
    page.setSelectionColor(QColor::fromRgbF(0, 0, 1));
    // Blue has hue 240 degrees, counted anticlockwise, so it lies near x = 148 - 74 = 74 and y =
    // 148 + 128 = 276, as y grows downwards.
    EXPECT_LT(wheel->selection().x(), 148);
    EXPECT_GT(wheel->selection().y(), 148);
    wheel->setBrightness(1);
    // The edge reads the last column: red to the last pixel's rounding.
    const QColor edge = wheel->colorAtPoint(QPointF(296, 148));
    EXPECT_EQ(edge.red(), 255);
    EXPECT_LE(std::max(edge.green(), edge.blue()), 3);
    EXPECT_EQ(wheel->colorAtPoint(QPointF(148, 148)).rgb(), QColor(Qt::white).rgb());
    // Kept to show that brightness leaves the bitmap alone: at 0 the centre is answered as black
    // while the image stays the same, so the brightness comes in only when a colour is read.
    const QImage before = wheel->bitmap();
    wheel->setBrightness(0);
    EXPECT_EQ(wheel->colorAtPoint(QPointF(148, 148)).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(wheel->bitmap(), before);
    // Back to full, otherwise the drag below would report black instead of a red of 255.
    wheel->setBrightness(1);

    // By mouse: a drag reports as it goes, finished at the release; a press outside lands on the
    // rim in its direction.
    listener.chosen.clear();
    auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, at, wheel->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wheel, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(148, 100));
    send(QEvent::MouseMove, QPointF(200, 148));
    send(QEvent::MouseButtonRelease, QPointF(400, 148));
    // One report for each of the three events, the press included.
    ASSERT_EQ(listener.chosen.size(), 3);
    EXPECT_FALSE(listener.chosen.at(0).second);
    EXPECT_FALSE(listener.chosen.at(1).second);
    EXPECT_TRUE(listener.chosen.at(2).second);
    // The release at x = 400 is far outside and is pulled back to the last column, 295, at the
    // same height.
    EXPECT_NEAR(wheel->selection().x(), 295, 1);
    EXPECT_NEAR(wheel->selection().y(), 148, 1);
    EXPECT_EQ(listener.chosen.last().first.red(), 255);
    EXPECT_LT(listener.chosen.last().first.green(), 10);
    // Inside the circle a point stays; outside, it lands on the rim.
    EXPECT_EQ(wheel->validPointForTouch(QPointF(100, 120)), QPointF(100, 120));
    const QPointF rim = wheel->validPointForTouch(QPointF(-100, -100));
    EXPECT_NEAR(std::hypot(rim.x() - 148, rim.y() - 148), 148, 1.5);
    EXPECT_LT(rim.x(), 148);
    EXPECT_LT(rim.y(), 148);

    // A wide page of 500 × 300 with margins of 10: wheel, upright slider, patch.
    page.setMargin(QMarginsF(10, 10, 10, 10));
    page.resize(500, 300);
    QApplication::processEvents();
    // The height less both margins, 300 - 20 = 280, sets the wheel's side. The slider follows
    // after a gap of 10 at x = 300 and is 30 wide, the patch after another 10 at 340, and it fills
    // up to the right margin at 490.
    EXPECT_EQ(wheel->geometry(), QRect(10, 10, 280, 280));
    EXPECT_EQ(page.brightnessSlider()->geometry().left(), 300);
    EXPECT_EQ(page.brightnessSlider()->geometry().width(), 30);
    EXPECT_EQ(page.colorPatch()->geometry().left(), 340);
    EXPECT_EQ(page.colorPatch()->geometry().right() + 1, 490);

    // The brightness slider reports finished each time.
    listener.chosen.clear();
    page.brightnessSlider()->setValue(500);
    // A single value change makes a single report, already finished, with no unfinished one before
    // it.
    ASSERT_EQ(listener.chosen.size(), 1);
    EXPECT_TRUE(listener.chosen.first().second);
    styleGrabBoth(&page, "style-hue-wheel");
}

// Uses the same page and size as the wheel test, so the centre is again (148, 148) and the points
// used here lie inside the circle and are not moved to the rim.
TEST_F(AnnotationStyleSheetTest, TheLoupeFollowsADragOverTheWheelShowingTheColoursAroundTheFinger)
{
    PVHSVColorPickerController page;
    StylePickerListener listener;
    listener.current = QColor::fromRgbF(1, 0, 0);
    page.setDelegate(&listener);
    page.setMargin(QMarginsF(0, 0, 0, 0));
    page.resize(296, 400);
    page.show();
    QApplication::processEvents();
    PVColorPickerView *wheel = page.colorPicker();
    // The loupe is made only when first needed, so it is null until a press.
    EXPECT_EQ(wheel->loupe(), nullptr);
    auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, at, wheel->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wheel, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(200, 120));
    // Fetched after the press and used to the end: a release hides the loupe but keeps the object,
    // which the last checks rely on.
    PVLoupeLayer *loupe = wheel->loupe();
    ASSERT_NE(loupe, nullptr);
    EXPECT_TRUE(loupe->isVisible());
    EXPECT_EQ(loupe->parentWidget(), wheel);
    // It grows in, then stands at its full size.
    ASSERT_TRUE(TestWait::until([&] { return std::abs(loupe->scale() - 1.0) < 1e-6; }));
    send(QEvent::MouseMove, QPointF(230, 150));
    // The selection lies where the disc's lower edge meets the finger, centred across.
    const QPointF selection = wheel->selection();
    // The loupe is placed by an anchor point, half its width across and the fraction kAnchorY of
    // its height down. This works back from its corner to that point, with one pixel allowed for
    // rounding.
    EXPECT_NEAR(loupe->x() + PVLoupeLayer::kSize / 2, selection.x(), 1);
    EXPECT_NEAR(loupe->y() + PVLoupeLayer::kSize * PVLoupeLayer::kAnchorY, selection.y(), 1);
    // The middle cell is the colour under the finger; the corners are 30 points away each way.
    const QList<QColor> grid = loupe->gridColors();
    ASSERT_EQ(grid.size(), 25);
    // Five by five cells, so index 12 is the middle. It is read 7 left of and above the selection:
    // for (230, 150) that is (223, 143), and the corners 30 further out are (193, 113) and (253,
    // 173).
    EXPECT_EQ(grid.at(12).rgb(), wheel->colorAtPoint(QPointF(selection.x() - 7, selection.y() - 7)).rgb());
    EXPECT_EQ(grid.at(0).rgb(), wheel->colorAtPoint(QPointF(selection.x() - 37, selection.y() - 37)).rgb());
    EXPECT_EQ(grid.at(24).rgb(), wheel->colorAtPoint(QPointF(selection.x() + 23, selection.y() + 23)).rgb());
    // The disc shows the chosen colour around the grid: a pixel between ring and grid's corner.
    const QImage drawn = loupe->grab().toImage();
    // The middle pixel of the drawn loupe must show the middle cell, which ties the list of
    // colours to what is really painted.
    EXPECT_EQ(drawn.pixelColor(int(PVLoupeLayer::kSize / 2), int(PVLoupeLayer::kSize / 2)).rgb(), grid.at(12).rgb());
    styleGrabBoth(&page, QStringLiteral("hue-wheel-loupe"));

    send(QEvent::MouseButtonRelease, QPointF(230, 150));
    // Hiding is awaited, as it need not be complete when the release returns.
    EXPECT_TRUE(TestWait::until([&] { return !loupe->isVisible(); }));
    // Turned off, a drag shows none.
    wheel->setLoupeEnabled(false);
    send(QEvent::MouseButtonPress, QPointF(150, 150));
    // This is the loupe of the first drag, still hidden after a new press.
    EXPECT_FALSE(loupe->isVisible());
    // Ends the drag so the wheel is not left with a pressed button when the page goes.
    send(QEvent::MouseButtonRelease, QPointF(150, 150));
}
