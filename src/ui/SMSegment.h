#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QWidget>
#include <optional>

class QLabel;
class SMSegmentDelegate;

// One segment of an SMSegmentView: a title with an optional pair of images (one shown while
// selected, one while not), centred together. Made only by SMSegmentView::addSegment.
class SMSegment : public QWidget
{
    Q_OBJECT
public:
    SMSegment(qreal separatorWidth, qreal verticalMargin, const QColor &onSelectionColour,
              const QColor &offSelectionColour, const QColor &onSelectionTextColour,
              const QColor &offSelectionTextColour, const QFont &titleFont, QWidget *parent = nullptr);

    SMSegmentDelegate *delegate() const { return m_delegate; }
    void setDelegate(SMSegmentDelegate *delegate) { m_delegate = delegate; }
    bool isSelected() const { return m_isSelected; }
    std::optional<bool> shouldResponse() const { return m_shouldResponse; }
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    qreal verticalMargin() const { return m_verticalMargin; }
    qreal separatorWidth() const { return m_separatorWidth; }
    QColor onSelectionColour() const { return m_onSelectionColour; }
    QColor offSelectionColour() const { return m_offSelectionColour; }
    QColor onSelectionTextColour() const { return m_onSelectionTextColour; }
    QColor offSelectionTextColour() const { return m_offSelectionTextColour; }
    QFont titleFont() const { return m_titleFont; }
    // The colour while a touch is down on an unselected segment: onSelectionColour paler and
    // brighter.
    QColor pressedSelectionColour() const;
    // The background shown now.
    QColor currentBackgroundColour() const { return m_backgroundColour; }

    std::optional<QString> title() const { return m_title; }
    void setTitle(const std::optional<QString> &title);
    QPixmap onSelectionImage() const { return m_onSelectionImage; }
    void setOnSelectionImage(const QPixmap &image);
    QPixmap offSelectionImage() const { return m_offSelectionImage; }
    void setOffSelectionImage(const QPixmap &image);

    QLabel *imageView() const { return m_imageView; }
    QLabel *label() const { return m_label; }
    qreal labelWidth() const { return m_labelWidth; }

    // The segment's frame in its owner, kept exactly (widget geometry is whole pixels).
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    QRectF imageViewFrame() const { return m_imageViewFrame; }
    QRectF labelFrame() const { return m_labelFrame; }

    void configureSubviews();
    void setSelected(bool selected);
    void layoutImageAndLabel();
    // Gives the segment and its title a new font and measures the title again.
    void applyTitleFont(const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setBackgroundColour(const QColor &colour);
    void measureTitle(qreal widthSlack);

    SMSegmentDelegate *m_delegate = nullptr;
    bool m_isSelected = false;
    std::optional<bool> m_shouldResponse;
    int m_index = 0;
    qreal m_verticalMargin;
    qreal m_separatorWidth;
    QColor m_onSelectionColour;
    QColor m_offSelectionColour;
    QColor m_onSelectionTextColour;
    QColor m_offSelectionTextColour;
    QColor m_backgroundColour;
    QFont m_titleFont;
    std::optional<QString> m_title;
    QPixmap m_onSelectionImage;
    QPixmap m_offSelectionImage;
    QLabel *m_imageView = nullptr;
    QLabel *m_label = nullptr;
    qreal m_labelWidth = 0;
    QRectF m_frame;
    QRectF m_imageViewFrame;
    QRectF m_labelFrame;
};
