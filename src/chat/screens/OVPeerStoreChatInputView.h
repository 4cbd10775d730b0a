#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <optional>

class QToolButton;

// The growing field of the chat's input bar: a plain text edit that is as tall as its text
// (never under one line, with no upper limit), shows what its owner's text holds (light grey
// while that is empty), and shows "Messages" once editing ends on an empty field. Typing hands
// each new text to textEdited(); the owner's text comes back through setBoundText(). Focus in
// and out stand for the keyboard showing and hiding. Main thread only.
class OVPeerStoreChatExpandingTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit OVPeerStoreChatExpandingTextView(QWidget *parent = nullptr);
    ~OVPeerStoreChatExpandingTextView() override;

    // The owner's text changed (or the owner updated the bar): show it.
    void setBoundText(const QString &text);
    const QString &boundText() const { return m_boundText; }
    // The line height of the field's font: its height until the first measurement.
    int minHeight() const;
    std::optional<int> measuredHeight() const { return m_height; }
    QColor textColor() const;
    static QString placeholderText() { return QStringLiteral("Messages"); }
    // Black in the day theme, white otherwise.
    static QColor themeTextColor();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textEdited(const QString &text);
    void focusChanged(bool focused);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showText(const QString &text);
    void setTextColor(const QColor &color);
    void textDidChange();

    QString m_boundText;
    std::optional<int> m_height;
    bool m_settingText = false;
    bool m_touched = false;
    bool m_showsPlaceholder = false;
};

// The bottom bar of a chat: the growing field and a round send button inside a rounded outline.
// It never sends or clears by itself: the send button runs the callback (every tap, also on an
// empty text) and the owner decides. Main thread only.
class OVPeerStoreChatInputView : public QWidget
{
    Q_OBJECT
public:
    explicit OVPeerStoreChatInputView(QWidget *parent = nullptr);

    OVPeerStoreChatExpandingTextView *textView() const { return m_textView; }
    QToolButton *sendButton() const { return m_sendButton; }
    void setText(const QString &text) { m_textView->setBoundText(text); }
    void setOnSendButtonTappedCallback(std::function<void()> callback) { m_onSend = std::move(callback); }

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OVPeerStoreChatExpandingTextView *m_textView;
    QToolButton *m_sendButton;
    QWidget *m_field;
    std::function<void()> m_onSend;
};
