#pragma once

#include "chat/OVPeerStoreChatRecords.h"
#include "chat/OVPeerStoreChatViewModel.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>

class OVPeerStoreChatMessageBubbleViewModel;
class QPainter;

// The text of a localisation key as the main table has it (the key itself when it has none).
QString localizedText(const QString &key);

// One chat message as a speech bubble: the sender above it for others' messages, then the
// bubble with the thumbnail (or the ring while it loads), the text and the UTC time. One's own
// messages stand at the trailing side in the chat's accent colour with the tail at the bottom
// right, others' at the leading side in light grey with the tail at the bottom left. A value:
// the message list makes one per row it measures or paints; it decides the layout, the colours
// and the context menu's items, and paints. Main thread only.
class OVPeerStoreChatMessageBubbleView
{
public:
    enum class MenuItem { ViewImage, Edit, Delete };
    struct Padding
    {
        qreal top = 0;
        qreal leading = 0;
        qreal bottom = 0;
        qreal trailing = 0;
        bool operator==(const Padding &) const = default;
    };

    OVPeerStoreChatMessageWithUser messageUser;
    bool isEditing = false;
    // The row's bubble view model once the row has shown; not owned.
    const OVPeerStoreChatMessageBubbleViewModel *viewModel = nullptr;
    QColor leftBubbleTextColor = Qt::black;
    bool forPreview = false;
    QString previewUserId = QStringLiteral("me");
    // The local chat user and its large-image switch, as the chat settings hold them.
    std::optional<QString> localUserId;
    bool acceptLargeImages = false;
    // The message editor's live bubble: drawn as one's own, with this text and no image.
    std::optional<QString> editText;

    // White in the night theme (also when both themes are absent), black otherwise.
    static QColor leftBubbleTextColorForCurrentTheme();
    // The night theme's "synchronizeButtonColor" (its text colour when it lacks it).
    static QColor accentColor();
    static QFont textFont();
    static QFont smallFont();
    static QString timeText(const QDateTime &date);

    bool isOwn() const;
    bool largeImagePermitted() const;
    QList<MenuItem> menuItems() const;
    Padding padding() const;
    QColor textColor() const;
    QColor bubbleColor() const;
    QString senderText() const;
    QString shownText() const;
    bool showsImageArea() const;
    // The image area: the thumbnail in points, fitted to the width; 140 x 120 while it loads.
    QSizeF imageAreaSize(qreal maximumWidth) const;

    // The whole row at this width, and where its bubble stands in a row of that rectangle.
    qreal height(qreal width) const;
    QRectF bubbleRect(const QRectF &row) const;
    void paint(QPainter &painter, const QRectF &row) const;

private:
    struct Layout
    {
        qreal senderHeight = 0;
        QSizeF imageArea;
        QSizeF text;
        QSizeF time;
        QSizeF bubble;
    };
    Layout layout(qreal width) const;
};
