// The chat records' document and JSON forms, and the chat errors' texts and alerts.
#include "chat/OVPeerStoreChatErrors.h"
#include "chat/OVPeerStoreChatRecords.h"
#include "core/OVDateFormatter.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Pins down how chat messages, users and rooms are read from loosely typed documents and JSON, how
// they are written back, and how chat errors become texts and alerts. Documents are read field by
// field and a bad field falls back to its default, whereas room JSON is refused as a whole when a
// required key is absent or has the wrong type. Dates tie the two forms together: documents carry
// a UTC text, JSON carries seconds. This constant is a QVariant that is valid but null, which
// stands for a key that is present with a null value, unlike a key that is missing.
const QVariant chatNull = QVariant::fromValue(nullptr);

TEST(ChatRecordsTest, DocumentFieldsReadOnTheirOwnWithDefaultsForMissingNullOrWrongTypes)
{
    struct Case
    {
        const char *name;
        QVariantMap document;
        QString id, text, userId;
        bool hasThumbnail;
    };
    // Only a map counts as an image token; the "wrong types" case gives a text instead and the
    // message then has no image.
    const QVariantMap token{{"_id", "abc"}, {"len", 4}};
    // Numbers and bools are not converted: an _id of 5 reads as empty, not as "5". The last case
    // shows that a bad text in the middle does not stop the id and the user id from being read.
    const QList<Case> cases{
        {"complete", {{"_id", "m1"}, {"text", "hi"}, {"userId", "u"}, {"thumbnailImageToken", token}}, "m1", "hi", "u", true},
        {"no id", {{"text", "hi"}}, "", "hi", "", false},
        {"wrong types", {{"_id", 5}, {"text", QVariantList{1}}, {"userId", true}, {"thumbnailImageToken", "t"}}, "", "", "", false},
        {"nulls", {{"_id", chatNull}, {"text", chatNull}, {"thumbnailImageToken", chatNull}}, "", "", "", false},
        {"one bad field", {{"_id", "m2"}, {"text", 1}, {"userId", "u2"}}, "m2", "", "u2", false},
    };
    for (const Case &c : cases) {
        const OVPeerStoreChatMessage message(c.document);
        EXPECT_EQ(message.id, c.id) << c.name;
        EXPECT_EQ(message.text, c.text) << c.name;
        EXPECT_EQ(message.userId, c.userId) << c.name;
        EXPECT_EQ(message.hasImage(), c.hasThumbnail) << c.name;
        // None of the documents has a createdOn, yet the message must still carry a usable time.
        EXPECT_TRUE(message.createdOn.isValid()) << c.name;
    }
    const OVPeerStoreChatUser user(QVariantMap{{"_id", "u"}, {"firstName", 3}, {"lastName", "Doe"}});
    EXPECT_EQ(user, OVPeerStoreChatUser("u", "", "Doe"));
    // QVariantMap keeps its keys sorted, so the order of this list is fixed.
    EXPECT_EQ(user.dictionary().keys(), (QStringList{"_id", "firstName", "lastName"}));
}

TEST(ChatRecordsTest, MessageDictionaryKeepsTheTimeAndWritesAbsentTokensAsNull)
{
    OVPeerStoreChatMessage message;
    message.id = "m";
    message.createdOn = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    message.thumbnailImageToken = QVariantMap{{"_id", "t"}};
    const QVariantMap document = message.dictionary();
    EXPECT_EQ(document.size(), 7);
    EXPECT_EQ(document.value("createdOn").toString(), "2026-03-04 05:06:07 +0000");
    // The key is checked first because value() gives a null QVariant for a missing key too, and
    // the next line alone could not tell the two apart.
    ASSERT_TRUE(document.contains("largeImageToken"));
    EXPECT_TRUE(document.value("largeImageToken").isNull());
    const OVPeerStoreChatMessage reread(document);
    EXPECT_EQ(reread, message);
    EXPECT_EQ(reread.createdOn, message.createdOn);
    // The null written for the absent token reads back as no token, not as an empty one.
    EXPECT_FALSE(reread.largeImageToken);

    // Tokens take no part in equality; an unreadable time is the time of reading.
    OVPeerStoreChatMessage withoutImage = message;
    withoutImage.thumbnailImageToken.reset();
    EXPECT_EQ(withoutImage, message);
    // Equal messages need equal hashes, or a QSet or QHash could hold the same message twice.
    EXPECT_EQ(qHash(withoutImage), qHash(message));
    const OVPeerStoreChatMessage unreadable(QVariantMap{{"_id", "m"}, {"createdOn", "yesterday"}});
    EXPECT_LE(qAbs(unreadable.createdOn.secsTo(QDateTime::currentDateTimeUtc())), 5);
}

// Stored dates can be sorted and compared as plain strings. That works only while each text has
// the same width, runs from year to second and is in one zone.
TEST(ChatRecordsTest, DateTextsOrderAsTimesDo)
{
    const QDateTime base(QDate(2009, 12, 31), QTime(23, 59, 59), Qt::UTC);
    // One second after the base carries through every field to 2010-01-01 00:00:00. The last date
    // is 01:00 at five hours ahead of UTC, so its text has to be that of 2025-12-31 20:00:00;
    // written in its own zone it could sort wrongly.
    const QList<QDateTime> dates{base, base.addSecs(1), base.addDays(40), base.addYears(1), base.addSecs(3600 * 10),
                                 QDateTime(QDate(2026, 1, 1), QTime(1, 0), Qt::OffsetFromUTC, 3600 * 5)};
    for (const QDateTime &first : dates) {
        for (const QDateTime &second : dates) {
            const QString a = OVPeerStoreChatDates::text(first);
            const QString b = OVPeerStoreChatDates::text(second);
            // Each date also meets itself, where neither the text nor the time may be less.
            EXPECT_EQ(a < b, first < second) << a.toStdString() << " / " << b.toStdString();
            EXPECT_TRUE(a.endsWith("+0000"));
        }
    }
}

TEST(ChatRecordsTest, RoomJsonRoundTripsAndRequiresEveryKeyButCollectionId)
{
    OVPeerStoreChatRoom room = OVPeerStoreChatRoom::publicRoom("USER-1");
    // The half second shows that JSON keeps fractions: one day and 0.5 s after the start of 2001
    // gives 86400.5 below.
    room.createdOn = QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC);
    const QByteArray json = room.toJson();
    EXPECT_TRUE(json.contains("\"createdOn\":86400.5"));
    // An unset collectionId is left out of the JSON, unlike the absent tokens of a message
    // document, which are written as null.
    EXPECT_FALSE(json.contains("collectionId"));
    const auto decoded = OVPeerStoreChatRoom::fromJson(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, room);
    EXPECT_FALSE(decoded->collectionId);

    // createdBy is missing here, and the next JSON has a text for isPrivate; either is enough to
    // refuse the whole room.
    EXPECT_FALSE(OVPeerStoreChatRoom::fromJson(
        R"({"id":"r","name":"n","messagesId":"m","isPrivate":false,"createdOn":1})"));
    EXPECT_FALSE(OVPeerStoreChatRoom::fromJson(
        R"({"id":"r","name":"n","messagesId":"m","isPrivate":"no","createdBy":"u","createdOn":1})"));
    EXPECT_FALSE(OVPeerStoreChatRoom::fromJson("not json"));
    // The unknown key "x" is ignored, so JSON with additional fields still decodes.
    const auto extra = OVPeerStoreChatRoom::fromJson(
        R"({"id":"r","name":"n","messagesId":"m","isPrivate":true,"collectionId":"c","createdBy":"u","createdOn":1,"x":2})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->collectionId, QString("c"));
}

TEST(ChatRecordsTest, TheStoredPublicRoomDiffersFromTheBuiltInValue)
{
    // This document has no createdBy, which reads as empty, while the built-in room says
    // "[unknown]". Comparing whole records therefore does not recognise the public room.
    const OVPeerStoreChatRoom stored(QVariantMap{{"_id", "public"}, {"name", "Public Room"}, {"collectionId", "rooms"},
                                                 {"messagesId", OVPeerStoreChatRoom::publicRoomMessagesId()},
                                                 {"isPrivate", false}, {"createdOn", "2026-01-01 00:00:00 +0000"}});
    EXPECT_TRUE(stored.createdBy.isEmpty());
    EXPECT_EQ(stored.collectionId, QString("rooms"));
    EXPECT_NE(stored, OVPeerStoreChatRoom::publicRoom());
    EXPECT_EQ(OVPeerStoreChatRoom::publicRoom().createdBy, "[unknown]");
    const QString messagesId = OVPeerStoreChatRoom::publicRoomMessagesId();
    EXPECT_EQ(messagesId.size(), 64);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(messagesId).hasMatch());
}

TEST(ChatRecordsTest, PairsKeepTheMessageIdentityWhileTheSenderChanges)
{
    OVPeerStoreChatMessageWithUser pair{OVPeerStoreChatMessage(QVariantMap{{"_id", "m"}}), OVPeerStoreChatUser("u", "A", "B")};
    OVPeerStoreChatMessageWithUser renamed = pair;
    renamed.user.firstName = "C";
    // The id depends on the message alone while equality includes the sender, so a new name shows
    // as a change to the same entry and not as another entry.
    EXPECT_EQ(pair.id(), renamed.id());
    EXPECT_NE(pair, renamed);
}

TEST(ChatErrorsTest, TextsOfBothErrorTypes)
{
    using K = OVPeerStoreChatAttachmentError::Kind;
    // Both error types, and a plain OVError, are held as one common type here, so the texts must
    // survive that conversion. A blank " " is kept as it is: the default text stands in only when
    // no text is given.
    const QList<QPair<OVPeerStoreChatError, QString>> cases{
        {OVPeerStoreChatAppError::unknown(), "An unknown error occurred"},
        {OVPeerStoreChatAppError::unknown("x"), "x"},
        {OVPeerStoreChatAppError::unknown(" "), " "},
        {OVPeerStoreChatAppError::featureUnavailable(), "Feature not available"},
        {OVPeerStoreChatAppError::qrCodeFail(), "QR code failed to generate for unknown reasons"},
        {OVPeerStoreChatAttachmentError::unknown("Error"), "Error"},
        {OVPeerStoreChatAttachmentError::unknown(), "An unknown error occurred"},
        {OVPeerStoreChatAttachmentError::messageDocNotFound("abc"), "No document found for message document with id: abc"},
        {OVPeerStoreChatAttachmentError::make(K::CreateFail), "Error updating attachment"},
        {OVPeerStoreChatAttachmentError::make(K::Deleted), "Attachment deleted"},
        {OVPeerStoreChatAttachmentError::make(K::ThumbnailCreateFail), "Error creating thumbnail image"},
        {OVPeerStoreChatAttachmentError::make(K::TmpStorageCreateFail), "Error creating tmp storage directory"},
        {OVPeerStoreChatAttachmentError::make(K::TmpStorageWriteFail), "Error writing attachment data to file"},
        {OVPeerStoreChatAttachmentError::make(K::TmpStorageCleanupFail), "Error deleting tmp storage directory"},
        {OVPeerStoreChatAttachmentError::make(K::LibraryImageFail), "Unknown error accessing image from Photos"},
        {OVPeerStoreChatAttachmentError::make(K::ImageDataFail), "Unknown error occurred initializing image from data"},
        {OVError(OVError::appDomain(), 1, "Store failed"), "Store failed"},
    };
    for (const auto &[error, text] : cases)
        EXPECT_EQ(error.localizedDescription(), text);
    // The inner reason is left out of the shown text, so "a" and "b" read the same.
    EXPECT_EQ(OVPeerStoreChatAttachmentError::peerStoreDataFail("a").localizedDescription(),
              OVPeerStoreChatAttachmentError::peerStoreDataFail("b").localizedDescription());
}

TEST(ChatErrorsTest, AlertsOfOneTextAreTwoAlertsAndDismissRunsTheActionOnce)
{
    OVPeerStoreChatErrorHandler handler;
    EXPECT_FALSE(handler.currentAlert());
    int changes = 0;
    QObject::connect(&handler, &OVPeerStoreChatErrorHandler::currentAlertChanged, [&] { ++changes; });

    handler.report(OVPeerStoreChatAppError::unknown());
    ASSERT_TRUE(handler.currentAlert());
    const QUuid first = handler.currentAlert()->id;
    EXPECT_EQ(handler.currentAlert()->shownTitle(), "Error");
    handler.dismiss();
    EXPECT_FALSE(handler.currentAlert());
    handler.report(OVPeerStoreChatAppError::unknown());
    // The text is the same as before, but the new id lets a view tell a repeated error from the
    // alert already dismissed.
    EXPECT_NE(handler.currentAlert()->id, first);
    // One change each for the report, the dismissal and the second report.
    EXPECT_EQ(changes, 3);

    int dismissed = 0;
    OVPeerStoreChatErrorAlert alert;
    alert.message = "m";
    alert.title = "T";
    alert.dismissAction = [&] { ++dismissed; };
    handler.setCurrentAlert(alert);
    EXPECT_EQ(handler.currentAlert()->shownTitle(), "T");
    handler.dismiss();
    // The first dismiss cleared the alert, so this one finds no action to run and the count stays
    // at 1.
    handler.dismiss();
    EXPECT_EQ(dismissed, 1);
}

}

namespace {

// The chat's own date form is read without the tolerant parse; it must give what that gives,
// and anything else still goes through it.
TEST(ChatRecordsTest, TheWrittenDateFormReadsAsTheTolerantParseReadsIt)
{
    // The first three are in the chat's own form, one of them on a leap day. The next two differ
    // in offset or shape: 12:30 at +0200 has to read as 10:30 UTC. The last has the right shape
    // but names 30 February, so matching digits alone is not enough.
    for (const char *text : {"2026-01-02 03:04:05 +0000", "1999-12-31 23:59:59 +0000", "2024-02-29 00:00:00 +0000",
                             "2026-07-01 12:30:00 +0200", "2026-07-01T12:30:00Z", "2026-02-30 10:00:00 +0000"}) {
        SCOPED_TRACE(text);
        const QDateTime expected = OVDateFormatter::createDateFromString(QString::fromLatin1(text));
        const QDateTime read = OVPeerStoreChatDates::read(QString::fromLatin1(text));
        // The tolerant parse decides which outcome is right for each text, so a change in what it
        // accepts moves the expectation with it.
        if (expected.isValid())
            EXPECT_EQ(read, expected);
        else
            EXPECT_LE(qAbs(read.secsTo(QDateTime::currentDateTimeUtc())), 5) << "no date: the time of reading";
    }
}

}
