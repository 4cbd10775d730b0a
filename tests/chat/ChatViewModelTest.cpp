// The chat room view model over two real store instances: sending, receiving, senders, edits,
// blanking and image removal, and the chat opened while no store runs.
#include "ChatTestSupport.h"
#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatViewModel.h"

namespace {

class ChatViewModelTest : public ChatDevicesFixture
{
protected:
    // The lambda holds a plain store pointer and the manager also gets the device's settings
    // object, so a manager must be gone before TearDown() clears the devices. As a local of the
    // test body it is.
    std::unique_ptr<OVPeerStoreChatDataManager> manager(ChatTestDevice &device)
    {
        OVPeerStore *store = device.store.get();
        return std::make_unique<OVPeerStoreChatDataManager>([store] { return store; }, device.defaults.get());
    }
    // Returns the texts in the model's order, so one comparison with a list checks number, order
    // and content together.
    static QStringList texts(const OVPeerStoreChatViewModel &model)
    {
        QStringList result;
        for (const auto &pair : model.messagesWithUsers())
            result.append(pair.message.text);
        return result;
    }
};

TEST_F(ChatViewModelTest, OpeningWithoutARunningStoreIsAClearErrorNotACrash)
{
    OVUserDefaults defaults(appHome().filePath("chat.plist"));
    // The provider returns null, as when no store is running. The model must still be constructed,
    // report the problem through openError() and take the calls below without adding a message;
    // the operation even gets a default message that matches nothing.
    OVPeerStoreChatDataManager manager([]() -> OVPeerStore * { return nullptr; }, &defaults);
    OVPeerStoreChatViewModel model(OVPeerStoreChatRoom::publicRoom(), &manager);
    ASSERT_TRUE(model.openError());
    EXPECT_FALSE(model.openError()->localizedDescription().isEmpty());
    model.setInputText("hello");
    model.sendMessage();
    model.handleMessageOperation(OVPeerStoreChatMessageOperation::DeleteText, OVPeerStoreChatMessage());
    EXPECT_TRUE(model.messagesWithUsers().isEmpty());
}

TEST_F(ChatViewModelTest, ATextReachesTheOtherDeviceWithItsSenderAndEditsBlankingAndImageRemovalFollow)
{
    openDevices(2);
    auto managerA = manager(devices.at(0));
    auto managerB = manager(devices.at(1));
    // The models get plain manager pointers and are declared after the managers, so they are
    // destroyed first.
    OVPeerStoreChatViewModel a(OVPeerStoreChatRoom::publicRoom(), managerA.get());
    OVPeerStoreChatViewModel b(OVPeerStoreChatRoom::publicRoom(), managerB.get());
    ASSERT_FALSE(a.openError());
    const QString userA = managerA->localStore()->userId().value_or(QString());
    ASSERT_FALSE(userA.isEmpty());
    EXPECT_NE(userA, managerB->localStore()->userId().value_or(QString()));

    a.setInputText("");
    a.sendMessage(); // empty: nothing
    a.setInputText("  ");
    a.sendMessage();
    EXPECT_TRUE(a.inputText().isEmpty());
    // Two sends, one entry: the empty text makes no message, while the two blanks do and arrive
    // unchanged.
    ASSERT_TRUE(TestWait::until([&] { return b.messagesWithUsers().size() == 1; }, 20000));
    const OVPeerStoreChatMessageWithUser first = b.messagesWithUsers().first();
    EXPECT_EQ(first.message.text, "  ");
    EXPECT_EQ(first.message.userId, userA);
    // The message carries its userId itself, but the joined user depends on the sender's record,
    // which may arrive later and is therefore awaited separately.
    ASSERT_TRUE(TestWait::until([&] { return b.messagesWithUsers().first().user.id == userA; }, 20000));
    EXPECT_EQ(b.messagesWithUsers().first().user.lastName, " ");
    EXPECT_EQ(b.roomName(), "Public Room");

    // A edits it with surrounding blanks (kept), then blanks it, then B removes an image.
    a.handleMessageOperation(OVPeerStoreChatMessageOperation::Edit, first.message);
    EXPECT_TRUE(a.isEditing() && a.presentEditingView());
    ASSERT_TRUE(TestWait::until([&] { return a.messageBeingEdited().has_value(); }));
    EXPECT_EQ(a.messageBeingEdited()->chats.size(), 1);
    // The copy keeps the id of the stored message, so saving it changes that message instead of
    // adding one, and B's list stays at one entry.
    OVPeerStoreChatMessage edited = first.message;
    edited.text = " edited ";
    a.saveEditedMessage(edited);
    // The save clears the whole editing state at once, before the change has been seen on the
    // other device.
    EXPECT_FALSE(a.isEditing() || a.presentEditingView() || a.editMessageID());
    ASSERT_TRUE(TestWait::until([&] { return texts(b) == QStringList{" edited "}; }, 20000));

    // Whitespace alone counts as blank when an edit is saved, although sendMessage() accepted two
    // blanks above.
    edited.text = " \n ";
    a.saveEditedMessage(edited);
    ASSERT_TRUE(TestWait::until([&] { return texts(b) == QStringList{"[text deleted by sender]"}; }, 20000));

    OVPeerStoreChatMessage withImage = b.messagesWithUsers().first().message;
    // The token is put into this local copy only; the message was sent as plain text. The removal
    // also replaces the text, so A goes from the text marker to the image marker.
    withImage.thumbnailImageToken = QVariantMap{{"_id", "t"}};
    // B starts editing first, so that the checks can tell the two removals apart: DeleteImage
    // keeps the editing state, DeleteText ends it.
    b.handleMessageOperation(OVPeerStoreChatMessageOperation::Edit, withImage);
    b.handleMessageOperation(OVPeerStoreChatMessageOperation::DeleteImage, withImage);
    EXPECT_TRUE(b.isEditing()); // removing an image leaves editing alone
    ASSERT_TRUE(TestWait::until([&] { return texts(a) == QStringList{"[image deleted by sender]"}; }, 20000));
    EXPECT_FALSE(a.messagesWithUsers().first().message.hasImage());
    b.handleMessageOperation(OVPeerStoreChatMessageOperation::DeleteText, withImage);
    EXPECT_FALSE(b.isEditing());
}

TEST_F(ChatViewModelTest, AFailedWriteGivesTheTextBackAndSaysSo)
{
    openDevices(1, false);
    auto managerA = manager(devices.at(0));
    OVPeerStoreChatRoom room = OVPeerStoreChatRoom::publicRoom();
    room.messagesId = "users"; // a room no write may aim at
    OVPeerStoreChatViewModel model(room, managerA.get());
    std::optional<QString> failure;
    QObject::connect(&model, &OVPeerStoreChatViewModel::sendFailed,
                     [&](const OVPeerStoreChatError &error) { failure = error.localizedDescription(); });
    model.setInputText("lost?");
    model.sendMessage();
    ASSERT_TRUE(TestWait::until([&] { return failure.has_value(); }));
    // A normal send leaves the input empty, so after a failure the text has to be there again for
    // another try.
    EXPECT_EQ(model.inputText(), "lost?");
}

TEST_F(ChatViewModelTest, JoinKeepsTheStoreOrderOfEqualTimesAndUsesThePlaceholderSender)
{
    auto message = [](const QString &id, const QString &createdOn, const QString &userId) {
        return OVPeerStoreChatMessage(QVariantMap{{"_id", id}, {"createdOn", createdOn}, {"userId", userId}});
    };
    // Sorting is ascending by createdOn, so "late" moves from first to last, while the equal times
    // keep their input order, tie2 before tie1. User u1 is listed twice and the first entry wins;
    // "nobody" matches no user and gets the placeholder.
    const QList<OVPeerStoreChatMessage> messages{message("late", "2026-01-02 00:00:00 +0000", "u1"),
                                                 message("tie2", "2026-01-01 00:00:00 +0000", "nobody"),
                                                 message("tie1", "2026-01-01 00:00:00 +0000", "u1")};
    const QList<OVPeerStoreChatUser> users{OVPeerStoreChatUser("u1", "First", "One"), OVPeerStoreChatUser("u1", "Second", "Two")};
    const auto joined = OVPeerStoreChatViewModel::joinMessagesWithUsers(messages, users);
    ASSERT_EQ(joined.size(), 3);
    EXPECT_EQ(joined.at(0).id(), "tie2");
    EXPECT_EQ(joined.at(0).user, OVPeerStoreChatUser("unknownUserId", "UnknownUserName", ""));
    EXPECT_EQ(joined.at(1).id(), "tie1");
    EXPECT_EQ(joined.at(1).user.firstName, "First");
    EXPECT_EQ(joined.at(2).id(), "late");
}

TEST_F(ChatViewModelTest, EditLookupPreviewOrderAndKeyboardEvents)
{
    openDevices(1, false);
    auto managerA = manager(devices.at(0));
    OVPeerStoreChatViewModel model(OVPeerStoreChatRoom::publicRoom(), managerA.get());
    std::optional<OVPeerStoreChatAppError> error;
    // No edit has been started, so there is no id to look up: the call returns nothing and fills
    // the error, whose text shows the absent id as nil.
    EXPECT_FALSE(model.messageBeingEdited(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "could not find message with id: nil");

    bool attachmentSetFirst = false;
    // The slot runs while the signal is being emitted, so it records true only if the model had
    // set the message before it emitted.
    QObject::connect(&model, &OVPeerStoreChatViewModel::presentAttachmentViewChanged,
                     [&] { attachmentSetFirst = model.attachmentMessage().has_value(); });
    model.handleMessageOperation(OVPeerStoreChatMessageOperation::PresentAttachment,
                                 OVPeerStoreChatMessage(QVariantMap{{"_id", "m"}}));
    EXPECT_TRUE(attachmentSetFirst);

    QList<OVPeerStoreChatKeyboardChangeEvent> events;
    // Reading the status at each signal records the values in between as well. One focus change
    // yields two: gaining focus gives WillShow then DidShow, losing it WillHide then DidHide. The
    // initial Unchanged is not in the list, as no signal announced it.
    QObject::connect(&model, &OVPeerStoreChatViewModel::keyboardStatusChanged, [&] { events.append(model.keyboardStatus()); });
    EXPECT_EQ(model.keyboardStatus(), OVPeerStoreChatKeyboardChangeEvent::Unchanged);
    model.inputFocusChanged(true);
    model.inputFocusChanged(false);
    using E = OVPeerStoreChatKeyboardChangeEvent;
    EXPECT_EQ(events, (QList<E>{E::WillShow, E::DidShow, E::WillHide, E::DidHide}));
}

// The photo picked in the library: without one the send fails with the library error and keeps
// the input; a picture reaches the other device as thumbnail and large image and clears the input
// and the selection; a failing write keeps both.
TEST_F(ChatViewModelTest, APickedPhotoIsSentAsAnImageMessageAndAFailureKeepsTheSelection)
{
    openDevices(2);
    auto managerA = manager(devices.at(0));
    auto managerB = manager(devices.at(1));
    OVPeerStoreChatViewModel a(OVPeerStoreChatRoom::publicRoom(), managerA.get());
    OVPeerStoreChatViewModel b(OVPeerStoreChatRoom::publicRoom(), managerB.get());

    // The outer optional tells whether the callback has run, the inner one holds its error. After
    // a success result.has_value() is true and result->has_value() is false.
    std::optional<std::optional<OVPeerStoreChatError>> result;
    const auto record = [&](std::optional<OVPeerStoreChatError> error) { result = std::move(error); };
    a.setInputText("caption");
    a.sendImageMessage(record);
    // There is no wait here: without a selected image the callback must have run by the time
    // sendImageMessage() returns.
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->localizedDescription(), "Unknown error accessing image from Photos");
    EXPECT_EQ(a.inputText(), "caption");

    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(QColor(200, 80, 20));
    a.setSelectedImage(photo);
    // Without this reset the wait below would end at once on the earlier error.
    result.reset();
    a.sendImageMessage(record);
    ASSERT_TRUE(TestWait::until([&] { return result.has_value(); }, 30000));
    ASSERT_FALSE(result->has_value()) << (*result)->localizedDescription().toStdString();
    EXPECT_TRUE(a.inputText().isEmpty());
    EXPECT_FALSE(a.selectedImage());
    // A's callback reports only A's own write, so B is polled for the message and its large image
    // token.
    ASSERT_TRUE(TestWait::until([&] {
        return b.messagesWithUsers().size() == 1 && b.messagesWithUsers().first().message.largeImageToken;
    }, 30000));
    EXPECT_TRUE(b.messagesWithUsers().first().message.thumbnailImageToken);
    EXPECT_TRUE(b.messagesWithUsers().first().message.text.isEmpty()); // the caption is not stored

    OVPeerStoreChatRoom hostile = OVPeerStoreChatRoom::publicRoom();
    hostile.messagesId = "rooms";
    // Manager and photo are the same as in the successful send; only the room's messagesId
    // differs, so the refusal comes from the target.
    OVPeerStoreChatViewModel refused(hostile, managerA.get());
    refused.setInputText("kept");
    refused.setSelectedImage(photo);
    result.reset();
    refused.sendImageMessage(record);
    ASSERT_TRUE(TestWait::until([&] { return result.has_value(); }, 30000));
    EXPECT_TRUE(result->has_value());
    EXPECT_EQ(refused.inputText(), "kept");
    EXPECT_TRUE(refused.selectedImage());
}

}
