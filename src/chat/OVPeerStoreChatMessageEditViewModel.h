#pragma once

#include "OVPeerStoreChatViewModel.h"

#include <QObject>
#include <functional>

// The state of the message editor: the text being edited, the conversation up to the edited
// message (a snapshot taken when the editor opened) and the two callbacks. Saving hands the
// message with the edited text, untrimmed, to the save callback; the room's view model decides
// what is stored and closes the editor. Main thread only.
class OVPeerStoreChatMessageEditViewModel : public QObject
{
    Q_OBJECT
public:
    OVPeerStoreChatMessageEditViewModel(const OVPeerStoreChatViewModel::EditedMessage &editing,
                                        std::function<void(const OVPeerStoreChatMessage &)> saveCallback,
                                        std::function<void()> cancelCallback, QObject *parent = nullptr);

    const QString &editText() const { return m_editText; }
    void setEditText(const QString &text);
    const QList<OVPeerStoreChatMessageWithUser> &messagesWithUsers() const { return m_messagesWithUsers; }
    const OVPeerStoreChatMessageWithUser &editUsrMsg() const { return m_editUsrMsg; }
    OVPeerStoreChatKeyboardChangeEvent keyboardStatus() const { return m_keyboardStatus; }
    void inputFocusChanged(bool focused);

    void save();
    // The cancel callback (the room's reset of its editing state).
    void cancel();

Q_SIGNALS:
    void editTextChanged();
    void keyboardStatusChanged();

private:
    QString m_editText;
    QList<OVPeerStoreChatMessageWithUser> m_messagesWithUsers;
    OVPeerStoreChatKeyboardChangeEvent m_keyboardStatus = OVPeerStoreChatKeyboardChangeEvent::Unchanged;
    OVPeerStoreChatMessageWithUser m_editUsrMsg;
    std::function<void(const OVPeerStoreChatMessage &)> m_saveCallback;
    std::function<void()> m_cancelCallback;
};
