#pragma once

#include "OVPeerStoreChatErrors.h"
#include "OVPeerStoreChatRecords.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class OVPeerStoreHandle;
class OVPeerStoreChatDataManager;
class OVPeerStoreChatService;

enum class OVPeerStoreChatKeyboardChangeEvent { WillShow, DidShow, WillHide, DidHide, Unchanged };
enum class OVPeerStoreChatMessageOperation { Edit, DeleteImage, DeleteText, PresentAttachment };

// The state behind one open chat room: the input, the room's name, its messages with their
// senders, and the editing and preview requests. Turns the crew's actions into chat service
// writes. Main thread only; the room screen owns one per open room.
class OVPeerStoreChatViewModel : public QObject
{
    Q_OBJECT
public:
    struct EditedMessage
    {
        OVPeerStoreChatMessageWithUser editUserMessage;
        QList<OVPeerStoreChatMessageWithUser> chats; // up to and including the edited one
    };

    // Over the shared data manager without one. When the store is not running the model stays
    // empty and openError() says why.
    explicit OVPeerStoreChatViewModel(const OVPeerStoreChatRoom &room, OVPeerStoreChatDataManager *dataManager = nullptr,
                                      QObject *parent = nullptr);
    ~OVPeerStoreChatViewModel() override;

    const std::optional<OVPeerStoreChatAppError> &openError() const { return m_openError; }

    const QString &inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    const QString &roomName() const { return m_roomName; }
    const QList<OVPeerStoreChatMessageWithUser> &messagesWithUsers() const { return m_messagesWithUsers; }
    const OVPeerStoreChatRoom &room() const { return m_room; }
    bool presentAttachmentView() const { return m_presentAttachmentView; }
    void setPresentAttachmentView(bool present);
    const std::optional<OVPeerStoreChatMessage> &attachmentMessage() const { return m_attachmentMessage; }
    void setAttachmentMessage(std::optional<OVPeerStoreChatMessage> message) { m_attachmentMessage = std::move(message); }
    bool presentEditingView() const { return m_presentEditingView; }
    bool isEditing() const { return m_isEditing; }
    const std::optional<QString> &editMessageID() const { return m_editMessageID; }
    // The editing screen's cancel: back to idle, nothing sent.
    void cancelEditing();
    OVPeerStoreChatKeyboardChangeEvent keyboardStatus() const { return m_keyboardStatus; }
    // The input's focus: gaining it shows the keyboard, losing it hides it.
    void inputFocusChanged(bool focused);
    bool presentShareRoomScreen() const { return m_presentShareRoomScreen; }
    void setPresentShareRoomScreen(bool present);

    // The photo picked in the photo library, as the room screen loaded it.
    const std::optional<QImage> &selectedImage() const { return m_selectedImage; }
    void setSelectedImage(std::optional<QImage> image);

    void sendMessage();
    // Sends selectedImage() as an image message. The completion runs on the main thread with no
    // error once the message is written, after the input and the selection have been cleared;
    // on a failure they keep their values and the completion gets the error.
    void sendImageMessage(std::function<void(std::optional<OVPeerStoreChatError>)> completion);
    void handleMessageOperation(OVPeerStoreChatMessageOperation operation, const OVPeerStoreChatMessage &message);
    std::optional<EditedMessage> messageBeingEdited(std::optional<OVPeerStoreChatAppError> *error = nullptr) const;
    void saveEditedMessage(OVPeerStoreChatMessage message);
    void deleteImage(const OVPeerStoreChatMessage &message);

    static QList<OVPeerStoreChatMessageWithUser> joinMessagesWithUsers(QList<OVPeerStoreChatMessage> messages,
                                                                       const QList<OVPeerStoreChatUser> &users);
    static OVPeerStoreChatUser placeholderSender();

Q_SIGNALS:
    void inputTextChanged();
    void roomNameChanged();
    void messagesWithUsersChanged();
    void editingChanged();
    void presentAttachmentViewChanged();
    void presentShareRoomScreenChanged();
    void keyboardStatusChanged();
    void selectedImageChanged();
    // A text message could not be written; its text is back in the input when that was empty.
    void sendFailed(const OVPeerStoreChatError &error);

private:
    void republish();
    void applyRoomUpdate(const std::optional<OVPeerStoreChatRoom> &room);
    void setKeyboardStatus(OVPeerStoreChatKeyboardChangeEvent status);
    void setEditing(std::optional<QString> id, bool editing);

    QPointer<OVPeerStoreChatDataManager> m_dataManager;
    QPointer<OVPeerStoreChatService> m_service;
    std::optional<OVPeerStoreChatAppError> m_openError;
    QString m_inputText;
    QString m_roomName;
    QList<OVPeerStoreChatMessageWithUser> m_messagesWithUsers;
    OVPeerStoreChatRoom m_room;
    bool m_presentAttachmentView = false;
    std::optional<OVPeerStoreChatMessage> m_attachmentMessage;
    bool m_presentEditingView = false;
    bool m_isEditing = false;
    OVPeerStoreChatKeyboardChangeEvent m_keyboardStatus = OVPeerStoreChatKeyboardChangeEvent::Unchanged;
    std::optional<QString> m_editMessageID;
    bool m_presentShareRoomScreen = false;
    std::optional<QImage> m_selectedImage;

    std::optional<QList<OVPeerStoreChatMessage>> m_messages;
    std::optional<QList<OVPeerStoreChatUser>> m_users;
    std::shared_ptr<OVPeerStoreHandle> m_messagesHandle;
    std::shared_ptr<OVPeerStoreHandle> m_usersHandle;
    std::shared_ptr<OVPeerStoreHandle> m_roomHandle;
};
