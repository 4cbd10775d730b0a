// Image messages: thumbnail targets, attachment names, and an image sent from one device to the
// other with its thumbnail first; no temporary file is left behind.
#include "ChatTestSupport.h"
#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatMessageBubbleViewModel.h"

#include <QTemporaryDir>

namespace {

TEST(ChatImageMessageTest, ThumbnailTargetsSizesAndFileNames)
{
    struct Case
    {
        QSize image;
        QSize target;
    };
    // Only an image wider than high gets the 752 by 564 target; the square one is treated like an
    // upright one.
    for (const Case &c : {Case{{1200, 800}, {752, 564}}, Case{{800, 1200}, {564, 752}}, Case{{500, 500}, {564, 752}},
                          Case{{4032, 3024}, {752, 564}}}) {
        QImage image(c.image, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_EQ(OVPeerStoreChatService::thumbnailTargetPixels(image), c.target);
        const QImage thumbnail = OVPeerStoreChatService::makeThumbnail(image);
        EXPECT_TRUE(thumbnail.width() <= c.target.width() && thumbnail.height() <= c.target.height());
        // Together with the line before, this says the image is scaled to fit with at least one
        // side touching the target. Small images are therefore enlarged: 500 by 500 cannot stay as
        // it is within 564 by 752.
        EXPECT_TRUE(thumbnail.width() == c.target.width() || thumbnail.height() == c.target.height());
        // The size is that of the pixels in memory, not of a file. The cast makes the
        // multiplication 64 bits wide.
        EXPECT_EQ(OVPeerStoreChatService::sizeInBytes(image), qint64(image.bytesPerLine()) * image.height());
    }
    EXPECT_EQ(OVPeerStoreChatService::sizeInBytes(QImage()), 0);
    EXPECT_TRUE(OVPeerStoreChatService::makeThumbnail(QImage()).isNull());

    const QString stamp = "2026-01-02 03:04:05 +0000";
    // Without a user a fixed name stands in. The colons of the time become hyphens while its
    // spaces stay.
    EXPECT_EQ(OVPeerStoreChatService::attachmentFileName(std::nullopt, false, stamp, ".jpg"),
              "UnknownUserName_thumbnail_2026-01-02 03-04-05 +0000.jpg");
    // In the user's name each space becomes a hyphen: "Device A", a joining space and the second
    // name " " give "Device-A--".
    EXPECT_EQ(OVPeerStoreChatService::attachmentFileName(OVPeerStoreChatUser("u", "Device A", " "), true, stamp, ".jpg"),
              "Device-A--_large_2026-01-02 03-04-05 +0000.jpg");
}

// Points TMPDIR at a folder of the test's own, so that temporary files left behind by sending or
// fetching can be counted.
class ChatImageTransferTest : public ChatDevicesFixture
{
protected:
    void SetUp() override
    {
        ChatDevicesFixture::SetUp();
        ASSERT_TRUE(m_tmp.isValid());
        m_previousTmp = qgetenv("TMPDIR");
        // On Unix QDir::tempPath() reads this variable at each call, so it takes effect at once.
        // The folder m_tmp was made with the fixture object, before this change, and so does not
        // lie within itself.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }
    void TearDown() override
    {
        qputenv("TMPDIR", m_previousTmp);
        ChatDevicesFixture::TearDown();
    }
    QTemporaryDir m_tmp;
    QByteArray m_previousTmp;
};

TEST_F(ChatImageTransferTest, AnImageReachesTheOtherDeviceThumbnailFirstAndLeavesNoTemporaryFiles)
{
    openDevices(2);
    ChatTestDevice &a = devices.at(0);
    ChatTestDevice &b = devices.at(1);
    a.local->setUserId(QString("A"));
    a.makeService();
    b.makeService();
    // The user is written before the image is sent, because the file name and the metadata checked
    // at the end carry the user's name.
    bool userWritten = false;
    a.service->addUser(OVPeerStoreChatUser("A", "Device A", " "), [&](auto) { userWritten = true; });
    ASSERT_TRUE(TestWait::until([&] { return userWritten; }));
    OVPeerStoreChatRoom room = OVPeerStoreChatRoom::publicRoom("A");
    // B follows the public room's messages through its own public room document.
    QList<OVPeerStoreChatMessage> onB;
    // Each call replaces the whole list, so onB.size() below counts the room's current messages
    // and not the calls.
    auto handle = b.service->messagesPublisher(room, b.service.get(), [&](auto messages) { onB = messages; });

    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    // The outer optional says whether the callback has run, the inner one whether it brought an
    // error. Success is therefore an outer value holding an empty inner one.
    std::optional<std::optional<OVPeerStoreChatError>> result;
    a.service->createImageMessage(room, image, "not stored", [&](auto error) { result = error; });
    ASSERT_TRUE(TestWait::until([&] { return result.has_value(); }, 20000));
    ASSERT_FALSE(result->has_value()) << (*result)->localizedDescription().toStdString();
    // Checked once the result is in and before the thumbnail is fetched below: sending must have
    // removed its files by the time it reports.
    EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

    // The message can reach B before its large image token does, so the wait asks for the token
    // too. The size is tested first because first() needs a list that is not empty.
    ASSERT_TRUE(TestWait::until([&] { return onB.size() == 1 && onB.first().largeImageToken; }, 20000));
    const OVPeerStoreChatMessage message = onB.first();
    EXPECT_TRUE(message.hasImage());
    // The text given to createImageMessage() is dropped: an image message has none.
    EXPECT_TRUE(message.text.isEmpty());
    EXPECT_EQ(message.userId, "A");

    std::optional<OVPeerStoreAttachment> thumbnail;
    // The callback may run for other events as well; only the completed one is taken as bringing
    // the attachment.
    auto fetch = b.store->fetchAttachment(*message.thumbnailImageToken, b.service.get(), [&](const auto &event) {
        if (event.type == OVPeerStoreAttachmentFetchEvent::Type::Completed)
            thumbnail = event.attachment;
    });
    ASSERT_TRUE(fetch);
    ASSERT_TRUE(TestWait::until([&] { return thumbnail.has_value(); }, 20000));
    const QImage received(thumbnail->path());
    // 1200 by 800 fits into 752 by 564 by its width: 752 / 1200 is about 0.627, and 800 times that
    // is 501 after rounding.
    EXPECT_EQ(received.size(), QSize(752, 501));
    EXPECT_TRUE(thumbnail->metadata().value("filename").startsWith("Device-A--_thumbnail_"));
    // The size is that of the image sent, 1200 * 4 * 800 = 3840000 bytes, not that of the
    // thumbnail's file.
    EXPECT_EQ(thumbnail->metadata().value("filesize"), QString::number(OVPeerStoreChatService::sizeInBytes(image)));
    EXPECT_EQ(thumbnail->metadata().value("username"), "Device A  ");
    EXPECT_EQ(thumbnail->metadata().value("fileformat"), ".jpg");
}

TEST_F(ChatImageTransferTest, AnImageWithoutPixelsFailsWithTheThumbnailErrorAndWritesNothing)
{
    openDevices(1, false);
    ChatTestDevice &a = devices.at(0);
    a.makeService();
    const OVPeerStoreChatRoom room = OVPeerStoreChatRoom::publicRoom();
    std::optional<std::optional<OVPeerStoreChatError>> result;
    a.service->createImageMessage(room, QImage(), {}, [&](auto error) { result = error; });
    ASSERT_TRUE(TestWait::until([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    ASSERT_TRUE((*result)->attachmentError());
    EXPECT_EQ((*result)->attachmentError()->kind(), OVPeerStoreChatAttachmentError::Kind::ThumbnailCreateFail);
    // The error alone would not tell whether a message had been inserted first, so the room's
    // collection is read directly.
    EXPECT_TRUE(a.store->execute("SELECT * FROM " + room.messagesId)->items.isEmpty());
}


TEST(ChatImageMessageTest, LargeImageNamesFromPeersAndProgressFractions)
{
    // Only a plain name is kept. One with a separator, a leading dot, no letters or too great a
    // length is replaced as a whole and not trimmed: "../../.bashrc" does not become ".bashrc".
    // The 300 letters exceed the 255 bytes that common file systems allow.
    const QList<QPair<QString, QString>> names{{"photo.jpg", "photo.jpg"},
                                                {"../../.bashrc", "UnnamedLargeImage.jpg"},
                                                {"..", "UnnamedLargeImage.jpg"},
                                                {".hidden", "UnnamedLargeImage.jpg"},
                                                {"a/b.jpg", "UnnamedLargeImage.jpg"},
                                                {"", "UnnamedLargeImage.jpg"},
                                                {QString(300, 'n'), "UnnamedLargeImage.jpg"}};
    for (const auto &[given, expected] : names)
        EXPECT_EQ(OVPeerStoreChatMessageBubbleViewModel::largeImageFileName({{"filename", given}}), expected);
    EXPECT_EQ(OVPeerStoreChatMessageBubbleViewModel::largeImageFileName({}), "UnnamedLargeImage.jpg");
    EXPECT_EQ(OVPeerStoreChatMessageBubbleViewModel::fraction(50, 200), 0.25);
    // A total of zero gives 0.0 instead of a division by it. The two lines below show the limits:
    // 500 of 200 would be 2.5 and becomes 1.0, and a negative count becomes 0.0.
    EXPECT_EQ(OVPeerStoreChatMessageBubbleViewModel::fraction(5, 0), 0.0);
    EXPECT_EQ(OVPeerStoreChatMessageBubbleViewModel::fraction(500, 200), 1.0);
    EXPECT_EQ(OVPeerStoreChatMessageBubbleViewModel::fraction(-5, 200), 0.0);
}

TEST_F(ChatImageTransferTest, TheBubbleFetchesPeerAttachmentsIntoItsOwnFolderOnlyAndRemovesIt)
{
    openDevices(2);
    ChatTestDevice &a = devices.at(0);
    a.makeService();
    OVPeerStore *storeB = devices.at(1).store.get();
    OVPeerStoreChatDataManager managerB([storeB] { return storeB; }, devices.at(1).defaults.get());
    const OVPeerStoreChatRoom room = OVPeerStoreChatRoom::publicRoom();

    // A hostile peer: a large image named to escape, and a "thumbnail" that is no image.
    const QString imagePath = appHome().filePath("source.jpg");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(imagePath, "jpg"));
    const QString junkPath = appHome().filePath("junk.bin");
    QFile junk(junkPath);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    // Closing writes out the buffered bytes before the attachment is made from the file.
    junk.close();
    const auto large = a.store->newAttachment(imagePath, {{"filename", "../../.bashrc"}});
    const auto notImage = a.store->newAttachment(junkPath, {{"filename", "x.jpg"}});
    ASSERT_TRUE(large && notImage);
    OVError error;
    // Written straight to the store, past the service, so that fields can have unexpected types: a
    // number as userId and a list as createdOn.
    ASSERT_TRUE(a.store->execute(OVPeerStoreChatService::upsertStatement(room.messagesId),
                                 {{"doc", QVariantMap{{"_id", "m1"}, {"userId", 5}, {"createdOn", QVariantList{}},
                                                      {"largeImageToken", *large}, {"thumbnailImageToken", *notImage}}}},
                                 &error))
        << error.description().toStdString();

    // Only the id is known at first; the bubble reads the rest of the document from B's store once
    // it has arrived.
    OVPeerStoreChatMessage placeholder;
    placeholder.id = "m1";
    // Declared outside the block because the folder is checked again after the bubble is gone.
    QString folder;
    {
        OVPeerStoreChatMessageBubbleViewModel bubble(placeholder, room.messagesId, &managerB);
        ASSERT_TRUE(TestWait::until([&] { return bubble.message().largeImageToken.has_value(); }, 20000));
        // The number 5 is not taken over as text; the id stays empty and the message is still
        // usable.
        EXPECT_TRUE(bubble.message().userId.isEmpty());

        std::optional<QString> failure;
        QObject::connect(&bubble, &OVPeerStoreChatMessageBubbleViewModel::fetchFailed,
                         [&](const OVPeerStoreChatError &e) { failure = e.localizedDescription(); });
        bubble.fetchImage(OVPeerStoreChatAttachmentKind::ThumbnailImage);
        ASSERT_TRUE(TestWait::until([&] { return failure.has_value(); }, 20000));
        // The 4096 bytes arrive, so the failure comes from decoding them as an image.
        EXPECT_EQ(*failure, "Unknown error occurred initializing image from data");
        EXPECT_TRUE(bubble.thumbnailFailed());

        bubble.fetchImage(OVPeerStoreChatAttachmentKind::LargeImage);
        ASSERT_TRUE(TestWait::until([&] { return !bubble.filePath().isEmpty(); }, 20000));
        EXPECT_EQ(bubble.fetchProgress(), 1.0);
        EXPECT_EQ(QFileInfo(bubble.filePath()).fileName(), "UnnamedLargeImage.jpg");
        // The added slash keeps a neighbouring folder whose name merely begins the same from
        // matching.
        EXPECT_TRUE(bubble.filePath().startsWith(m_tmp.path() + "/"));
        EXPECT_EQ(QImage(bubble.filePath()).size(), QSize(64, 48));
        folder = bubble.tmpStorage()->directoryPath;

        // A second large fetch replaces the folder, and the first one goes.
        const QString firstFile = bubble.filePath();
        bubble.fetchImage(OVPeerStoreChatAttachmentKind::LargeImage);
        // The file name is the same both times, so a changed path means a new folder.
        ASSERT_TRUE(TestWait::until([&] { return bubble.filePath() != firstFile; }, 20000));
        ASSERT_TRUE(TestWait::until([&] { return !QFileInfo::exists(folder); }));
        folder = bubble.tmpStorage()->directoryPath;
    }
    // The bubble's destruction removes the second folder; the wait allows for that happening a
    // little later.
    ASSERT_TRUE(TestWait::until([&] { return !QFileInfo::exists(folder); }));
    // From a folder directly inside m_tmp, the two steps up in the peer's name would lead here,
    // beside m_tmp.
    EXPECT_FALSE(QFileInfo::exists(QDir(m_tmp.path()).filePath("../.bashrc")));
    EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

}
