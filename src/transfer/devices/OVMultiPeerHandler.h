#pragma once

#include "platform/peersession/OVPeerSession.h"
#include "platform/peersession/OVPeerSessionDiscovery.h"
#include "platform/peersession/OVPeerSessionPeerID.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

class OVClockTimer;
class OVPeerSession;
class OVPeerSessionAdvertiser;
class OVPeerSessionBrowser;
class OVPeerSessionProgress;
struct OVNotification;

// A peer of the radio session with its session state (0 not connected, 1 connecting, 2
// connected).
struct OVPeer
{
    OVPeerSessionPeerID peerID;
    qint64 state = 0;

    static OVPeer peerWithPeeID(const OVPeerSessionPeerID &peerID) { return {peerID, 0}; }
};
Q_DECLARE_METATYPE(OVPeer)

// The one radio session of this device: advertises it and, while a device list is shown or a
// reconnection runs, browses for other devices under the service type "OVFileTransfer"; keeps
// the found and connected peers; invites the peer the user picked and asks the user about
// incoming invitations; and carries files, protocol messages (ending in 0x04) and control texts.
// What arrives or changes is posted on the default notification centre ("MCDidChangeState...",
// "MCDidReceiveData...", "DidReceiveProtocolMessageFile...", resource notifications).
//
// Everything runs on the main thread, the peer tables included: the session lives there and its
// callbacks come there.
class OVMultiPeerHandler : public QObject
{
    Q_OBJECT
public:
    static OVMultiPeerHandler *shared();
    static void resetShared();
    ~OVMultiPeerHandler() override;

    QString serviceType() const { return QStringLiteral("OVFileTransfer"); }
    OVPeerSessionPeerID myPeerId() const;
    // Made on first use, with this device's identity.
    OVPeerSession *session();
    OVPeerSessionBrowser *serviceBrowser() const { return m_serviceBrowser; }
    // The browser's start and stop, for the device screens.
    void startBrowsingForPeers();
    void stopBrowsingForPeers();

    QMap<QString, OVPeerSessionPeerID> foundedPeerDict() const { return m_foundedPeerDict; }
    void clearFoundedPeerDict() { m_foundedPeerDict.clear(); }
    QHash<OVPeerSessionPeerID, OVPeer> connectedPeersDict() const { return m_connectedPeersDict; }
    void setConnectedPeersDict(const QHash<OVPeerSessionPeerID, OVPeer> &peers) { m_connectedPeersDict = peers; }
    QStringList inviteTimeoutKeys() const { return m_inviteTimeoutTasks.keys(); }

    void setupPeerAndSession();
    void stop();
    // Set-up, observers, advertising while the radio switch is on, and the reconnection pass
    // when asked for.
    void start();
    void reconnectToLastPeer();
    void disconnect();
    void startAdvertising();
    void stopAdvertising();
    void invitePeer(const OVPeerSessionPeerID &peer);

    void transferFileWithFileURL(const QUrl &fileURL, const QString &fileName, const QString &module, const OVPeer &peer,
                                 std::function<void(const QString &error)> completion);
    void transferFileWithFileURL(const QUrl &fileURL, const QString &fileName, const QString &module, const QList<OVPeer> &peers);
    void sendControlMessageWithMessage(const QString &message, const QList<OVPeer> &peers);
    std::optional<OVPeer> peerForDisplayName(const QString &displayName) const;
    void transferFileViaProtocolMessage(const QUrl &fileURL, const QString &fileName, const QString &module, const OVPeer &peer,
                                        std::function<void(const QString &error)> completion);
    void sendCustomProtocolMessage(const QString &module, const QVariantMap &customProperties);

    // How long an invitation waits for an answer, and the handler's own look after it.
    static constexpr int invitationTimeoutMs = 10000;
    static constexpr int invitationAlertDelayMs = 10100;
    static constexpr int reconnectionBrowsingMs = 3500;

    bool isStarted() const { return m_started; }
    bool isAdvertising() const { return m_advertising; }
    QString peerDisplayName() const { return m_peerDisplayName; }
    int sessionGeneration() const { return m_sessionGeneration; }

Q_SIGNALS:
    void advertisingChanged(bool advertising);

private:
    OVMultiPeerHandler();
    void setAdvertising(bool advertising);
    void ensureSession();
    void sessionPeerDidChangeState(const OVPeerSessionPeerID &peer, int state);
    void sessionDidReceiveData(const QByteArray &data, const OVPeerSessionPeerID &peer);
    void didReceiveProtocolMessage(const QByteArray &data);
    void browserFoundPeer(const OVPeerSessionPeerID &peer);
    void browserLostPeer(const OVPeerSessionPeerID &peer);
    void invitationTimedOut(const QString &key);
    void sendResourceToPeer(const QUrl &fileURL, const OVPeer &peer);
    void reachabilityChanged(const OVNotification &notification);
    void multiPeerModeChanged(const QString &key);
    static void showTransferError();
    void presentNextInvitation();

    QPointer<OVPeerSession> m_session;
    QPointer<OVPeerSessionAdvertiser> m_serviceAdvertiser;
    QPointer<OVPeerSessionBrowser> m_serviceBrowser;
    QMap<QString, OVPeerSessionPeerID> m_foundedPeerDict;
    QHash<OVPeerSessionPeerID, OVPeer> m_connectedPeersDict;
    QHash<QString, OVClockTimer *> m_inviteTimeoutTasks;
    // Invitations wait for the user one at a time, in the order they came.
    QList<QPair<OVPeerSessionPeerID, std::function<void(bool)>>> m_pendingInvitations;
    bool m_observing = false;
    bool m_started = false;
    bool m_advertising = false;
    QString m_peerDisplayName;
    int m_sessionGeneration = 0;
};
