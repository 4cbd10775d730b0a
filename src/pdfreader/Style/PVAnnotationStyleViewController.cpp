/*
 * Provides the style sheet for an annotation and a popover content that stacks screens. The sheet
 * looks up the annotation's type, turns the listed properties into table rows, and writes a change
 * straight into the annotation before it tells the delegate the property's name. Colour pickers
 * and font lists opened from rows report back to the sheet, which applies their choice the same
 * way. They are pushed on the nearest enclosing stack, and the stack resizes its popover to fit
 * the screen on top.
 */
#include "pdfreader/Style/PVAnnotationStyleViewController.h"

#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/ColorPicker/PVColorView.h"
#include "pdfreader/ColorPicker/PVSimplePageViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Drawing/PVDrawView.h"
#include "ui/OVNavigationController.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These strings choose the rows, travel as the colour picker's context and are the names told to
// the delegate, which may use them as keys to read the value back. The preview is the exception:
// it stands for a row and not for a property of the annotation.
const QString kColor = QStringLiteral("color");
const QString kFillColor = QStringLiteral("fillColor");
const QString kAlpha = QStringLiteral("alpha");
const QString kLineWidth = QStringLiteral("lineWidth");
const QString kFontName = QStringLiteral("fontName");
const QString kTextAlignment = QStringLiteral("textAlignment");
const QString kPreview = QStringLiteral("preview");

// Three bars of text, aligned left, centred or right.
QIcon styleAlignmentIcon(int alignment, const QColor &ink)
{
    // 44 pixels at a ratio of 2 give 22 × 22 units to draw in.
    QPixmap pixmap(44, 44);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    const double widths[] = {16, 10, 14, 8};
    for (int i = 0; i < 4; ++i) {
        const double w = widths[i];
        // The lines keep 3 units from either side. A width of 10 runs from 3 to 13 for alignment
        // 0, from 6 to 16 for 1 and from 9 to 19 for other values.
        const double left = alignment == 0 ? 3 : alignment == 1 ? (22 - w) / 2 : 19 - w;
        painter.drawLine(QPointF(left, 5 + i * 4), QPointF(left + w, 5 + i * 4));
    }
    return QIcon(pixmap);
}

// Gives null for an empty reference as well as for another kind of annotation, so callers need one
// check. The pointer is borrowed and lasts as long as the annotation does.
PVFreeTextAnnotation *styleFreeText(const PVAnnotationRef &annotation)
{
    return dynamic_cast<PVFreeTextAnnotation *>(annotation.get());
}

} // namespace

// Sets up the property table and the delegate but no rows; those are built in viewDidLoad.
PVAnnotationStyleViewController::PVAnnotationStyleViewController(const PVAnnotationRef &annotation,
                                                                 PVAnnotationStyleViewControllerDelegate *delegate, QWidget *parent)
    : PVStaticTableViewController(parent), m_annotation(annotation), m_propertiesForAnnotation(defaultPropertiesForAnnotation())
{
    setDelegate(delegate);
    setTitleText(PVLocalize(QStringLiteral("Style")));
    setGrouped(true);
}

// Maps an annotation type to its sections, each a list of properties in row order. "FreeText" has
// three sections, with four rows, one row and one row; "Ink" has one section of three rows. A type
// that is not listed gets an empty sheet.
QHash<QString, QList<QStringList>> PVAnnotationStyleViewController::defaultPropertiesForAnnotation()
{
    const QStringList markup{kColor, kAlpha};
    const QStringList filled{kColor, kFillColor, kAlpha, kLineWidth};
    return {
        {QStringLiteral("Highlight"), {markup}},
        {QStringLiteral("Underline"), {markup}},
        {QStringLiteral("StrikeOut"), {markup}},
        {QStringLiteral("Ink"), {{kColor, kAlpha, kLineWidth}}},
        {QStringLiteral("FreeText"), {filled, {kFontName}, {kTextAlignment}}},
        {QStringLiteral("Square"), {filled}},
        {QStringLiteral("Circle"), {filled}},
        // A line's fill is its line ends', so it comes after the thickness.
        {QStringLiteral("Line"), {{kColor, kAlpha, kLineWidth, kFillColor}}},
        {QStringLiteral("Polygon"), {filled}},
        {QStringLiteral("PolyLine"), {filled}},
    };
}

// Gives null once the object kept beside the delegate is gone, so callers have to test the result.
PVAnnotationStyleViewControllerDelegate *PVAnnotationStyleViewController::delegate() const
{
    return m_delegateObject ? m_delegate : nullptr;
}

void PVAnnotationStyleViewController::setDelegate(PVAnnotationStyleViewControllerDelegate *delegate)
{
    m_delegate = delegate;
    // The interface is not a QObject itself, hence the cross cast. A delegate that does not also
    // derive from QObject yields null here and is treated as no delegate.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
}

void PVAnnotationStyleViewController::tellDelegate(const QString &property)
{
    if (PVAnnotationStyleViewControllerDelegate *current = delegate())
        current->annotationStyleControllerDidChangeProperty(this, property);
}

// Rebuilds the whole table from the annotation's type. With no annotation or an unlisted type the
// section list is empty, which also removes rows set earlier.
void PVAnnotationStyleViewController::updateSections()
{
    QList<PVSectionModelRef> sections;
    const auto entry = m_annotation ? m_propertiesForAnnotation.constFind(m_annotation->typeString()) : m_propertiesForAnnotation.cend();
    if (entry != m_propertiesForAnnotation.cend()) {
        for (qsizetype g = 0; g < entry->size(); ++g) {
            auto section = PVSectionModel::sectionWithTitle(QString());
            // The preview goes on top of the first section and has no section of its own.
            if (g == 0 && m_showPreviewArea)
                section->cells << cellModelsForProperty(kPreview);
            for (const QString &property : entry->at(g)) {
                const QList<PVCellModelRef> rows = cellModelsForProperty(property);
                // An unknown property is logged and adds no row; the others are still built.
                if (rows.isEmpty())
                    PVLogWarning(QStringLiteral("Missing cell description for %1").arg(property));
                section->cells << rows;
            }
            sections << section;
        }
    }
    setSections(sections);
}

// Makes new row models for one property, or an empty list for a name it does not know. The blocks
// are stored in the rows and called later, so they hold the sheet through a QPointer and test it
// before use instead of capturing a bare this.
QList<PVCellModelRef> PVAnnotationStyleViewController::cellModelsForProperty(const QString &property)
{
    QPointer<PVAnnotationStyleViewController> self(this);
    if (property == kPreview) {
        auto row = PVCellModel::cellWithTitle(QString());
        row->height = 100;
        row->selectionStyle = PVTableCell::SelectionStyleNone;
        row->createBlock = [](PVStaticTableViewController *, PVTableCell *cell) {
            auto *preview = new PVStrokePreviewView(cell->contentView());
            preview->setObjectName(QStringLiteral("PVStrokePreviewView"));
            // Filling the row whatever size it takes.
            auto *fill = new QVBoxLayout(cell->contentView());
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(preview);
        };
        // Finds the view added by the create block through its type and gives it the annotation's
        // present colour, opacity and width.
        row->updateBlock = [self](PVStaticTableViewController *, PVTableCell *cell) {
            auto *preview = cell->findChild<PVStrokePreviewView *>();
            if (!self || !self->m_annotation || !preview)
                return;
            preview->setColor(self->m_annotation->colorWithAlpha());
            preview->setStrokeWidth(self->m_annotation->lineWidth());
        };
        return {row};
    }
    if (property == kColor || property == kFillColor) {
        const bool fill = property == kFillColor;
        auto row = PVCellModel::cellWithTitle(PVLocalize(fill ? QStringLiteral("Fill Color") : QStringLiteral("Color")));
        row->setCellClass<PVColorCell>();
        row->accessoryType = PVTableCell::AccessoryDisclosureIndicator;
        row->updateBlock = [self, fill](PVStaticTableViewController *, PVTableCell *cell) {
            auto *colorCell = static_cast<PVColorCell *>(cell);
            if (!self || !self->m_annotation)
                return;
            colorCell->setColor(fill ? self->m_annotation->fillColorWithAlpha() : self->m_annotation->colorWithAlpha());
            colorCell->setLastUsedColors(self->m_lastUsedColors);
            colorCell->setDelegate(self);
            // The cell's callback brings just the cell and a colour, so the row's property is
            // stored on the cell for pdfColorCellDidSelectColor to read.
            colorCell->setProperty("pvStyleProperty", fill ? kFillColor : kColor);
        };
        row->actionBlock = [self, property](PVStaticTableViewController *, PVTableCell *) {
            if (self)
                self->pushColorPicker(property);
        };
        return {row};
    }
    if (property == kAlpha || property == kLineWidth) {
        const bool alpha = property == kAlpha;
        auto row = PVCellModel::cellWithTitle(PVLocalize(alpha ? QStringLiteral("Opacity") : QStringLiteral("Thickness")));
        row->setCellClass<PVSliderCell>();
        row->selectionStyle = PVTableCell::SelectionStyleNone;
        row->createBlock = [self, alpha](PVStaticTableViewController *, PVTableCell *cell) {
            auto *slider = static_cast<PVSliderCell *>(cell);
            // Opacity runs from 0.1 to 1, so the slider cannot make a mark vanish; thickness runs
            // from 1 to 40.
            slider->setRange(alpha ? 0.1 : 1, alpha ? 1.0 : 40);
            slider->setMinimumTextWidth(70);
            slider->sliderLabelUpdateBlock = [alpha](PVSliderCell *, double value) {
                // Opacity is stored as a fraction and shown as a percentage: 0.35 reads "35%". A
                // thickness of 2.6 reads "3 px", although the value passed on is not rounded here.
                return alpha ? QString::asprintf("%.0f%%", value * 100) : QString::asprintf("%.0f px", value);
            };
            // With the slider as context the connection ends with the cell. The sheet may go
            // earlier, which is why it is tested separately.
            QObject::connect(slider, &PVSliderCell::valueChanged, slider, [self, alpha](double value) {
                if (!self)
                    return;
                if (alpha)
                    self->opacityChanged(value);
                else
                    self->widthChanged(value);
            });
        };
        row->updateBlock = [self, alpha](PVStaticTableViewController *, PVTableCell *cell) {
            if (self && self->m_annotation)
                static_cast<PVSliderCell *>(cell)->setValue(alpha ? self->m_annotation->alpha() : self->m_annotation->lineWidth());
        };
        return {row};
    }
    if (property == kFontName) {
        // This row and the alignment row hold the annotation itself, unlike the rows above, which
        // reach it through the sheet. They keep it alive and go on showing it until the sections
        // are rebuilt.
        const PVAnnotationRef annotation = m_annotation;
        auto row = PVCellModel::cellWithTitle(PVLocalize(QStringLiteral("Font")));
        row->accessoryType = PVTableCell::AccessoryDisclosureIndicator;
        row->updateBlock = [annotation](PVStaticTableViewController *, PVTableCell *cell) {
            if (PVFreeTextAnnotation *text = styleFreeText(annotation))
                cell->textLabel()->setText(QString::asprintf("%.0f pt ", text->defaultFontSize()) + text->defaultFont().family());
        };
        row->actionBlock = [self](PVStaticTableViewController *, PVTableCell *) {
            if (self)
                self->pushFontSelector();
        };
        return {row};
    }
    if (property == kTextAlignment) {
        const PVAnnotationRef annotation = m_annotation;
        auto row = PVCellModel::cellWithTitle(QString());
        row->setCellClass<PVSegmentedCell>();
        row->createBlock = [self, annotation](PVStaticTableViewController *, PVTableCell *cell) {
            auto *segmented = static_cast<PVSegmentedCell *>(cell);
            const QString names[] = {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};
            // The segment index is the alignment value itself: 0 left, 1 centre, 2 right. The
            // icons, the names and the stored alignment share this order, so segments cannot be
            // reordered on their own.
            for (int i = 0; i < 3; ++i)
                segmented->insertSegment(i, styleAlignmentIcon(i, cell->palette().color(QPalette::Text)), names[i]);
            // The alignment is stored before the delegate is told, so a delegate that reads the
            // annotation sees the new value.
            segmented->segmentedControlUpdateBlock = [self, annotation](PVSegmentedCell *control) {
                if (PVFreeTextAnnotation *text = styleFreeText(annotation))
                    text->setTextAlignment(control->selectedSegmentIndex());
                if (self)
                    self->tellDelegate(kTextAlignment);
            };
        };
        row->updateBlock = [annotation](PVStaticTableViewController *, PVTableCell *cell) {
            if (PVFreeTextAnnotation *text = styleFreeText(annotation))
                static_cast<PVSegmentedCell *>(cell)->setSelectedSegmentIndex(text->textAlignment());
        };
        return {row};
    }
    return {};
}

void PVAnnotationStyleViewController::setAlpha(double alpha)
{
    if (!m_annotation)
        return;
    m_annotation->setAlpha(alpha);
    updateVisibleCells();
    tellDelegate(kAlpha);
}

// Stores the width and refreshes the rows; telling the delegate is left to widthChanged.
void PVAnnotationStyleViewController::setLineWidth(double lineWidth)
{
    if (!m_annotation)
        return;
    m_annotation->setLineWidth(lineWidth);
    updateVisibleCells();
}

void PVAnnotationStyleViewController::opacityChanged(double value)
{
    setAlpha(value);
    tellDelegate(kAlpha);
}

void PVAnnotationStyleViewController::widthChanged(double value)
{
    setLineWidth(value);
    tellDelegate(kLineWidth);
}

// Common end of the colour picker and the recent colours. The picked colour's own alpha is
// replaced by the annotation's opacity: at opacity 0.5, an opaque red is passed on as red with
// alpha 0.5. Without an annotation nothing changes and nobody is told.
void PVAnnotationStyleViewController::updateAnnotationColor(const QColor &color, const QString &property)
{
    if (!m_annotation)
        return;
    QColor withAlpha = color;
    withAlpha.setAlphaF(float(m_annotation->alpha()));
    // The annotation keeps the colour opaque and its opacity apart.
    if (property == kFillColor)
        m_annotation->setFillColor(withAlpha);
    else
        m_annotation->setColor(withAlpha);
    updateVisibleCells();
    tellDelegate(property);
}

void PVAnnotationStyleViewController::updatePopoverSize()
{
    // The width is fixed at 420 and the height follows the rows, so this has to run again after
    // the sections change.
    setPreferredContentSize(QSize(420, staticContentPopoverSize().height()));
}

// The context is the property name given to the picker by pushColorPicker. A name other than the
// fill's means the stroke colour.
QColor PVAnnotationStyleViewController::colorSelectionControllerSelectedColor(QWidget *, const QVariant &context)
{
    if (!m_annotation)
        return QColor();
    return context.toString() == kFillColor ? m_annotation->fillColor() : m_annotation->color();
}

void PVAnnotationStyleViewController::colorSelectionControllerDidSelectColor(QWidget *, const QColor &color, bool, const QVariant &context)
{
    const QString property = context.toString();
    PVAssert(property == kColor || property == kFillColor, "property.length > 0 && the annotation answers to it");
    updateAnnotationColor(color, property);
}

void PVAnnotationStyleViewController::pdfColorCellDidSelectColor(PVColorCell *cell, const QColor &color)
{
    // A recent colour applies to the row it was tapped in.
    const QString property = cell ? cell->property("pvStyleProperty").toString() : QString();
    // A cell without the stored property counts as the stroke colour's row.
    updateAnnotationColor(color, property == kFillColor ? kFillColor : kColor);
}

// Opens the font list with the annotation's present family, font name and size marked as selected.
// Does nothing for an annotation that is not free text.
void PVAnnotationStyleViewController::pushFontSelector()
{
    PVFreeTextAnnotation *text = styleFreeText(m_annotation);
    if (!text)
        return;
    auto *fonts = new PVFontSelectorViewController;
    const QFont current = text->defaultFont();
    fonts->setSelectedFont(PVFontChoice{current.family(), text->fontName(), {}, text->defaultFontSize()});
    fonts->setDelegate(this);
    pushScreen(fonts);
}

void PVAnnotationStyleViewController::fontSelectorViewControllerDidSelectFont(PVFontSelectorViewController *, const PVFontChoice &font)
{
    applyFontChoice(font.family);
}

void PVAnnotationStyleViewController::fontStyleViewControllerDidSelectFont(PVFontStyleViewController *, const PVFontChoice &font)
{
    // Prefers the name of the exact face and falls back to the family when the choice has none.
    applyFontChoice(font.postScriptName.isEmpty() ? font.family : font.postScriptName);
}

void PVAnnotationStyleViewController::applyFontChoice(const QString &fontName)
{
    PVFreeTextAnnotation *text = styleFreeText(m_annotation);
    if (!text)
        return;
    // The lists choose a face, never a size: the annotation keeps its own.
    text->setFontName(fontName);
    // Reloads the table so that the font row shows the new family.
    reloadData();
    tellDelegate(kFontName);
}

// Shows a further screen in the best place there is. An enclosing PVNavigationPopoverContent comes
// first because it also adjusts the popover's size; a plain navigation controller is next, and a
// separate window is the last resort.
void PVAnnotationStyleViewController::pushScreen(OVPopoverContentViewController *screen)
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *host = qobject_cast<PVNavigationPopoverContent *>(up)) {
            host->pushViewController(screen);
            return;
        }
    }
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this)) {
        navigation->pushViewController(screen, true);
        return;
    }
    // The Tool flag makes the screen a window of its own, still owned by the sheet's window.
    // Changing the parent hides a widget, so it must be shown afterwards, and closing it deletes
    // it.
    screen->setParent(window(), Qt::Tool);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->show();
}

void PVAnnotationStyleViewController::pushColorPicker(const QString &property)
{
    const QString title = PVLocalize(property == kFillColor ? QStringLiteral("Choose Fill Color") : QStringLiteral("Choose Color"));
    // The property goes along as the context, and the picker's callbacks bring it back to tell
    // stroke from fill.
    PVSimplePageViewController *picker = PVColorSelectionViewController::defaultColorPickerWithTitle(title, this, property);
    // Without a picker the error is logged and the sheet stays as it is.
    if (!picker) {
        PVLogError(QStringLiteral("Color picker can't be displayed. Is ZAZUVEda.bundle missing?"));
        return;
    }
    m_colorPicker = picker;
    // Nowhere to push: the picker stands in a window of its own over the sheet.
    pushScreen(picker);
}

void PVAnnotationStyleViewController::viewDidLoad()
{
    PVStaticTableViewController::viewDidLoad();
    // The sections come first because the size that follows is measured from their content.
    updateSections();
    updatePopoverSize();
    reloadData();
}

void PVAnnotationStyleViewController::viewWillAppear()
{
    PVStaticTableViewController::viewWillAppear();
    // The popover is sized to the full height of the content, so the table itself need not scroll.
    setScrollEnabled(false);
    updatePopoverSize();
}

// ---- Navigation host ----

PVNavigationPopoverContent::PVNavigationPopoverContent(OVPopoverContentViewController *root, QWidget *parent)
    : OVPopoverContentViewController(parent), m_root(root)
{
    // Loading the view first lets the root set its preferred size, as the style sheet does in
    // viewDidLoad, before updateContentSize reads it below.
    root->loadViewIfNeeded();
    m_navigation = new OVNavigationController(root, this);
    root->setWindowTitle(root->titleText());
    // Back pops the stack itself; the size follows once it has.
    if (QToolButton *back = m_navigation->backButton())
        connect(back, &QToolButton::clicked, this, [this] { QTimer::singleShot(0, this, &PVNavigationPopoverContent::updateContentSize); });
    updateContentSize();
}

QString PVNavigationPopoverContent::titleText() const
{
    // The host has no title of its own; the screens in the stack carry theirs as window titles.
    return QString();
}

void PVNavigationPopoverContent::pushViewController(OVPopoverContentViewController *controller)
{
    controller->setWindowTitle(controller->titleText());
    m_navigation->pushViewController(controller, true);
    // Measured after the push, since the size is taken from whichever screen is then on top.
    updateContentSize();
}

void PVNavigationPopoverContent::popViewController()
{
    // The popped screen is no longer needed and is deleted here. Deletion waits for the event
    // loop, so a screen can ask for its own removal from one of its slots. A null result means
    // nothing was popped.
    if (QWidget *popped = m_navigation->popViewControllerAnimated(true))
        popped->deleteLater();
    updateContentSize();
}

// Takes the top screen's preferred size plus the navigation bar as the new content size, then
// passes the change on to the popover. A top screen 420 × 300 under a bar 44 high gives 420 × 344.
// If the top is not a popover screen, the size stays as it was.
void PVNavigationPopoverContent::updateContentSize()
{
    auto *top = qobject_cast<OVPopoverContentViewController *>(m_navigation->topViewController());
    if (!top)
        return;
    // A hidden or absent bar adds no height.
    const int bar = m_navigation->isNavigationBarHidden() || !m_navigation->navigationBar() ? 0 : m_navigation->navigationBar()->minimumHeight();
    const QSize content = top->preferredContentSize() + QSize(0, bar);
    // Read before it is overwritten, because the popover is resized by the difference.
    const QSize before = preferredContentSize();
    setPreferredContentSize(content);
    // A popover already shown grows or shrinks around the new top screen, its corner in place.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *popover = qobject_cast<PVPopoverController *>(up)) {
            // Adding the difference keeps whatever the popover has around its content: from 420 ×
            // 344 to 420 × 444 it grows by 100 in height. On the first call there is no valid
            // earlier size and so no difference to add.
            if (popover->isVisible() && before.isValid())
                popover->resize(popover->size() + (content - before));
            // Inside a popover the host does not resize itself, whether or not the popover is
            // visible.
            return;
        }
    }
    // With no popover among the parents, the host takes the size itself.
    resize(content);
}

void PVNavigationPopoverContent::resizeEvent(QResizeEvent *event)
{
    OVPopoverContentViewController::resizeEvent(event);
    // The navigation controller sits in no layout here, so it is fitted to the host by hand on
    // each resize.
    m_navigation->setGeometry(rect());
}
