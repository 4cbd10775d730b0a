// Image messages: thumbnail targets, attachment names, and an image sent from one device to the
// other with its thumbnail first; no temporary file is left behind.
#include "ChatTestSupport.h"

#include <QTemporaryDir>

namespace {

TEST(ChatImageMessageTest, ThumbnailTargetsSizesAndFileNames)
{
    struct Case
    {
        QSize image;
        QSize target;
    };
    for (const Case &c : {Case{{1200, 800}, {752, 564}}, Case{{800, 1200}, {564, 752}}, Case{{500, 500}, {564, 752}},
                          Case{{4032, 3024}, {752, 564}}}) {
        QImage image(c.image, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_EQ(OVPeerStoreChatService::thumbnailTargetPixels(image), c.target);
        const QImage thumbnail = OVPeerStoreChatService::makeThumbnail(image);
        EXPECT_TRUE(thumbnail.width() <= c.target.width() && thumbnail.height() <= c.target.height());
        EXPECT_TRUE(thumbnail.width() == c.target.width() || thumbnail.height() == c.target.height());
        EXPECT_EQ(OVPeerStoreChatService::sizeInBytes(image), qint64(image.bytesPerLine()) * image.height());
    }
    EXPECT_EQ(OVPeerStoreChatService::sizeInBytes(QImage()), 0);
    EXPECT_TRUE(OVPeerStoreChatService::makeThumbnail(QImage()).isNull());

    const QString stamp = "2026-01-02 03:04:05 +0000";
    EXPECT_EQ(OVPeerStoreChatService::attachmentFileName(std::nullopt, false, stamp, ".jpg"),
              "UnknownUserName_thumbnail_2026-01-02 03-04-05 +0000.jpg");
    EXPECT_EQ(OVPeerStoreChatService::attachmentFileName(OVPeerStoreChatUser("u", "Device A", " "), true, stamp, ".jpg"),
              "Device-A--_large_2026-01-02 03-04-05 +0000.jpg");
}

class ChatImageTransferTest : public ChatDevicesFixture
{
protected:
    void SetUp() override
    {
        ChatDevicesFixture::SetUp();
        ASSERT_TRUE(m_tmp.isValid());
        m_previousTmp = qgetenv("TMPDIR");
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
    a.service->addUser(OVPeerStoreChatUser("A", "Device A", " "));
    OVPeerStoreChatRoom room = OVPeerStoreChatRoom::publicRoom("A");
    // B follows the public room's messages through its own public room document.
    QList<OVPeerStoreChatMessage> onB;
    auto handle = b.service->messagesPublisher(room, b.service.get(), [&](auto messages) { onB = messages; });

    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    std::optional<std::optional<OVPeerStoreChatError>> result;
    a.service->createImageMessage(room, image, "not stored", [&](auto error) { result = error; });
    ASSERT_TRUE(TestWait::until([&] { return result.has_value(); }, 20000));
    ASSERT_FALSE(result->has_value()) << (*result)->localizedDescription().toStdString();
    EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

    ASSERT_TRUE(TestWait::until([&] { return onB.size() == 1 && onB.first().largeImageToken; }, 20000));
    const OVPeerStoreChatMessage message = onB.first();
    EXPECT_TRUE(message.hasImage());
    EXPECT_TRUE(message.text.isEmpty());
    EXPECT_EQ(message.userId, "A");

    std::optional<OVPeerStoreAttachment> thumbnail;
    auto fetch = b.store->fetchAttachment(*message.thumbnailImageToken, b.service.get(), [&](const auto &event) {
        if (event.type == OVPeerStoreAttachmentFetchEvent::Type::Completed)
            thumbnail = event.attachment;
    });
    ASSERT_TRUE(fetch);
    ASSERT_TRUE(TestWait::until([&] { return thumbnail.has_value(); }, 20000));
    const QImage received(thumbnail->path());
    EXPECT_EQ(received.size(), QSize(752, 501));
    EXPECT_TRUE(thumbnail->metadata().value("filename").startsWith("Device-A--_thumbnail_"));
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
    EXPECT_TRUE(a.store->execute("SELECT * FROM " + room.messagesId)->items.isEmpty());
}

}
