#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "news/OVMessageDataModel.h"
#include "news/OVStatusMessagesSynchronizer.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <gtest/gtest.h>

namespace {

class MessageModel : public TestAppHomeFixture
{
protected:
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    static Message *stored(const QString &id, int type, int minutesAgo, bool hidden = false, bool isNew = true)
    {
        Message *message = Message::insertMessageIntoContext(context());
        message->setOvUIID(id);
        message->setType(type);
        message->setText(type == 1 ? OVUtilities::base64FromString(id) : id);
        message->setTimestamp(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        message->setIsHidden(hidden);
        message->setIsNew(isNew);
        return message;
    }
    static QStringList idsOf(const QList<Message *> &messages)
    {
        QStringList ids;
        for (const Message *message : messages)
            ids.append(message->ovUIID());
        return ids;
    }
    static QStringList layout(OVMessageDataModel &model)
    {
        QStringList lines;
        for (const auto &[title, messages] : model.groupedMessages())
            lines.append(title + ": " + idsOf(messages).join(','));
        return lines;
    }
    // The main context's queued save has run.
    static bool saved() { return TestWait::until([] { return !context()->hasChanges(); }); }
    // What the store file holds, read as after a restart.
    static QStringList storedAfterRestart()
    {
        TestAppHome::runResetHooks();
        QStringList lines;
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Message::entityName(), QString(), true, context())) {
            const auto *message = static_cast<Message *>(object);
            lines.append(message->ovUIID() + (message->isHidden().toBool() ? " hidden" : "") + (message->isNew().toBool() ? " new" : ""));
        }
        lines.sort();
        return lines;
    }
};

TEST_F(MessageModel, SectionsInTheirOrderNewestFirstHiddenIncluded)
{
    {
        OVMessageDataModel model;
        EXPECT_TRUE(model.groupedMessages().isEmpty());
    }
    // Inserted so that the first one met is a status message: the order stays push, then status.
    stored("s-old", 1, 30);
    stored("p-new", 0, 1, true);
    stored("s-new", 1, 2, true);
    stored("p-old", 0, 50);
    stored("other", 7, 0);
    ASSERT_TRUE(context()->save());
    OVMessageDataModel model;
    EXPECT_EQ(layout(model), QStringList({"PUSH messages: p-new,p-old", "Server status messages: s-new,s-old"}));

    context()->deleteObject(CoreDataHelper::messageForMessageId("p-new", context()));
    context()->deleteObject(CoreDataHelper::messageForMessageId("p-old", context()));
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(layout(model), QStringList({"Server status messages: s-new,s-old"}));
}

TEST_F(MessageModel, MarkAsReadSavesOnlyANewMessage)
{
    Message *read = stored("read", 0, 1, false, false);
    Message *fresh = stored("fresh", 1, 2);
    ASSERT_TRUE(context()->save());
    OVMessageDataModel model;
    read->setTitle("unsaved edit");
    model.markAsRead(read);
    TestWait::processEventsFor(50);
    EXPECT_TRUE(context()->hasChanges()); // nothing was saved
    context()->rollback();
    model.markAsRead(fresh);
    EXPECT_FALSE(fresh->isNew().toBool());
    ASSERT_TRUE(saved());
    EXPECT_EQ(storedAfterRestart(), QStringList({"fresh", "read"}));
}

TEST_F(MessageModel, RemovalByGenerationIsSaved)
{
    for (const bool secondGeneration : {true, false}) {
        SCOPED_TRACE(secondGeneration ? "second generation" : "first generation");
        OVPreferences::sharedInstance()->setIsOAuthEnabled(secondGeneration);
        stored("a", 1, 1);
        stored("b", 0, 2);
        stored("c", 1, 3);
        ASSERT_TRUE(context()->save());
        {
            OVMessageDataModel model;
            model.deleteMessage(CoreDataHelper::messageForMessageId("a", context()));
            model.deleteMessages({CoreDataHelper::messageForMessageId("b", context())});
            ASSERT_TRUE(saved());
        }
        const QStringList after = storedAfterRestart();
        EXPECT_EQ(after, secondGeneration ? QStringList({"a hidden new", "b hidden new", "c new"}) : QStringList({"c new"}));
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Message::entityName(), QString(), true, context()))
            context()->deleteObject(object);
        ASSERT_TRUE(context()->save());
    }
}

TEST_F(MessageModel, ChangesOfARunReachTheModelWithSignalsAround)
{
    OVPreferences::sharedInstance()->setIsOAuthEnabled(true);
    OVMessageDataModel model;
    EXPECT_TRUE(model.groupedMessages().isEmpty());
    QStringList order;
    QObject::connect(&model, &OVMessageDataModel::objectWillChange, [&] { order.append("will"); });
    QObject::connect(&model, &OVMessageDataModel::didChange, [&] { order.append("did:" + QString::number(model.groupedMessages().size())); });

    // A status-messages run stores on its child context and pushes into the main one.
    std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    auto run = [&](const QByteArray &json) {
        child->performBlockAndWait([&] {
            OVStatusMessagesSynchronizer synchronizer;
            EXPECT_FALSE(synchronizer.parseNotificationsInContext(json, child.get()));
            EXPECT_TRUE(OVPersistency::sharedPersistency()->saveChildContext(child.get()));
        });
    };
    run(R"({"notifications":[{"guid":"m1","title":"Gate","message":"Gate 4","created_at":"2024-03-05T10:20:30.000+0000"}]})");
    ASSERT_TRUE(TestWait::until([&] { return order.contains("did:1"); }));
    EXPECT_EQ(order, QStringList({"will", "did:1"}));
    EXPECT_EQ(layout(model), QStringList({"Server status messages: m1"}));

    order.clear();
    run(R"({"notifications":[]})");
    ASSERT_TRUE(TestWait::until([&] { return order.contains("did:0"); }));
    EXPECT_TRUE(model.groupedMessages().isEmpty());
}

}
