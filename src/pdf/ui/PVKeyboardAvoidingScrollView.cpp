/*
 * Follows the application's focus changes and runs the hide block when the focus leaves a text
 * input inside the view for somewhere outside it.
 */
#include "pdf/ui/PVKeyboardAvoidingScrollView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

PVKeyboardAvoidingScrollView::PVKeyboardAvoidingScrollView(QWidget *parent) : PVBaseScrollView(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const bool wasInput = old && isAncestorOf(old)
                              && (qobject_cast<QLineEdit *>(old) || qobject_cast<QTextEdit *>(old)
                                  || qobject_cast<QPlainTextEdit *>(old));
        // Moving to another widget inside the view does not run the block. A null new widget, as
        // when the application loses the focus, counts as leaving.
        if (wasInput && !(now && isAncestorOf(now)) && m_keyboardWillHideBlock)
            m_keyboardWillHideBlock();
    });
}

bool PVKeyboardAvoidingScrollView::firstResponderIsTextInput() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus) || !window()->isActiveWindow())
        return false;
    return qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus);
}
