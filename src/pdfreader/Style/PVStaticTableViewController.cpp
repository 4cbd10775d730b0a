/*
 * Turns a list of section and row models into a grouped table that scrolls, and supplies the
 * slider, segmented and colour cells its rows can use. setSections stores the models; reloadData
 * builds a cell for each, places them through layoutRows and fills them through the models'
 * updateBlock, and a resize repeats the last two steps. A tap travels back from the cell to its
 * model's actionBlock. Cell subclasses extend layoutContent and call the base first, because it
 * sizes the content view they place their parts in. User edits leave a cell by signal, block or
 * delegate, while values set in code are not reported.
 */
#include "pdfreader/Style/PVStaticTableViewController.h"

#include "pdf/Helper/PVColor.h"
#include "pdfreader/ColorPicker/PVColorView.h"

#include <QButtonGroup>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

namespace {
// Shared by layoutContent, which keeps this strip free of content, and paintEvent, which draws the
// chevron in it.
constexpr int kDisclosureWidth = 30;
constexpr int kGroupInset = 10;
// Slider steps per unit of the value.
constexpr double kSliderScale = 1000;
} // namespace

// ---- Cell ----

PVTableCell::PVTableCell(QWidget *parent) : QWidget(parent)
{
    m_contentView = new QWidget(this);
    m_contentView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_textLabel = new QLabel(m_contentView);
    // The label lets presses through, so a press on the title still counts as a press on the row.
    m_textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_textLabel->font();
    font.setPixelSize(17);
    m_textLabel->setFont(font);
}

void PVTableCell::setAccessoryType(int type)
{
    m_accessoryType = type;
    layoutContent();
    update();
}

void PVTableCell::setAccessoryView(QWidget *view)
{
    if (m_accessoryView == view)
        return;
    m_accessoryView = view;
    if (view)
        view->setParent(this);
    layoutContent();
}

void PVTableCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

// Gives the right edge to the accessory view or, without one, to the chevron, and the rest to the
// content view. In a cell 300 wide, an accessory 50 wide sits at x 240 with 10 to spare on its
// right and the content gets 240; a chevron alone leaves 270.
void PVTableCell::layoutContent()
{
    int right = width();
    if (m_accessoryView) {
        const QSize size = m_accessoryView->sizeHint();
        m_accessoryView->setGeometry(right - size.width() - 10, (height() - size.height()) / 2, size.width(), size.height());
        right -= size.width() + 10;
    } else if (m_accessoryType == AccessoryDisclosureIndicator) {
        right -= kDisclosureWidth;
    }
    m_contentView->setGeometry(0, 0, right, height());
    m_textLabel->setGeometry(15, 0, std::max(0, right - 15), height());
}

void PVTableCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // SelectionStyleNone drops only the highlight; the row still emits tapped.
    if (m_pressed && m_selectionStyle != SelectionStyleNone)
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    if (m_accessoryType == AccessoryDisclosureIndicator && !m_accessoryView) {
        // The chevron.
        const double x = width() - kDisclosureWidth / 2.0 - 2, y = height() / 2.0;
        QColor chevron = palette().color(QPalette::Text);
        chevron.setAlphaF(0.45);
        painter.setPen(QPen(chevron, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(x - 3, y - 6), QPointF(x + 3, y), QPointF(x - 3, y + 6)}));
    }
}

void PVTableCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    update();
}

void PVTableCell::mouseReleaseEvent(QMouseEvent *event)
{
    // The pressed state is cleared whatever the outcome, so a release outside the cell cancels the
    // tap and the highlight does not stick.
    const bool wasPressed = std::exchange(m_pressed, false);
    update();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

// ---- Models ----

std::shared_ptr<PVCellModel> PVCellModel::cellWithTitle(const QString &title)
{
    auto model = std::make_shared<PVCellModel>();
    model->title = title;
    return model;
}

std::shared_ptr<PVSectionModel> PVSectionModel::sectionWithTitle(const QString &title)
{
    auto section = std::make_shared<PVSectionModel>();
    section->title = title;
    return section;
}

// ---- Table ----

PVStaticTableViewController::PVStaticTableViewController(QWidget *parent) : OVPopoverContentViewController(parent)
{
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutRows sizes the content itself from the row heights, so the scroll area must not
    // stretch it.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_tableContent = new QWidget;
    m_tableContent->setAutoFillBackground(false);
    m_scrollArea->setWidget(m_tableContent);
}

void PVStaticTableViewController::setSections(const QList<PVSectionModelRef> &sections)
{
    // Only the models change here. The cells stay those of the previous sections until reloadData
    // is called, so call it straight after.
    m_sections = sections;
}

PVCellModelRef PVStaticTableViewController::cellModelForIndexPath(int section, int row) const
{
    // Out-of-range indexes, negative ones included, give null rather than an assertion.
    if (section < 0 || section >= m_sections.size() || row < 0 || row >= m_sections.at(section)->cells.size())
        return nullptr;
    return m_sections.at(section)->cells.at(row);
}

// Reads the cells built by the last reloadData, not the models, and gives null for an index
// outside them. The pointer is good only until the next reload, which deletes every cell.
PVTableCell *PVStaticTableViewController::cellForRowAtIndexPath(int section, int row) const
{
    if (section < 0 || section >= m_cells.size() || row < 0 || row >= m_cells.at(section).size())
        return nullptr;
    return m_cells.at(section).at(row);
}

int PVStaticTableViewController::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? int(m_sections.at(section)->cells.size()) : 0;
}

void PVStaticTableViewController::reloadData()
{
    for (const QList<PVTableCell *> &cells : std::as_const(m_cells))
        qDeleteAll(cells);
    m_cells.clear();
    qDeleteAll(m_headers);
    m_headers.clear();
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        const PVSectionModelRef &section = m_sections.at(s);
        QLabel *header = nullptr;
        if (!section->title.isEmpty()) {
            header = new QLabel(section->title, m_tableContent);
            QFont font = header->font();
            font.setPixelSize(13);
            header->setFont(font);
            header->show();
        }
        // Sections without a title add a null here, removed after the loop. What is left is one
        // header per titled section, in section order, which is how layoutRows matches them up.
        m_headers << header;
        QList<PVTableCell *> cells;
        for (const PVCellModelRef &model : section->cells) {
            PVTableCell *cell = model->cellFactory ? model->cellFactory() : new PVTableCell;
            cell->setObjectName(model->cellClassName);
            cell->setParent(m_tableContent);
            // Runs before the title, accessories and selection style are applied, so the model's
            // values replace whatever the block set for these.
            if (model->createBlock)
                model->createBlock(this, cell);
            cell->textLabel()->setText(model->title);
            cell->setAccessoryType(model->accessoryType);
            cell->setAccessoryView(model->accessoryView);
            cell->setSelectionStyle(model->selectionStyle);
            // The connection holds the model weakly: a cell does not keep alive a model that the
            // table has dropped, and a tap on it then does nothing.
            std::weak_ptr<PVCellModel> weakModel = model;
            connect(cell, &PVTableCell::tapped, this, [this, weakModel, cell] {
                if (const PVCellModelRef tappedModel = weakModel.lock(); tappedModel && tappedModel->actionBlock)
                    tappedModel->actionBlock(this, cell);
            });
            // Changing a widget's parent hides it, so each cell has to be shown again explicitly.
            cell->show();
            cells << cell;
        }
        m_cells << cells;
    }
    m_headers.removeAll(nullptr);
    // Filled once placed, so what a row sizes from its cell has the cell's size.
    layoutRows();
    updateVisibleCells();
}

// Runs the updateBlock of every row, scrolled into view or not. It follows each reload and each
// resize, so a block must bear being run repeatedly and should only bring its cell in line with
// the current values.
void PVStaticTableViewController::updateVisibleCells()
{
    for (qsizetype s = 0; s < m_cells.size() && s < m_sections.size(); ++s)
        for (qsizetype r = 0; r < m_cells.at(s).size() && r < m_sections.at(s)->cells.size(); ++r)
            if (const PVCellModelRef &model = m_sections.at(s)->cells.at(r); model->updateBlock)
                model->updateBlock(this, m_cells.at(s).at(r));
}

// Mirrors the spacing of layoutRows, so change the two together. Two grouped sections with 3 and 1
// rows of 44 give 20 + 2 * 20 + 4 * 44 = 236, the same height layoutRows reaches for its content.
// The width is fixed.
QSize PVStaticTableViewController::staticContentPopoverSize() const
{
    double height = 20;
    for (const PVSectionModelRef &section : m_sections) {
        if (m_grouped)
            height += 20;
        for (const PVCellModelRef &cell : section->cells)
            height += cell->height;
    }
    return QSize(320, int(std::ceil(height)));
}

void PVStaticTableViewController::setScrollEnabled(bool enabled)
{
    // Only the scroll bar's policy changes; layoutRows reads it back when it decides whether to
    // take the bar's width off the rows.
    m_scrollArea->setVerticalScrollBarPolicy(enabled ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void PVStaticTableViewController::layoutRows()
{
    m_scrollArea->setGeometry(rect());
    // The viewport follows the area only once laid out; the area's own width counts now.
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    const int width = m_scrollArea->width() - (m_scrollArea->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && bar->isVisible() ? bar->width() : 0);
    // Ten points above the first group and below the last, twenty between groups.
    int y = 10;
    int headerIndex = 0;
    for (qsizetype s = 0; s < m_cells.size(); ++s) {
        y += m_grouped ? 10 : 0;
        // headerIndex counts titled sections only, in step with m_headers. The header fills the
        // gap above its card: with rows starting at y 172 it spans 154 to 170, while the previous
        // card ended at 152.
        if (!m_sections.at(s)->title.isEmpty() && headerIndex < m_headers.size())
            m_headers.at(headerIndex++)->setGeometry(kGroupInset + 8, y - 18, width - 2 * kGroupInset, 16);
        for (qsizetype r = 0; r < m_cells.at(s).size(); ++r) {
            const int rowHeight = int(std::round(m_sections.at(s)->cells.at(r)->height));
            m_cells.at(s).at(r)->setGeometry(kGroupInset, y, width - 2 * kGroupInset, rowHeight);
            y += rowHeight;
        }
        y += m_grouped ? 10 : 0;
    }
    m_tableContent->resize(width, y + 10);
    // The cards are painted by this widget from the cells' geometry, so moving the cells calls for
    // a repaint here too.
    update();
    m_tableContent->update();
}

void PVStaticTableViewController::resizeEvent(QResizeEvent *event)
{
    OVPopoverContentViewController::resizeEvent(event);
    layoutRows();
    updateVisibleCells();
}

void PVStaticTableViewController::updateColorScheme()
{
    OVPopoverContentViewController::updateColorScheme();
    // The cards and hairlines take their colours from the palette at paint time, so a new scheme
    // shows only after a repaint.
    update();
}

void PVStaticTableViewController::paintEvent(QPaintEvent *event)
{
    OVPopoverContentViewController::paintEvent(event);
    // The groups: rounded cards in the base colour on the window's ground, hairlines between
    // their rows.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // Cell geometry is relative to the scrolled content; this offset brings it into this widget's
    // coordinates and carries the scroll position with it.
    const QPoint offset = m_tableContent->mapTo(this, QPoint(0, 0));
    QColor separator = palette().color(QPalette::Text);
    separator.setAlphaF(0.18);
    for (const QList<PVTableCell *> &cells : std::as_const(m_cells)) {
        if (cells.isEmpty())
            continue;
        // The first and last rows are enough to span the card, since the rows of a section are
        // stacked without gaps at one width.
        QRect group = cells.first()->geometry().united(cells.last()->geometry()).translated(offset);
        QPainterPath card;
        card.addRoundedRect(QRectF(group), 10, 10);
        painter.fillPath(card, palette().color(QPalette::Base));
        painter.setPen(QPen(separator, 1));
        // Starts at the second row, so three rows get two hairlines and a single row none. The
        // indent of 15 lines up with the title's inset in the cell.
        for (qsizetype i = 1; i < cells.size(); ++i) {
            const int y = cells.at(i)->geometry().top() + offset.y();
            painter.drawLine(group.left() + 15, y, group.right(), y);
        }
    }
}

// ---- Slider cell ----

PVSliderCell::PVSliderCell(QWidget *parent) : PVTableCell(parent)
{
    m_slider = new QSlider(Qt::Horizontal, contentView());
    m_sliderLabel = new QLabel(contentView());
    QFont font = m_sliderLabel->font();
    font.setPixelSize(16);
    m_sliderLabel->setFont(font);
    m_sliderLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette labelPalette = m_sliderLabel->palette();
    labelPalette.setColor(QPalette::WindowText, PVColor::groupTableViewBlueColor().toQColor());
    m_sliderLabel->setPalette(labelPalette);
    setRange(0, 1);
    connect(m_slider, &QSlider::valueChanged, this, [this] {
        // Changes made by setRange and setValue stop here, so valueChanged reports only the user's
        // moves and an updateBlock that sets the value is not taken for an edit.
        if (m_settingValue)
            return;
        sliderChanged();
        Q_EMIT valueChanged(value());
    });
}

// QSlider counts in integers, so the range is held in thousandths: 0.5 to 12 becomes 500 to 12000,
// with a single step of 10 (0.01) and a page step of 1150, a tenth of the range. The minimum must
// not exceed the maximum, as value and setValue clamp between them.
void PVSliderCell::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_settingValue = true;
    m_slider->setRange(int(std::lround(minimum * kSliderScale)), int(std::lround(maximum * kSliderScale)));
    m_slider->setSingleStep(int(kSliderScale / 100));
    m_slider->setPageStep(int((maximum - minimum) * kSliderScale / 10));
    m_settingValue = false;
}

double PVSliderCell::value() const
{
    // The clamp undoes rounding at the ends: a minimum of 0.0004 is stored as step 0, yet is still
    // returned as 0.0004.
    return std::clamp(m_slider->value() / kSliderScale, m_minimum, m_maximum);
}

void PVSliderCell::setValue(double value)
{
    m_settingValue = true;
    m_slider->setValue(int(std::lround(std::clamp(value, m_minimum, m_maximum) * kSliderScale)));
    m_settingValue = false;
    // The signal handler returned early, or never ran if the step was unchanged, so the label is
    // refreshed here.
    sliderChanged();
}

void PVSliderCell::setMinimumTextWidth(double width)
{
    // Giving several slider rows the same minimum makes their sliders start at the same x despite
    // titles of different length.
    m_minimumTextWidth = width;
    layoutContent();
}

void PVSliderCell::sliderChanged()
{
    m_sliderLabel->setText(sliderLabelUpdateBlock ? sliderLabelUpdateBlock(this, value()) : QString::asprintf("%.2f", value()));
}

// With content 300 wide and a title hint of 60, the title takes 65 from x 15, the slider runs from
// 95 for 132, and the value label starts at 242, ending 10 short of the edge. A longer title
// shrinks the slider, down to zero width but never below.
void PVSliderCell::layoutContent()
{
    PVTableCell::layoutContent();
    if (!m_slider)
        return;
    // Title, then the slider, then the value in a slice of 58 points at the right.
    const QRect content = contentView()->rect().adjusted(5, 0, 0, 0);
    const int titleWidth = int(std::max(double(textLabel()->sizeHint().width() + 5), m_minimumTextWidth));
    textLabel()->setGeometry(content.left() + 10, 0, titleWidth, content.height());
    const int valueLeft = content.right() + 1 - 58;
    m_sliderLabel->setGeometry(valueLeft, 0, 48, content.height());
    const int sliderLeft = content.left() + 10 + titleWidth + 15;
    m_slider->setGeometry(sliderLeft, 0, std::max(0, valueLeft - 15 - sliderLeft), content.height());
}

void PVSliderCell::showEvent(QShowEvent *event)
{
    PVTableCell::showEvent(event);
    // sliderLabelUpdateBlock may have been set after the value, so the text is worked out again
    // when the cell appears.
    sliderChanged();
    m_slider->raise();
}

// ---- Segmented cell ----

PVSegmentedCell::PVSegmentedCell(QWidget *parent) : PVTableCell(parent)
{
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // idClicked comes from clicks, not from setChecked, so setSelectedSegmentIndex does not run
    // the block. A click on the segment already selected does.
    connect(m_group, &QButtonGroup::idClicked, this, [this] {
        if (segmentedControlUpdateBlock)
            segmentedControlUpdateBlock(this);
    });
}

void PVSegmentedCell::insertSegment(int index, const QIcon &icon, const QString &accessibleName)
{
    auto *button = new QToolButton(contentView());
    button->setCheckable(true);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setAutoRaise(true);
    // An index past the end appends, a negative one inserts at the front.
    index = std::clamp(index, 0, int(m_segments.size()));
    m_segments.insert(index, button);
    // Ids follow the order of the segments.
    for (QAbstractButton *existing : m_group->buttons())
        m_group->removeButton(existing);
    // Inserting at 0 before segments 0 and 1 makes those 1 and 2; selectedSegmentIndex relies on
    // id and position being equal.
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        m_group->addButton(static_cast<QToolButton *>(m_segments.at(i)), int(i));
    button->show();
    layoutContent();
}

int PVSegmentedCell::numberOfSegments() const
{
    return int(m_segments.size());
}

QWidget *PVSegmentedCell::segmentAt(int index) const
{
    return index >= 0 && index < m_segments.size() ? m_segments.at(index) : nullptr;
}

int PVSegmentedCell::selectedSegmentIndex() const
{
    // Gives -1 while no segment is checked.
    return m_group->checkedId();
}

void PVSegmentedCell::setSelectedSegmentIndex(int index)
{
    // An index without a segment leaves the selection as it is, so -1 does not clear it.
    if (QAbstractButton *button = m_group->button(index))
        button->setChecked(true);
}

void PVSegmentedCell::layoutContent()
{
    PVTableCell::layoutContent();
    // Without segments there is nothing to divide the width by.
    if (!m_group || m_segments.isEmpty())
        return;
    const QRect bounds = contentView()->rect().adjusted(8, 6, -8, -6);
    const double segment = double(bounds.width()) / double(m_segments.size());
    // The left edge is rounded down and the width up, so neighbours overlap by a pixel at most
    // places rather than leave gaps: 100 points in three segments start at 8, 41 and 74, each 34
    // wide, and the last ends exactly at 108.
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setGeometry(int(bounds.left() + segment * double(i)), bounds.top(), int(std::ceil(segment)), bounds.height());
}

// ---- Colour cell ----

PVColorCell::PVColorCell(QWidget *parent) : PVTableCell(parent)
{
    m_colorView = PVColorView::colorViewWithColor(Qt::white, 4, contentView());
    // The current colour lets clicks through to the row, so they count as a tap on the cell; the
    // four recent swatches handle their own clicks.
    m_colorView->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (int i = 0; i < 4; ++i) {
        PVColorView *swatch = PVColorView::colorViewWithColor(Qt::white, 4, contentView());
        connect(swatch, &PVColorView::clicked, this, [this, swatch] { colorViewAction(swatch); });
        m_colorViewArray << swatch;
    }
}

void PVColorCell::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_colorView->setColor(color);
    // Uses the title as it stands at this moment, so the title must be set first. reloadData does
    // so before any updateBlock, but after createBlock.
    setAccessibleName(QStringLiteral("%1: %2").arg(textLabel()->text(), PVColor::fromQColor(color).closestAnnotationColorName()));
}

// Fills the swatches in list order and disables those left over: two colours leave the last two
// disabled, and colours past the fourth are not shown. Call setColor first, since the selected
// mark is decided by comparing with the current colour.
void PVColorCell::setLastUsedColors(const QList<QColor> &colors)
{
    // The flag lets a first call with an empty list through; otherwise it would equal the initial
    // list and the swatches would stay enabled.
    if (m_lastUsedSet && colors == m_lastUsedColors)
        return;
    m_lastUsedSet = true;
    m_lastUsedColors = colors;
    for (qsizetype i = 0; i < m_colorViewArray.size(); ++i) {
        PVColorView *swatch = m_colorViewArray.at(i);
        if (i < colors.size()) {
            swatch->setColor(colors.at(i));
            swatch->setEnabled(true);
            if (colors.at(i) == m_color)
                swatch->setSelected(true, false);
        } else {
            swatch->setEnabled(false);
        }
    }
}

void PVColorCell::colorViewAction(PVColorView *view)
{
    if (view->isSelected() || !view->isEnabled())
        return;
    // The delegate hears first and the marks are set afterwards, so the clicked swatch ends up as
    // the only selected one even if the delegate refreshes this cell's recent colours during the
    // call.
    if (m_delegate)
        m_delegate->pdfColorCellDidSelectColor(this, view->color());
    for (PVColorView *swatch : std::as_const(m_colorViewArray))
        swatch->setSelected(false, true);
    view->setSelected(true, true);
}

void PVColorCell::layoutContent()
{
    PVTableCell::layoutContent();
    if (!m_colorView)
        return;
    const int W = contentView()->width(), H = contentView()->height();
    const int y = H / 2 - 16;
    m_colorView->setGeometry(W - 68, y, 60, 32);
    // Recent colours run from right to left: in content 300 wide the current colour sits at 232,
    // the first recent one at 184 and the fourth at 10.
    for (qsizetype i = 0; i < m_colorViewArray.size(); ++i)
        m_colorViewArray.at(i)->setGeometry(W - 58 * int(i + 2), y, 40, 32);
}
