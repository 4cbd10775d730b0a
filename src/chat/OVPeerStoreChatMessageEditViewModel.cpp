/*
 * Holds the draft text for editing one message and hands the outcome to callbacks. Typing changes
 * the draft alone; save() copies it into the message and passes that on, while cancel() leaves the
 * message as it was.
 */
#include "OVPeerStoreChatMessageEditViewModel.h"

#include <array>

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
    // Ignoring an equal text ends the loop in which an input field bound both ways writes back
    // what it was just given.
    if (text == m_editText)
        return;
    m_editText = text;
    Q_EMIT editTextChanged();
}

void OVPeerStoreChatMessageEditViewModel::inputFocusChanged(bool focused)
{
    using Event = OVPeerStoreChatKeyboardChangeEvent;
    // Both events of the change in their order (arrays of their own: a list chosen by a condition
    // would outlive the elements it points at).
    static constexpr std::array<Event, 2> showing {Event::WillShow, Event::DidShow};
    static constexpr std::array<Event, 2> hiding {Event::WillHide, Event::DidHide};
    // Gaining focus signals twice, first with WillShow and then with DidShow, which remains as the
    // status; losing it does the same with the hide events.
    for (Event event : focused ? showing : hiding) {
        m_keyboardStatus = event;
        Q_EMIT keyboardStatusChanged();
    }
}

void OVPeerStoreChatMessageEditViewModel::save()
{
    // Changes the model's own copy of the message. An empty draft is passed on like any other
    // text.
    m_editUsrMsg.message.text = m_editText;
    if (m_saveCallback)
        m_saveCallback(m_editUsrMsg.message);
}

void OVPeerStoreChatMessageEditViewModel::cancel()
{
    // Calling an empty std::function would throw, so a missing callback makes this a no-op.
    if (m_cancelCallback)
        m_cancelCallback();
}
