/*
 * Builds pages of colour swatches from palette files or given colours and gathers them, with the
 * hue picker, on one pager. Colours are read as a flat list in which a darkened entry takes four
 * places, and the constructor and layoutViews both rely on that order to form columns. A tap goes
 * from the swatch to the page, which moves the mark and then tells the delegate; in return the
 * page asks the delegate for the current colour on each layout. The list of default styles is
 * shared by the whole process and is read when a picker is built.
 */
#include "pdfreader/ColorPicker/PVColorSelectionViewController.h"

#include "pdf/Helper/PVColor.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/ColorPicker/PVColorView.h"
#include "pdfreader/ColorPicker/PVHSVColorPickerController.h"
#include "pdfreader/ColorPicker/PVSimplePageViewController.h"
#include "platform/foundation/OVPropertyList.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>

namespace {

// One list for the process, made on first use and handed out by reference so that the setter can
// replace its contents. Pickers already built keep their pages.
QList<int> &pickerStyles()
{
    static QList<int> styles{0, 1, 2, 3, 4};
    return styles;
}

// Ties a picker style number to its palette file and title. With darkened set, each colour of the
// file is followed by three darker shades; without it the file's own count must satisfy the
// constructor's rule.
struct PaletteRow
{
    int type;
    const char *file;
    bool darkened;
    const char *title;
};

// The modern palette carries the vintage title too; the default picker puts its own title over
// both.
constexpr PaletteRow kPalettes[] = {
    {0, "ColorsRainbow", true, "Rainbow"},
    {1, "ColorsModern", true, "Vintage"},
    {2, "ColorsVintage", true, "Vintage"},
    {3, "ColorsBlackWhite", false, "Monochrome"},
};

} // namespace

PVColorSelectionViewController::PVColorSelectionViewController(const QList<QColor> &colors, QWidget *parent)
    : QWidget(parent), m_colors(colors)
{
    // Up to six colours are free in number; above that 8 or 12 pass and 7 does not, since an
    // incomplete group would leave a column without its lower end.
    PVAssert((colors.size() <= 6) || ((colors.size() % 4) == 0), "If you provide more than 6 colors, the colors need to be mod 4!");
    const bool grouped = m_colors.size() > 6;
    // Border styles down one column: rounded top, two square middles, rounded bottom. Colours 4 to
    // 7 form the second column, so 4 gets style 1, 5 and 6 get style 2, and 7 gets style 3.
    static constexpr int kColumnStyles[] = {1, 2, 2, 3};
    for (qsizetype i = 0; i < m_colors.size(); ++i) {
        auto *view = PVColorView::colorViewWithColor(m_colors.at(i), grouped ? kColumnStyles[i % 4] : 0, this);
        connect(view, &PVColorView::clicked, this, [this, view] { didTapOnColorView(view); });
        m_colorViews << view;
    }
}

PVColorSelectionViewControllerDelegate *PVColorSelectionViewController::delegate() const
{
    // The raw pointer is handed out only while the guarded QObject lives, so a deleted delegate
    // reads as none.
    return m_delegateObject ? m_delegate : nullptr;
}

void PVColorSelectionViewController::setDelegate(PVColorSelectionViewControllerDelegate *delegate)
{
    m_delegate = delegate;
    // The interface does not derive from QObject, so the cast looks at the real object. A delegate
    // that is no QObject gives null here, and delegate() then reports none.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
}

// Fits the grid to the page and centres it. A page of 420 by 560 gets 3 columns and 2 rows: cells
// are (420 - 16 - 8) / 3 = 132 wide and 560 / 2 - 16 = 264 high, starting at left 8 and top 16.
// Cells fill row by row, 4 points apart.
void PVColorSelectionViewController::layoutViews()
{
    const double W = width(), H = height();
    const int columns = H > 300 ? 3 : 6;
    const int rows = H > 300 ? 2 : 1;
    const double cellWidth = std::ceil((W - 16 - 4 * (columns - 1)) / columns);
    const double cellHeight = std::ceil(H / rows - 16);
    const double left = (W - cellWidth * columns - 4 * (columns - 1)) / 2;
    const double top = (H - cellHeight * rows) / 2;
    auto cellRect = [&](qsizetype index) {
        const qsizetype column = index % columns, row = index / columns;
        return QRectF(left + column * (cellWidth + 4), top + row * (cellHeight + 4), cellWidth, cellHeight);
    };
    const bool grouped = m_colors.size() > 6;
    for (qsizetype i = 0; i < m_colorViews.size(); ++i) {
        if (!grouped) {
            m_colorViews.at(i)->setGeometry(cellRect(i).toAlignedRect());
            continue;
        }
        // Each shade a quarter of its column's cell, the base colour on top.
        const QRectF cell = cellRect(i / 4);
        const double band = cell.height() / 4;
        const QRectF shade(cell.left(), cell.top() + band * double(i % 4), cell.width(), band);
        // Edges are rounded, not sizes, so neighbouring shades share one edge without gap or
        // overlap. With a top of 16 and a band of 65.5 the first shade ends at 81.5, rounded to
        // 82, where the second begins. The corner points of a QRect are inclusive, hence the -1.
        m_colorViews.at(i)->setGeometry(QRect(QPoint(int(std::round(shade.left())), int(std::round(shade.top()))),
                                              QPoint(int(std::round(shade.right())) - 1, int(std::round(shade.bottom())) - 1)));
        m_colorViews.at(i)->update();
    }
    updateSelection();
}

// Marks the swatches whose colour equals the delegate's exactly; a near colour is not marked, and
// equal swatches are all marked. Without a delegate or a valid colour the marks are cleared.
void PVColorSelectionViewController::updateSelection()
{
    PVColorSelectionViewControllerDelegate *current = delegate();
    const QColor selected = current ? current->colorSelectionControllerSelectedColor(this, m_context) : QColor();
    for (PVColorView *view : std::as_const(m_colorViews))
        view->setSelected(selected.isValid() && view->color() == selected, false);
}

void PVColorSelectionViewController::didTapOnColorView(PVColorView *tapped)
{
    for (PVColorView *view : std::as_const(m_colorViews))
        view->setSelected(false, false);
    tapped->setSelected(true, false);
    // The mark has moved before the delegate hears of it, and it moves without a delegate too. A
    // tap is a complete choice, so finished is true.
    if (PVColorSelectionViewControllerDelegate *current = delegate())
        current->colorSelectionControllerDidSelectColor(this, tapped->color(), true, m_context);
}

void PVColorSelectionViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

void PVColorSelectionViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the page lays it out again even at an unchanged size, which also fetches the
    // delegate's current colour anew.
    layoutViews();
}

// ---- Factory ----

QString PVColorSelectionViewController::palettePath(const QString &name)
{
    const QString bundle = PVResourceBundle();
    // Without a resource bundle the path is empty, which colorsFromPalletURL answers with no
    // palette.
    return bundle.isEmpty() ? QString() : QDir(bundle).filePath(name + QStringLiteral(".plist"));
}

std::optional<QList<QColor>> PVColorSelectionViewController::colorsFromPalletURL(const QString &path, bool addDarkenedVariants)
{
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<QVariant> root = OVPropertyList::readFile(path);
    // An unreadable file gives no value, while a readable one without usable colours gives an
    // empty list; callers can tell the two apart.
    if (!root)
        return std::nullopt;
    QList<QColor> colors;
    for (const QVariant &entry : root->toList()) {
        const std::optional<PVColor> color = PVColor::colorFromPropertyRepresentation(entry);
        if (!color || !color->isValid())
            continue;
        QColor base = color->toQColor();
        colors << base;
        if (addDarkenedVariants)
            for (int step = 0; step < 3; ++step)
                colors << (base = pv_darkenedColor(base));
    }
    return colors;
}

PVColorSelectionViewController *PVColorSelectionViewController::colorSelectionViewControllerFromColors(const QVariantList &values,
                                                                                                       bool addDarkenedVariants)
{
    QList<QColor> colors;
    for (const QVariant &value : values) {
        const std::optional<PVColor> color = PVColor::colorFromPropertyRepresentation(value);
        if (!color || !color->isValid())
            continue;
        QColor base = color->toQColor();
        colors << base;
        if (addDarkenedVariants)
            for (int step = 0; step < 3; ++step)
                colors << (base = pv_darkenedColor(base));
    }
    // Unlike selectionViewControllerWithPallet, which makes a page even without colours, this
    // gives null when no value was usable. The page has no parent, so the caller takes it over.
    if (colors.isEmpty())
        return nullptr;
    return new PVColorSelectionViewController(colors);
}

PVColorSelectionViewController *PVColorSelectionViewController::selectionViewControllerWithPallet(const QString &name, bool addDarkenedVariants)
{
    // A palette missing from the bundle gives a page without swatches.
    return new PVColorSelectionViewController(colorsFromPalletURL(palettePath(name), addDarkenedVariants).value_or(QList<QColor>()));
}

QWidget *PVColorSelectionViewController::colorPickerForType(int type)
{
    // The hue picker has no palette file and so no row in the table. The other numbers are looked
    // up there, and an unknown one falls through to null.
    if (type == HSV)
        return new PVHSVColorPickerController;
    for (const PaletteRow &row : kPalettes) {
        if (row.type != type)
            continue;
        PVColorSelectionViewController *page = selectionViewControllerWithPallet(QLatin1String(row.file), row.darkened);
        page->setWindowTitle(PVLocalize(QLatin1String(row.title)));
        return page;
    }
    return nullptr;
}

QList<int> PVColorSelectionViewController::defaultColorPickerStyles()
{
    return pickerStyles();
}

// The order given is the order of the pages. Numbers without a page are skipped when a picker is
// built, a repeated number gives a repeated page, and an empty list gives no picker.
void PVColorSelectionViewController::setDefaultColorPickerStyles(const QList<int> &styles)
{
    pickerStyles() = styles;
}

PVSimplePageViewController *PVColorSelectionViewController::defaultColorPickerWithTitle(const QString &title,
                                                                                       PVColorSelectionViewControllerDelegate *delegate,
                                                                                       const QVariant &context)
{
    const QString pickerTitle = title.isEmpty() ? PVLocalize(QStringLiteral("Choose Color")) : title;
    QList<QWidget *> pages;
    int hsvIndex = 0;
    for (int style : pickerStyles()) {
        QWidget *page = colorPickerForType(style);
        if (!page)
            continue;
        page->setWindowTitle(pickerTitle);
        // The two kinds of page are unrelated widget classes, each with its own delegate and
        // context setters, so each is addressed by its own type.
        if (auto *palette = qobject_cast<PVColorSelectionViewController *>(page)) {
            palette->setDelegate(delegate);
            palette->setContext(context);
        } else if (auto *wheel = qobject_cast<PVHSVColorPickerController *>(page)) {
            wheel->setDelegate(delegate);
            wheel->setContext(context);
        }
        // Taken before the page is appended, so it is the position among the pages made, not among
        // the styles: with styles 9, 4, 0 the 9 gives no page and the hue page has index 0.
        if (style == HSV)
            hsvIndex = int(pages.size());
        pages << page;
    }
    if (pages.isEmpty())
        return nullptr;
    auto *picker = new PVSimplePageViewController(pages);
    picker->setTitleText(pickerTitle);
    picker->setPreferredContentSize(QSize(420, 560));
    picker->resize(420, 560);
    picker->setBackgroundView(new PVGradientBackground(QColor(226, 229, 233), QColor(208, 210, 215)));
    // The delegate is asked once for the whole picker, and the controller it sees here is the
    // pager, not one of the pages.
    const QColor current = delegate ? delegate->colorSelectionControllerSelectedColor(picker, context) : QColor();
    int start = hsvIndex;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        auto *palette = qobject_cast<PVColorSelectionViewController *>(pages.at(i));
        // The first match wins: a colour found on both pages 1 and 2 opens page 1. An invalid
        // colour matches nothing and leaves the start page as set above.
        if (palette && current.isValid() && palette->colors().contains(current)) {
            start = int(i);
            break;
        }
    }
    picker->setPage(start);
    return picker;
}

PVGradientBackground::PVGradientBackground(const QColor &top, const QColor &bottom, QWidget *parent)
    : QWidget(parent), m_top(top), m_bottom(bottom)
{
    // The ground is decoration only; mouse events go through it to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PVGradientBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    // At night the same ramp, dimmed, so the card does not glare in a dark cockpit.
    const bool night = !OVThemeManager::sharedThemeManager()->isDayMode();
    // darker(560) divides the brightness by 5.6, so a value of 233 falls to about 42. The mode is
    // read at each paint, so a change shows with the next repaint.
    gradient.setColorAt(0, night ? m_top.darker(560) : m_top);
    gradient.setColorAt(1, night ? m_bottom.darker(560) : m_bottom);
    painter.fillRect(rect(), gradient);
}
