// A peer's command message, as the session hands it over, is parsed on a worker: the main queue
// keeps running while it is read, only the command's handling runs there, and a message that is
// no command (past the attribute budget, or larger than any command) is logged and dropped.
#include "core/OVDeviceLinkNames.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peersession/OVPeerSessionPeerID.h"
#include "platform/xml/OVXMLAttributeBudget.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"
#include "transfer/devices/OVBriefingIOSDeviceCommunication.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QByteArray peerMessageAttributes(int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "='v'";
    return attributes;
}

QByteArray peerMessageCommand(const QByteArray &extra)
{
    return "<?xml version='1.0'?><OVMessage>" + extra + "<Command>refusedEditingActiveBriefing</Command></OVMessage>";
}

class PeerMessageOffMainThread : public TestAppHomeFixture
{
protected:
    void send(const QByteArray &data)
    {
        OVNotificationCenter::defaultCenter()->postNotification(
            OVDeviceLinkNames::peerSessionDidReceiveDataNotification(), nullptr,
            {{QStringLiteral("peerID"), QVariant::fromValue(OVPeerSessionPeerID())}, {QStringLiteral("data"), data}});
    }
};

TEST_F(PeerMessageOffMainThread, TheMainQueueRunsWhileAMessageIsReadAndOnlyTheCommandRunsThere)
{
    OVBriefingIOSDeviceCommunication communication;
    QStringList finished;
    bool onMainThread = false;
    QObject::connect(&communication, &OVBriefingIOSDeviceCommunication::workflowDidFinishWithMessage, &communication,
                     [&](const QString &message) {
                         finished << message;
                         onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                     });
    // A command with two elements at the attribute limit: within the budget, and a second or so
    // of libxml2's comparisons. A timer queued after it fires before it is handled.
    QByteArray slow;
    for (int i = 0; i < 2; ++i)
        slow += "<a" + peerMessageAttributes(OVXMLAttributeBudget::maximumAttributesPerElement - 1) + "/>";
    send(peerMessageCommand(slow));
    bool timerRan = false;
    bool timerRanFirst = false;
    QTimer::singleShot(0, &communication, [&] {
        timerRan = true;
        timerRanFirst = finished.isEmpty();
    });
    ASSERT_TRUE(TestWait::until([&] { return finished.size() == 1; }, 60000));
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(timerRanFirst);
    EXPECT_TRUE(onMainThread);
}

TEST_F(PeerMessageOffMainThread, AMessageThatIsNoCommandIsLoggedAndDropped)
{
    TestLogCapture log;
    OVBriefingIOSDeviceCommunication communication;
    int finished = 0;
    QObject::connect(&communication, &OVBriefingIOSDeviceCommunication::workflowDidFinishWithMessage, &communication,
                     [&] { ++finished; });
    // An element of 40,000 attributes in UTF-16 (under the bound of a command's size), which the
    // budget counted as no attributes at all when it read the bytes as UTF-8.
    const QByteArray ascii = peerMessageCommand("<a" + peerMessageAttributes(40000) + "/>")
                                 .replace("<?xml version='1.0'?>", "<?xml version='1.0' encoding='UTF-16'?>");
    QByteArray wide("\xFF\xFE", 2);
    for (char c : ascii)
        wide.append(c).append('\0');
    ASSERT_LT(wide.size(), 1024 * 1024);
    send(wide);
    ASSERT_TRUE(TestWait::until([&] { return log.contains(OVXMLAttributeBudget::exceededMessage()); }, 30000));
    // Larger than any command, even one that would read.
    send(peerMessageCommand(QByteArray(2 * 1024 * 1024, ' ')));
    ASSERT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("larger than any command")); }));
    // A plain command still runs, after the two.
    send(peerMessageCommand({}));
    ASSERT_TRUE(TestWait::until([&] { return finished == 1; }));
    EXPECT_EQ(finished, 1);
}

} // namespace
