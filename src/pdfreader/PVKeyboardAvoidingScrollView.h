#pragma once

#include "pdfreader/PVBaseScrollView.h"

#include <QRectF>

#include <functional>

// The base of the page zoom scroll view: keeps the focused text field above an on-screen
// keyboard. The keyboard's rectangle comes from the input method (tests hand one in through
// keyboardWillShow); while it covers part of the view, the bottom inset makes room and the view
// scrolls the field into the space above it, never back up; when it goes, offset and inset return
// to what they were before it came (unless the view is zooming). A touch that ends in the view
// takes the focus off a text field. Main thread only.
class PVKeyboardAvoidingScrollView : public PVBaseScrollView
{
    Q_OBJECT
public:
    explicit PVKeyboardAvoidingScrollView(QWidget *parent = nullptr);
    bool enableKeyboardAvoidance() const { return m_enableKeyboardAvoidance; }
    void setEnableKeyboardAvoidance(bool on) { m_enableKeyboardAvoidance = on; }
    bool isKeyboardVisible() const { return m_keyboardVisible; }
    // Whether the focus lies on a text input inside this view while its window is active.
    bool firstResponderIsTextInput() const;
    // The focused widget inside the view that takes typed text, or none.
    QWidget *focusedDescendant() const;
    bool resignFirstResponderIfInsideView();
    void setKeyboardWillShowBlock(std::function<void()> block) { m_keyboardWillShowBlock = std::move(block); }
    void setKeyboardWillHideBlock(std::function<void()> block) { m_keyboardWillHideBlock = std::move(block); }

    // The keyboard comes up over the rectangle (window coordinates), or goes.
    void keyboardWillShow(const QRectF &keyboardRectInWindow);
    void keyboardWillHide();
    // The keyboard's rectangle in the view's coordinates (empty while none shows).
    QRectF keyboardRect() const;
    // The inset with room for the keyboard at the bottom.
    QMarginsF contentInsetForKeyboard() const;
    // The vertical offset that shows the view in the space above the keyboard.
    double idealOffsetForView(QWidget *view, double space) const;
    // Zooming leaves offset and inset alone when the keyboard goes.
    void setZoomingForKeyboard(bool zooming) { m_zooming = zooming; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

    std::function<void()> m_keyboardWillShowBlock;
    std::function<void()> m_keyboardWillHideBlock;

private:
    bool m_enableKeyboardAvoidance = true;
    bool m_keyboardVisible = false;
    bool m_insetSaved = false;
    bool m_zooming = false;
    QMarginsF m_priorInset;
    QPointF m_priorOffset;
    QRectF m_keyboardRectInWindow;
};
