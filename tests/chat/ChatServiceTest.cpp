// The chat service over real store instances: rooms, text messages between two devices on
// loopback, order, edits, and rooms from peers whose collection names are not to be aimed at.
#include "ChatTestSupport.h"

namespace {

// The helpers read and write the stores directly, past the service. That lets the tests plant
// documents the service itself would not write and check what it really stored.
class ChatServiceTest : public ChatDevicesFixture
{
protected:
    // The collection name is pasted into the statement, so it must be a plain valid name. A failed
    // query gives an empty list just as an empty collection does.
    QList<QVariantMap> rows(OVPeerStore *store, const QString &collection)
    {
        QList<QVariantMap> result;
        if (auto r = store->execute(QStringLiteral("SELECT * FROM ") + collection))
            for (const auto &item : r->items)
                result.append(item.value());
        return result;
    }
    // Goes through the service's own statement with the document as a bound value. A failure is
    // reported with the store's error, but the ASSERT leaves just this helper and the test goes
    // on.
    void insert(OVPeerStore *store, const QString &collection, const QVariantMap &document)
    {
        OVError error;
        ASSERT_TRUE(store->execute(OVPeerStoreChatService::upsertStatement(collection), {{"doc", document}}, &error))
            << error.description().toStdString();
    }
    // A well-formed public room whose name equals its id. The messagesId and the date are the
    // parts the tests vary.
    static QVariantMap roomDocument(const QString &id, const QString &messagesId, const QString &createdOn)
    {
        return {{"_id", id}, {"name", id}, {"messagesId", messagesId}, {"isPrivate", false}, {"createdOn", createdOn}};
    }
};

TEST_F(ChatServiceTest, ThePublicRoomIsWrittenOnTheFirstStartOnly)
{
    openDevices(1, false);
    ChatTestDevice &device = devices.front();
    device.makeService();
    ASSERT_TRUE(TestWait::until([&] { return device.service->publicRooms().size() == 1; }));
    const OVPeerStoreChatRoom room = device.service->publicRooms().first();
    EXPECT_EQ(room.id, "public");
    EXPECT_EQ(room.collectionId, QString("rooms"));
    EXPECT_EQ(room.messagesId, OVPeerStoreChatRoom::publicRoomMessagesId());
    EXPECT_TRUE(device.service->followedRoomIds().contains("public"));
    const QString firstCreatedOn = rows(device.store.get(), "rooms").first().value("createdOn").toString();

    // Later starts (a chat user exists) leave the stored room alone.
    device.local->setUserId(QString("USER"));
    insert(device.store.get(), "rooms", {{"_id", "public"}, {"createdOn", "2001-01-01 00:00:00 +0000"}});
    // The old service is destroyed before the new one is made, so the two never work on the store
    // side by side.
    device.service.reset();
    device.makeService();
    // Gives a wrong rewrite time to happen, as there is no event to wait for when nothing should
    // be written.
    TestWait::processEventsFor(200);
    EXPECT_EQ(rows(device.store.get(), "rooms").first().value("createdOn").toString(), "2001-01-01 00:00:00 +0000");
    EXPECT_FALSE(firstCreatedOn.isEmpty());
}

TEST_F(ChatServiceTest, RoomsAreNewestFirstArchivedOnesHiddenAndHostileCollectionNamesSkipped)
{
    openDevices(1, false);
    ChatTestDevice &device = devices.front();
    // With a user already set, the service does not add the public room, so the lists below hold
    // exactly the rooms inserted here.
    device.local->setUserId(QString("USER"));
    OVPeerStore *store = device.store.get();
    insert(store, "rooms", roomDocument("old", "messages_old", "2020-01-01 00:00:00 +0000"));
    // Two rooms with the same date, which therefore need a second rule to keep a stable order. The
    // test expects them by id, tieA before tieB.
    insert(store, "rooms", roomDocument("tieA", "messages_a", "2021-01-01 00:00:00 +0000"));
    insert(store, "rooms", roomDocument("tieB", "messages_b", "2021-01-01 00:00:00 +0000"));
    insert(store, "rooms", roomDocument("new", "messages_new", "2022-01-01 00:00:00 +0000"));
    // Names with a space and a keyword, names of collections used for other data, one of 65
    // characters, one that starts with a digit, and an empty one. Their date of 2023 is later than
    // that of "new", so one that slipped through would stand first in the list. The hash gives
    // each its own id.
    for (const QString &hostile : {QString("x WHERE"), QString("users"), QString("rooms"), QString(65, 'a'),
                                   QString("1abc"), QString()})
        insert(store, "rooms", roomDocument("hostile" + QString::number(qHash(hostile)), hostile, "2023-01-01 00:00:00 +0000"));
    insert(store, "rooms", {{"_id", "private"}, {"messagesId", "m_p"}, {"isPrivate", true}, {"collectionId", "users"}});
    insert(store, "rooms", {{"_id", "badtypes"}, {"messagesId", QVariantList{1}}, {"isPrivate", "yes"}, {"createdOn", 5}});
    // The archive is keyed by room id, so this hides "old" although its document is still in the
    // store.
    device.defaults->setObject(QVariantMap{{"old", QByteArray("{}")}}, "archivedPublicRooms");
    device.makeService();

    auto ids = [&] {
        QStringList result;
        for (const auto &room : device.service->publicRooms())
            result.append(room.id);
        return result;
    };
    ASSERT_TRUE(TestWait::until([&] { return !ids().isEmpty(); }));
    EXPECT_EQ(ids(), (QStringList{"new", "tieA", "tieB"}));
    // All stored rooms count here: 4 ordinary, 6 with unusable names, the private one and the one
    // with wrong types make 12. publicRooms is the filtered view of them.
    EXPECT_EQ(device.service->allPublicRooms().size(), 12);
    for (const QString &collection : store->subscribedCollections())
        EXPECT_TRUE(OVPeerStoreChatService::isUsableCollectionName(collection) || collection == "users")
            << collection.toStdString();

    // Without the archive entry the room comes back on the next delivery.
    device.defaults->removeObjectForKey("archivedPublicRooms");
    // Removing the archive entry does not by itself refresh the list; this insert causes the
    // delivery that does. The three rooms from before, "old" and "newest" make the 5 waited for.
    insert(store, "rooms", roomDocument("newest", "messages_newest", "2024-01-01 00:00:00 +0000"));
    ASSERT_TRUE(TestWait::until([&] { return ids().size() == 5; }));
    EXPECT_EQ(ids(), (QStringList{"newest", "new", "tieA", "tieB", "old"}));
}

TEST_F(ChatServiceTest, WritesAimedAtHostileCollectionsAreRefusedAndNothingLandsInSharedCollections)
{
    openDevices(1, false);
    ChatTestDevice &device = devices.front();
    device.makeService();
    for (const QString &hostile : {QString("x WHERE"), QString("users"), QString("rooms"), QString(65, 'a')}) {
        OVPeerStoreChatRoom room;
        room.id = "r";
        room.messagesId = hostile;
        // The outer optional tells whether the callback ran at all, the inner one whether it
        // brought an error. The check follows without a wait, so a refusal has to be reported
        // before createMessage returns.
        std::optional<std::optional<OVPeerStoreChatError>> result;
        device.service->createMessage(room, "hello", "u", [&](std::optional<OVPeerStoreChatError> error) { result = error; });
        ASSERT_TRUE(result) << hostile.toStdString();
        EXPECT_TRUE(result->has_value());
        // For an unusable name the publisher gives back an empty handle, so a caller must test it
        // before relying on deliveries.
        EXPECT_FALSE(device.service->messagesPublisher(room, device.service.get(), [](auto) {}));
    }
    EXPECT_TRUE(rows(device.store.get(), "users").isEmpty());
    // The rooms collection is not empty, as the service wrote the public room. A message that had
    // landed there would show by its text field.
    for (const QVariantMap &row : rows(device.store.get(), "rooms"))
        EXPECT_FALSE(row.contains("text"));
}

TEST_F(ChatServiceTest, TextMessagesReachTheOtherDeviceInTimeOrderWithEditsAndImageRemoval)
{
    openDevices(2);
    ChatTestDevice &a = devices.at(0);
    ChatTestDevice &b = devices.at(1);
    a.makeService();
    b.makeService();
    const OVPeerStoreChatRoom room = OVPeerStoreChatRoom::publicRoom();
    a.service->addUser(OVPeerStoreChatUser("A", "Anna", "Pilot"));

    QList<OVPeerStoreChatMessage> received;
    QList<OVPeerStoreChatUser> users;
    // A delivery brings the complete list and replaces the previous one, so received always
    // mirrors the latest state and is not added up here.
    auto messagesHandle = b.service->messagesPublisher(room, b.service.get(), [&](auto messages) { received = messages; });
    auto usersHandle = b.service->allUsersPublisher(b.service.get(), [&](auto list) { users = list; });
    ASSERT_TRUE(messagesHandle && usersHandle);

    int written = 0;
    a.service->createMessage(room, "first", "A", [&](auto error) {
        // Adds 1 on success and 0 on an error, so the waits below stop at the number of messages
        // really written.
        written += !error;
        if (error)
            ADD_FAILURE() << error->localizedDescription().toStdString();
    });
    ASSERT_TRUE(TestWait::until([&] { return written == 1; }));
    // A text of 1,048,576 characters, which has to reach the other device uncut. It is sent after
    // the first write has finished.
    a.service->createMessage(room, QString(1024 * 1024, 'x'), "A", [&](auto error) { written += !error; });
    ASSERT_TRUE(TestWait::until([&] { return written == 2; }));
    ASSERT_TRUE(TestWait::until([&] { return received.size() == 2 && !users.isEmpty(); }, 20000));
    // Times have whole seconds: two messages of one second may come in either order.
    EXPECT_LE(received.at(0).createdOn, received.at(1).createdOn);
    if (received.at(0).text != "first")
        received.swapItemsAt(0, 1);
    EXPECT_EQ(received.at(0).text, "first");
    EXPECT_EQ(received.at(0).userId, "A");
    EXPECT_EQ(received.at(1).text.size(), 1024 * 1024);
    EXPECT_EQ(users.first(), OVPeerStoreChatUser("A", "Anna", "Pilot"));

    // B edits the first message and takes a (pretend) image off it; A sees both.
    OVPeerStoreChatMessage edited = received.at(0);
    edited.text = "first, edited";
    QList<OVPeerStoreChatMessage> onA;
    // Subscribes on A to this one message. Its latest state is kept as a list of one, and an empty
    // list means that nothing has been delivered yet.
    auto aHandle = a.service->messagePublisher(edited.id, room.messagesId, a.service.get(), [&](auto m) { onA = {m}; });
    insert(a.store.get(), room.messagesId, {{"_id", edited.id}, {"thumbnailImageToken", QVariantMap{{"x", "y"}}}});
    // A must see the image before B saves. Otherwise the later wait for a message without an image
    // could be met without anything having been removed. B's copy was taken before the image was
    // added, so saving it takes the image off.
    ASSERT_TRUE(TestWait::until([&] { return !onA.isEmpty() && onA.first().hasImage(); }));
    b.service->saveEditedTextMessage(room, edited);
    ASSERT_TRUE(TestWait::until([&] { return !onA.isEmpty() && onA.first().text == "first, edited" && !onA.first().hasImage(); },
                                20000));
    EXPECT_EQ(onA.first().createdOn, edited.createdOn);

    std::optional<std::optional<OVPeerStoreChatUser>> found;
    b.service->findUser("A", [&](auto user) { found = user; });
    ASSERT_TRUE(TestWait::until([&] { return found.has_value(); }));
    EXPECT_EQ(found->value_or(OVPeerStoreChatUser()).firstName, "Anna");
    // Without the reset the old answer would still be there and the next wait would end at once.
    // As above, the outer optional means "answered" and the inner one "a user was found".
    found.reset();
    b.service->findUser("nobody", [&](auto user) { found = user; });
    ASSERT_TRUE(TestWait::until([&] { return found.has_value(); }));
    EXPECT_FALSE(found->has_value());
}

// Subscribing to a missing document is allowed and gives a valid handle. The first delivery comes
// when the document appears, so a caller must not wait for an initial empty one.
TEST_F(ChatServiceTest, OneMessagePublisherSendsNothingWhileTheDocumentIsMissing)
{
    openDevices(1, false);
    ChatTestDevice &device = devices.front();
    device.makeService();
    int deliveries = 0;
    auto handle = device.service->messagePublisher("m1", "messages_x", device.service.get(), [&](auto) { ++deliveries; });
    ASSERT_TRUE(handle);
    TestWait::processEventsFor(150);
    EXPECT_EQ(deliveries, 0);
    insert(device.store.get(), "messages_x", {{"_id", "m1"}, {"text", "a"}});
    ASSERT_TRUE(TestWait::until([&] { return deliveries == 1; }));
    insert(device.store.get(), "messages_x", {{"_id", "m1"}, {"text", "b"}});
    // The same document changed again: the subscription goes on after its first delivery, and two
    // writes give two deliveries.
    ASSERT_TRUE(TestWait::until([&] { return deliveries == 2; }));
}

}
