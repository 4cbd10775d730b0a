#include "AppCoreFixture.h"

#include "platform/application/OVSingleInstance.h"

#include <QLocalSocket>

class SingleInstance : public AppCoreFixture
{
protected:
    QString serverName() const { return OVSingleInstance::defaultServerName(); }
};

TEST_F(SingleInstance, SecondLaunchHandsItsLinksToTheRunningApp)
{
    OVSingleInstance primary(serverName());
    ASSERT_TRUE(primary.listen());
    QStringList received;
    QObject::connect(&primary, &OVSingleInstance::urlReceived, [&](const QString &url) { received << url; });

    OVSingleInstance second(serverName());
    EXPECT_FALSE(second.listen()) << "only one instance listens";

    // The sender blocks on its socket, so it runs on a worker while this thread serves the server.
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        sent = OVSingleInstance::sendToRunningInstance(serverName(), {"orvanta://documentation/viewer?serverid=1",
                                                                      "orvanta://config?x=1\norvanta://injected"});
    });
    EXPECT_TRUE(waitFor([&] { return received.size() == 2; }));
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(received, (QStringList{"orvanta://documentation/viewer?serverid=1", "orvanta://config?x=1orvanta://injected"}));
}

TEST_F(SingleInstance, OversizedMessagesAreDropped)
{
    OVSingleInstance primary(serverName());
    ASSERT_TRUE(primary.listen());
    QStringList received;
    QObject::connect(&primary, &OVSingleInstance::urlReceived, [&](const QString &url) { received << url; });
    std::thread sender([&] {
        OVSingleInstance::sendToRunningInstance(serverName(), {QString(OVSingleInstance::maximumMessageBytes + 10, 'a')});
    });
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    drainEvents();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(SingleInstance, NoRunningInstanceMeansNoHandOver)
{
    EXPECT_FALSE(OVSingleInstance::sendToRunningInstance(serverName() + "-absent", {"orvanta://x"}, 200));
}
