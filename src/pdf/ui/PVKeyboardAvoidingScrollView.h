#pragma once

#include "pdf/ui/PVBaseScrollView.h"

#include <functional>

// The base of the page zoom scroll view. A desktop keyboard never covers the page, so the
// keyboard is never reported visible and the hide block runs only when a text field inside the
// view loses the focus. Main thread only.
class PVKeyboardAvoidingScrollView : public PVBaseScrollView
{
    Q_OBJECT
public:
    explicit PVKeyboardAvoidingScrollView(QWidget *parent = nullptr);
    bool isKeyboardVisible() const { return false; }
    // Whether the focus lies on a text input inside this view while its window is active.
    bool firstResponderIsTextInput() const;
    void setKeyboardWillHideBlock(std::function<void()> block) { m_keyboardWillHideBlock = std::move(block); }

protected:
    std::function<void()> m_keyboardWillHideBlock;
};
