/*
 * Builds the chat's input bar from a text field that sets its own height and a send button at its
 * side. Typing updates the bound text, is passed on as textEdited() and then leads to a new
 * measurement. Text set by code, including the placeholder, passes through the same textChanged
 * signal, so m_settingText has to be set around each such change to keep it from counting as
 * typing. Height changes are applied through a fixed height, which the surrounding layouts follow.
 */
#include "OVPeerStoreChatInputView.h"

#include "OVPeerStoreChatColors.h"
#include "OVPeerStoreChatSymbols.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVThemeManager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QtMath>

OVPeerStoreChatExpandingTextView::OVPeerStoreChatExpandingTextView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("chatInputText"));
    QFont font;
    font.setPixelSize(17);
    setFont(font);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    // Insets of 8 at the top, left and bottom, none at the right.
    setContentsMargins(8, 8, 0, 8);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, QColor(255, 255, 255, 110));
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    // The 16 are the insets of 8 above and 8 below; every height set here adds them to the text's
    // height.
    setFixedHeight(minHeight() + 16);
    setTextColor(QColor(Qt::lightGray));
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Without this check the placeholder would reach the owner as if it had been typed.
        if (m_settingText)
            return;
        m_showsPlaceholder = false;
        m_boundText = toPlainText();
        setTextColor(themeTextColor());
        Q_EMIT textEdited(m_boundText);
        textDidChange();
    });
    // The callback captures this object, so the destructor has to remove the observer.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) {
        // Until the field has had the focus once, a theme change leaves its colour as it is.
        if (m_touched)
            setTextColor(themeTextColor());
    });
}

OVPeerStoreChatExpandingTextView::~OVPeerStoreChatExpandingTextView()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

QColor OVPeerStoreChatExpandingTextView::themeTextColor()
{
    const OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    return themes->currentTheme() == themes->dayTheme() ? QColor(Qt::black) : QColor(Qt::white);
}

int OVPeerStoreChatExpandingTextView::minHeight() const
{
    // Rounded up to whole pixels so that the line is not cut off: a spacing of 20.3 gives 21.
    return qCeil(QFontMetricsF(font()).lineSpacing());
}

QColor OVPeerStoreChatExpandingTextView::textColor() const
{
    return palette().color(QPalette::Text);
}

void OVPeerStoreChatExpandingTextView::setTextColor(const QColor &color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, color);
    setPalette(palette);
}

void OVPeerStoreChatExpandingTextView::showText(const QString &text)
{
    // An owner that hands back the text just typed changes nothing, so the cursor and the undo
    // history survive.
    if (toPlainText() == text)
        return;
    m_settingText = true;
    // Setting the text moves the cursor to the start, so its position is kept first and limited to
    // the new length: 10 becomes 4 in a text of four characters.
    const int position = qMin(textCursor().position(), int(text.size()));
    setPlainText(text);
    QTextCursor cursor = textCursor();
    // A cursor at the very start goes to the end instead, so a draft put into an untouched field
    // is continued and not prefixed.
    cursor.setPosition(position == 0 ? int(text.size()) : position);
    setTextCursor(cursor);
    m_settingText = false;
}

void OVPeerStoreChatExpandingTextView::setBoundText(const QString &text)
{
    m_boundText = text;
    // An empty bound text also takes the placeholder away; it comes back when the focus next
    // leaves the field.
    m_showsPlaceholder = false;
    showText(text);
    setTextColor(text.isEmpty() ? QColor(Qt::lightGray) : themeTextColor());
    QPointer<OVPeerStoreChatExpandingTextView> self(this);
    // Measures once control is back in the event loop, when pending layout work has had its turn.
    // The field may be gone by then, hence the guarded pointer.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->textDidChange();
    });
}

void OVPeerStoreChatExpandingTextView::textDidChange()
{
    // The content's height: one line at the least, no upper limit.
    const int lines = qMax(1, int(document()->documentLayout()->documentSize().height()));
    // A plain text edit's document layout gives its height in lines, not pixels. With three lines
    // and a spacing of 20.3 this is 3 x 21 = 63, and the field becomes 79 high.
    const int content = lines * qCeil(QFontMetricsF(font()).lineSpacing());
    const int height = qMax(minHeight(), content);
    // Setting the height causes a resize, which measures again; this check ends that circle. The
    // first measurement always passes, as m_height is still empty.
    if (m_height == height)
        return;
    m_height = height;
    setFixedHeight(height + 16);
    updateGeometry();
}

void OVPeerStoreChatExpandingTextView::focusInEvent(QFocusEvent *event)
{
    m_touched = true;
    // Only the placeholder gives way: a draft the crew had typed stays where it is.
    if (m_showsPlaceholder) {
        m_settingText = true;
        setPlainText(QString());
        m_settingText = false;
        m_showsPlaceholder = false;
    }
    setTextColor(themeTextColor());
    QPlainTextEdit::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void OVPeerStoreChatExpandingTextView::focusOutEvent(QFocusEvent *event)
{
    // The placeholder is put in as real text, so toPlainText() returns it while boundText() keeps
    // the owner's text. The flag tells it from a typed "Messages" when the focus returns.
    if (toPlainText().isEmpty()) {
        m_settingText = true;
        setPlainText(placeholderText());
        m_settingText = false;
        m_showsPlaceholder = true;
        setTextColor(themeTextColor());
    }
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

void OVPeerStoreChatExpandingTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width can change the wrapping and so the number of lines. Measuring waits until the
    // running resize is over.
    QTimer::singleShot(0, this, [self = QPointer<OVPeerStoreChatExpandingTextView>(this)] {
        if (self)
            self->textDidChange();
    });
}

QSize OVPeerStoreChatExpandingTextView::sizeHint() const
{
    // Before the first measurement the hint is that of a single line.
    return QSize(200, m_height.value_or(minHeight()) + 16);
}

QSize OVPeerStoreChatExpandingTextView::minimumSizeHint() const
{
    return QSize(40, minHeight() + 16);
}

OVPeerStoreChatInputView::OVPeerStoreChatInputView(QWidget *parent)
    : QWidget(parent)
    , m_textView(new OVPeerStoreChatExpandingTextView)
    , m_sendButton(new QToolButton)
    , m_field(new QWidget)
{
    setObjectName(QStringLiteral("chatInputView"));
    m_sendButton->setObjectName(QStringLiteral("chatSendButton"));
    m_sendButton->setAccessibleName(QStringLiteral("Send"));
    // The round button: the arrow with 5 points around it in a filled circle, 4 points of
    // padding around that; 44 points in all, a finger's size.
    m_sendButton->setFixedSize(44, 44);
    m_sendButton->setIconSize(QSize(26, 26));
    m_sendButton->setIcon(OVPeerStoreChatSymbols::icon(QStringLiteral("arrow.up"), Qt::white));
    m_sendButton->setCursor(Qt::PointingHandCursor);
    // The margin of 4 leaves 44 - 8 = 36 points, and a radius of 18, half of that, makes a circle.
    m_sendButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 18px; margin: 4px; }")
                                    .arg(OVPeerStoreChatColors::accent().name()));
    connect(m_sendButton, &QToolButton::clicked, this, [this] {
        // With no callback set a tap does nothing.
        if (m_onSend)
            m_onSend();
    });
    connect(m_textView, &OVPeerStoreChatExpandingTextView::textEdited, this, &OVPeerStoreChatInputView::textEdited);

    auto *inner = new QHBoxLayout(m_field);
    inner->setContentsMargins(8, 0, 0, 0);
    inner->setSpacing(6);
    inner->addWidget(m_textView, 1);
    // Aligned to the bottom, the button stays beside the last line while the field grows upwards.
    inner->addWidget(m_sendButton, 0, Qt::AlignBottom);
    inner->addSpacing(8);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 6, 12, 6);
    outer->setSpacing(0);
    outer->addWidget(m_field, 1);
}

void OVPeerStoreChatInputView::paintEvent(QPaintEvent *)
{
    // The outline: a rounded rectangle of radius 20 around the field and the button.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor stroke = OVPeerStoreChatExpandingTextView::themeTextColor();
    stroke.setAlphaF(0.35);
    QPen pen(stroke, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards, so the line of width 1 covers whole pixels and stays inside the
    // field's area.
    const QRectF outline = QRectF(m_field->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(outline, 20, 20);
}
