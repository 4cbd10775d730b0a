#include "TransferTestSupport.h"

#include "platform/foundation/OVDispatchQueue.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVProtocolMessageHandlerDelegate.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// What a delegate saw, kept apart from the delegate so that it can be read after the delegate
// is gone.
struct TransferHandlerDelegateTrace
{
    std::atomic<bool> entered{false};
    std::atomic<int> inside{0};
    std::atomic<bool> usedAfterGone{false};
    std::atomic<bool> gone{false};
    std::atomic<int> sent{0};
};

// A transport on a queue of its own whose hand-over to the queue takes a while, as a busy
// connection thread would.
class TransferSlowDelegate : public OVProtocolMessageHandlerDelegate
{
public:
    explicit TransferSlowDelegate(std::shared_ptr<TransferHandlerDelegateTrace> trace) : m_trace(std::move(trace)) {}
    ~TransferSlowDelegate() override
    {
        m_trace->gone = true;
        m_queue.reset();
    }

    void sendData(const QByteArray &) override { ++m_trace->sent; }
    void sendRawData(const QByteArray &) override { ++m_trace->sent; }
    void setReceivingRawTransferData(bool, qint64) override {}
    void setRequestID(const QString &) override {}
    void startPingTimer() override {}
    void restartPingListener() override {}
    void stopPingSendingTimer() override {}
    bool isTCPConnected() const override { return true; }
    bool hasTCPSession() const override { return true; }
    void disconnect() override {}
    void setConnectedDeviceName(const QString &) override {}
    bool isOnConnectionQueue() const override { return m_queue->isCurrent(); }
    void runOnConnectionQueue(std::function<void()> work) override
    {
        // The trace is held here: it outlives this delegate if the delegate goes meanwhile.
        const std::shared_ptr<TransferHandlerDelegateTrace> trace = m_trace;
        OVDispatchQueue *queue = m_queue.get();
        ++trace->inside;
        trace->entered = true;
        QThread::msleep(300);
        if (trace->gone)
            trace->usedAfterGone = true;
        else
            queue->async(std::move(work));
        --trace->inside;
    }
    void runOnConnectionQueueAfter(int milliseconds, std::function<void()> work) override
    {
        m_queue->after(milliseconds, std::move(work));
    }

private:
    std::shared_ptr<TransferHandlerDelegateTrace> m_trace;
    std::unique_ptr<OVDispatchQueue> m_queue = std::make_unique<OVDispatchQueue>(QStringLiteral("slow.transport"));
};

class TransferHandlerDelegate : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVPreferences::sharedInstance()->setSignedInUser(QStringLiteral("alpha"));
        // Nobody listens on this port; the advertising only has to go somewhere harmless.
        transferUseFreeDiscoveryPorts();
    }

    // A session with a raw peer, accepted on this side.
    OVDeviceConnectionManager *openSession(TransferRawPeer &peer)
    {
        OVDeviceConnectionManager *manager = OVDeviceConnectionManager::shared();
        manager->startSendingBroadcastMessagesAndCreateTCPServer();
        manager->waitForQueue();
        EXPECT_TRUE(peer.connectTo(manager->serverPort()));
        peer.sendMessage(0, {{"DeviceName", "eve (1)"}});
        EXPECT_EQ(peer.waitForStatus(3).value("Status", -1), 3);
        EXPECT_TRUE(TestWait::until([manager] { return manager->isTCPConnected(); }));
        return manager;
    }

    TransferRecordingPresenter presenter;
};

TEST_F(TransferHandlerDelegate, ClearingTheDelegateWaitsForACallInProgressOnAnotherThread)
{
    OVProtocolMessageHandlerImpl handler;
    auto trace = std::make_shared<TransferHandlerDelegateTrace>();
    auto *delegate = new TransferSlowDelegate(trace);
    handler.setDelegate(delegate);

    // A sender on its own thread hops to the transport's queue...
    std::thread sender([&handler] { handler.sendCustomMessage(QStringLiteral("briefing"), {{"MessageType", "2"}}); });
    ASSERT_TRUE(TestWait::until([&trace] { return trace->entered.load(); }));
    // ...while the transport goes away: once cleared, nobody may still be inside it.
    handler.setDelegate(nullptr);
    EXPECT_EQ(trace->inside.load(), 0) << "the delegate was cleared while another thread still used it";
    delete delegate;
    sender.join();
    EXPECT_FALSE(trace->usedAfterGone.load());
    // The work reached the queue: it sent the message if it ran before the delegate was cleared.
    const int sent = trace->sent.load();
    EXPECT_LE(sent, 1);

    // Without a delegate the handler's operations do nothing, from any thread.
    std::thread late([&handler] {
        handler.sendCustomMessage(QStringLiteral("briefing"), {});
        handler.closeConnectionAfterLoss();
    });
    late.join();
    EXPECT_EQ(trace->sent.load(), sent);
}

// The session's connection is lost in every way while the shared manager is dropped: a peer
// that cuts in the middle of a message, one that cuts right after offering a file (its payload
// is due 1.0 s later on the connection queue), one that closes properly, one that cuts while
// pings are due. Nothing may crash, and a new manager opens a session afterwards.
TEST_F(TransferHandlerDelegate, ASessionLostWhileTheManagerIsDroppedHarmsNothing)
{
    const QByteArray file("PK\x03\x04 payload", 12);
    const std::vector<std::function<void(TransferRawPeer &, OVDeviceConnectionManager *)>> endings = {
        [](TransferRawPeer &peer, OVDeviceConnectionManager *) { peer.send("{\"Status\":1,\"Custom"); },
        [&file](TransferRawPeer &peer, OVDeviceConnectionManager *manager) {
            manager->protocolMessageHandler()->sendFile(file, QStringLiteral("brief.zip"), QStringLiteral("briefing"));
            const nlohmann::json offer = peer.waitForStatus(7);
            peer.sendMessage(5, {{"RequestId", offer["CustomProperties"].value("RequestId", std::string())}});
            // Wait until the JSON copy came: the raw payload is queued now.
            peer.waitForStatus(1);
        },
        [](TransferRawPeer &peer, OVDeviceConnectionManager *) { peer.sendMessage(10); },
        [](TransferRawPeer &peer, OVDeviceConnectionManager *manager) {
            manager->protocolMessageHandler()->sendPingMessage();
            peer.sendMessage(9);
        },
    };
    for (int round = 0; round < 3; ++round) {
        for (size_t ending = 0; ending < endings.size(); ++ending) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", ending " << ending);
            auto peer = std::make_unique<TransferRawPeer>();
            OVDeviceConnectionManager *manager = openSession(*peer);
            endings[ending](*peer, manager);
            // The peer cuts; the manager goes while its queue handles the loss.
            peer.reset();
            OVDeviceConnectionManager::resetShared();
        }
    }

    TransferRawPeer peer;
    OVDeviceConnectionManager *manager = openSession(peer);
    EXPECT_TRUE(manager->isTCPConnected());
    EXPECT_EQ(presenter.requests.size(), int(endings.size()) * 3 + 1);
}

} // namespace
