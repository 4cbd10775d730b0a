/*
 * Paints a label's text by hand, shortened at each paint to the width it has then.
 */
#include "ui/OVElidingLabel.h"

#include <QPainter>

OVElidingLabel::OVElidingLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Ignored keeps the text's width out of the layout, and the zero minimum width below lets the
    // label shrink.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize OVElidingLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void OVElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.drawText(room, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}
