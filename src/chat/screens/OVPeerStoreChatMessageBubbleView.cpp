/*
 * Measures and paints one chat message as a row: an optional sender line, then a bubble with
 * image, text and time stacked in it. What a row looks like follows from isOwn(), which decides
 * side, colours, padding and menu. layout() computes the part sizes, bubbleRect() places the
 * bubble with them, and paint() draws the parts in the same order. height() adds up the same parts
 * separately, so a change to the stacking has to be made in layout(), height() and paint() alike.
 */
#include "OVPeerStoreChatMessageBubbleView.h"

#include "OVPeerStoreChatMessageBubbleShape.h"
#include "OVPeerStoreChatProgressView.h"
#include "OVPeerStoreChatSymbols.h"
#include "chat/OVPeerStoreChatMessageBubbleViewModel.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace {

// Text insets inside the bubble: top 6, leading 16, bottom 4, trailing 16.
constexpr qreal chatTextTop = 6;
constexpr qreal chatTextSide = 16;
constexpr qreal chatTextBottom = 4;
constexpr qreal chatColumnSpacing = 2;
constexpr QSizeF chatRingFrame(140, 120);
// The least room above a bubble in its row. An own message's padding pulls it up towards the
// row above, but a row never draws above its own top: the first row would be cut off at the
// top of the list, and a bubble would touch the one above it.
constexpr qreal chatLeastRowTop = 4;

// An own message's top padding of -4 becomes 4, while the 16 of another's message stays.
// Measuring, placing and painting all take the top from here, so they agree.
qreal chatRowTop(const OVPeerStoreChatMessageBubbleView::Padding &padding)
{
    return qMax(padding.top, chatLeastRowTop);
}

// Metrics of the font a part is painted with, as that font is now: the app's font (which the
// theme sets) may have changed since the last row was measured.
QFontMetricsF chatMetrics(bool small)
{
    return QFontMetricsF(small ? OVPeerStoreChatMessageBubbleView::smallFont() : OVPeerStoreChatMessageBubbleView::textFont());
}

// Whether the text takes one line at that width (then it is painted without wrapping).
bool chatTextIsOneLine(const QString &text, const QFontMetricsF &metrics, qreal maximumWidth)
{
    return !text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= qMax<qreal>(1, maximumWidth);
}

QSizeF chatTextSize(const QString &text, bool small, qreal maximumWidth)
{
    if (text.isEmpty())
        return {};
    const QFontMetricsF metrics = chatMetrics(small);
    maximumWidth = qMax<qreal>(1, maximumWidth);
    // One line when it fits, which most chat messages do; wrapping only past that.
    if (chatTextIsOneLine(text, metrics, maximumWidth)) {
        // The line's own height: a script or an emoji from a fallback font may be taller.
        const qreal height = qMax(metrics.height(), metrics.boundingRect(QRectF(0, 0, maximumWidth, 1e6), Qt::TextSingleLine, text).height());
        return {qCeil(metrics.horizontalAdvance(text)) + 2 * chatTextSide, qCeil(height) + chatTextTop + chatTextBottom};
    }
    // The height of 1e6 stands for no limit. Words wrap at spaces, and one that is too long for
    // the line is broken inside.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, maximumWidth, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return {qCeil(bounds.width()) + 2 * chatTextSide, qCeil(bounds.height()) + chatTextTop + chatTextBottom};
}

}

QString localizedText(const QString &key)
{
    return OVLocalizedString(key);
}

QColor OVPeerStoreChatMessageBubbleView::leftBubbleTextColorForCurrentTheme()
{
    const OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    return themes->currentTheme() == themes->nightTheme() ? QColor(Qt::white) : QColor(Qt::black);
}

QColor OVPeerStoreChatMessageBubbleView::accentColor()
{
    return OVPeerStoreChatProgressView::accentColor();
}

QFont OVPeerStoreChatMessageBubbleView::textFont()
{
    QFont font;
    font.setPixelSize(17);
    return font;
}

QFont OVPeerStoreChatMessageBubbleView::smallFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

// Times are shown in UTC, not in the device's zone.
QString OVPeerStoreChatMessageBubbleView::timeText(const QDateTime &date)
{
    return OVDateFormatter::utcTimeFormatter().format(date);
}

// The first case that applies decides: a text being edited counts as own, a preview compares with
// previewUserId, and otherwise the local user is compared. Without a local user the message counts
// as another's.
bool OVPeerStoreChatMessageBubbleView::isOwn() const
{
    if (editText)
        return true;
    if (forPreview)
        return messageUser.user.id == previewUserId;
    return localUserId && messageUser.user.id == *localUserId;
}

// Needs a thumbnail token in any case, and then either the local user as the message's author or
// the general consent in acceptLargeImages. It compares with localUserId directly, so
// previewUserId plays no part.
bool OVPeerStoreChatMessageBubbleView::largeImagePermitted() const
{
    const OVPeerStoreChatMessage &message = messageUser.message;
    return message.thumbnailImageToken && ((localUserId && message.userId == *localUserId) || acceptLargeImages);
}

QList<OVPeerStoreChatMessageBubbleView::MenuItem> OVPeerStoreChatMessageBubbleView::menuItems() const
{
    QList<MenuItem> items;
    // No menu while editing, neither on the edited text nor on the other rows marked as editing.
    if (isEditing || editText)
        return items;
    const OVPeerStoreChatMessage &message = messageUser.message;
    const bool own = isOwn();
    // Another's image without consent to large images gets no entry, and as the remaining entries
    // are for own messages, its menu is empty.
    if (message.largeImageToken && (own || largeImagePermitted()))
        items.append(MenuItem::ViewImage);
    // Only pure text can be edited; a message with either image token can just be viewed or
    // deleted.
    if (own && !message.thumbnailImageToken && !message.largeImageToken)
        items.append(MenuItem::Edit);
    if (own)
        items.append(MenuItem::Delete);
    return items;
}

OVPeerStoreChatMessageBubbleView::Padding OVPeerStoreChatMessageBubbleView::padding() const
{
    if (editText)
        return {-4, 80, 8, 20};
    const bool own = isOwn();
    // The order is top, leading, bottom, trailing. The negative top is raised later by
    // chatRowTop().
    Padding padding{own ? -4.0 : 16.0, 20, own ? 8.0 : 0.0, 20};
    // An image row keeps 80 free on the side away from its own: in a row of 400 its bubble gets at
    // most 400 - 80 - 20 = 300.
    if (messageUser.message.thumbnailImageToken) {
        padding.leading = own ? 80 : 20;
        padding.trailing = own ? 20 : 80;
    }
    return padding;
}

QColor OVPeerStoreChatMessageBubbleView::textColor() const
{
    if (isOwn())
        return Qt::white;
    QColor color = leftBubbleTextColor;
    // Scales the given alpha instead of replacing it, so a colour that is already translucent
    // stays so in proportion.
    color.setAlphaF(0.8 * color.alphaF());
    return color;
}

QColor OVPeerStoreChatMessageBubbleView::bubbleColor() const
{
    if (isOwn())
        return accentColor();
    QColor grey(142, 142, 147);
    grey.setAlphaF(0.2);
    return grey;
}

// Empty for own messages, which is how layout() and height() know to leave out the name line. For
// others the space between the names keeps it non-empty, even if both names are.
QString OVPeerStoreChatMessageBubbleView::senderText() const
{
    if (isOwn())
        return QString();
    return messageUser.user.firstName + QLatin1Char(' ') + messageUser.user.lastName;
}

QString OVPeerStoreChatMessageBubbleView::shownText() const
{
    return editText ? *editText : messageUser.message.text;
}

bool OVPeerStoreChatMessageBubbleView::showsImageArea() const
{
    return !editText && messageUser.message.thumbnailImageToken.has_value();
}

// Until a thumbnail is there, the area has the fixed size of the ring's frame. The row's height
// can therefore change when the image arrives and has to be asked for again.
QSizeF OVPeerStoreChatMessageBubbleView::imageAreaSize(qreal maximumWidth) const
{
    const QImage *image = viewModel && !viewModel->thumbnailImage().isNull() ? &viewModel->thumbnailImage() : nullptr;
    if (!image)
        return chatRingFrame;
    // The thumbnail is made at two pixels a point.
    QSizeF size = QSizeF(image->size()) / 2;
    // Shrinks but does not enlarge: 600 x 400 pixels are 300 x 200 points, and at a maximum of 240
    // they become 240 x 160.
    if (size.width() > maximumWidth && size.width() > 0)
        size = QSizeF(maximumWidth, size.height() * maximumWidth / size.width());
    return size;
}

OVPeerStoreChatMessageBubbleView::Layout OVPeerStoreChatMessageBubbleView::layout(qreal width) const
{
    Layout l;
    const Padding p = padding();
    // However narrow the row, 33 points remain: both side insets and one point for text.
    const qreal available = qMax<qreal>(2 * chatTextSide + 1, width - p.leading - p.trailing);
    const QString sender = senderText();
    if (!sender.isEmpty())
        l.senderHeight = chatMetrics(true).height() + chatColumnSpacing;
    if (showsImageArea())
        l.imageArea = imageAreaSize(available);
    l.text = chatTextSize(shownText(), false, available - 2 * chatTextSide);
    l.time = chatTextSize(timeText(messageUser.message.createdOn), true, available - 2 * chatTextSide);
    // The widest part sets the width, so a short text still gets a bubble wide enough for its
    // time.
    qreal bubbleWidth = std::max({l.imageArea.width(), l.text.width(), l.time.width()});
    qreal bubbleHeight = l.time.height();
    int parts = 1;
    // The time is counted from the start, and the other parts only if they are not empty. With an
    // image of 120, a text of 30 and a time of 25 there are two gaps, giving 175 + 4 = 179.
    for (const QSizeF &part : {l.imageArea, l.text}) {
        if (!part.isEmpty()) {
            bubbleHeight += part.height();
            ++parts;
        }
    }
    bubbleHeight += (parts - 1) * chatColumnSpacing;
    l.bubble = QSizeF(qMin(bubbleWidth, available), bubbleHeight);
    return l;
}

qreal OVPeerStoreChatMessageBubbleView::height(qreal width) const
{
    // The height leaves the time out of the measuring: it is always one line of the small font.
    const Padding p = padding();
    const qreal available = qMax<qreal>(2 * chatTextSide + 1, width - p.leading - p.trailing);
    // Starts with the time's height; each further part brings its own gap of 2. With 25 for the
    // time and 30 for the text the bubble is 57 high, and an own row is 4 + 57 + 8 = 69.
    qreal bubble = qCeil(chatMetrics(true).height()) + chatTextTop + chatTextBottom;
    if (showsImageArea())
        bubble += imageAreaSize(available).height() + chatColumnSpacing;
    const QSizeF text = chatTextSize(shownText(), false, available - 2 * chatTextSide);
    if (!text.isEmpty())
        bubble += text.height() + chatColumnSpacing;
    const qreal sender = senderText().isEmpty() ? 0 : chatMetrics(true).height() + chatColumnSpacing;
    return qMax<qreal>(1, chatRowTop(p) + sender + bubble + p.bottom);
}

// Own bubbles are placed from the right edge: in a row of 400 that starts at 0, a bubble 120 wide
// begins at 400 - 20 - 120 = 260. The sender line lies above the returned rectangle, not in it.
QRectF OVPeerStoreChatMessageBubbleView::bubbleRect(const QRectF &row) const
{
    const Padding p = padding();
    const Layout l = layout(row.width());
    const qreal x = isOwn() ? row.right() - p.trailing - l.bubble.width() : row.left() + p.leading;
    return QRectF(QPointF(x, row.top() + chatRowTop(p) + l.senderHeight), l.bubble);
}

void OVPeerStoreChatMessageBubbleView::paint(QPainter &painter, const QRectF &row) const
{
    const Padding p = padding();
    const Layout l = layout(row.width());
    const bool own = isOwn();
    const QRectF bubble = bubbleRect(row);
    // The clip, pen, font and hints set below must not reach the next row painted with this
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The name stands outside the bubble, so it is drawn before the clip is set, which would cut
    // it off.
    if (l.senderHeight > 0) {
        QColor senderColor = textColor();
        // The factors multiply: an opaque text colour comes to 0.8 x 0.6 = 0.48 here.
        senderColor.setAlphaF(senderColor.alphaF() * 0.6);
        painter.setPen(senderColor);
        painter.setFont(smallFont());
        painter.drawText(QRectF(row.left() + p.leading, row.top() + chatRowTop(p), row.width() - p.leading - p.trailing,
                                l.senderHeight - chatColumnSpacing),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, senderText());
    }

    const OVPeerStoreChatMessageBubbleShape shape{own ? OVPeerStoreChatMessageBubbleShape::Side::Right
                                                      : OVPeerStoreChatMessageBubbleShape::Side::Left};
    // The shape's path starts at (0, 0) and is moved to the bubble's place afterwards.
    const QPainterPath outline = shape.path(QRectF(QPointF(), bubble.size())).translated(bubble.topLeft());
    painter.fillPath(outline, bubbleColor());
    // Cuts the image to the rounded corners and the tail. Intersecting keeps any clip the caller
    // has set.
    painter.setClipPath(outline, Qt::IntersectClip);

    // Moves down part by part, with the same heights and gaps that layout() added up.
    qreal y = bubble.top();
    if (!l.imageArea.isEmpty()) {
        // Centred, as a long text can make the bubble wider than the image.
        const QRectF area(QPointF(bubble.left() + (bubble.width() - l.imageArea.width()) / 2, y), l.imageArea);
        // A loaded thumbnail wins over a failure, and the ring stands for all the rest. Without a
        // view model the ring shows no progress.
        if (viewModel && !viewModel->thumbnailImage().isNull()) {
            painter.drawImage(area, viewModel->thumbnailImage());
        } else if (viewModel && viewModel->thumbnailFailed()) {
            const QRectF symbol(area.center() - QPointF(24, 24), QSizeF(48, 48));
            OVPeerStoreChatSymbols::icon(OVPeerStoreChatMessageBubbleViewModel::warningSymbolName(), textColor())
                .paint(&painter, symbol.toRect());
        } else {
            // In the frame of 140 x 120 the ring leaves 20 points free at each side and 10 above
            // and below.
            const QRectF ring(area.center() - QPointF(50, 50), QSizeF(100, 100));
            OVPeerStoreChatProgressView::paint(painter, ring, viewModel ? viewModel->thumbnailProgress() : 0, 12);
        }
        y += l.imageArea.height() + chatColumnSpacing;
    }
    const Qt::Alignment side = own ? Qt::AlignRight : Qt::AlignLeft;
    if (!l.text.isEmpty()) {
        painter.setPen(textColor());
        painter.setFont(textFont());
        // A text measured as one line is painted as one line: a hair of difference in the
        // painter's measuring never wraps its end out of sight.
        const qreal available = qMax<qreal>(2 * chatTextSide + 1, row.width() - p.leading - p.trailing) - 2 * chatTextSide;
        const int wrapping = chatTextIsOneLine(shownText(), chatMetrics(false), available)
                                 ? int(Qt::TextSingleLine)
                                 : int(Qt::TextWordWrap) | int(Qt::TextWrapAnywhere);
        // The measured size includes the insets, so they are taken off again to get the rectangle
        // of the text itself.
        painter.drawText(QRectF(bubble.left() + chatTextSide, y + chatTextTop, bubble.width() - 2 * chatTextSide,
                                l.text.height() - chatTextTop - chatTextBottom),
                         int(side | Qt::AlignTop) | wrapping, shownText());
        y += l.text.height() + chatColumnSpacing;
    }
    QColor timeColor = textColor();
    // For another's message with an opaque colour this gives 0.8 x 0.7 = 0.56, and for an own one
    // 0.7.
    timeColor.setAlphaF(timeColor.alphaF() * 0.7);
    painter.setPen(timeColor);
    painter.setFont(smallFont());
    painter.drawText(QRectF(bubble.left() + chatTextSide, y + chatTextTop, bubble.width() - 2 * chatTextSide,
                            l.time.height() - chatTextTop - chatTextBottom),
                     side | Qt::AlignTop | Qt::TextSingleLine, timeText(messageUser.message.createdOn));
    painter.restore();
}
