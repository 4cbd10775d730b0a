/*
 * Checks how a theme paints real Qt widgets: controls are handed to the night theme's customize
 * operations, and the result is read back from the palette, font, style sheet, icons or grabbed
 * pixels. Expected colours are looked up by key in the same theme, so the tests hold the pairing
 * of control and key, not a fixed shade. Tests that need the app-wide look or the declarative
 * colours first call switchToDefaultTheme, since those follow the theme the manager has in force.
 * The alert test stands apart and follows the lifetime of a window that deletes itself.
 */
#include "UiEvents.h"
#include "UiTestHome.h"

#include "ui/OVActivityIndicator.h"
#include "ui/OVAlertController.h"
#include "ui/OVPageControl.h"
#include "ui/OVRoundedView.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeColorsSwiftUI.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVUTCTimeView.h"

#include <QAction>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>

namespace {

class ThemeControlsTest : public UiTestHome
{
protected:
    // Asks the manager anew on each call and returns the night theme whichever one is in force, so
    // a test that switches to day has to name dayTheme() itself.
    OVUITheme *theme() const { return manager()->nightTheme(); }
    // A key the table lacks gives an invalid QColor, which never equals a valid painted colour.
    QColor colour(const char *key) const { return theme()->colorForName(QString::fromLatin1(key)); }
};

TEST_F(ThemeControlsTest, ConfirmButtonStatesAndOpacity)
{
    for (bool warning : {false, true}) {
        QPushButton button(QStringLiteral("Confirm"));
        // The opacity is checked after one call made in each enabled state: 0.3 while disabled,
        // 1.0 once enabled. The second customizeConfirmButton call below belongs to that check.
        button.setEnabled(false);
        theme()->customizeConfirmButton(&button, warning);
        EXPECT_DOUBLE_EQ(OVUITheme::alphaOf(&button), 0.3) << warning;
        EXPECT_EQ(button.font().pixelSize(), 12) << "one point is one pixel";
        const QString sheet = button.styleSheet();
        EXPECT_TRUE(sheet.contains(QStringLiteral("border-top-left-radius: 10px")));
        EXPECT_TRUE(sheet.contains(QStringLiteral("border-top-right-radius: 0px")));
        button.setEnabled(true);
        theme()->customizeConfirmButton(&button, warning);
        EXPECT_DOUBLE_EQ(OVUITheme::alphaOf(&button), 1.0);
        // The warning title is white where white reads on the error colour, black where not.
        const QColor title = warning ? OVUITheme::readableTextColorOn(colour("errorColor")) : colour("confirmButtonTintColor");
        EXPECT_EQ(OVUITheme::tintColorOf(&button), title);
        // The ratio is taken against the background each title is paired with: the error colour
        // for a warning, the table document background otherwise.
        EXPECT_GE(OVUITheme::contrastRatio(title, warning ? colour("errorColor") : colour("tableDocumentBackgroundColor")), 4.5);
    }
}

TEST_F(ThemeControlsTest, LabelsAndFieldsKeepTheirSizeInTheThemeFont)
{
    QLabel label(QStringLiteral("Gate"));
    // The size is set in points on purpose: QFont::pointSize() returns -1 once a pixel size has
    // been set, so the later check for 21 also proves that the theme changed the families without
    // setting a pixel size.
    QFont big = label.font();
    big.setPointSize(21);
    big.setBold(true);
    label.setFont(big);
    theme()->customizeLabel(&label);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), colour("textColor"));
    EXPECT_EQ(label.font().pointSize(), 21);
    EXPECT_EQ(label.font().families(), OVThemeFonts::familiesForName(QStringLiteral("HelveticaNeue")));

    QLineEdit field;
    field.setEnabled(false);
    theme()->customizeEditableTextField(&field);
    // The palette of a disabled widget has its Disabled group current, so these two lines prove
    // that the colours were set for that group too, not just for an active field.
    EXPECT_EQ(field.palette().color(QPalette::Text), colour("textColor"));
    EXPECT_EQ(field.palette().color(QPalette::Base), colour("editableTextFieldBackgroundColor"));
    EXPECT_DOUBLE_EQ(OVUITheme::alphaOf(&field), 0.5);
}

// The theme font is Noto Sans alone where it is installed (as the set-up installs it): nothing
// stands in for it, and both names load it, the bold one bold.
TEST_F(ThemeControlsTest, ThemeFontsAreTheInstalledThemeFamilyAlone)
{
    OVThemeFonts::configureFamilySubstitutes();
    EXPECT_TRUE(QFont::substitutes(QStringLiteral("Noto Sans")).isEmpty());
    const QFont regular = OVThemeFonts::fontWithName(QStringLiteral("HelveticaNeue"), 17);
    const QFont bold = OVThemeFonts::fontWithName(QStringLiteral("HelveticaNeue-Bold"), 17);
    // families() gives what was asked for, while QFontInfo gives what the platform matched. The
    // lines below therefore fail on a machine without Noto Sans, even when the request is right.
    EXPECT_EQ(regular.families(), QStringList{QStringLiteral("Noto Sans")});
    EXPECT_EQ(QFontInfo(regular).family(), QStringLiteral("Noto Sans"));
    EXPECT_EQ(QFontInfo(bold).family(), QStringLiteral("Noto Sans"));
    EXPECT_TRUE(QFontInfo(bold).bold());
    EXPECT_EQ(QFontInfo(regular).pixelSize(), 17);
}

TEST_F(ThemeControlsTest, TableStyles)
{
    // Styles 0 and 1 look the same. Style 2 uses the folder separator colour for the tint as well,
    // and style 3 puts the folder item background together with the document separator.
    const struct
    {
        int style;
        const char *background;
        const char *tint;
        const char *separator;
    } cases[] = {
        {0, "tableDocumentBackgroundColor", "textColor", "tableDocumentSeperatorColor"},
        {1, "tableDocumentBackgroundColor", "textColor", "tableDocumentSeperatorColor"},
        {2, "tableFolderBackgroundColor", "tableFolderSeperatorColor", "tableFolderSeperatorColor"},
        {3, "tableFolderItemColor", "textColor", "tableDocumentSeperatorColor"},
    };
    for (const auto &c : cases) {
        QTableView table;
        theme()->customizeTableView(&table, c.style);
        // The rows are drawn on the viewport, so its palette is the one that shows.
        EXPECT_EQ(table.viewport()->palette().color(QPalette::Base), colour(c.background)) << c.style;
        EXPECT_EQ(OVUITheme::tintColorOf(&table), colour(c.tint)) << c.style;
        // QPalette has no role for a separator, so the colour travels in a dynamic property. If it
        // were unset, value<QColor>() would be invalid and the comparison would fail.
        EXPECT_EQ(table.property("ovSeparatorColor").value<QColor>(), colour(c.separator)) << c.style;
    }
    QListView favourites;
    theme()->customizeFavoritesTableView(&favourites);
    EXPECT_EQ(favourites.viewport()->palette().color(QPalette::Base), colour("newsTickerBackgroundColor"));
}

// Passing means that each call returns without touching the null pointer, so the single
// expectation is for the cell operation, whose result is compared. A new customize operation has
// to be added here by hand to be covered.
TEST_F(ThemeControlsTest, EveryOperationAcceptsNothing)
{
    OVUITheme *t = theme();
    t->customizeView(nullptr);
    t->customizeTabBar(nullptr);
    t->customizeTableView(nullptr, 1);
    t->customizeTableHeaderView(nullptr);
    EXPECT_EQ(t->customizeTableViewCell(nullptr), nullptr);
    t->customizeCellAccessoryCheckmarkColor(nullptr);
    t->customizeActivityIndicator(nullptr);
    t->customizeRefreshControl(nullptr);
    t->customizeRoundedView(nullptr);
    t->customizeSlider(nullptr);
    t->customizeUIImageView(nullptr);
    t->customizeSegmentedControl(nullptr);
    t->customizeSearchBar(nullptr);
    t->customizeNavigationBar(nullptr);
    t->customizeToolBar(nullptr);
    t->customizeButton(nullptr);
    t->customizeFullColoredButton(nullptr);
    t->customizeConfirmButton(nullptr, true);
    t->customizeConfirmBarButtonItem(nullptr);
    t->customizeLabel(nullptr);
    t->customizeTextField(nullptr);
    t->customizeEditableTextField(nullptr);
    t->customizeTextView(nullptr);
    t->customizeWebFormView(nullptr);
    t->customizeProgressView(nullptr);
    t->customizePageControl(nullptr);
    t->customizeMenuView(nullptr);
    t->customizeUTCTimeViewAsBarButtonItem(nullptr);
    t->customizeUTCTimeView(nullptr);
    t->customizeBarButtonItem(nullptr);
    t->customizeCustomSplitView(nullptr, nullptr, nullptr);
    t->customizeMailPicker(nullptr);
    t->customizeDocumentPicker(nullptr);
}

TEST_F(ThemeControlsTest, TemplateIconsTakeTheTint)
{
    // An opaque black square serves as the template: its pixels must take the tint, so one sample
    // near the middle, at (8, 8), is enough.
    QPixmap black(16, 16);
    black.fill(Qt::black);
    QToolBar bar;
    QAction *action = bar.addAction(QIcon(black), QStringLiteral("Sync"));
    theme()->customizeToolBar(&bar);
    EXPECT_EQ(action->icon().pixmap(16).toImage().pixelColor(8, 8), colour("navigationBarTextColor"));
    EXPECT_EQ(bar.palette().color(QPalette::Window), colour("navigationbarColor"));

    QTabBar tabs;
    tabs.addTab(QIcon(black), QStringLiteral("Home"));
    theme()->customizeTabBar(&tabs);
    // One icon holds both looks. Qt draws the Off state for an unselected tab and On for the
    // selected one, so the colour follows the selection without another customize call.
    EXPECT_EQ(tabs.tabIcon(0).pixmap(16, QIcon::Normal, QIcon::Off).toImage().pixelColor(8, 8), colour("tabBarItemColor"));
    EXPECT_EQ(tabs.tabIcon(0).pixmap(16, QIcon::Normal, QIcon::On).toImage().pixelColor(8, 8),
              colour("tabBarSelectedItemColor"));

    QLabel image;
    image.setPixmap(black);
    theme()->customizeUIImageView(&image);
    EXPECT_EQ(image.pixmap().toImage().pixelColor(8, 8), colour("textColor"));
}

TEST_F(ThemeControlsTest, RoundedViewKeepsItsOwnBackgroundClear)
{
    OVRoundedView view(QRect(0, 0, 100, 60));
    EXPECT_EQ(view.cornerRadius(), 10);
    EXPECT_EQ(view.borderWidth(), 0);
    EXPECT_EQ(view.borderColor(), QColor(Qt::black));
    view.setBackgroundColor(Qt::red);
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::red));
    // Were Qt to fill the background itself, the whole rectangle would turn red and the rounded
    // corners would vanish.
    EXPECT_FALSE(view.autoFillBackground());
    view.setOpaque(true);
    // WA_OpaquePaintEvent promises Qt that a widget paints all its pixels. This one leaves its
    // corners out, so setOpaque(true) must not set the attribute.
    EXPECT_FALSE(view.testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage image = view.grab().toImage();
    // With radius 10 the corner arc is centred on (10, 10). The middle of pixel (0, 0) lies about
    // 13.4 away and so outside the shape, while (50, 30) is well inside.
    EXPECT_EQ(image.pixelColor(50, 30), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(0, 0), QColor(Qt::red)); // the corner shows through

    // The app-wide look reaches existing and new rounded views; the theme then paints one.
    manager()->switchToDefaultTheme();
    EXPECT_EQ(view.borderColor(), colour("borderColor"));
    OVRoundedView later;
    // A view made after the switch starts with the border colour as its background, until
    // customizeRoundedView replaces it.
    EXPECT_EQ(later.backgroundColor(), colour("borderColor"));
    theme()->customizeRoundedView(&later);
    EXPECT_EQ(later.backgroundColor(), colour("newsTickerBackgroundColor"));
    EXPECT_EQ(later.borderWidth(), 0);
}

TEST_F(ThemeControlsTest, SearchBarAndDeclarativeColours)
{
    manager()->switchToDefaultTheme();
    QWidget bar;
    // The bar is a plain QWidget, so customizeSearchBar has to find the field among its children.
    // The bar owns the field and deletes it.
    auto *field = new QLineEdit(&bar);
    field->setClearButtonEnabled(true);
    theme()->customizeSearchBar(&bar);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(bar.palette().color(QPalette::Window), colour("navigationbarColor"));
    EXPECT_TRUE(field->styleSheet().contains(QStringLiteral("border-radius: 10px")));

    OVThemeColorsSwiftUI colours;
    EXPECT_EQ(colours.textTintColor(), colour("textColor"));
    int changes = 0;
    QObject::connect(&colours, &OVThemeColorsSwiftUI::navigationBarColorChanged, [&] { ++changes; });
    manager()->nextTheme();
    EXPECT_EQ(changes, 1);
    // nextTheme() went from night to day, so the expected colour comes from dayTheme(); colour()
    // would still read the night table.
    EXPECT_EQ(colours.navigationBarColor(), manager()->dayTheme()->colorForName(QStringLiteral("navigationbarColor")));
}

TEST_F(ThemeControlsTest, AlertsShowAboveEverythingAndLeaveNothingBehind)
{
    QWidget window;
    window.show();
    // Counted after the test's own window exists, so that the last check compares like with like.
    // The list includes hidden top-level widgets, so an alert that was closed but not deleted
    // would show up.
    const qsizetype before = QApplication::topLevelWidgets().size();
    // The test never deletes the alert. The QPointer turns null when the alert is destroyed, which
    // is awaited below rather than expected as soon as close() returns.
    QPointer<OVAlertController> first = new OVAlertController(QStringLiteral("Transfer"), QStringLiteral("Done"));
    first->show(true);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    first->close();
    EXPECT_TRUE(UiEvents::waitFor([&] { return first.isNull(); }));

    QPointer<OVAlertController> second = new OVAlertController(QStringLiteral("Again"), QStringLiteral("Done"));
    second->show();
    EXPECT_TRUE(second->isVisible());
    // No button was added to this alert, yet it must offer one, and clicking that button must lead
    // to its deletion.
    EXPECT_EQ(second->buttons().size(), 1); // never an alert that cannot be dismissed
    second->buttons().first()->click();
    EXPECT_TRUE(UiEvents::waitFor([&] { return second.isNull(); }));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

} // namespace
