#pragma once

#include "ui/OVPopoverContentViewController.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class PVColorView;
class PVStaticTableViewController;
class QButtonGroup;
class QLabel;
class QScrollArea;
class QSlider;

// One row of a static table: a title at the left, an optional accessory at the right (a
// disclosure chevron or a view of the caller's), the rest for a subclass. A press darkens it
// when its selection style asks for that; a click runs the row's action. Painted in the
// palette of the theme in force.
class PVTableCell : public QWidget
{
    Q_OBJECT
public:
    enum AccessoryType { AccessoryNone = 0, AccessoryDisclosureIndicator = 1 };
    enum SelectionStyle { SelectionStyleNone = 0, SelectionStyleBlue = 1 };

    explicit PVTableCell(QWidget *parent = nullptr);
    QLabel *textLabel() const { return m_textLabel; }
    // Where a subclass puts its views: the row less the accessory.
    QWidget *contentView() const { return m_contentView; }
    int accessoryType() const { return m_accessoryType; }
    void setAccessoryType(int type);
    QWidget *accessoryView() const { return m_accessoryView; }
    void setAccessoryView(QWidget *view);
    int selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(int style) { m_selectionStyle = style; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    virtual void layoutContent();

private:
    QLabel *m_textLabel;
    QWidget *m_contentView;
    QPointer<QWidget> m_accessoryView;
    int m_accessoryType = AccessoryNone;
    int m_selectionStyle = SelectionStyleBlue;
    bool m_pressed = false;
};

// A row description: the cell class to make (by a factory; its name is the reuse identifier),
// the title, accessory, selection style and height, and up to three actions: one when the cell
// is made, one each time it is filled, one when the row is tapped. Each gets the table and the
// cell; what else it needs it captures.
class PVCellModel
{
public:
    using Block = std::function<void(PVStaticTableViewController *, PVTableCell *)>;

    static std::shared_ptr<PVCellModel> cellWithTitle(const QString &title);
    template <typename Cell> void setCellClass()
    {
        cellClassName = QString::fromLatin1(Cell::staticMetaObject.className());
        cellFactory = [] { return new Cell; };
    }

    QString title;
    QPointer<QWidget> accessoryView;
    QString cellClassName = QStringLiteral("PVTableCell");
    std::function<PVTableCell *()> cellFactory = [] { return new PVTableCell; };
    int selectionStyle = PVTableCell::SelectionStyleBlue;
    int accessoryType = PVTableCell::AccessoryNone;
    double height = 44;
    Block createBlock;
    Block updateBlock;
    Block actionBlock;
};
using PVCellModelRef = std::shared_ptr<PVCellModel>;

class PVSectionModel
{
public:
    static std::shared_ptr<PVSectionModel> sectionWithTitle(const QString &title);
    QString title;
    QList<PVCellModelRef> cells;
};
using PVSectionModelRef = std::shared_ptr<PVSectionModel>;

// A grouped table of fixed rows described by models: each section a rounded group, rows of
// their model's height. A row's create block runs once when its cell is made, its update block
// each time the table is filled and on updateVisibleCells, its action block on a tap (the table
// leaves the row as it is). Main thread only.
class PVStaticTableViewController : public OVPopoverContentViewController
{
    Q_OBJECT
public:
    explicit PVStaticTableViewController(QWidget *parent = nullptr);

    const QList<PVSectionModelRef> &sections() const { return m_sections; }
    void setSections(const QList<PVSectionModelRef> &sections);
    PVCellModelRef cellModelForIndexPath(int section, int row) const;
    // The cell shown for a row, null before the table is filled or for a row not there.
    PVTableCell *cellForRowAtIndexPath(int section, int row) const;
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;
    // Makes the cells again from the models.
    void reloadData();
    void updateVisibleCells();
    // 320 wide; 20 high, plus 20 per section of a grouped table, plus every row's height.
    QSize staticContentPopoverSize() const;
    bool isGrouped() const { return m_grouped; }
    void setGrouped(bool grouped) { m_grouped = grouped; }
    QScrollArea *tableView() const { return m_scrollArea; }
    void setScrollEnabled(bool enabled);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void updateColorScheme() override;

private:
    void layoutRows();

    QList<PVSectionModelRef> m_sections;
    QList<QList<PVTableCell *>> m_cells;
    QList<QLabel *> m_headers;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_tableContent = nullptr;
    bool m_grouped = true;
};

// Title, slider and value label. The slider works in doubles between its minimum and maximum;
// every change reformats the label (the label block, else "%.2f") and is announced.
class PVSliderCell : public PVTableCell
{
    Q_OBJECT
public:
    explicit PVSliderCell(QWidget *parent = nullptr);
    QSlider *slider() const { return m_slider; }
    QLabel *sliderLabel() const { return m_sliderLabel; }
    double minimumValue() const { return m_minimum; }
    double maximumValue() const { return m_maximum; }
    void setRange(double minimum, double maximum);
    double value() const;
    void setValue(double value);
    double minimumTextWidth() const { return m_minimumTextWidth; }
    void setMinimumTextWidth(double width);
    std::function<QString(PVSliderCell *, double)> sliderLabelUpdateBlock;
    void sliderChanged();

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void layoutContent() override;
    void showEvent(QShowEvent *event) override;

private:
    QSlider *m_slider = nullptr;
    QLabel *m_sliderLabel = nullptr;
    double m_minimum = 0;
    double m_maximum = 1;
    double m_minimumTextWidth = 0;
    bool m_settingValue = false;
};

// One row of segments filling the cell, each an icon button; one is selected at a time.
class PVSegmentedCell : public PVTableCell
{
    Q_OBJECT
public:
    explicit PVSegmentedCell(QWidget *parent = nullptr);
    void insertSegment(int index, const QIcon &icon, const QString &accessibleName);
    int numberOfSegments() const;
    QWidget *segmentAt(int index) const;
    int selectedSegmentIndex() const;
    void setSelectedSegmentIndex(int index);
    std::function<void(PVSegmentedCell *)> segmentedControlUpdateBlock;

protected:
    void layoutContent() override;

private:
    QButtonGroup *m_group = nullptr;
    QList<QWidget *> m_segments;
};

class PVColorCell;

class PDFColorCellDelegate
{
public:
    virtual ~PDFColorCellDelegate() = default;
    virtual void pdfColorCellDidSelectColor(PVColorCell *cell, const QColor &color) = 0;
};

// A colour row: its colour in a large swatch at the right and up to four recently used colours
// left of it. A tap on a recent swatch not yet selected selects it and tells the delegate; the
// swatches past the recent list keep white and ignore taps.
class PVColorCell : public PVTableCell
{
    Q_OBJECT
public:
    explicit PVColorCell(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    const QList<QColor> &lastUsedColors() const { return m_lastUsedColors; }
    void setLastUsedColors(const QList<QColor> &colors);
    PDFColorCellDelegate *delegate() const { return m_delegate; }
    void setDelegate(PDFColorCellDelegate *delegate) { m_delegate = delegate; }
    PVColorView *colorView() const { return m_colorView; }
    const QList<PVColorView *> &colorViewArray() const { return m_colorViewArray; }
    void colorViewAction(PVColorView *view);

protected:
    void layoutContent() override;

private:
    QColor m_color;
    QList<QColor> m_lastUsedColors;
    PDFColorCellDelegate *m_delegate = nullptr;
    PVColorView *m_colorView = nullptr;
    QList<PVColorView *> m_colorViewArray;
    bool m_lastUsedSet = false;
};
