/*
 * Draws one segment as a filled background with an image label and a text label side by side.
 * Changes to the title, font or frame end in layoutImageAndLabel, which relies on the text width
 * that measureTitle stored last. A mouse release is only reported to the delegate; the segment
 * changes to its selected look when its owner calls setSelected. Background changes are stored
 * first and painted later by paintEvent.
 */
#include "ui/SMSegment.h"

#include "ui/SMSegmentDelegate.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

namespace {
QRect pixelRect(const QRectF &rect) { return rect.toRect(); }

// Changes the text colour in a copy of the label's palette, so its other colours stay as they are.
void setLabelColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}
}

SMSegment::SMSegment(qreal separatorWidth, qreal verticalMargin, const QColor &onSelectionColour,
                     const QColor &offSelectionColour, const QColor &onSelectionTextColour,
                     const QColor &offSelectionTextColour, const QFont &titleFont, QWidget *parent)
    : QWidget(parent)
    , m_verticalMargin(verticalMargin)
    , m_separatorWidth(separatorWidth)
    , m_onSelectionColour(onSelectionColour)
    , m_offSelectionColour(offSelectionColour)
    , m_onSelectionTextColour(onSelectionTextColour)
    , m_offSelectionTextColour(offSelectionTextColour)
    , m_titleFont(titleFont)
{
    m_imageView = new QLabel(this);
    m_label = new QLabel(this);
}

QColor SMSegment::pressedSelectionColour() const
{
    // A grey has no hue and reports -1, which is replaced by 0; with saturation 0 the hue does not
    // show. A grey of brightness 0.33 becomes about 0.5, while 0.8 would give 1.2 and is capped at
    // 1.
    float hue = 0, saturation = 0, brightness = 0, alpha = 0;
    m_onSelectionColour.toHsv().getHsvF(&hue, &saturation, &brightness, &alpha);
    if (hue < 0)
        hue = 0;
    return QColor::fromHsvF(hue, saturation * 0.5f, qMin(1.0f, brightness * 1.5f), alpha);
}

// Puts the segment into its unselected look. The constructor only creates the labels, so this has
// to run before the segment is shown.
void SMSegment::configureSubviews()
{
    setBackgroundColour(m_offSelectionColour);
    m_imageView->setScaledContents(false);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(m_titleFont);
    setLabelColour(m_label, m_offSelectionTextColour);
}

void SMSegment::setBackgroundColour(const QColor &colour)
{
    m_backgroundColour = colour;
    update();
}

void SMSegment::setFrame(const QRectF &frame)
{
    m_frame = frame;
    setGeometry(pixelRect(frame));
    layoutImageAndLabel();
}

// Stores the width of the title when wrapped within the current frame, so the frame must be set
// before the title. The slack widens only the wrap limit: a frame 100 wide with slack 1 wraps at
// 101.
void SMSegment::measureTitle(qreal widthSlack)
{
    const QString text = m_label->text();
    if (text.isEmpty()) {
        m_labelWidth = 0;
        return;
    }
    const QRectF bounds(0, 0, m_frame.width() + widthSlack, m_frame.height());
    m_labelWidth = QFontMetricsF(m_label->font()).boundingRect(bounds, Qt::TextWordWrap, text).width();
}

void SMSegment::setTitle(const std::optional<QString> &title)
{
    m_title = title;
    m_label->setText(title.value_or(QString()));
    measureTitle(0);
    layoutImageAndLabel();
}

void SMSegment::applyTitleFont(const QFont &font)
{
    m_titleFont = font;
    m_label->setFont(font);
    measureTitle(1);
    layoutImageAndLabel();
}

void SMSegment::setOnSelectionImage(const QPixmap &image)
{
    m_onSelectionImage = image;
    if (!image.isNull())
        layoutImageAndLabel();
    if (m_isSelected)
        m_imageView->setPixmap(image);
}

void SMSegment::setOffSelectionImage(const QPixmap &image)
{
    m_offSelectionImage = image;
    if (!image.isNull())
        layoutImageAndLabel();
    if (!m_isSelected)
        m_imageView->setPixmap(image);
}

void SMSegment::layoutImageAndLabel()
{
    const qreal w = m_frame.width();
    const qreal h = m_frame.height();
    const qreal m = m_verticalMargin;
    // Either image reserves the space in both states, so the title does not move when the
    // selection changes.
    const bool hasImage = !m_onSelectionImage.isNull() || !m_offSelectionImage.isNull();
    const qreal imageSide = hasImage ? h - 2 * m : 0;
    const qreal spacing = hasImage ? 5 : 0;
    // With w 100, h 40, margin 5 and a label 40 wide, the image side is 30 and x is (100 - 30 -
    // 40) / 2 - 5 = 10: the image spans 10 to 40, the label 45 to 85. Without a title the image
    // alone is centred. Content too wide for the segment starts at 0.
    qreal x = m_labelWidth != 0 ? ((w - imageSide - m_labelWidth) / 2) - spacing : (w - imageSide) / 2;
    if (x <= 0)
        x = 0;
    m_imageViewFrame = QRectF(x, m, imageSide, h - 2 * m);
    m_labelFrame = QRectF(x + imageSide + spacing, m, m_labelWidth, h - 2 * m);
    m_imageView->setGeometry(pixelRect(m_imageViewFrame));
    // Rounding to whole pixels can make the label narrower than its measured text; the extra pixel
    // makes up for that.
    m_label->setGeometry(pixelRect(m_labelFrame).adjusted(0, 0, 1, 0));
}

void SMSegment::setSelected(bool selected)
{
    m_isSelected = selected;
    setBackgroundColour(selected ? m_onSelectionColour : m_offSelectionColour);
    setLabelColour(m_label, selected ? m_onSelectionTextColour : m_offSelectionTextColour);
    m_imageView->setPixmap(selected ? m_onSelectionImage : m_offSelectionImage);
}

void SMSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColour);
}

void SMSegment::mousePressEvent(QMouseEvent *)
{
    if (!m_isSelected) {
        m_shouldResponse = true;
        // This colour stays until setSelected sets the background again.
        setBackgroundColour(pressedSelectionColour());
    }
}

void SMSegment::mouseReleaseEvent(QMouseEvent *)
{
    if (m_delegate)
        m_delegate->selectSegment(this);
}
