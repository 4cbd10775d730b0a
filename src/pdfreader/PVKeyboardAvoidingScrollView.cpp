/*
 * Shifts the content so that the focused text input fits above an on-screen keyboard, and shifts
 * it back afterwards. The input method's signal leads to keyboardWillShow, which saves inset and
 * offset and stores the keyboard's rectangle in window coordinates; keyboardRect, the bottom inset
 * and the ideal offset are all derived from that rectangle. keyboardWillHide restores the saved
 * pair. Focus changes are watched separately, so that the hide block also runs where no on-screen
 * keyboard exists.
 */
#include "pdfreader/PVKeyboardAvoidingScrollView.h"

#include <QApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cmath>

namespace {

// Null is allowed, since qobject_cast passes it through as null; firstResponderIsTextInput relies
// on this when nothing has the focus.
bool keyboardAvoidingIsTextInput(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget);
}

}

PVKeyboardAvoidingScrollView::PVKeyboardAvoidingScrollView(QWidget *parent) : PVBaseScrollView(parent)
{
    if (contentSize().isEmpty())
        setContentSize(QSizeF(size()));
    // An on-screen keyboard of the platform, where there is one.
    if (QInputMethod *input = QGuiApplication::inputMethod()) {
        connect(input, &QInputMethod::visibleChanged, this, [this, input] {
            if (input->isVisible())
                keyboardWillShow(window() ? QRectF(window()->mapFromGlobal(input->keyboardRectangle().topLeft().toPoint()),
                                                   input->keyboardRectangle().size())
                                          : input->keyboardRectangle());
            else
                keyboardWillHide();
        });
    }
    // Moving from one field to another inside this view does not count as leaving, but focus going
    // to no widget at all (now is null) does. While an on-screen keyboard is up, the block is left
    // to keyboardWillHide.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const bool wasInput = old && isAncestorOf(old) && keyboardAvoidingIsTextInput(old);
        // A desktop keyboard never covers the page: the focus leaving a field is the "hide".
        if (wasInput && !(now && isAncestorOf(now)) && !m_keyboardVisible && m_keyboardWillHideBlock)
            m_keyboardWillHideBlock();
    });
}

QWidget *PVKeyboardAvoidingScrollView::focusedDescendant() const
{
    QWidget *focus = QApplication::focusWidget();
    // A widget is not its own ancestor, so focus on the scroll view itself does not count.
    if (!focus || !isAncestorOf(focus) || !window()->isActiveWindow())
        return nullptr;
    // Only a widget that takes typed text brings a keyboard up.
    return keyboardAvoidingIsTextInput(focus) || focus->testAttribute(Qt::WA_InputMethodEnabled) ? focus : nullptr;
}

bool PVKeyboardAvoidingScrollView::firstResponderIsTextInput() const
{
    return keyboardAvoidingIsTextInput(focusedDescendant());
}

bool PVKeyboardAvoidingScrollView::resignFirstResponderIfInsideView()
{
    QWidget *focus = focusedDescendant();
    if (!focus)
        return false;
    focus->clearFocus();
    return true;
}

QRectF PVKeyboardAvoidingScrollView::keyboardRect() const
{
    if (m_keyboardRectInWindow.isEmpty() || !window())
        return QRectF();
    // The rectangle is mapped anew on each call, so the result follows the view when it moves
    // within its window.
    const QPointF topLeft = mapFrom(window(), m_keyboardRectInWindow.topLeft().toPoint());
    QRectF rect(topLeft, m_keyboardRectInWindow.size());
    // A rect at the very top is one the platform did not place: it sits at the bottom.
    if (rect.top() == 0)
        rect = QRectF(0, height() - rect.height(), rect.width(), rect.height());
    return rect;
}

QMarginsF PVKeyboardAvoidingScrollView::contentInsetForKeyboard() const
{
    QMarginsF inset = contentInset();
    const QRectF keyboard = keyboardRect();
    // The keyboard's share replaces the bottom inset and is not added to it. In a view 800 high, a
    // keyboard whose top is at 500 gives 300; one that starts below the view gives 0.
    inset.setBottom(std::max(0.0, height() - keyboard.top()));
    return inset;
}

double PVKeyboardAvoidingScrollView::idealOffsetForView(QWidget *view, double space) const
{
    const double contentHeight = contentSize().height();
    // The view's top in content coordinates.
    double y = view->mapTo(const_cast<PVKeyboardAvoidingScrollView *>(this), QPoint(0, 0)).y() + contentOffset().y();
    // With enough content below the field's top, the field is centred in the space: content 2000
    // high, field at 900 and 40 high, space 400 gives 900 - 180 = 720. A field at 1900 has only
    // 100 left below it, so the end of the content is aligned with the space instead, at 1600.
    if (space <= contentHeight - y) {
        if (space > view->height())
            y -= std::floor((space - view->height()) / 2);
        if (y + space > contentHeight)
            y = contentHeight - space;
    } else {
        y = contentHeight - space;
    }
    // Never back up for the keyboard.
    return std::max(y, contentOffset().y());
}

void PVKeyboardAvoidingScrollView::keyboardWillShow(const QRectF &keyboardRectInWindow)
{
    if (!m_enableKeyboardAvoidance || !window())
        return;
    m_keyboardRectInWindow = keyboardRectInWindow;
    QWidget *focus = focusedDescendant();
    if (focus) {
        // The keyboard can report itself again while it is up. Saving only once keeps the values
        // from before the first shift, not the shifted ones.
        if (!m_insetSaved) {
            m_priorInset = contentInset();
            m_priorOffset = contentOffset();
            m_insetSaved = true;
        }
        setContentInset(contentInsetForKeyboard());
        m_keyboardVisible = true;
        // The keyboard's top in view coordinates is also the height left free above it.
        const double space = keyboardRect().top();
        setContentOffset(QPointF(contentOffset().x(), idealOffsetForView(focus, space)), false);
    }
    if (m_keyboardWillShowBlock)
        m_keyboardWillShowBlock();
}

void PVKeyboardAvoidingScrollView::keyboardWillHide()
{
    // If the keyboard came up while no field here had the focus, nothing was shifted, so there is
    // nothing to restore and the hide block is not called.
    if (!m_enableKeyboardAvoidance || !m_keyboardVisible)
        return;
    m_keyboardVisible = false;
    m_keyboardRectInWindow = QRectF();
    if (!m_zooming && m_insetSaved) {
        setContentOffset(m_priorOffset, false);
        setContentInset(m_priorInset);
        m_insetSaved = false;
    }
    if (m_keyboardWillHideBlock)
        m_keyboardWillHideBlock();
}

void PVKeyboardAvoidingScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    // This check is narrower than the one inside resignFirstResponderIfInsideView: a focused
    // widget that merely accepts input methods, without being one of the three text classes, keeps
    // its focus.
    if (m_enableKeyboardAvoidance && firstResponderIsTextInput())
        resignFirstResponderIfInsideView();
    PVBaseScrollView::mouseReleaseEvent(event);
}
