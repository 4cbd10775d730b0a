#include "OVPeerStoreChatMessageEditViewModel.h"

OVPeerStoreChatMessageEditViewModel::OVPeerStoreChatMessageEditViewModel(
    const OVPeerStoreChatViewModel::EditedMessage &editing, std::function<void(const OVPeerStoreChatMessage &)> saveCallback,
    std::function<void()> cancelCallback, QObject *parent)
    : QObject(parent)
    , m_editText(editing.editUserMessage.message.text)
    , m_messagesWithUsers(editing.chats)
    , m_editUsrMsg(editing.editUserMessage)
    , m_saveCallback(std::move(saveCallback))
    , m_cancelCallback(std::move(cancelCallback))
{
}

void OVPeerStoreChatMessageEditViewModel::setEditText(const QString &text)
{
    if (text == m_editText)
        return;
    m_editText = text;
    Q_EMIT editTextChanged();
}

void OVPeerStoreChatMessageEditViewModel::inputFocusChanged(bool focused)
{
    using Event = OVPeerStoreChatKeyboardChangeEvent;
    for (Event event : focused ? std::initializer_list<Event>{Event::WillShow, Event::DidShow}
                               : std::initializer_list<Event>{Event::WillHide, Event::DidHide}) {
        m_keyboardStatus = event;
        Q_EMIT keyboardStatusChanged();
    }
}

void OVPeerStoreChatMessageEditViewModel::save()
{
    m_editUsrMsg.message.text = m_editText;
    if (m_saveCallback)
        m_saveCallback(m_editUsrMsg.message);
}

void OVPeerStoreChatMessageEditViewModel::cancel()
{
    if (m_cancelCallback)
        m_cancelCallback();
}
