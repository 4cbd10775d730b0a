/*
 * Paints a progress ring and its percentage from a handful of numbers, with or without a widget.
 * The widget keeps the progress and text scale, and its setters schedule a repaint when called.
 * paintEvent() then passes that state to the static paint(), which holds all the drawing code and
 * can equally be called with another widget's painter. The label is a plain value built for one
 * paint and then dropped.
 */
#include "OVPeerStoreChatProgressView.h"

#include "OVPeerStoreChatColors.h"
#include "core/OVLocalized.h"

#include <QPainter>
#include <QtMath>

QString OVPeerStoreChatPercentageLabel::numberText() const
{
    // The localized text is itself the printf format, so a translation must keep exactly one
    // floating-point conversion. Rounding is to the nearest whole: 0.426 gives 43, and 0.996
    // already gives 100 before the work is complete.
    return QString::asprintf(OVLocalizedString("%.0f").toUtf8().constData(), progress * 100);
}

QString OVPeerStoreChatPercentageLabel::signText()
{
    return OVLocalizedString("%");
}

namespace {

QFont chatRoundedBoldFont(double pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("Nunito"), QStringLiteral("Comfortaa"), QStringLiteral("DejaVu Sans")});
    font.setWeight(QFont::Bold);
    // QFont accepts only pixel sizes above zero, hence the floor of 1 for a tiny side or scale. A
    // side of 100 at scale 1.0 gives 30 pixels for the number and 20 for the sign.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}

}

QFont OVPeerStoreChatPercentageLabel::numberFont() const
{
    return chatRoundedBoldFont(percentageFactor() * scale);
}

QFont OVPeerStoreChatPercentageLabel::signFont() const
{
    return chatRoundedBoldFont(percentSignFactor() * scale);
}

void OVPeerStoreChatPercentageLabel::paint(QPainter &painter, const QRectF &rect, const QColor &color) const
{
    const QFontMetricsF number(numberFont());
    const QFontMetricsF sign(signFont());
    const QString numberString = numberText();
    // The two runs are measured in their own fonts and added, so the pair is centred as a whole
    // and the number alone sits slightly left of the middle.
    const qreal width = number.horizontalAdvance(numberString) + sign.horizontalAdvance(signText());
    // Both on one baseline, centred as one line.
    const qreal baseline = rect.center().y() + (number.ascent() - number.descent()) / 2;
    qreal x = rect.center().x() - width / 2;
    painter.save();
    painter.setPen(color);
    painter.setFont(numberFont());
    painter.drawText(QPointF(x, baseline), numberString);
    x += number.horizontalAdvance(numberString);
    painter.setFont(signFont());
    painter.drawText(QPointF(x, baseline), signText());
    painter.restore();
}

OVPeerStoreChatProgressView::OVPeerStoreChatProgressView(double side, double lineWidth, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
    , m_lineWidth(lineWidth)
{
    setObjectName(QStringLiteral("chatProgressView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(qCeil(side), qCeil(side));
}

void OVPeerStoreChatProgressView::setProgress(double progress)
{
    progress = qBound(0.0, progress, 1.0);
    // qFuzzyCompare() is relative and does not work against zero, so both sides are shifted by 1.
    // A repeated value ends here without a repaint.
    if (qFuzzyCompare(progress + 1, m_progress + 1))
        return;
    m_progress = progress;
    update();
}

void OVPeerStoreChatProgressView::setScale(double scale)
{
    m_scale = scale;
    update();
}

QColor OVPeerStoreChatProgressView::accentColor()
{
    return OVPeerStoreChatColors::accent();
}

void OVPeerStoreChatProgressView::paint(QPainter &painter, const QRectF &square, double progress, double lineWidth, double scale)
{
    // Clamped again because callers of this static method do not pass through setProgress(). The
    // arc and the label below both use the clamped value.
    progress = qBound(0.0, progress, 1.0);
    const QColor accent = accentColor();
    // A pen is centred on its path, so the ring is inset by half the line width to stay inside the
    // square. With a side of 100 and a line of 4 the path runs from 2 to 98 and the stroke from 0
    // to 100.
    const QRectF ring = square.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = accent;
    track.setAlphaF(0.5);
    QPen pen(track, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    // At zero just the track shows. At 0.25 the span is -1440 sixteenths, a quarter turn
    // clockwise.
    if (progress > 0) {
        pen.setColor(accent);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // From the top, clockwise (Qt counts angles anticlockwise from three o'clock, in 1/16 degree).
        painter.drawArc(ring, 90 * 16, -qRound(progress * 360 * 16));
    }
    OVPeerStoreChatPercentageLabel{progress, square.width(), scale}.paint(painter, square, accent);
    painter.restore();
}

QSize OVPeerStoreChatProgressView::sizeHint() const
{
    return QSize(qCeil(m_side), qCeil(m_side));
}

void OVPeerStoreChatProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The square keeps its side and is centred, so a larger widget gains margins rather than a
    // larger ring.
    const QRectF square(QPointF((width() - m_side) / 2, (height() - m_side) / 2), QSizeF(m_side, m_side));
    paint(painter, square, m_progress, m_lineWidth, m_scale);
}
