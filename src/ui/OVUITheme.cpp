/*
 * Paints widgets in one theme's colours. The customize methods look colours up by key in the
 * inherited table and apply them through palette roles, style sheets, dynamic properties or a
 * control's own setters. The palette and tint helpers skip invalid colours, so a missing key
 * leaves that part of the widget as it was. Application-wide colours pass through the shared
 * OVAppearance: the constructor saves its values, customizeAppAppearance() overwrites them and
 * resetNavigationBarColors() puts the bar colours back. Colours are read at the time of the call,
 * so widgets must be customized again after a theme change.
 */
#include "ui/OVUITheme.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/foundation/OVSharedInstance.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVAppearance.h"
#include "ui/OVPageControl.h"
#include "ui/OVRoundedView.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVUTCTimeView.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVWebViewTheming.h"

#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAction>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPainter>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// Dynamic property names. tintColorOf() reads back what setTint() stored under the first, so both
// must go on using the same constant.
const char *const tintProperty = "ovTintColor";
const char *const alphaProperty = "ovAlpha";

// Writes alpha as a fraction with four significant digits, which hides QColor's 16-bit rounding:
// an alpha of 0.5 is held as 32768 / 65535 = 0.5000076 and still comes out as 0.5.
QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'g', 4));
}

// Changes the given roles and keeps the rest of the widget's palette. An invalid colour means the
// theme has no such entry, and the widget then keeps the colour it has.
void setPaletteColor(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles, const QColor &color)
{
    if (!widget || !color.isValid())
        return;
    QPalette palette = widget->palette();
    // Without a colour group, setColor() writes the active, inactive and disabled groups alike, so
    // a disabled widget shows this colour too.
    for (QPalette::ColorRole role : roles)
        palette.setColor(role, color);
    widget->setPalette(palette);
}

void setBackground(QWidget *widget, const QColor &color)
{
    if (!widget || !color.isValid())
        return;
    // Window is the ground of plain widgets and Base that of text fields and item views, so
    // setting both suits either kind.
    setPaletteColor(widget, {QPalette::Window, QPalette::Base}, color);
    // A child widget does not paint its Window colour by itself; without this flag the parent
    // would show through.
    widget->setAutoFillBackground(true);
}

// Lets the parent's ground show through, undoing what setBackground() switched on. The Base role
// is left alone.
void setClearBackground(QWidget *widget)
{
    if (!widget)
        return;
    widget->setAutoFillBackground(false);
    setPaletteColor(widget, {QPalette::Window}, QColor(Qt::transparent));
}

// Covers the three roles Qt draws text with: labels use WindowText, fields and lists use Text,
// buttons use ButtonText. The null and validity checks are those of setPaletteColor().
void setTextColor(QWidget *widget, const QColor &color)
{
    setPaletteColor(widget, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, color);
}

// The tint of a control: template icons and self-drawn marks take it, and Qt's accent role
// (selection, slider fill) follows it.
void setTint(QWidget *widget, const QColor &color)
{
    if (!widget || !color.isValid())
        return;
    // Kept as a property because a palette has no tint role; tintColorOf() returns this value.
    widget->setProperty(tintProperty, color);
    setPaletteColor(widget, {QPalette::Highlight}, color);
    // The button's icon is replaced by a coloured copy, so an icon set on the button afterwards
    // stays untinted until the next call.
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->icon().isNull())
        button->setIcon(OVTemplateImage::tinted(button->icon(), color));
}

// Unlike the colour helpers this one has no null check, so the caller must make sure that the
// widget exists.
void setAlpha(QWidget *widget, qreal alpha)
{
    widget->setProperty(alphaProperty, alpha);
    OVUIUtilities::setOpacity(widget, alpha);
}

// Swaps the font for the theme's while keeping the size the widget has now. The widget must not be
// null.
void setThemeFontKeepingSize(QWidget *widget)
{
    widget->setFont(OVThemeFonts::themeFontKeepingSize(widget->font()));
}

QString fontCss(const QFont &font)
{
    // A font sized in pixels reports a point size of -1, so the unit follows the way the font was
    // made: 12 points give 12pt, 16 pixels give 16px.
    const QString size = font.pointSizeF() > 0 ? QString::number(font.pointSizeF()) + QStringLiteral("pt")
                                               : QString::number(font.pixelSize()) + QStringLiteral("px");
    return QStringLiteral("font-family: '%1'; font-size: %2;").arg(font.family(), size);
}

// Actions have no palette, so their icon is recoloured directly. A missing action, an empty icon
// or an invalid colour leaves things as they are.
void tintActionIcon(QAction *action, const QColor &color)
{
    if (action && !action->icon().isNull() && color.isValid())
        action->setIcon(OVTemplateImage::tinted(action->icon(), color));
}

// A text field's clear button: a cross in a thin ring, in the text colour. The style's own icon
// is a disc with the cross cut out, which a tint in one colour fills into a blank dot.
QIcon clearFieldIcon(const QColor &ink)
{
    QIcon icon;
    // One picture is drawn for each size, so the icon can pick a near match instead of stretching
    // a single one and blurring its thin lines.
    for (const int side : {16, 24, 32, 48}) {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal pen = std::max(1.2, side / 12.0);
        painter.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap));
        // The ring is drawn in by one pen width on each side so that the stroke is not cut off at
        // the edge. For side 24 the pen is 2, the ring runs from 2 to 22 and the arms of the cross
        // reach 4.56 from the centre at 12.
        const QRectF ring = QRectF(0, 0, side, side).adjusted(pen, pen, -pen, -pen);
        painter.drawEllipse(ring);
        const qreal arm = side * 0.19;
        const QPointF centre = ring.center();
        painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
        painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
        // Painting must be finished before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

// A QAction cannot hold a text colour, so the colour goes to the tool buttons that show the
// action, and a copy stays on the action as a property.
void setTitleColorOfAction(QAction *action, const QColor &color)
{
    if (!action || !color.isValid())
        return;
    action->setProperty("ovTitleColor", color);
    // Only buttons that exist now are reached. One created later for the same action needs another
    // call.
    for (QObject *object : action->associatedObjects()) {
        if (auto *button = qobject_cast<QToolButton *>(object))
            setPaletteColor(button, {QPalette::ButtonText}, color);
    }
}

} // namespace

// The defaults are whatever the shared appearance holds at this moment. A theme built after
// another theme's customizeAppAppearance() would therefore save that theme's colours as its
// defaults.
OVUITheme::OVUITheme(const QVariantMap &colorsDictionary, QObject *parent)
    : QObject(parent)
    , OVThemeTable(colorsDictionary)
{
    saveDefaultColors();
}

QColor OVUITheme::systemBlueColor() { return QColor(0, 122, 255); }

// The WCAG contrast ratio, from 1 for equal colours to 21 for black and white: (1 + 0.05) / (0 +
// 0.05). The order of the arguments does not matter, and alpha is ignored.
double OVUITheme::contrastRatio(const QColor &first, const QColor &second)
{
    const auto luminance = [](const QColor &color) {
        // Undoes the sRGB encoding, since luminance must be summed from linear light. A channel of
        // 122 / 255 = 0.478 becomes about 0.195.
        const auto channel = [](double value) {
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// White wins whenever it reaches 4.5, even where black would contrast more. On systemBlueColor()
// white reaches only about 1.05 / 0.261 = 4.0, so the answer there is black.
QColor OVUITheme::readableTextColorOn(const QColor &background)
{
    return contrastRatio(Qt::white, background) >= 4.5 ? QColor(Qt::white) : QColor(Qt::black);
}

// Gives a valid colour even when the table has no link colour, so callers need no check of their
// own.
QColor OVUITheme::actionTitleColor() const
{
    const QColor link = colorForName(QStringLiteral("linkTextColor"));
    return link.isValid() ? link : systemBlueColor();
}

// Returns an invalid colour for a null widget and for one that was never tinted.
QColor OVUITheme::tintColorOf(const QWidget *widget)
{
    return widget ? widget->property(tintProperty).value<QColor>() : QColor();
}

// Reads the opacity from the graphics effect in force rather than from the stored property. A
// widget with no opacity effect counts as fully opaque.
qreal OVUITheme::alphaOf(const QWidget *widget)
{
    if (!widget)
        return 1.0;
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()))
        return effect->opacity();
    return 1.0;
}

// Called from the constructor, before this theme can have written anything to the shared
// appearance itself.
void OVUITheme::saveDefaultColors()
{
    const OVAppearance &appearance = OVAppearance::shared();
    m_defaultNavigationBarTintColor = appearance.navigationBarTintColor;
    m_defaultNavigationBarBarTintColor = appearance.navigationBarBarTintColor;
    m_defaultNavigationBarTitleTextAttributes = appearance.navigationBarTitleTextAttributes;
    m_defaultSearchBarTintColor = appearance.searchBarTintColor;
    m_defaultSearchBarBarTintColor = appearance.searchBarBarTintColor;
    m_defaultSearchBarBackgroundColor = appearance.searchBarBackgroundColor;
    m_defaultSearchBarBarButtonItemTintColor = appearance.searchBarBarButtonItemTintColor;
    m_defaultSearchBarTextFieldTintColor = appearance.searchBarTextFieldTintColor;
    m_defaultTableViewBackgroundColor = appearance.tableViewBackgroundColor;
}

// Restores the navigation bar and search bar entries from the constructor's snapshot. It changes
// the shared record only; no widget is repainted from here.
void OVUITheme::resetNavigationBarColors()
{
    OVAppearance &appearance = OVAppearance::shared();
    appearance.navigationBarTintColor = m_defaultNavigationBarTintColor;
    appearance.navigationBarBarTintColor = m_defaultNavigationBarBarTintColor;
    appearance.navigationBarTitleTextAttributes = m_defaultNavigationBarTitleTextAttributes;
    appearance.searchBarTintColor = m_defaultSearchBarTintColor;
    appearance.searchBarBarTintColor = m_defaultSearchBarBarTintColor;
    appearance.searchBarBackgroundColor = m_defaultSearchBarBackgroundColor;
    appearance.searchBarBarButtonItemTintColor = m_defaultSearchBarBarButtonItemTintColor;
    appearance.searchBarTextFieldTintColor = m_defaultSearchBarTextFieldTintColor;
}

// Makes this theme the source of the shared appearance. Keys missing from the table are stored as
// invalid colours, replacing what was there. The search field's tint is black in every theme.
void OVUITheme::customizeAppAppearance()
{
    OVAppearance &appearance = OVAppearance::shared();
    appearance.searchBarTintColor = colorForName(QStringLiteral("textColor"));
    appearance.searchBarBarTintColor = colorForName(QStringLiteral("searchBarBackgroundColor"));
    appearance.searchBarBackgroundColor = colorForName(QStringLiteral("searchBarBackgroundColor"));
    appearance.searchBarBarButtonItemTintColor = colorForName(QStringLiteral("textColor"));
    appearance.searchBarTextFieldTintColor = QColor(Qt::black);
    appearance.roundedViewBorderColor = colorForName(QStringLiteral("borderColor"));
    appearance.roundedViewBackgroundColor = colorForName(QStringLiteral("borderColor"));
    // Must follow the two rounded view assignments above, because it passes on the values just
    // stored.
    OVRoundedView::applyAppearanceToAll();
    // A process may run with a plain QCoreApplication, or with no application object yet; neither
    // has a palette to set.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const QPalette palette = applicationPalette();
        QApplication::setPalette(palette);
        // Tool tips keep a palette of their own, which setting the application's does not reliably
        // reach.
        QToolTip::setPalette(palette);
    }
}

// Builds a complete palette even from a sparse table, because every lookup has a fallback. With
// only backgroundColor and textColor present, buttons and fields take the background colour and
// muted text takes the text colour.
QPalette OVUITheme::applicationPalette() const
{
    const auto color = [this](const char *key, const QColor &fallback) {
        const QColor value = colorForName(QString::fromLatin1(key));
        return value.isValid() ? value : fallback;
    };
    // The window and text colours come first because the later lookups fall back on them.
    const QColor window = color("backgroundColor", QColor(Qt::white));
    const QColor text = color("textColor", QColor(Qt::black));
    const QColor button = color("popoverMenuColor", window);
    const QColor base = color("tableDocumentBackgroundColor", window);
    const QColor muted = color("tabBarItemColor", text);
    // The bevel shades (light, mid, dark) are derived from the button and window colours.
    QPalette palette(button, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, color("popoverMenuTextColor", text));
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, color("tableFolderItemColor", base));
    palette.setColor(QPalette::ToolTipBase, button);
    palette.setColor(QPalette::ToolTipText, color("popoverMenuTextColor", text));
    palette.setColor(QPalette::PlaceholderText, muted);
    // Highlight is the selection colour of the document tables, and HighlightedText below is the
    // ordinary text colour, so selected text keeps its colour.
    palette.setColor(QPalette::Highlight, color("tableDocumentSelectedItemColor", QColor(0, 122, 255)));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Link, color("linkTextColor", QColor(0, 122, 255)));
    palette.setColor(QPalette::LinkVisited, color("linkVisitedTextColor", QColor(0, 122, 255)));
    palette.setColor(QPalette::BrightText, color("errorColor", QColor(Qt::red)));
    // Has to come after the assignments above: setting a role without a group also writes the
    // disabled group and would wipe out the muted colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    return palette;
}

// The basic treatment of a screen's root view, setting ground, text and tint together.
// customizeTextView() applies it to a scroll area and to its viewport.
void OVUITheme::customizeView(QWidget *view)
{
    if (!view)
        return;
    setBackground(view, colorForName(QStringLiteral("backgroundColor")));
    // Children that no screen paints inherit readable text from the view.
    setTextColor(view, colorForName(QStringLiteral("textColor")));
    setTint(view, colorForName(QStringLiteral("textColor")));
}

// Colours the tabs with a style sheet, which replaces any sheet the bar had. The rules are added
// piece by piece, so a missing colour drops only its own rule.
void OVUITheme::customizeTabBar(QTabBar *tabBar)
{
    if (!tabBar)
        return;
    const QColor itemColor = colorForName(QStringLiteral("tabBarItemColor"));
    const QColor selectedColor = colorForName(QStringLiteral("tabBarSelectedItemColor"));
    const QColor barColor = colorForName(QStringLiteral("tabBarColor"));
    // Every icon is rebuilt with both colours, one for the unselected and one for the selected
    // state. Tabs added after this call keep the icon they came with.
    for (int i = 0; i < tabBar->count(); ++i)
        tabBar->setTabIcon(i, OVTemplateImage::tintedForStates(tabBar->tabIcon(i), itemColor, selectedColor));
    const QFont font = OVThemeFonts::fontWithName(QString::fromLatin1(OVThemeFonts::regularFontName),
                                                  OVThemeFonts::systemFontSize());
    QString sheet = QStringLiteral("QTabBar { %1 }").arg(fontCss(font));
    // One arg() fills both places, as it replaces every occurrence of the lowest-numbered marker.
    if (barColor.isValid())
        sheet += QStringLiteral(" QTabBar { background: %1; } QTabBar::tab { background: %1; }").arg(cssColor(barColor));
    sheet += QStringLiteral(" QTabBar::tab { border: none; padding: 6px 18px; %1 }").arg(fontCss(font));
    if (itemColor.isValid())
        sheet += QStringLiteral(" QTabBar::tab { color: %1; }").arg(cssColor(itemColor));
    if (selectedColor.isValid())
        sheet += QStringLiteral(" QTabBar::tab:selected { color: %1; }").arg(cssColor(selectedColor));
    tabBar->setStyleSheet(sheet);
    tabBar->setAutoFillBackground(true);
    setBackground(tabBar, barColor);
}

// Chooses three colours by style and applies them in one place. Any style other than the two
// folder ones, TableStyleDocument included, gets the document colours.
void OVUITheme::customizeTableView(QAbstractItemView *tableView, int style)
{
    if (!tableView)
        return;
    QColor tint, background, separator;
    if (style == TableStyleFolder) {
        // In the folder style the tint is the separator colour, where the other two styles use the
        // text colour.
        tint = separator = colorForName(QStringLiteral("tableFolderSeperatorColor"));
        background = colorForName(QStringLiteral("tableFolderBackgroundColor"));
    } else if (style == TableStyleFolderItems) {
        tint = colorForName(QStringLiteral("textColor"));
        background = colorForName(QStringLiteral("tableFolderItemColor"));
        separator = colorForName(QStringLiteral("tableDocumentSeperatorColor"));
    } else {
        tint = colorForName(QStringLiteral("textColor"));
        background = colorForName(QStringLiteral("tableDocumentBackgroundColor"));
        separator = colorForName(QStringLiteral("tableDocumentSeperatorColor"));
    }
    setTint(tableView, tint);
    setBackground(tableView, background);
    // The rows are drawn on the viewport, a widget of its own inside the scroll area, so colouring
    // the outer view alone would not do.
    setBackground(tableView->viewport(), background);
    if (separator.isValid()) {
        // Row delegates draw their separators in this colour; table grid lines use the Mid role.
        tableView->setProperty("ovSeparatorColor", separator);
        setPaletteColor(tableView, {QPalette::Mid}, separator);
    }
}

void OVUITheme::customizeFolderTableView(QAbstractItemView *tableView) { customizeTableView(tableView, TableStyleFolder); }

void OVUITheme::customizeDocumentTableView(QAbstractItemView *tableView)
{
    customizeTableView(tableView, TableStyleDocument);
}

// Follows the same steps as customizeTableView() but stands on the news ticker's ground, with the
// page background as separator colour.
void OVUITheme::customizeFavoritesTableView(QAbstractItemView *tableView)
{
    if (!tableView)
        return;
    setTint(tableView, colorForName(QStringLiteral("textColor")));
    setBackground(tableView, colorForName(QStringLiteral("newsTickerBackgroundColor")));
    setBackground(tableView->viewport(), colorForName(QStringLiteral("newsTickerBackgroundColor")));
    const QColor separator = colorForName(QStringLiteral("backgroundColor"));
    if (separator.isValid()) {
        tableView->setProperty("ovSeparatorColor", separator);
        setPaletteColor(tableView, {QPalette::Mid}, separator);
    }
}

// A null view needs no check here, since both helpers return on one.
void OVUITheme::customizeTableHeaderView(QWidget *view)
{
    // Header sections are drawn like buttons.
    setBackground(view, colorForName(QStringLiteral("tableHeaderColor")));
    // The style takes the section's face from the Button role, which setBackground() does not
    // touch.
    setPaletteColor(view, {QPalette::Button}, colorForName(QStringLiteral("tableHeaderColor")));
}

// Tints the editing controls and the cell itself in the system blue, whatever the theme; only the
// text label takes theme colours. Returns the cell it was given, so the call can be chained.
QWidget *OVUITheme::customizeTableViewCell(QWidget *cell)
{
    if (!cell)
        return cell;
    // Editing controls are recognised by their object name, which must contain "Edit" with that
    // capital. Only direct children are looked at, so one nested deeper is not tinted.
    for (QObject *child : cell->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || !widget->objectName().contains(QLatin1String("Edit")))
            continue;
        // The editing control's first child is its icon.
        if (auto *icon = widget->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (auto *button = qobject_cast<QAbstractButton *>(icon))
                button->setIcon(OVTemplateImage::tinted(button->icon(), systemBlueColor()));
            else if (auto *label = qobject_cast<QLabel *>(icon); label && !label->pixmap().isNull())
                label->setPixmap(OVTemplateImage::tinted(label->pixmap(), systemBlueColor()));
            setTint(icon, systemBlueColor());
        }
    }
    // The light text colour (white at 0.6) a shade darker.
    const QColor selected = QColor::fromRgbF(0.9f, 0.9f, 0.9f, 0.6f);
    // Stored as a property, because a plain widget has no colour for its selected state.
    cell->setProperty("ovSelectedBackgroundColor", selected);
    setTint(cell, systemBlueColor());
    // Searches by name at any depth first, then falls back to the first label directly inside the
    // cell. With neither, customizeLabel() receives null and does nothing.
    QLabel *textLabel = cell->findChild<QLabel *>(QStringLiteral("textLabel"));
    if (!textLabel)
        textLabel = cell->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    customizeLabel(textLabel);
    return cell;
}

void OVUITheme::customizeCellAccessoryCheckmarkColor(QWidget *view)
{
    setTint(view, colorForName(QStringLiteral("cellAccessoryCheckmarkColor")));
}

// Both colours are passed on unchecked, so the indicator receives an invalid colour when the table
// lacks the key.
void OVUITheme::customizeActivityIndicator(OVActivityIndicator *indicator)
{
    if (!indicator)
        return;
    indicator->setColor(colorForName(QStringLiteral("textColor")));
    indicator->setBackgroundColor(colorForName(QStringLiteral("newsTickerBackgroundColor")));
}

// Draws in the page's background colour, where customizeActivityIndicator() draws in the text
// colour.
void OVUITheme::customizeRefreshControl(OVActivityIndicator *control)
{
    if (!control)
        return;
    const QColor tint = colorForName(QStringLiteral("backgroundColor"));
    control->setColor(tint);
    setTint(control, tint);
}

// The border colour comes from the shared appearance, not from this table, so it is that of the
// theme whose customizeAppAppearance() ran last. The width is zero, so the colour shows only if a
// width is set later.
void OVUITheme::customizeRoundedView(OVRoundedView *view)
{
    if (!view)
        return;
    view->setBorderWidth(0);
    view->setBackgroundColor(colorForName(QStringLiteral("newsTickerBackgroundColor")));
    const QColor border = OVAppearance::shared().roundedViewBorderColor;
    if (border.isValid())
        view->setBorderColor(border);
}

void OVUITheme::customizeSlider(QSlider *slider)
{
    // The filled part of a slider's groove is drawn in the accent role.
    setTint(slider, colorForName(QStringLiteral("progressViewTrackColor")));
}

// A label's picture has to be replaced here, because setTint() recolours the icons of buttons
// only.
void OVUITheme::customizeUIImageView(QLabel *imageView)
{
    if (!imageView)
        return;
    const QColor tint = colorForName(QStringLiteral("textColor"));
    if (!imageView->pixmap().isNull() && tint.isValid())
        imageView->setPixmap(OVTemplateImage::tinted(imageView->pixmap(), tint));
    setTint(imageView, tint);
}

// Selected and unselected titles have separate colours, while the bold title font is set once for
// both.
void OVUITheme::customizeSegmentedControl(OVSegmentedControl *control)
{
    if (!control)
        return;
    control->setSelectedSegmentTintColor(colorForName(QStringLiteral("segmentedControlSelectedColor")));
    control->setBackgroundColor(colorForName(QStringLiteral("tableDocumentBackgroundColor")));
    control->setTitleFont(OVThemeFonts::fontWithName(QString::fromLatin1(OVThemeFonts::boldFontName),
                                                     OVThemeFonts::systemFontSize()));
    control->setSelectedTitleTextColor(colorForName(QStringLiteral("segmentedControlSelectedTextColor")));
    control->setTitleTextColor(colorForName(QStringLiteral("segmentedControlUnselectedTextColor")));
}

// Accepts either a line edit or a container that holds one. It reads the shared search bar tints,
// so customizeAppAppearance() should have run first, and it writes the field's text colour and
// placeholder back there.
void OVUITheme::customizeSearchBar(QWidget *searchBar)
{
    if (!searchBar)
        return;
    OVAppearance &appearance = OVAppearance::shared();
    const QColor textColor = colorForName(QStringLiteral("textColor"));
    searchBar->setProperty("ovBarTintColor", appearance.searchBarBarTintColor);
    // A first tint from the shared appearance. The last line of the method replaces it with the
    // text colour, so this one lasts only when the table has no textColor.
    setTint(searchBar, appearance.searchBarTintColor);
    appearance.searchBarTextFieldTextColor = textColor;
    appearance.searchBarTextFieldPlaceholder = tr("Search");

    auto *field = qobject_cast<QLineEdit *>(searchBar);
    if (field) {
        setBackground(searchBar, colorForName(QStringLiteral("navigationbarColor")));
    } else {
        setBackground(searchBar, colorForName(QStringLiteral("navigationbarColor")));
        // Takes the first line edit at any depth. A container without one still gets its ground
        // and tint.
        field = searchBar->findChild<QLineEdit *>();
    }
    if (field) {
        setTextColor(field, textColor);
        setTint(field, textColor);
        customizeTextField(field);
        // A placeholder set by the screen is kept; only an empty one gets the translated default.
        if (field->placeholderText().isEmpty())
            field->setPlaceholderText(appearance.searchBarTextFieldPlaceholder);
        setPaletteColor(field, {QPalette::PlaceholderText}, QColor(Qt::gray));
        const QColor background = colorForName(QStringLiteral("backgroundColor"));
        QString sheet = QStringLiteral("QLineEdit { border-radius: 10px; border: none; padding: 4px 8px;");
        if (background.isValid())
            sheet += QStringLiteral(" background-color: %1;").arg(cssColor(background));
        if (textColor.isValid())
            sheet += QStringLiteral(" color: %1;").arg(cssColor(textColor));
        // Replaces the field's whole style sheet, so calling the method again does not pile up
        // rules.
        field->setStyleSheet(sheet + QStringLiteral(" }"));
        // The clear button and the leading search icon are actions of the field.
        QList<QAction *> actions = field->actions();
        // Adds the actions the field owns but does not list among its widget actions. An action
        // found both ways is handled twice with the same colour.
        actions << field->findChildren<QAction *>();
        for (QAction *action : std::as_const(actions)) {
            // Qt gives the built-in clear action this internal object name. The match must be
            // exact, or the button falls to the plain tint in the other branch.
            if (action->objectName() == QLatin1String("_q_qlineeditclearaction"))
                action->setIcon(clearFieldIcon(textColor));
            else
                tintActionIcon(action, textColor);
        }
    }
    setTint(searchBar, textColor);
}

// Works on any widget used as a bar. Text and tint share one colour, so titles and icons match.
void OVUITheme::customizeNavigationBar(QWidget *navigationBar)
{
    if (!navigationBar)
        return;
    const QColor barColor = colorForName(QStringLiteral("navigationbarColor"));
    const QColor textColor = colorForName(QStringLiteral("navigationBarTextColor"));
    setBackground(navigationBar, barColor);
    setPaletteColor(navigationBar, {QPalette::Button}, barColor);
    setTextColor(navigationBar, textColor);
    setTint(navigationBar, textColor);
    // Only a tool bar keeps its items as actions. In another kind of widget the buttons inside
    // have to be customized one by one.
    if (auto *toolBar = qobject_cast<QToolBar *>(navigationBar)) {
        for (QAction *action : toolBar->actions())
            tintActionIcon(action, textColor);
    }
}

// Gives a tool bar the same colours as the navigation bar. Actions added after the call need
// customizeBarButtonItem() or another call.
void OVUITheme::customizeToolBar(QToolBar *toolBar)
{
    if (!toolBar)
        return;
    const QColor barColor = colorForName(QStringLiteral("navigationbarColor"));
    const QColor tint = colorForName(QStringLiteral("navigationBarTextColor"));
    setBackground(toolBar, barColor);
    setPaletteColor(toolBar, {QPalette::Button}, barColor);
    setTextColor(toolBar, tint);
    setTint(toolBar, tint);
    for (QAction *action : toolBar->actions())
        tintActionIcon(action, tint);
}

// Sets the palette rather than a style sheet, so a sheet already on the button stays in force.
void OVUITheme::customizeButton(QAbstractButton *button)
{
    if (!button)
        return;
    const QColor tint = colorForName(QStringLiteral("textColor"));
    // A themed button is a plain one: its title and icon in the tint, no bevel of its own.
    if (auto *push = qobject_cast<QPushButton *>(button))
        push->setFlat(true);
    setPaletteColor(button, {QPalette::ButtonText, QPalette::WindowText}, tint);
    // Also recolours the icon, so the icon has to be set before this method is called.
    setTint(button, tint);
    setThemeFontKeepingSize(button);
    button->setProperty("ovBorderColor", tint);
}

// Draws the button wholly from a style sheet, since a native button style may ignore palette
// colours for its face. A missing colour only leaves out its own rule.
void OVUITheme::customizeFullColoredButton(QAbstractButton *button)
{
    if (!button)
        return;
    const QColor title = colorForName(QStringLiteral("textColor"));
    const QColor fill = colorForName(QStringLiteral("synchronizeButtonColor"));
    // Read before the new sheet is set, because the sheet carries a font of its own and the size
    // to keep is the present one.
    const QFont font = OVThemeFonts::themeFontKeepingSize(button->font());
    QString rule = QStringLiteral("border: 0px; border-radius: 7px; padding: 6px 14px; %1").arg(fontCss(font));
    if (title.isValid())
        rule += QStringLiteral(" color: %1;").arg(cssColor(title));
    if (fill.isValid())
        rule += QStringLiteral(" background-color: %1;").arg(cssColor(fill));
    QString sheet = QStringLiteral("QAbstractButton { %1 }").arg(rule);
    // The pressed state is the same fill darkened: a factor of 115 divides the brightness by 1.15,
    // so a value of 230 drops to 200.
    if (fill.isValid())
        sheet += QStringLiteral(" QAbstractButton:pressed { background-color: %1; }").arg(cssColor(fill.darker(115)));
    button->setStyleSheet(sheet);
    button->setFont(font);
}

// The plain form is an outline in the confirm colour on a transparent ground, the warning form a
// filled shape. With pure red as errorColor white reaches 1.05 / 0.2626, about 4.0, which is below
// 4.5, so the warning text is black. Only the left corners are rounded.
void OVUITheme::customizeConfirmButton(QAbstractButton *button, bool warning)
{
    if (!button)
        return;
    const QColor background = warning ? colorForName(QStringLiteral("errorColor")) : QColor(Qt::transparent);
    // The warning form writes in white where white reads on the error colour, else in black.
    const QColor color = warning ? readableTextColorOn(background) : colorForName(QStringLiteral("confirmButtonTintColor"));
    const QFont font = OVThemeFonts::fontWithName(QString::fromLatin1(OVThemeFonts::regularFontName), 12);
    QString rule = QStringLiteral("border-style: solid; border-width: 1px; border-top-left-radius: 10px;"
                                  " border-bottom-left-radius: 10px; border-top-right-radius: 0px;"
                                  " border-bottom-right-radius: 0px; padding: 4px 10px; %1")
                       .arg(fontCss(font));
    if (color.isValid())
        rule += QStringLiteral(" color: %1; border-color: %1;").arg(cssColor(color));
    // Transparent counts as a valid colour, so the plain form writes a fully transparent ground
    // instead of leaving the style's own face.
    if (background.isValid())
        rule += QStringLiteral(" background-color: %1;").arg(cssColor(background));
    // One colour for every state: highlighted, normal, disabled and selected.
    button->setStyleSheet(QStringLiteral("QAbstractButton, QAbstractButton:hover, QAbstractButton:pressed,"
                                         " QAbstractButton:disabled, QAbstractButton:checked { %1 }")
                              .arg(rule));
    button->setFont(font);
    setTint(button, color);
    // Since the sheet gives the disabled state the same colours, opacity alone shows it. It is
    // worked out once, so the method must be called again after the button is enabled or disabled.
    setAlpha(button, button->isEnabled() ? 1.0 : 0.3);
    // The new font, padding and border change the size the button wants, so the layout is asked to
    // measure it again.
    button->updateGeometry();
}

// Changes the title only; an icon on the action keeps its colours.
void OVUITheme::customizeConfirmBarButtonItem(QAction *item)
{
    setTitleColorOfAction(item, colorForName(QStringLiteral("confirmButtonTintColor")));
}

// Accepts null, which customizeTableViewCell() relies on when a cell has no label. Alignment and
// size stay as the screen set them.
void OVUITheme::customizeLabel(QLabel *label)
{
    if (!label)
        return;
    setPaletteColor(label, {QPalette::WindowText, QPalette::Text}, colorForName(QStringLiteral("textColor")));
    setThemeFontKeepingSize(label);
}

// Sets the text and the field's own ground through the palette. customizeSearchBar() calls it
// before adding a style sheet on top.
void OVUITheme::customizeTextField(QLineEdit *textField)
{
    if (!textField)
        return;
    setPaletteColor(textField, {QPalette::Text}, colorForName(QStringLiteral("textColor")));
    setPaletteColor(textField, {QPalette::Base}, colorForName(QStringLiteral("backgroundColor")));
    setThemeFontKeepingSize(textField);
    textField->update();
    textField->updateGeometry();
}

void OVUITheme::customizeEditableTextField(QLineEdit *textField)
{
    if (!textField)
        return;
    customizeTextField(textField);
    setAlpha(textField, textField->isEnabled() ? 1.0 : 0.5);
    // Must follow customizeTextField(), which sets the same role to the page background. If the
    // table lacks the editable colour, that background stays.
    setPaletteColor(textField, {QPalette::Base}, colorForName(QStringLiteral("editableTextFieldBackgroundColor")));
}

// The viewport is a separate widget that covers the inside of the scroll area, so it is painted as
// well as the frame.
void OVUITheme::customizeTextView(QAbstractScrollArea *textView)
{
    if (!textView)
        return;
    customizeView(textView);
    customizeView(textView->viewport());
    setPaletteColor(textView, {QPalette::Text}, colorForName(QStringLiteral("textColor")));
    setThemeFontKeepingSize(textView);
}

// The name goes between the quotes unchanged: a theme named "night" gives setTheme('night'); so
// setName() has to come first.
QString OVUITheme::setThemeScript() const { return QStringLiteral("setTheme('%1');").arg(name()); }

void OVUITheme::customizeWebFormView(QWebEngineView *webView)
{
    // Stands before the null check, so a call from another thread is caught even when there is no
    // view.
    OV_ASSERT_MAIN_THREAD();
    if (!webView)
        return;
    // The web engine lives in the on-demand module, loaded already by whoever made the view.
    // Kept for the process: stateless, and the module is never unloaded.
    OVWebViewTheming *theming = OVSharedInstance<OVWebViewTheming>::getForProcess(
        [] { return OVOnDemandModule::create<OVWebViewTheming>().release(); });
    // When the module gives no object, the page simply keeps its look.
    if (theming)
        theming->applyTheme(webView, setThemeScript(), colorForName(QStringLiteral("newsTickerBackgroundColor")));
}

// The bar is the track and its chunk the filled part, each with its own rule in the sheet. The
// track colour is also kept as a property.
void OVUITheme::customizeProgressView(QProgressBar *progressView)
{
    if (!progressView)
        return;
    const QColor progress = colorForName(QStringLiteral("progressViewProgressColor"));
    const QColor track = colorForName(QStringLiteral("progressViewTrackColor"));
    setTint(progressView, progress);
    QString sheet = QStringLiteral("QProgressBar { border: none; border-radius: 2px;");
    if (track.isValid())
        sheet += QStringLiteral(" background-color: %1;").arg(cssColor(track));
    // Closes the track's rule and opens the chunk's; the brace added in the setStyleSheet() call
    // closes that one.
    sheet += QStringLiteral(" } QProgressBar::chunk { border-radius: 2px;");
    if (progress.isValid())
        sheet += QStringLiteral(" background-color: %1;").arg(cssColor(progress));
    progressView->setStyleSheet(sheet + QStringLiteral(" }"));
    progressView->setProperty("ovTrackTintColor", track);
}

void OVUITheme::customizePageControl(OVPageControl *pageControl)
{
    if (!pageControl)
        return;
    pageControl->setBackgroundColor(Qt::transparent);
    // The page on show is the marked one: the bright progress colour, the others the dim track.
    const QColor current = colorForName(QStringLiteral("progressViewProgressColor"));
    const QColor other = colorForName(QStringLiteral("progressViewTrackColor"));
    // Checked here because these are the control's own setters, without the check the palette
    // helpers make. A missing key keeps the present dot colour.
    if (current.isValid())
        pageControl->setCurrentPageIndicatorTintColor(current);
    if (other.isValid())
        pageControl->setPageIndicatorTintColor(other);
}

// Ground and tint are the same colour, so the Highlight role of the menu matches its ground.
void OVUITheme::customizeMenuView(QWidget *view)
{
    if (!view)
        return;
    const QColor color = colorForName(QStringLiteral("popoverMenuColor"));
    setBackground(view, color);
    setTint(view, color);
}

// The variant for a clock placed in a bar: its text takes the bar's text colour, where
// customizeUTCTimeView() uses the page's.
void OVUITheme::customizeUTCTimeViewAsBarButtonItem(OVUTCTimeView *timeView)
{
    if (!timeView)
        return;
    QLabel *label = timeView->timeLabel();
    setPaletteColor(label, {QPalette::WindowText}, colorForName(QStringLiteral("navigationBarTextColor")));
    setThemeFontKeepingSize(label);
    // View and label are both cleared so that the bar's own colour shows behind the time.
    setClearBackground(timeView);
    setClearBackground(label);
}

void OVUITheme::customizeUTCTimeView(OVUTCTimeView *timeView)
{
    if (!timeView)
        return;
    customizeLabel(timeView->timeLabel());
    // Clearing comes on top of customizeLabel(), which sets text colour and font but no ground.
    setClearBackground(timeView);
    setClearBackground(timeView->timeLabel());
}

// Treats a single item as customizeToolBar() treats a whole bar's icons, and colours the title as
// well.
void OVUITheme::customizeBarButtonItem(QAction *item)
{
    if (!item)
        return;
    const QColor tint = colorForName(QStringLiteral("navigationBarTextColor"));
    tintActionIcon(item, tint);
    setTitleColorOfAction(item, tint);
    // An item with only an icon has no title to set, so its font is left alone.
    if (!item->text().isEmpty())
        item->setFont(OVThemeFonts::fontWithName(QString::fromLatin1(OVThemeFonts::regularFontName),
                                                 OVThemeFonts::systemFontSize()));
}

// The contents side gets a fixed mid grey in every theme; the other two follow the table. Any of
// the three may be null, as setBackground() skips it.
void OVUITheme::customizeCustomSplitView(QWidget *splitView, QWidget *contentsView, QWidget *detailsView)
{
    setBackground(contentsView, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    setBackground(splitView, colorForName(QStringLiteral("backgroundColor")));
    setBackground(detailsView, colorForName(QStringLiteral("newsTickerBackgroundColor")));
}

// Uses the navigation bar's text colour for the tint and the button titles, and leaves the
// composer's ground as it is.
void OVUITheme::customizeMailPicker(QWidget *mailComposer)
{
    if (!mailComposer)
        return;
    const QColor tint = colorForName(QStringLiteral("navigationBarTextColor"));
    setTint(mailComposer, tint);
    setPaletteColor(mailComposer, {QPalette::ButtonText}, tint);
}

// Black in every theme, and a null dialog is skipped by setTint().
void OVUITheme::customizeDocumentPicker(QFileDialog *documentPicker)
{
    setTint(documentPicker, QColor(Qt::black));
}
