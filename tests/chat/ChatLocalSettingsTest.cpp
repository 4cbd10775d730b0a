// The local chat settings in the user-defaults store and the temporary attachment directories.
#include "chat/OVPeerStoreChatLocalStoreService.h"
#include "chat/OVPeerStoreChatTemporaryFile.h"
#include "platform/foundation/OVUserDefaults.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how chat settings put into the user-defaults store come back through
// OVPeerStoreChatLocalStoreService, and how the temporary attachment directories are named, made
// and deleted. The settings tests write odd or damaged values straight under their keys and build
// the service afterwards, so what it does on construction is checked too. Both halves lean on
// state of the whole process: the standard user defaults, and the TMPDIR variable, which the
// second fixture points at a directory of its own.
class ChatLocalSettingsTest : public TestAppHomeFixture
{
protected:
    OVUserDefaults *defaults() { return OVUserDefaults::standardUserDefaults(); }
};

TEST_F(ChatLocalSettingsTest, BasicChatIsStoredOnFirstOpeningAndOtherTypesReadAsDefaults)
{
    struct Case
    {
        const char *name;
        QVariant stored;
        bool basic;
    };
    for (const Case &c : {Case{"unset", QVariant(), true}, Case{"false", false, false}, Case{"text", QString("no"), true}}) {
        defaults()->setObject(c.stored, "basicChat");
        OVPeerStoreChatLocalStoreService service;
        EXPECT_EQ(service.basicChat(), c.basic) << c.name;
        // The type is checked apart from the value because QVariant turns the text "no" into true
        // as well; only the type shows that a real bool has replaced the text.
        EXPECT_EQ(defaults()->objectForKey("basicChat").typeId(), QMetaType::Bool) << c.name;
        EXPECT_EQ(defaults()->objectForKey("basicChat").toBool(), c.basic) << c.name;
    }
    // Both values would pass a loose conversion ("yes" as true, 7 as "7"), so the defaults read
    // below prove that the stored type has to match.
    defaults()->setObject(QString("yes"), "acceptLargeImages");
    defaults()->setObject(7, "userId");
    OVPeerStoreChatLocalStoreService service;
    EXPECT_FALSE(service.acceptLargeImages());
    EXPECT_FALSE(service.userId());
    service.setUserId(QString("ABC"));
    EXPECT_EQ(service.userId(), QString("ABC"));
    // Clearing the id takes the key out of the store; no null or empty text stays behind.
    service.setUserId(std::nullopt);
    EXPECT_FALSE(defaults()->containsKey("userId"));
}

TEST_F(ChatLocalSettingsTest, RoomListsKeepTheRoomsThatDecodeAndIgnoreOtherForms)
{
    OVPeerStoreChatRoom room = OVPeerStoreChatRoom::publicRoom("U");
    room.id = "r1";
    room.isPrivate = true;
    room.collectionId = "room_r1";
    // The "bad" entry is valid JSON, but its id is a number and the other keys are absent. It is
    // dropped alone and r1 still loads.
    defaults()->setObject(QVariantMap{{"r1", room.toJson()}, {"bad", QByteArray("{\"id\":1}")}}, "privateRooms");
    // The room itself would decode, but a list stands where a dictionary keyed by room id is
    // expected, so nothing is read.
    defaults()->setObject(QVariantList{room.toJson()}, "archivedPrivateRooms");
    defaults()->setObject(QVariantMap{{"r1", room.toJson()}, {"r2", QString("text")}}, "archivedPublicRooms");
    OVPeerStoreChatLocalStoreService service;
    ASSERT_EQ(service.privateRooms().size(), 1);
    EXPECT_EQ(service.privateRooms().first().collectionId, QString("room_r1"));
    EXPECT_TRUE(service.archivedPrivateRooms().isEmpty());
    EXPECT_TRUE(service.archivedPublicRooms().isEmpty()); // a value that is no data spoils the dictionary
    // The ids come from the dictionary's keys alone, so r2 is listed although its value is no
    // room.
    EXPECT_EQ(service.archivedPublicRoomIds(), (QStringList{"r1", "r2"}));
}

// A date a peer wrote comes back the same through the message document, the room document and
// the local settings, round after round: one range and one calendar on both sides.
TEST_F(ChatLocalSettingsTest, ChatDatesStayEqualThroughDocumentsAndTheLocalSettings)
{
    // The dates cover both ends of the range, years 1 and 9999, and the days around October 1582.
    // QDate counts Gregorian days backwards without a gap, while a calendar that jumps from 4 to
    // 15 October has no 14 October and would shift the earlier dates.
    const QDateTime dates[] = {
        QDateTime(QDate(6022, 5, 6), QTime(7, 8, 9), Qt::UTC),   QDateTime(QDate(1013, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(1582, 10, 15), QTime(0, 0), Qt::UTC),    QDateTime(QDate(1582, 10, 14), QTime(23, 59, 59), Qt::UTC),
        QDateTime(QDate(1582, 10, 4), QTime(12, 0), Qt::UTC),    QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC),
    };
    for (const QDateTime &date : dates) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        OVPeerStoreChatMessage message(QVariantMap{{"_id", "m"}, {"createdOn", OVPeerStoreChatDates::text(date)}});
        OVPeerStoreChatRoom room(QVariantMap{{"_id", "r"}, {"name", "n"}, {"messagesId", "c"}, {"isPrivate", true},
                                             {"createdBy", "u"}, {"createdOn", OVPeerStoreChatDates::text(date)}});
        EXPECT_EQ(message.createdOn, date);
        EXPECT_EQ(room.createdOn, date);
        // Three rounds, because a small shift in each conversion would add up. The message goes
        // through its document form, the room through the JSON of the settings.
        for (int round = 0; round < 3; ++round) {
            message = OVPeerStoreChatMessage(message.dictionary());
            {
                // The writer is gone before the reader is built, so the rooms can only come from
                // the store and not from a list the writer holds.
                OVPeerStoreChatLocalStoreService writer;
                writer.setPrivateRooms({room});
            }
            OVPeerStoreChatLocalStoreService reader;
            ASSERT_EQ(reader.privateRooms().size(), 1) << "round " << round;
            room = reader.privateRooms().first();
        }
        EXPECT_EQ(message.createdOn, date);
        EXPECT_EQ(room.createdOn, date);
    }
}

TEST_F(ChatLocalSettingsTest, DatesOutsideTheChatRangeAreRefusedOnBothSides)
{
    // Year 10000 has no place in the fixed-width text: the document reads it as unreadable (now),
    // and the settings refuse such seconds as they would refuse the text.
    const OVPeerStoreChatMessage far(QVariantMap{{"_id", "m"}, {"createdOn", "10000-01-01 00:00:00 +0000"}});
    EXPECT_LE(qAbs(far.createdOn.secsTo(QDateTime::currentDateTimeUtc())), 5);
    // The seconds count from the start of 2001. Year 9999 ends after about 2.52e11 of them and
    // year 1 begins about 6.31e10 before, so the first two values lie just outside the range; the
    // third is far beyond a 64-bit integer.
    for (const char *seconds : {"2.6e11", "-6.4e10", "1e300"}) {
        SCOPED_TRACE(seconds);
        // Every required key is present and well typed, which leaves createdOn as the one reason
        // for the refusal.
        const QByteArray json = QByteArray(R"({"id":"r","name":"n","messagesId":"m","isPrivate":true,"createdBy":"u","createdOn":)") + seconds + "}";
        EXPECT_FALSE(OVPeerStoreChatRoom::fromJson(json));
    }
}

class ChatTemporaryFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // m_tmp is created with the fixture object, before TMPDIR changes, and is removed after
        // TearDown has run.
        ASSERT_TRUE(m_tmp.isValid());
        m_previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }
    void TearDown() override { qputenv("TMPDIR", m_previous); }
    QTemporaryDir m_tmp;
    QByteArray m_previous;
};

TEST_F(ChatTemporaryFileTest, TakenNamesGetNumberedAndRemovingTwiceFails)
{
    auto first = OVPeerStoreChatTemporaryFile::makeDirectory("image");
    auto second = OVPeerStoreChatTemporaryFile::makeDirectory("image");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(first->directoryPath).fileName(), "image");
    EXPECT_EQ(QFileInfo(second->directoryPath).fileName(), "image-1");
    EXPECT_TRUE(first->directoryPath.startsWith(m_tmp.path()));
    first->setFileName("thumbnail.jpg");
    QFile file(first->filePath);
    // A real file makes the directory non-empty, so the deletion below has to remove the contents
    // too.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(first->deleteDirectory(nullptr));
    EXPECT_FALSE(QFileInfo::exists(first->directoryPath));
    OVError error;
    EXPECT_FALSE(first->deleteDirectory(&error));
    EXPECT_FALSE(error.text().isEmpty());

    const auto unnamed = OVPeerStoreChatTemporaryFile::makeDirectory();
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(QFileInfo(unnamed->directoryPath).fileName().size(), 36);
    {
        // The guard owns the deletion: image-1 exists until the closing brace and is gone after
        // it.
        OVPeerStoreChatTemporaryDirectoryGuard guard(*second);
    }
    EXPECT_FALSE(QFileInfo::exists(second->directoryPath));
}

TEST_F(ChatTemporaryFileTest, NamesThatAreNoPlainComponentAndMissingParentsFail)
{
    for (const QString &name : {QString(".."), QString("../x"), QString("a/b"), QString(".")})
        EXPECT_FALSE(OVPeerStoreChatTemporaryFile::makeDirectory(name)) << name.toStdString();
    // A refused name must leave nothing behind, not even the "a" of "a/b".
    EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // The parent of the new directory does not exist here, and makeDirectory reports that instead
    // of creating the whole path.
    qputenv("TMPDIR", QFile::encodeName(m_tmp.filePath("missing/deeper")));
    OVError error;
    EXPECT_FALSE(OVPeerStoreChatTemporaryFile::makeDirectory("x", &error));
    EXPECT_FALSE(error.text().isEmpty());
}

}
