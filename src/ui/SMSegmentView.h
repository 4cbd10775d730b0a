#pragma once

#include "ui/SMSegmentDelegate.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QVariantMap>
#include <QWidget>

class SMSegment;
class SMSegmentViewDelegate;

enum class SegmentOrganiseMode { segmentOrganiseHorizontal, segmentOrganiseVertical };

// A self-drawn segmented control: equal segments in a row (or a column) with thin separator
// lines between them, one selected at a time. The owner adds the segments and selects its
// current choice; every selection, also of the segment already selected, tells the delegate.
class SMSegmentView : public QWidget, public SMSegmentDelegate
{
    Q_OBJECT
public:
    // The "no selection" index.
    static constexpr int NotFound = -1;

    explicit SMSegmentView(const QRectF &frame = QRectF(), QWidget *parent = nullptr);
    // Separator colour and width from the arguments; the rest from the appearance entries
    // "VerticalMargin" (number), "OnSelectionBackgroundColour", "OffSelectionBackgroundColour",
    // "OnSelectionTextColour", "OffSelectionTextColour" (QColor) and "TitleFont" (QFont).
    // Missing entries, and entries of another kind, keep the defaults.
    SMSegmentView(const QRectF &frame, const QColor &separatorColour, qreal separatorWidth,
                  const QVariantMap &appearance, QWidget *parent = nullptr);

    SMSegmentViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(SMSegmentViewDelegate *delegate) { m_delegate = delegate; }
    int indexOfSelectedSegment() const { return m_indexOfSelectedSegment; }
    int numberOfSegments() const { return m_numberOfSegments; }
    SegmentOrganiseMode organiseMode() const { return m_organiseMode; }
    void setOrganiseMode(SegmentOrganiseMode mode) { m_organiseMode = mode; }
    qreal segmentVerticalMargin() const { return m_segmentVerticalMargin; }
    void setSegmentVerticalMargin(qreal margin) { m_segmentVerticalMargin = margin; }
    QColor separatorColour() const { return m_separatorColour; }
    void setSeparatorColour(const QColor &colour) { m_separatorColour = colour; update(); }
    qreal separatorWidth() const { return m_separatorWidth; }
    void setSeparatorWidth(qreal width) { m_separatorWidth = width; }
    QColor segmentOnSelectionColour() const { return m_segmentOnSelectionColour; }
    void setSegmentOnSelectionColour(const QColor &colour) { m_segmentOnSelectionColour = colour; }
    QColor segmentOffSelectionColour() const { return m_segmentOffSelectionColour; }
    void setSegmentOffSelectionColour(const QColor &colour) { m_segmentOffSelectionColour = colour; }
    QColor segmentOnSelectionTextColour() const { return m_segmentOnSelectionTextColour; }
    void setSegmentOnSelectionTextColour(const QColor &colour) { m_segmentOnSelectionTextColour = colour; }
    QColor segmentOffSelectionTextColour() const { return m_segmentOffSelectionTextColour; }
    void setSegmentOffSelectionTextColour(const QColor &colour) { m_segmentOffSelectionTextColour = colour; }
    QFont segmentTitleFont() const { return m_segmentTitleFont; }
    void setSegmentTitleFont(const QFont &font);
    const QList<SMSegment *> &segments() const { return m_segments; }

    // The view's frame, kept exactly; setting it lays the segments out again.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);

    SMSegment *addSegment(const QString &title, const QPixmap &onSelectionImage = QPixmap(),
                          const QPixmap &offSelectionImage = QPixmap());
    void selectSegment(SMSegment *segment) override;
    void layoutSegments();
    // The centre lines of the separators along the layout direction (x when horizontal).
    QList<qreal> separatorPositions() const;

Q_SIGNALS:
    void segmentSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp();

    SMSegmentViewDelegate *m_delegate = nullptr;
    int m_indexOfSelectedSegment = NotFound;
    int m_numberOfSegments = 0;
    SegmentOrganiseMode m_organiseMode = SegmentOrganiseMode::segmentOrganiseHorizontal;
    qreal m_segmentVerticalMargin = 5;
    QColor m_separatorColour = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
    qreal m_separatorWidth = 1;
    QColor m_segmentOnSelectionColour = QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);
    QColor m_segmentOffSelectionColour = Qt::white;
    QColor m_segmentOnSelectionTextColour = Qt::white;
    QColor m_segmentOffSelectionTextColour = QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);
    QFont m_segmentTitleFont;
    QList<SMSegment *> m_segments;
    QRectF m_frame;
    bool m_settingFrame = false;
};
