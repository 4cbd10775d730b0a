// A peer's command messages over the radio session, between real processes: this device is the
// app as app/main.cpp builds it in radio mode, signed in by clicks; two other devices (the
// transfer peer program, each a process of its own running the app's session) are let in by the
// crew's "Accept". One sends what is no command (an element of 40,000 attributes in UTF-16, and a
// message larger than any command): each is dropped and logged, and the window goes on answering.
// The other sends a command that takes libxml2 a while to read: the window answers clicks while
// it is read, and the command then runs as before.
#include "core/OVDeviceLinkNames.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/xml/OVXMLAttributeBudget.h"
#include "preferences/OVPreferences.h"
#include "support/AssembledApp.h"
#include "support/FixtureBuilders.h"
#include "support/HostileTexts.h"
#include "support/TestLogCapture.h"
#include "support/TransferPeerProcess.h"
#include "support/WindowInput.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVPeerSessionSettings.h"
#include "shell/SceneDelegate.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"

#include <QDir>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <atomic>
#include <gtest/gtest.h>

namespace {

const QString kPeerRoadRefusedAlert =
    QStringLiteral("Error: Briefing was refused. Maybe there is already an activated briefing on the target device.");

QByteArray peerRoadCommand(const QByteArray &extra, const QByteArray &declaration = "<?xml version='1.0'?>")
{
    return declaration + "<OVMessage>" + extra + "<Command>refusedEditingActiveBriefing</Command></OVMessage>";
}

class HostilePeerMessageRoad : public AssembledAppFixture
{
protected:
    void SetUp() override
    {
        AssembledAppFixture::SetUp();
        ASSERT_TRUE(m_files.isValid());
        // Asked past the fake server's proxy.
        QUdpSocket probe;
        probe.setProxy(QNetworkProxy::NoProxy);
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        m_port = QString::number(probe.localPort());
        m_group = QStringLiteral("239.255.161.%1").arg(QRandomGenerator::global()->bounded(1, 250));
    }
    void TearDown() override
    {
        if (m_arrivals)
            OVNotificationCenter::defaultCenter()->removeObserver(m_arrivals);
        for (auto &peer : m_peers)
            peer->command(QStringLiteral("quit"));
        m_peers.clear();
        AssembledAppFixture::TearDown();
        OVMultiPeerHandler::resetShared();
    }
    // Signed in by clicks, in radio mode on the test's own group and port.
    void startInRadioMode()
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setString(m_group, OVPeerSessionSettings::multicastGroupKey());
        preferences->setString(m_port, OVPeerSessionSettings::discoveryPortKey());
        preferences->setString(QStringLiteral("200"), OVPeerSessionSettings::discoveryIntervalKey());
        ASSERT_NE(startApp(Generation::Second, QSize(1280, 800),
                           {{QStringLiteral("MultiPeerModeEnabled"), QStringLiteral("true")},
                            {QStringLiteral("TcpModeEnabled"), QStringLiteral("false")}}),
                  nullptr);
        ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        m_arrivals = OVNotificationCenter::defaultCenter()->addObserver(
            nullptr, OVDeviceLinkNames::peerSessionDidReceiveDataNotification(), [this](const OVNotification &) { ++m_arrived; });
    }
    // A device of its own that finds this one and asks to connect; the crew accepts on the window.
    TransferPeerProcess *connectPeer(const QString &user, const QString &deviceID)
    {
        m_peers.push_back(std::make_unique<TransferPeerProcess>(QStringList{"--user", user, "--radio-group", m_group, "--radio-discovery-port",
                                                                            m_port, "--radio-interval", "200", "--radio-device-id", deviceID}));
        TransferPeerProcess *peer = m_peers.back().get();
        EXPECT_TRUE(peer->isReady());
        peer->command(QStringLiteral("radio-start"));
        const QString started = peer->waitFor(QStringLiteral("radio-started"), 10000);
        EXPECT_FALSE(started.isEmpty()) << peer->events().join('\n').toStdString();
        const QString peerKey = started.section(QLatin1Char(' '), 1, 1);
        peer->command(QStringLiteral("radio-browse"));
        const QString myKey = OVMultiPeerHandler::shared()->myPeerId().peerKey();
        const bool found = waitFor([&] {
            peer->command(QStringLiteral("radio-found"));
            return peer->waitFor(QStringLiteral("radio-found"), 2000).contains(myKey);
        }, 20000);
        EXPECT_TRUE(found) << myKey.toStdString() << "\n" << peer->events().join('\n').toStdString();
        peer->command(QStringLiteral("radio-invite ") + myKey);
        // "Orvanta Dev: bravo (BRAVO000) wants to establish a connection": the name the peer gives.
        const QString request = QStringLiteral("Orvanta Dev: %1 ").arg(user);
        EXPECT_TRUE(waitFor([&] {
            const QStringList alerts = visibleAlerts();
            return alerts.size() == 1 && alerts.first().startsWith(request) && alerts.first().endsWith(QStringLiteral(" wants to establish a connection"));
        }, 15000)) << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(clickAlertButton(QStringLiteral("Accept")));
        EXPECT_TRUE(waitFor([&] {
            for (const OVPeerSessionPeerID &id : OVMultiPeerHandler::shared()->connectedPeersDict().keys())
                if (id.peerKey() == peerKey)
                    return true;
            return false;
        }, 15000)) << peer->events().join('\n').toStdString();
        return peer;
    }
    // The peer sends the bytes as one data message; true once this device has received it.
    bool sendFrom(TransferPeerProcess *peer, const QByteArray &bytes)
    {
        const QString path = QDir(m_files.path()).filePath(QStringLiteral("message-%1").arg(++m_messages));
        if (!FixtureBuilders::writeFile(path, bytes))
            return false;
        const int before = m_arrived;
        peer->command(QStringLiteral("radio-bytes ") + path);
        const QString sent = peer->waitFor(QStringLiteral("radio-bytes-sent"), 10000);
        EXPECT_EQ(sent.section(QLatin1Char(' '), 1, 1), QString::number(bytes.size())) << sent.toStdString();
        return waitFor([&] { return m_arrived > before; }, 30000);
    }
    // A click on the tab of this title through the window; true once its screen is in front.
    bool clickTab(const QString &title)
    {
        OVTabBarController *tabs = scene() ? scene()->tabbarController() : nullptr;
        OVTabBar *bar = tabs ? tabs->tabBar() : nullptr;
        if (!bar)
            return false;
        int index = -1;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i).trimmed() == title)
                index = i;
        if (index < 0 || !WindowInput::click(bar, bar->tabRect(index).center()))
            return false;
        return waitFor([&] { return tabs->selectedIndex() == index && tabs->selectedViewController() && tabs->selectedViewController()->isVisible(); },
                       5000);
    }

    QTemporaryDir m_files;
    QString m_group;
    QString m_port;
    std::vector<std::unique_ptr<TransferPeerProcess>> m_peers;
    int m_arrivals = 0;
    std::atomic_int m_arrived{0};
    int m_messages = 0;
};

TEST_F(HostilePeerMessageRoad, AHostilePeerIsDroppedAndLoggedWhileTheWindowAndTheGoodPeerGoOn)
{
    ASSERT_NO_FATAL_FAILURE(startInRadioMode());
    TransferPeerProcess *bravo = connectPeer(QStringLiteral("bravo"), QStringLiteral("BRAVO0000161"));
    ASSERT_FALSE(HasFailure());
    TransferPeerProcess *charlie = connectPeer(QStringLiteral("charlie"), QStringLiteral("CHARL0000161"));
    ASSERT_FALSE(HasFailure());

    // What is no command: dropped, logged, nothing shown, the window answering in between.
    TestLogCapture log;
    const QByteArray wide = HostileTexts::utf16(peerRoadCommand("<a" + HostileTexts::attributes(40000) + "/>",
                                                                "<?xml version='1.0' encoding='UTF-16'?>"));
    ASSERT_LT(wide.size(), 1024 * 1024);
    ASSERT_TRUE(sendFrom(bravo, wide));
    EXPECT_TRUE(waitFor([&] { return log.contains(OVXMLAttributeBudget::exceededMessage()); }, 20000));
    EXPECT_TRUE(clickTab(QStringLiteral("Documentation")));
    ASSERT_TRUE(sendFrom(bravo, peerRoadCommand(QByteArray(2 * 1024 * 1024, ' '))));
    EXPECT_TRUE(waitFor([&] { return log.contains(QStringLiteral("larger than any command")); }, 20000));
    EXPECT_TRUE(clickTab(QStringLiteral("Home")));
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();

    // A command of two elements at the attribute limit: within the budget, and a while of
    // libxml2's comparisons. The window answers click after click while it is read.
    QByteArray slow;
    for (int i = 0; i < 2; ++i)
        slow += "<a" + HostileTexts::attributes(OVXMLAttributeBudget::maximumAttributesPerElement - 1) + "/>";
    ASSERT_TRUE(sendFrom(charlie, peerRoadCommand(slow)));
    int answered = 0;
    while (visibleAlerts().isEmpty() && answered < 1000) {
        if (!clickTab(answered % 2 ? QStringLiteral("Home") : QStringLiteral("Documentation")))
            break;
        ++answered;
    }
    EXPECT_GE(answered, 3) << "the window answered " << answered << " clicks while the message was read";
    // The command then runs: the crew sees the other device's refusal.
    EXPECT_TRUE(waitFor([] { return visibleAlerts().contains(kPeerRoadRefusedAlert); }, 60000)) << visibleAlerts().join('\n').toStdString();
    grab(QStringLiteral("hostile-peer-good-command"), visibleAlert());
    EXPECT_TRUE(clickAlertButton(QStringLiteral("OK")));
}

} // namespace
