/*
 * Checks a shared notification center whose observers belong to an owner object and may be
 * narrowed by name and by sender. Plain observers run on the posting thread, inside the post,
 * while main queue observers and main queue posts go through the GUI thread's event loop when they
 * come from a worker. Handlers here refer to local variables and the center outlives a test, so
 * each test ends with its observers removed or their owner destroyed.
 */
#include "platform/foundation/OVNotificationCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Runs the GUI thread's event loop until the condition holds or five seconds pass.
bool processEventsUntilDelivered(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before any event is handled, so a delivery that has already happened
    // returns at once. The 20 ms bound one pass of event handling, so a busy loop still comes back
    // to test the time.
    while (!condition() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

}

TEST(FoundationNotificationCenter, DeliversByNameWithUserInfoAndStopsWhenOwnerIsDestroyed)
{
    auto *center = OVNotificationCenter::defaultCenter();
    auto owner = std::make_unique<QObject>();
    QList<OVNotification> received;
    center->addObserver(owner.get(), "serverStatusChanged", [&](const OVNotification &n) { received.append(n); });

    center->postNotification("serverStatusChanged", nullptr, {{"code", 7}});
    center->postNotification("colorSchemaChanged");
    // No event loop has run since the posts: the handler was called before postNotification()
    // returned. The second post has another name and adds nothing.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].name, QStringLiteral("serverStatusChanged"));
    EXPECT_EQ(received[0].userInfo.value("code").toInt(), 7);

    owner.reset();
    center->postNotification("serverStatusChanged");
    EXPECT_EQ(received.size(), 1);
}

TEST(FoundationNotificationCenter, SenderFilterAndEmptyNameObserveAsAsked)
{
    auto *center = OVNotificationCenter::defaultCenter();
    QObject owner;
    QObject senderA;
    auto senderB = std::make_unique<QObject>();
    int fromA = 0;
    int fromB = 0;
    QStringList all;
    center->addObserver(&owner, "DocumentStructureDidChange", [&](const OVNotification &) { ++fromA; }, &senderA);
    center->addObserver(&owner, "DocumentStructureDidChange", [&](const OVNotification &) { ++fromB; }, senderB.get());
    center->addObserver(&owner, QString(), [&](const OVNotification &n) { all.append(n.name); });

    center->postNotification("DocumentStructureDidChange", &senderA);
    center->postNotification("DocumentStructureDidChange", nullptr);
    center->postNotification("OVUserDidLoginNotification", senderB.get());
    // Only the first post matches both the name and sender A. The post without a sender does not
    // pass a sender filter, and the one from sender B has another name, so B's count stays 0 while
    // the observer with the empty name hears all three.
    EXPECT_EQ(fromA, 1);
    EXPECT_EQ(fromB, 0);
    EXPECT_EQ(all, (QStringList{"DocumentStructureDidChange", "DocumentStructureDidChange", "OVUserDidLoginNotification"}));

    // A sender filter on an object that has gone matches nothing, not a new object at its address.
    senderB.reset();
    center->postNotification("DocumentStructureDidChange", nullptr);
    EXPECT_EQ(fromB, 0);
    // The owner is declared before the counters and so outlives them; removing its observers here
    // keeps a handler from being called with references to variables that are gone.
    center->removeObserver(&owner);
}

TEST(FoundationNotificationCenter, HandlersMayRemoveObserversDuringDelivery)
{
    auto *center = OVNotificationCenter::defaultCenter();
    QObject owner;
    int first = 0;
    int second = 0;
    int secondToken = 0;
    // Both tokens are captured by reference because they get their values only when addObserver()
    // returns; the handler runs later, during the post, and reads them then.
    int firstToken = center->addObserver(&owner, "OVUserWillLogoutNotification", [&](const OVNotification &) {
        ++first;
        center->removeObserver(firstToken);
        center->removeObserver(secondToken);
    });
    secondToken = center->addObserver(&owner, "OVUserWillLogoutNotification", [&](const OVNotification &) { ++second; });

    center->postNotification("OVUserWillLogoutNotification");
    center->postNotification("OVUserWillLogoutNotification");
    EXPECT_EQ(first, 1);
    // The second observer is removed before its turn in the delivery under way, so even the first
    // post must skip it.
    EXPECT_EQ(second, 0);

    // An owner destroyed from inside its own handler.
    auto *doomed = new QObject;
    int calls = 0;
    center->addObserver(doomed, "OVTabBadgeDidChangeNotification", [&](const OVNotification &) {
        ++calls;
        // The count is raised before the owner goes, and nothing is touched after the delete. The
        // second post then finds no observer, which leaves the count at 1.
        delete doomed;
    });
    center->postNotification("OVTabBadgeDidChangeNotification");
    center->postNotification("OVTabBadgeDidChangeNotification");
    EXPECT_EQ(calls, 1);
}

TEST(FoundationNotificationCenter, MainQueueDeliveryFromWorkerThreadRunsOnGuiThread)
{
    auto *center = OVNotificationCenter::defaultCenter();
    QObject owner;
    std::atomic<int> direct{0};
    std::atomic<bool> directOnWorker{false};
    std::atomic<int> main{0};
    // Starts as true and is only ever narrowed, so one delivery on the wrong thread or without the
    // user info leaves it false. It means something only together with main being 1.
    std::atomic<bool> mainOnGui{true};
    QThread *gui = QCoreApplication::instance()->thread();
    center->addObserver(&owner, "OVUserDidLogoutNotification", [&](const OVNotification &) {
        ++direct;
        directOnWorker = QThread::currentThread() != gui;
    });
    center->addMainQueueObserver(&owner, "OVUserDidLogoutNotification", [&](const OVNotification &n) {
        ++main;
        mainOnGui = mainOnGui && QThread::currentThread() == gui && n.userInfo.value("user") == "pilot";
    });
    std::atomic<int> posted{0};
    std::atomic<bool> postedOnGui{false};
    center->addObserver(&owner, "TransferDocumentStructureDidChange", [&](const OVNotification &) {
        ++posted;
        postedOnGui = QThread::currentThread() == gui;
    });

    std::unique_ptr<QThread> worker(QThread::create([&] {
        center->postNotification("OVUserDidLogoutNotification", nullptr, {{"user", "pilot"}});
        center->postNotificationOnMainQueue("TransferDocumentStructureDidChange");
    }));
    worker->start();
    // This wait blocks the GUI thread without running its event loop, so queued deliveries cannot
    // slip in before the check that posted is still 0.
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_EQ(direct, 1);
    EXPECT_TRUE(directOnWorker);
    EXPECT_EQ(posted, 0) << "a queued post waits for the GUI thread's event loop";

    EXPECT_TRUE(processEventsUntilDelivered([&] { return main == 1 && posted == 1; }));
    EXPECT_TRUE(mainOnGui);
    EXPECT_TRUE(postedOnGui);
    center->removeObserver(&owner);
}

TEST(FoundationNotificationCenter, QueuedDeliveryIsDroppedForObserverRemovedMeanwhile)
{
    auto *center = OVNotificationCenter::defaultCenter();
    auto owner = std::make_unique<QObject>();
    int calls = 0;
    center->addMainQueueObserver(owner.get(), "colorSchemaChanged", [&](const OVNotification &) { ++calls; });
    std::unique_ptr<QThread> worker(QThread::create([&] { center->postNotification("colorSchemaChanged"); }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    // The worker has ended, so its delivery is already queued; the owner goes before the event
    // loop gets a chance to hand it over.
    owner.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}
