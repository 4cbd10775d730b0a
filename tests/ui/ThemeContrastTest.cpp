// Every text and icon colour of the themes against the background it is painted on, in both
// shipped theme tables: at least 4.5:1, so the screens read in a bright cockpit and at night.
#include "UiTestHome.h"

#include "ui/OVUITheme.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

// A colour from the theme table, or a literal the code paints with ("#ffffff").
struct ContrastPair
{
    // Either a key of the theme table or a "#" literal, as colourOf() resolves it.
    const char *foreground;
    const char *background;
    // Only printed when the pair fails, to tell which part of the screens to look at; it plays no
    // part in the check.
    const char *where;
};

// A foreground has one row for each background it is checked on, because a colour that reads on
// one may not read on another. Each row is looked up in both themes, so its keys must give valid
// colours in the day and the night table alike.
const ContrastPair contrastPairs[] = {
    {"textColor", "backgroundColor", "screen text"},
    {"textColor", "newsTickerBackgroundColor", "details pane, widgets, loading text"},
    {"textColor", "tableDocumentBackgroundColor", "document rows"},
    {"textColor", "tableDocumentCellColor", "filter sheet rows"},
    {"textColor", "tableDocumentSelectedItemColor", "selected document row"},
    {"textColor", "tableFolderBackgroundColor", "folder rows"},
    {"textColor", "tableFolderItemColor", "folder item rows"},
    {"textColor", "tableFolderSelectedItemColor", "selected folder row"},
    {"textColor", "tableHeaderColor", "table headers"},
    {"textColor", "navigationbarColor", "filter sheet title, sidebar"},
    {"textColor", "searchBarBackgroundColor", "search toolbar"},
    {"textColor", "editableTextFieldBackgroundColor", "editable fields"},
    {"textColor", "popoverMenuColor", "popovers"},
    {"textColor", "synchronizeButtonColor", "full-coloured buttons, count badges"},
    {"navigationBarTextColor", "navigationbarColor", "bar titles and bar buttons"},
    {"tableDocumentTextColor", "tableDocumentBackgroundColor", "web link and application rows"},
    {"popoverMenuTextColor", "popoverMenuColor", "popover menu rows, tool tips"},
    {"tabBarItemColor", "tabBarColor", "unselected tab icons and labels"},
    {"tabBarItemColor", "popoverMenuColor", "sort popover headers"},
    {"tabBarItemColor", "navigationbarColor", "sidebar section header"},
    {"tabBarItemColor", "backgroundColor", "placeholders and disabled text"},
    {"tabBarSelectedItemColor", "tabBarColor", "selected tab icon and label"},
    {"segmentedControlSelectedTextColor", "segmentedControlSelectedColor", "selected segment, floating tab, sidebar row"},
    {"segmentedControlUnselectedTextColor", "tableDocumentBackgroundColor", "other segments"},
    {"helpButtonColor", "navigationbarColor", "help icon in the bar"},
    {"helpButtonColor", "helpButtonBackgroundColor", "help button with a text"},
    {"errorColor", "backgroundColor", "error states"},
    {"errorColor", "tableDocumentBackgroundColor", "error marks in lists"},
    {"warningColor", "backgroundColor", "warning states"},
    {"warningColor", "tableDocumentBackgroundColor", "warning marks in lists"},
    {"readyColor", "newsTickerBackgroundColor", "home ready mark"},
    {"confirmButtonTintColor", "tableDocumentBackgroundColor", "confirm buttons"},
    {"linkTextColor", "formDefaultBackgroundColor", "links in pages"},
    {"linkTextColor", "backgroundColor", "alert actions"},
    {"linkTextColor", "popoverMenuColor", "alert action buttons"},
    {"linkTextColor", "navigationbarColor", "sidebar Edit button"},
    {"linkVisitedTextColor", "formDefaultBackgroundColor", "visited links"},
    {"formDefaultTextColor", "formDefaultBackgroundColor", "form text"},
    {"formInputTextColor", "formInputTextBackgroundColor", "form inputs"},
    {"formPopupTextColor", "formPopupBackgroundColor", "form pop-ups"},
    {"formHeadLineTextColor", "formDefaultBackgroundColor", "form headlines"},
    {"formTextColor", "formDefaultBackgroundColor", "form labels"},
    {"cellAccessoryCheckmarkColor", "tableDocumentBackgroundColor", "check marks"},
    {"libraryHighPriorityColor", "tableDocumentBackgroundColor", "priority marks"},
    {"libraryMediumPriorityColor", "tableDocumentBackgroundColor", "priority marks"},
    {"libraryLowPriorityColor", "tableDocumentBackgroundColor", "priority marks"},
    {"cellFavoriteIconColor", "tableDocumentBackgroundColor", "favourite marks"},
};

class ThemeContrastTest : public UiTestHome
{
protected:
    // A leading "#" is enough to tell a literal from a key. A malformed literal gives an invalid
    // QColor, which the caller has to test for before measuring.
    static QColor colourOf(OVUITheme *theme, const char *name)
    {
        const QString key = QString::fromLatin1(name);
        return key.startsWith(QLatin1Char('#')) ? QColor(key) : theme->colorForName(key);
    }
};

TEST_F(ThemeContrastTest, EveryTextAndIconReadsOnItsBackgroundInBothThemes)
{
    // The colours are read from the two theme objects directly, so neither theme has to be
    // switched to.
    for (OVUITheme *theme : {manager()->dayTheme(), manager()->nightTheme()}) {
        ASSERT_NE(theme, nullptr);
        for (const ContrastPair &pair : contrastPairs) {
            const QColor foreground = colourOf(theme, pair.foreground);
            const QColor background = colourOf(theme, pair.background);
            // Stops the test here, since an invalid QColor has black's channels and could pass by
            // accident: on white it would measure 21.
            ASSERT_TRUE(foreground.isValid() && background.isValid()) << pair.foreground << " on " << pair.background;
            // An EXPECT, so one run reports every pair that falls short and not just the first.
            EXPECT_GE(OVUITheme::contrastRatio(foreground, background), 4.5)
                << theme->name().toStdString() << ": " << pair.foreground << " " << foreground.name().toStdString()
                << " on " << pair.background << " " << background.name().toStdString() << " (" << pair.where << ")";
        }
        // Colours the code picks for a background: the warning confirm button's title, and
        // the alert's action titles on the alert.
        const QColor error = theme->colorForName(QStringLiteral("errorColor"));
        // For any background the better of black and white reaches at least about 4.58, so this
        // holds whatever errorColor is, provided the better one is picked.
        EXPECT_GE(OVUITheme::contrastRatio(OVUITheme::readableTextColorOn(error), error), 4.5) << theme->name().toStdString();
        const QPalette palette = theme->applicationPalette();
        // One title colour has to read on both roles, so a change to either palette colour can
        // fail here.
        for (QPalette::ColorRole background : {QPalette::Window, QPalette::Button})
            EXPECT_GE(OVUITheme::contrastRatio(theme->actionTitleColor(), palette.color(background)), 4.5)
                << theme->name().toStdString();
        // The application palette's own pairs: dialogs, menus, tool tips, selections.
        const QList<QPair<QPalette::ColorRole, QPalette::ColorRole>> rolePairs = {
            {QPalette::WindowText, QPalette::Window},       {QPalette::Text, QPalette::Base},
            {QPalette::ButtonText, QPalette::Button},       {QPalette::ToolTipText, QPalette::ToolTipBase},
            {QPalette::HighlightedText, QPalette::Highlight}, {QPalette::PlaceholderText, QPalette::Base},
        };
        // The roles are cast to int for the message, so a failure shows their QPalette::ColorRole
        // numbers.
        for (const auto &[foreground, background] : rolePairs)
            EXPECT_GE(OVUITheme::contrastRatio(palette.color(foreground), palette.color(background)), 4.5)
                << theme->name().toStdString() << " role " << int(foreground) << " on " << int(background);
    }
}

TEST_F(ThemeContrastTest, RatioFollowsTheLuminanceFormula)
{
    // Luminance runs from 0 to 1 and 0.05 is added to both sides: (1 + 0.05) / (0 + 0.05) = 21,
    // the highest ratio there is. The darker colour comes first here and the lighter one below, so
    // the result must not depend on the order of the arguments.
    EXPECT_NEAR(OVUITheme::contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(OVUITheme::contrastRatio(Qt::white, Qt::white), 1.0, 0.001);
    // The two faults that were reported: the day help icon and the selected floating tab at night.
    EXPECT_NEAR(OVUITheme::contrastRatio(Qt::white, QColor(0xdc, 0xe4, 0xed)), 1.28, 0.01);
    // This blue has a luminance of about 0.35, so white on it gives 1.05 / 0.40, or 2.63, short of
    // 4.5.
    EXPECT_NEAR(OVUITheme::contrastRatio(Qt::white, QColor(0x4d, 0xa3, 0xff)), 2.63, 0.01);
    // Nearly black: white reaches about 17.8 on it and black only about 1.2.
    EXPECT_EQ(OVUITheme::readableTextColorOn(QColor(0x12, 0x18, 0x20)), QColor(Qt::white));
    // Black wins on this red although it looks fairly dark: its luminance is about 0.29, giving
    // black about 6.8 and white about 3.1.
    EXPECT_EQ(OVUITheme::readableTextColorOn(QColor(0xff, 0x5a, 0x52)), QColor(Qt::black));
}

// The night palette reaches what no screen paints: a plain label in a plain window.
TEST_F(ThemeContrastTest, PlainWidgetsPaintInTheNightPalette)
{
    // The colours below are compared with the night theme, so the default theme must be the night
    // one; otherwise the test stops at the next line.
    manager()->switchToDefaultTheme();
    ASSERT_FALSE(manager()->isDayMode());
    QWidget window;
    window.resize(200, 60);
    auto *label = new QLabel(QStringLiteral("MMMMMMMM"), &window);
    QFont font = label->font();
    // Large and bold, so that strokes are several pixels wide and have pixels of the pure text
    // colour inside; thin antialiased strokes might hold only blends, and the search below wants
    // an exact match.
    font.setPixelSize(30);
    font.setBold(true);
    label->setFont(font);
    label->setGeometry(10, 10, 180, 40);
    // grab() renders the window with its child into a pixmap, so it need not be shown.
    const QImage image = window.grab().toImage();
    const QColor window_ = manager()->nightTheme()->colorForName(QStringLiteral("backgroundColor"));
    const QColor text = manager()->nightTheme()->colorForName(QStringLiteral("textColor"));
    // The label starts at (10, 10), so this pixel belongs to the window alone.
    EXPECT_EQ(image.pixelColor(2, 2), window_) << "the window is painted in the night background";
    bool textFound = false;
    // The bounds are the label's geometry, x from 10 to 189 and y from 10 to 49, and both loops
    // end at the first match.
    for (int y = 10; y < 50 && !textFound; ++y)
        for (int x = 10; x < 190 && !textFound; ++x)
            textFound = image.pixelColor(x, y) == text;
    EXPECT_TRUE(textFound) << "the label's strokes are painted in the night text colour";
    // A second window is made after the reset and grabbed at the same spot, so a night palette
    // left on the application would show up there.
    OVAppearance::reset();
    QWidget later;
    later.resize(40, 40);
    const QImage plain = later.grab().toImage();
    EXPECT_NE(plain.pixelColor(2, 2), window_) << "the style's own palette comes back";
}

}
