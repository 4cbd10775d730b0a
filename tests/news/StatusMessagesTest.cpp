/*
 * Follows status messages from the server's answer to the stored Message entities. It covers the
 * value type with its archive, the parse that mirrors a notification list, the metadata run
 * against a local server, and the handler for push payloads and status lists. StatusMessagesMirror
 * holds the helpers the store tests share, and results are read back through one shared context.
 * The mirror takes its list as complete and deletes stored ids missing from it, whereas the
 * handler adds messages and clears the new mark of known ones. Steps within a test build on the
 * state left by earlier ones, so their order matters.
 */
#include "core/OVAlertPresenter.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Message.h"
#include "model/MessageAttachment.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "news/OVNewsSyncHooks.h"
#include "news/OVNotificationHandler.h"
#include "news/OVStatusMessage.h"
#include "news/OVStatusMessagesSynchronizer.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorNotificationService.h"
#include "support/operator/OperatorServer.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// A null QString stands for an absent field and "" for an empty one; the tests below rely on that
// difference being kept.
OVStatusMessage statusMessageOf(const QString &id, const QString &title, const QString &base64)
{
    OVStatusMessage message;
    message.setMessageID(id);
    message.setTitle(title);
    message.setBase64Text(base64);
    return message;
}

TEST(StatusMessageValue, EqualityTextAndArchives)
{
    // "R2F0ZSA0" is base64 for "Gate 4": the group R2F0 gives "Gat" and ZSA0 gives "e 4".
    const OVStatusMessage a = statusMessageOf("m1", "Gate", "R2F0ZSA0");
    OVStatusMessage b = a;
    b.setCreated(QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
    b.setAttachments({{"doc-1", "document"}});
    EXPECT_TRUE(a == b); // date and attachments take no part
    EXPECT_FALSE(a == statusMessageOf("m1", QString(), "R2F0ZSA0"));
    // QString's own comparison treats null and "" as equal, so the operator has to look at
    // isNull() as well for this to hold.
    EXPECT_FALSE(statusMessageOf("m1", "", "R2F0ZSA0") == statusMessageOf("m1", QString(), "R2F0ZSA0")); // absent is not empty
    EXPECT_TRUE(OVStatusMessage() == OVStatusMessage());

    struct TextCase
    {
        QString base64;
        std::optional<QString> text;
    };
    // Text is absent when there is no base64, when it cannot be decoded ("R2F0ZSA" has 7
    // characters, one short of a full group), or when the bytes are not UTF-8 ("//79" gives FF FE
    // FD). Empty base64 is valid and gives an empty text, not an absent one.
    const TextCase texts[] = {{QString(), std::nullopt}, {"R2F0ZSA", std::nullopt}, {"//79", std::nullopt}, {"R2F0ZSA0", QString("Gate 4")}, {"", QString("")}};
    for (const TextCase &c : texts) {
        SCOPED_TRACE(c.base64.toStdString());
        OVStatusMessage message;
        message.setBase64Text(c.base64);
        EXPECT_EQ(message.text(), c.text);
    }

    // Round trips, all absent included.
    for (const OVStatusMessage &message : {b, OVStatusMessage()}) {
        const std::optional<OVStatusMessage> back = OVStatusMessage::initWithCoder(message.encodeWithCoder());
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == message);
        // Equality ignores the date and the attachments, so a loss of either in the archive would
        // show only in these separate comparisons.
        EXPECT_EQ(back->created(), message.created());
        EXPECT_EQ(back->attachments(), message.attachments());
        // Keeps null and "" apart across the archive, which comparing the two titles as strings
        // would not show.
        EXPECT_EQ(back->title().isNull(), message.title().isNull());
    }
    // Field by field: a value of another kind leaves only that field absent.
    QVariantMap archive = b.encodeWithCoder();
    // QVariant could turn 42 into the string "42"; the reader must check the kind and leave the
    // title absent instead.
    archive.insert("messageTitle", 42);
    // One value that is no string drops the whole map of attachments, not just that entry.
    archive.insert("attachments", QVariantMap{{"doc-1", 7}});
    // The archive key of the title is "messageTitle"; if this one were read as well, the title
    // below would not be null.
    archive.insert("title", "not read");
    const std::optional<OVStatusMessage> mixed = OVStatusMessage::initWithCoder(archive);
    ASSERT_TRUE(mixed);
    EXPECT_TRUE(mixed->title().isNull());
    EXPECT_TRUE(mixed->attachments().isEmpty());
    EXPECT_EQ(mixed->messageID(), "m1");
    EXPECT_EQ(mixed->base64Text(), "R2F0ZSA0");
    EXPECT_EQ(mixed->created(), b.created());
    // An archive that names another class gives no message at all, in contrast to a single bad
    // field.
    EXPECT_FALSE(OVStatusMessage::initWithCoder({{"$class", "OVServerStatus"}}));
}

class StatusMessagesMirror : public TestAppHomeFixture
{
protected:
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // Parses with a fresh synchronizer and then closes the work: it saves on success and rolls
    // back on an error. No pending change is left for the next call, so a test that wants to see
    // pending changes must call the parse directly.
    std::optional<OVError> mirror(const QByteArray &json)
    {
        OVStatusMessagesSynchronizer synchronizer;
        std::optional<OVError> error = synchronizer.parseNotificationsInContext(json, context());
        if (!error)
            EXPECT_TRUE(context()->save());
        else
            context()->rollback();
        return error;
    }
    static Message *message(const QString &id) { return CoreDataHelper::messageForMessageId(id, context()); }
    static QStringList ids()
    {
        QStringList list;
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Message::entityName(), QString(), true, context()))
            list.append(static_cast<Message *>(object)->ovUIID());
        list.sort();
        return list;
    }
    // Gives "guid=type" strings. An unknown message yields an empty list, the same as a message
    // without attachments, so check that it exists where the difference matters.
    static QStringList attachmentsOf(const QString &id)
    {
        QStringList list;
        if (Message *found = message(id))
            for (MessageAttachment *attachment : found->attachments())
                list.append(attachment->guid() + "=" + attachment->type());
        list.sort();
        return list;
    }
};

TEST_F(StatusMessagesMirror, TheListBecomesTheStoredMessages)
{
    // For m1, the references with an empty guid or an empty type are dropped, and of the two for
    // d1 the later one, "eform", wins. The item with a numeric guid is skipped without failing the
    // list. The two items for m3 become one message with the values of the second.
    ASSERT_FALSE(mirror(R"({"notifications":[
        {"guid":"m1","title":"Gate","message":"Gate 4","created_at":"2024-03-05T10:20:30.000+0000",
         "references":[{"guid":"d1","type":"document"},{"guid":"","type":"document"},{"guid":"d2","type":""},{"guid":"d1","type":"eform"}]},
        {"guid":"m2","created_at":"no date"},
        {"guid":7,"title":"numeric guid"},
        {"guid":"m3","title":"first"},{"guid":"m3","title":"second","message":"two"}]})"));
    EXPECT_EQ(ids(), QStringList({"m1", "m2", "m3"}));
    Message *m1 = message("m1");
    // The JSON carries plain text but the entity holds base64, so it is decoded before the
    // comparison.
    EXPECT_EQ(OVUtilities::decodeBase64String(m1->text()), QString("Gate 4"));
    EXPECT_EQ(m1->title(), "Gate");
    EXPECT_EQ(m1->created(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC));
    // The handler gives its status messages the same type 1; a plain push alert gets 0.
    EXPECT_EQ(m1->type().toInt(), 1);
    EXPECT_TRUE(m1->isNew().toBool());
    EXPECT_FALSE(m1->isHidden().toBool());
    EXPECT_EQ(attachmentsOf("m1"), QStringList({"d1=eform"}));
    EXPECT_FALSE(message("m2")->created().isValid()); // undated stays undated
    EXPECT_EQ(message("m2")->text(), "");
    EXPECT_EQ(message("m2")->title(), "");
    EXPECT_EQ(message("m3")->title(), "second");

    // An update keeps created, the marks and the type; its references replace the attachments;
    // a hidden message stays hidden while listed.
    m1->setIsNew(false);
    // The marks belong to the device, not to the server's list, so the next parse must leave them
    // alone.
    m1->setIsHidden(true);
    ASSERT_TRUE(context()->save());
    // m2 is missing here and must go. The later date for m1 is there to show that an update does
    // not take it over.
    const QByteArray second = R"({"notifications":[
        {"guid":"m1","title":"Gate changed","message":"Gate 5","created_at":"2024-04-01T00:00:00.000+0000","references":[{"guid":"d9","type":"document"}]},
        {"guid":"m3","title":"second","message":"two"}]})";
    ASSERT_FALSE(mirror(second));
    EXPECT_EQ(ids(), QStringList({"m1", "m3"}));
    // Fetched again by id, so the checks look at what is stored now and not at a pointer from
    // before the parse.
    m1 = message("m1");
    EXPECT_EQ(m1->title(), "Gate changed");
    EXPECT_EQ(m1->created(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC));
    EXPECT_FALSE(m1->isNew().toBool());
    EXPECT_TRUE(m1->isHidden().toBool());
    EXPECT_EQ(attachmentsOf("m1"), QStringList({"d9=document"}));
    // A total of one shows that the old d1 attachment was deleted and not merely detached from its
    // message.
    EXPECT_EQ(CoreDataHelper::getObjectsForEntity(MessageAttachment::entityName(), QString(), true, context()).size(), 1);

    // The same list again changes nothing.
    OVStatusMessagesSynchronizer again;
    // Called directly because mirror() saves, after which hasChanges() would be false whatever the
    // parse had done.
    ASSERT_FALSE(again.parseNotificationsInContext(second, context()));
    EXPECT_FALSE(context()->hasChanges());

    // An empty list deletes every message, hidden ones included.
    ASSERT_FALSE(mirror(R"({"notifications":[]})"));
    EXPECT_TRUE(ids().isEmpty());
}

TEST_F(StatusMessagesMirror, ABrokenListIsAnErrorAndChangesNothing)
{
    ASSERT_FALSE(mirror(R"({"notifications":[{"guid":"m1","title":"Gate","message":"Gate 4"}]})"));
    // Thousands of opened levels that are never closed: the parser has to come back with an error
    // and not run out of stack.
    QByteArray deep;
    for (int i = 0; i < 5000; ++i)
        deep += "[";
    struct Case
    {
        const char *name;
        QByteArray body;
    };
    // The 10 MB body is a valid empty list padded with blanks, so its size alone is the reason to
    // refuse it. Taken as an empty list it would delete m1, as would any other body here that was
    // read as "no messages".
    const Case cases[] = {
        {"cut", R"({"notifications":[{"guid":"m2")"},
        {"10 MB", "{\"notifications\":[" + QByteArray(10 * 1024 * 1024, ' ') + "]}"},
        {"deep", R"({"notifications":)" + deep},
        {"not UTF-8", "{\"notifications\":[{\"guid\":\"\xff\"}]}"},
        {"no list", R"({"items":[]})"},
        {"list of another kind", R"({"notifications":{"guid":"m2"}})"},
        {"a change-check answer", "true"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<OVError> error = mirror(c.body);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->title(), "Read Metadata Error");
        // mirror() has rolled back by now, so this shows that the stored list survived the refused
        // body.
        EXPECT_EQ(ids(), QStringList({"m1"}));
    }
    // A body that is no JSON also empties the record's messages; no body only that.
    QList<OVStatusMessage> listed = {statusMessageOf("m1", "Gate", "R2F0ZSA0")};
    OVStatusMessagesSynchronizer synchronizer;
    // The second argument is both input and output: it starts with one message so that emptying it
    // can be seen.
    synchronizer.handleCheckChangesResponseData(QByteArray("{cut"), &listed);
    EXPECT_TRUE(listed.isEmpty());
    listed = {statusMessageOf("m1", "Gate", "R2F0ZSA0")};
    synchronizer.handleCheckChangesResponseData(std::nullopt, &listed);
    EXPECT_TRUE(listed.isEmpty());
    // The emptied record is not taken for an empty server list; the stored message stays.
    EXPECT_EQ(ids(), QStringList({"m1"}));
}

class StatusMessagesRecorder : public OVSynchronizeModuleDelegate
{
public:
    void synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &) override {}
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override {}
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}
};

// The metadata run against the fake server's notification service: the parse is part of it, so a
// refused list fails the run and keeps the release id.
TEST_F(StatusMessagesMirror, TheMetadataRunMirrorsTheServersList)
{
    OperatorServer server;
    ASSERT_TRUE(server.isListening());
    OperatorServer::signInSecondGeneration();
    server.notifications().addNotification("m1", "Gate", "Gate 4", "2024-03-05T10:20:30.000+0000", {{"d1", "document"}});
    // The outer optional tells whether the handler was called and the inner one carries its error.
    // A run that never answers fails the wait after 30 seconds, and value_or then returns "no
    // error" so that the test can go on.
    auto fetch = [] {
        OVStatusMessagesSynchronizer synchronizer;
        std::optional<std::optional<OVError>> result;
        synchronizer.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &error) { result = error; });
        EXPECT_TRUE(TestWait::until([&] { return result.has_value(); }, 30000));
        // Lets events still queued after the answer run while the synchronizer exists; it is
        // destroyed on return.
        TestWait::processEventsFor(30);
        return result.value_or(std::nullopt);
    };
    ASSERT_FALSE(fetch());
    EXPECT_EQ(QUrlQuery(server.notifications().lastQuery()).queryItemValue("dryRun"), "true");
    EXPECT_EQ(ids(), QStringList({"m1"}));
    // A message that has just been mirrored counts as new.
    EXPECT_EQ(CoreDataHelper::countNewMessages(context()), 1);
    const QString releaseID = OVPreferences::sharedInstance()->stringForKey("recentNotificationReleaseID");
    EXPECT_FALSE(releaseID.isEmpty());

    // Cleared first, so that an empty value after the failing run proves that this run stored
    // none.
    OVPreferences::sharedInstance()->resetValueForKey(QStringLiteral("recentNotificationReleaseID"));
    // Valid JSON without a "notifications" field, the "no list" case of the test above, this time
    // over the network.
    server.notifications().setAnswer(LocalHttpResponse::json(QByteArray(R"({"items":[]})")));
    EXPECT_TRUE(fetch().has_value());
    EXPECT_EQ(ids(), QStringList({"m1"}));
    EXPECT_TRUE(OVPreferences::sharedInstance()->stringForKey("recentNotificationReleaseID").isEmpty());
}

// One synchronizer, as the app keeps one, run again after the server's list changed.
TEST_F(StatusMessagesMirror, ASecondRunOfTheSameSynchronizerStoresTheNewList)
{
    OperatorServer server;
    ASSERT_TRUE(server.isListening());
    OperatorServer::signInSecondGeneration();
    server.notifications().addNotification("m1", "Gate", "Gate 4", "2024-03-05T10:20:30.000+0000", {});
    OVStatusMessagesSynchronizer synchronizer;
    // Captures the synchronizer by reference, so what the first run left in it is still there in
    // the second. The release id is cleared before each run, so neither starts from a remembered
    // one.
    auto fetch = [&] {
        OVPreferences::sharedInstance()->resetValueForKey(QStringLiteral("recentNotificationReleaseID"));
        std::optional<std::optional<OVError>> result;
        synchronizer.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &error) { result = error; });
        EXPECT_TRUE(TestWait::until([&] { return result.has_value(); }, 30000));
        TestWait::processEventsFor(30);
        return result.value_or(std::nullopt);
    };
    ASSERT_FALSE(fetch());
    EXPECT_EQ(ids(), QStringList({"m1"}));
    // The crew reads the message between the runs.
    message("m1")->setIsNew(false);
    // Saved, so the second run starts from a store in which m1 is already read.
    ASSERT_TRUE(context()->save());
    server.notifications().removeNotification("m1");
    // The same id comes back with another title and text, which makes it an update of the stored
    // message, while m2 is new.
    server.notifications().addNotification("m1", "Gate changed", "Gate 5", "2024-03-05T10:20:30.000+0000", {});
    server.notifications().addNotification("m2", "Stand", "Stand 7", "2024-03-06T10:20:30.000+0000", {});
    // If the second run used the list of the first again, m2 would be missing and m1 would still
    // be called "Gate".
    ASSERT_FALSE(fetch());
    EXPECT_EQ(ids(), QStringList({"m1", "m2"}));
    EXPECT_EQ(message("m1")->title(), QStringLiteral("Gate changed"));
}

// Stands in for the app's alerts: it counts banners, swallows plain alerts and answers a
// confirmation with "no" at once, so no caller is left waiting.
class StatusMessagesBanner : public OVAlertPresenter
{
public:
    int banners = 0;
    void showAlertWithTitle(const QString &, const QString &) override {}
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &, std::function<void(bool)> completion) override
    {
        completion(false);
    }
    void showMessageAlertOnTop() override { ++banners; }
};

// Adds to the mirror's helpers what the handler reaches through global access points: the alert
// presenter and the source of the status messages.
class NotificationHandlerStore : public StatusMessagesMirror
{
protected:
    void SetUp() override
    {
        StatusMessagesMirror::SetUp();
        OVAlertPresenter::setCurrent(&banner);
        // The handler stores messages only while this is off; the end of the test turns it on to
        // show the other side.
        OVPreferences::sharedInstance()->setIsOAuthEnabled(false);
        // Reads the member at each call, so a test just assigns a new list before it calls the
        // handler.
        OVNewsSyncHooks::shared().lastStatusMessages = [this] { return status; };
    }
    void TearDown() override
    {
        // Both access points refer to this fixture. They are released before it is destroyed, or a
        // later test would call into a dead object.
        OVNewsSyncHooks::shared().lastStatusMessages = {};
        OVAlertPresenter::setCurrent(nullptr);
        StatusMessagesMirror::TearDown();
    }
    StatusMessagesBanner banner;
    std::optional<QList<OVStatusMessage>> status;
};

TEST_F(NotificationHandlerStore, RemoteAlertsAndStatusMessagesBecomeMessages)
{
    OVNotificationHandler handler;
    struct Case
    {
        const char *name;
        QVariantMap userInfo;
        bool stored;
    };
    // Only an alert that is plain text inside an "aps" dictionary is stored. The dictionary form
    // is left out even though it has a body.
    const Case cases[] = {
        {"no aps", {{"alert", "x"}}, false},
        {"aps no dictionary", {{"aps", "x"}}, false},
        {"dictionary alert", {{"aps", QVariantMap{{"alert", QVariantMap{{"body", "Gate 4"}}}}}}, false},
        {"text alert", {{"aps", QVariantMap{{"alert", "Gate 4"}}}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each case, so the expectation is a difference and does not depend on
        // the cases before it.
        const qsizetype before = ids().size();
        const int banners = banner.banners;
        handler.handleRemoteNotificationWithUserInfo(c.userInfo);
        // Gives queued work time to run before counting, also where nothing should arrive, so that
        // a late message would be noticed.
        TestWait::processEventsFor(30);
        EXPECT_EQ(ids().size(), before + (c.stored ? 1 : 0));
        EXPECT_EQ(banner.banners, banners + (c.stored ? 1 : 0));
    }
    const QList<OVManagedObject *> plain = CoreDataHelper::getObjectsForEntity(Message::entityName(), QString(), true, context());
    ASSERT_EQ(plain.size(), 1);
    // A push alert is stored as plain text with type 0, while a status message arrives as base64
    // and gets type 1.
    EXPECT_EQ(static_cast<Message *>(plain.first())->text(), "Gate 4");
    EXPECT_EQ(static_cast<Message *>(plain.first())->type().toInt(), 0);

    // Status messages: new ones stored with their attachments; a known id only loses "new"; an
    // id without a readable text is skipped.
    OVStatusMessage first = statusMessageOf("s1", "Runway", OVUtilities::base64FromString("Runway 27 closed"));
    first.setAttachments({{"d1", "document"}});
    // Just s1 has a readable text: s2 has none, and the base64 of s3 lacks its last character.
    status = QList<OVStatusMessage>{first, statusMessageOf("s2", "No text", QString()), statusMessageOf("s3", "Bad", "R2F0ZSA")};
    handler.handleServerStatusDidChange();
    TestWait::processEventsFor(30);
    ASSERT_NE(message("s1"), nullptr);
    EXPECT_EQ(message("s1")->type().toInt(), 1);
    EXPECT_TRUE(message("s1")->isNew().toBool());
    EXPECT_EQ(attachmentsOf("s1"), QStringList({"d1=document"}));
    EXPECT_EQ(message("s2"), nullptr);
    EXPECT_EQ(message("s3"), nullptr);
    // Same id with another title and text. The handler takes over neither, so the title stays
    // "Runway" and only the new mark falls; changed contents are the mirror's business.
    status = QList<OVStatusMessage>{statusMessageOf("s1", "Changed", OVUtilities::base64FromString("other"))};
    handler.handleServerStatusDidChange();
    EXPECT_FALSE(message("s1")->isNew().toBool());
    EXPECT_EQ(message("s1")->title(), "Runway");
    // Deleted by the crew, listed still: stored again, as new.
    context()->deleteObject(message("s1"));
    ASSERT_TRUE(context()->save());
    // The status list is unchanged and still names s1, but no stored message has that id now, so
    // it is treated as a first arrival.
    handler.handleServerStatusDidChange();
    ASSERT_NE(message("s1"), nullptr);
    EXPECT_TRUE(message("s1")->isNew().toBool());

    // With a second-generation server the handler stores nothing.
    OVPreferences::sharedInstance()->setIsOAuthEnabled(true);
    const qsizetype count = ids().size();
    handler.handleRemoteNotificationWithUserInfo({{"aps", QVariantMap{{"alert", "Gate 9"}}}});
    // s9 is unknown and readable, so with the preference off it would be stored; the unchanged
    // count is due to the preference alone.
    status = QList<OVStatusMessage>{statusMessageOf("s9", "New", OVUtilities::base64FromString("n"))};
    handler.handleServerStatusDidChange();
    EXPECT_EQ(ids().size(), count);
}

} // namespace
