/*
 * Keeps the state of one chat room in step with the store and turns user actions into writes.
 * Three publishers feed it: messages and users are cached and joined into one sorted list, while
 * room updates replace the room that later writes go to. Writes don't touch the joined list
 * themselves; it changes when a publisher delivers again. Completions that use the model hold it
 * through a QPointer, as it may be gone by the time they run. Without a service no publisher is
 * started, and each write checks for that first.
 */
#include "OVPeerStoreChatViewModel.h"

#include "OVPeerStoreChatDataManager.h"
#include "OVPeerStoreChatLocalStoreService.h"
#include "OVPeerStoreChatService.h"
#include "core/OVLocalized.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/peerstore/OVPeerStoreHandle.h"
#include "preferences/OVPreferencesUtilities.h"

#include <algorithm>
#include <cstdio>

OVPeerStoreChatViewModel::OVPeerStoreChatViewModel(const OVPeerStoreChatRoom &room, OVPeerStoreChatDataManager *dataManager,
                                                   QObject *parent)
    : QObject(parent)
    , m_dataManager(dataManager ? dataManager : OVPeerStoreChatDataManager::shared())
    , m_room(room)
{
    // On failure the constructor stops here with the three handles empty, and m_openError is kept
    // for openError() and for sendImageMessage to report.
    m_service = m_dataManager->p2pStore(&m_openError);
    if (!m_service)
        return;
    m_dataManager->saveCurrentUser(OVPreferencesUtilities::generatedDeviceName(), QStringLiteral(" "));
    // The handle must stay in a member: the publisher delivers only while it is kept. The same
    // holds for the two below.
    m_messagesHandle = m_service->messagesPublisher(m_room, this, [this](QList<OVPeerStoreChatMessage> messages) {
        m_messages = std::move(messages);
        republish();
    });
    m_usersHandle = m_service->allUsersPublisher(this, [this](QList<OVPeerStoreChatUser> users) {
        m_users = std::move(users);
        republish();
    });
    m_roomHandle = m_service->roomPublisher(m_room, this, [this](std::optional<OVPeerStoreChatRoom> update) {
        applyRoomUpdate(update);
    });
}

OVPeerStoreChatViewModel::~OVPeerStoreChatViewModel() = default;

OVPeerStoreChatUser OVPeerStoreChatViewModel::placeholderSender()
{
    return OVPeerStoreChatUser(QStringLiteral("unknownUserId"), QStringLiteral("UnknownUserName"), QString());
}

QList<OVPeerStoreChatMessageWithUser> OVPeerStoreChatViewModel::joinMessagesWithUsers(QList<OVPeerStoreChatMessage> messages,
                                                                                      const QList<OVPeerStoreChatUser> &users)
{
    // Oldest first; messages with equal createdOn values keep the order in which they were
    // delivered.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const OVPeerStoreChatMessage &a, const OVPeerStoreChatMessage &b) { return a.createdOn < b.createdOn; });
    QHash<QString, const OVPeerStoreChatUser *> byId;
    // insert replaces an earlier entry, so walking backwards leaves the first one in place: for
    // users A1, B, A2, where A1 and A2 share an id, A2 goes in first and A1 then overwrites it.
    // The stored pointers point into the caller's list, which outlives this function's use of
    // them.
    for (auto it = users.crbegin(); it != users.crend(); ++it)
        byId.insert(it->id, &*it); // the first user of an id wins
    QList<OVPeerStoreChatMessageWithUser> joined;
    joined.reserve(messages.size());
    const OVPeerStoreChatUser placeholder = placeholderSender();
    for (const OVPeerStoreChatMessage &message : std::as_const(messages)) {
        // value() gives a null pointer for an unknown id, so a message whose sender has not been
        // replicated yet is still listed, under the placeholder.
        const OVPeerStoreChatUser *user = byId.value(message.userId);
        joined.append({message, user ? *user : placeholder});
    }
    return joined;
}

void OVPeerStoreChatViewModel::republish()
{
    // Waits until both lists have arrived once; otherwise the first messages would show the
    // placeholder for every sender. An empty list that was delivered counts as arrived, so a room
    // without messages is published too.
    if (!m_messages || !m_users)
        return;
    m_messagesWithUsers = joinMessagesWithUsers(*m_messages, *m_users);
    Q_EMIT messagesWithUsersChanged();
}

void OVPeerStoreChatViewModel::applyRoomUpdate(const std::optional<OVPeerStoreChatRoom> &room)
{
    // With no room delivered the last known one stays as the target for writes, while the name
    // shown becomes empty.
    if (room)
        m_room = *room;
    const QString name = room ? room->name : QString();
    if (name != m_roomName) {
        m_roomName = name;
        Q_EMIT roomNameChanged();
    }
}

void OVPeerStoreChatViewModel::setInputText(const QString &text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    Q_EMIT inputTextChanged();
}

void OVPeerStoreChatViewModel::setPresentAttachmentView(bool present)
{
    if (present == m_presentAttachmentView)
        return;
    m_presentAttachmentView = present;
    Q_EMIT presentAttachmentViewChanged();
}

void OVPeerStoreChatViewModel::setPresentShareRoomScreen(bool present)
{
    if (present == m_presentShareRoomScreen)
        return;
    m_presentShareRoomScreen = present;
    Q_EMIT presentShareRoomScreenChanged();
}

void OVPeerStoreChatViewModel::setKeyboardStatus(OVPeerStoreChatKeyboardChangeEvent status)
{
    // Signals even when the status is unchanged, unlike the setters above.
    m_keyboardStatus = status;
    Q_EMIT keyboardStatusChanged();
}

void OVPeerStoreChatViewModel::inputFocusChanged(bool focused)
{
    // Listeners get two signals in a row, and the status rests on DidShow or DidHide.
    setKeyboardStatus(focused ? OVPeerStoreChatKeyboardChangeEvent::WillShow : OVPeerStoreChatKeyboardChangeEvent::WillHide);
    setKeyboardStatus(focused ? OVPeerStoreChatKeyboardChangeEvent::DidShow : OVPeerStoreChatKeyboardChangeEvent::DidHide);
}

void OVPeerStoreChatViewModel::setEditing(std::optional<QString> id, bool editing)
{
    // All three values are set before the one signal, so a listener never sees an id without its
    // flags.
    m_editMessageID = std::move(id);
    m_isEditing = editing;
    m_presentEditingView = editing;
    Q_EMIT editingChanged();
}

void OVPeerStoreChatViewModel::cancelEditing()
{
    setEditing(std::nullopt, false);
}

void OVPeerStoreChatViewModel::sendMessage()
{
    // Only a truly empty input is held back; one made of spaces is sent as it is.
    if (m_inputText.isEmpty())
        return;
    // A copy is needed, since the input is cleared before the write and the completion may have to
    // restore it.
    const QString text = m_inputText;
    const std::optional<QString> userId = m_dataManager ? m_dataManager->localStore()->userId() : std::nullopt;
    // Cleared first: a write refused at once gives the text straight back.
    setInputText(QString());
    if (userId && m_service) {
        QPointer<OVPeerStoreChatViewModel> self(this);
        m_service->createMessage(m_room, text, *userId, [self, text](std::optional<OVPeerStoreChatError> error) {
            if (!error || !self)
                return;
            // The text is not lost: back into the input unless the crew has started a new one.
            if (self->m_inputText.isEmpty())
                self->setInputText(text);
            // Reported even when newer input kept the old text from being put back.
            Q_EMIT self->sendFailed(*error);
        });
    }
}

void OVPeerStoreChatViewModel::setSelectedImage(std::optional<QImage> image)
{
    m_selectedImage = std::move(image);
    Q_EMIT selectedImageChanged();
}

void OVPeerStoreChatViewModel::sendImageMessage(std::function<void(std::optional<OVPeerStoreChatError>)> completion)
{
    OV_ASSERT_MAIN_THREAD();
    // Lets the paths below report without testing for an empty completion. It holds its own copy,
    // so the caller is still answered if the model is destroyed during the write.
    const auto finish = [completion](std::optional<OVPeerStoreChatError> error) {
        if (completion)
            completion(std::move(error));
    };
    if (!m_selectedImage) {
        finish(OVPeerStoreChatError(OVPeerStoreChatAttachmentError::make(OVPeerStoreChatAttachmentError::Kind::LibraryImageFail)));
        return;
    }
    if (!m_service) {
        finish(OVPeerStoreChatError(m_openError.value_or(OVPeerStoreChatAppError::unknown(QString()))));
        return;
    }
    QPointer<OVPeerStoreChatViewModel> self(this);
    m_service->createImageMessage(m_room, *m_selectedImage, m_inputText, [self, finish](std::optional<OVPeerStoreChatError> error) {
        if (error) {
            std::printf("Caught error: %s\n", qPrintable(error->localizedDescription()));
            std::fflush(stdout);
        } else if (self) {
            self->setInputText(QString());
            self->setSelectedImage(std::nullopt);
        }
        finish(std::move(error));
    });
}

void OVPeerStoreChatViewModel::handleMessageOperation(OVPeerStoreChatMessageOperation operation,
                                                      const OVPeerStoreChatMessage &message)
{
    switch (operation) {
    case OVPeerStoreChatMessageOperation::Edit:
        setEditing(message.id, true);
        break;
    case OVPeerStoreChatMessageOperation::DeleteImage:
        deleteImage(message);
        break;
    case OVPeerStoreChatMessageOperation::DeleteText: {
        // Works on a copy, so the caller's message keeps its text. Going through saveEditedMessage
        // also ends any editing state.
        OVPeerStoreChatMessage blanked = message;
        blanked.text = OVLocalizedString("[text deleted by sender]");
        saveEditedMessage(blanked);
        break;
    }
    case OVPeerStoreChatMessageOperation::PresentAttachment:
        // Set before the flag, because listeners of presentAttachmentViewChanged may read
        // attachmentMessage() at once.
        m_attachmentMessage = message;
        setPresentAttachmentView(true);
        break;
    }
}

std::optional<OVPeerStoreChatViewModel::EditedMessage>
OVPeerStoreChatViewModel::messageBeingEdited(std::optional<OVPeerStoreChatAppError> *error) const
{
    if (m_editMessageID) {
        for (qsizetype i = 0; i < m_messagesWithUsers.size(); ++i) {
            // Looks the id up in the current list, so the result has the latest delivered text. A
            // match at index 2 returns messages 0 to 2, the edited one last.
            if (m_messagesWithUsers.at(i).message.id == *m_editMessageID)
                return EditedMessage{m_messagesWithUsers.at(i), m_messagesWithUsers.mid(0, i + 1)};
        }
    }
    // Reached when nothing is being edited, which puts "nil" in the text, or when the id is not in
    // the list. On success *error is left untouched.
    if (error)
        *error = OVPeerStoreChatAppError::unknown(QStringLiteral("could not find message with id: ")
                                                  + m_editMessageID.value_or(QStringLiteral("nil")));
    return std::nullopt;
}

void OVPeerStoreChatViewModel::saveEditedMessage(OVPeerStoreChatMessage message)
{
    // Trimming serves only this test: "  " becomes the deleted marker, while " hi " is saved with
    // its spaces.
    if (message.text.trimmed().isEmpty())
        message.text = OVLocalizedString("[text deleted by sender]");
    if (m_service)
        m_service->saveEditedTextMessage(m_room, message);
    // Editing ends at once, without waiting for the write to complete.
    setEditing(std::nullopt, false);
}

void OVPeerStoreChatViewModel::deleteImage(const OVPeerStoreChatMessage &message)
{
    OVPeerStoreChatMessage changed = message;
    changed.text = OVLocalizedString("[image deleted by sender]");
    // Both tokens are dropped along with the text change, so the message passed on no longer
    // refers to either image.
    changed.thumbnailImageToken.reset();
    changed.largeImageToken.reset();
    if (m_service)
        m_service->deleteImageMessage(m_room, changed);
}
