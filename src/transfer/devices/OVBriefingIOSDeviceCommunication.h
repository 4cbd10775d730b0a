#pragma once

#include "model/BriefingState.h"
#include "OVBriefingBasicCommunication.h"
#include "briefings/OVBriefingWorkflow.h"
#include "core/OVPeerStoreNames.h"
#include "transfer/devices/OVMultiPeerHandler.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class Briefing;
class BriefingDescription;
class OVClockTimer;
class OVManagedObjectContext;
class OVXMLDocument;
struct OVNotification;

// Hands the editing of the active briefing from one device of the crew to another over the radio
// session. The devices talk in short XML command messages (root "OVMessage", child "Command"):
//   "editActiveBriefing"            the editing device offers the editing right to its one peer;
//   "wantEditActiveBriefing"        the peer asks for it; the editing device sends its package;
//   "didStartEditingActiveBriefing" the peer took the package over; the sender keeps a backup (ActiveBackup);
//   "refusedEditingActiveBriefing"  the peer refused the package.
// A received package ("*.eff" resource) is imported, its state document "BriefingState.xml" (read
// inside the expanded flight folder only) gives it its state, and the current-briefing switch
// decides whether it may become its flight's current version. The outcome is shown in a workflow
// overlay and in alerts through the app's alert presenter; a refusal because the briefing is
// already active here offers to roll the own activation back.
//
// The outcomes of protocol-message hand-overs that ran over the radio session are shown here too.
// Everything runs on the main thread.
class OVBriefingIOSDeviceCommunication : public QObject, public OVBriefingBasicCommunication, public OVBriefingWorkflowDelegate
{
    Q_OBJECT
public:
    explicit OVBriefingIOSDeviceCommunication(QObject *parent = nullptr);
    ~OVBriefingIOSDeviceCommunication() override;

    static constexpr double closingMessageSeconds = 30.0;
    static constexpr int refusedErrorCode = 1;

    bool waitingForActiveBriefing() const { return m_waitingForActiveBriefing; }
    OVBriefingWorkflow *activeBriefingWorkflow() const { return m_activeBriefingWorkflow.get(); }

    // Hands the editing of the active briefing over to the one connected peer.
    void showEditActiveBriefingOnOtherDeviceDialog();
    void transferBriefing(Briefing *briefing);
    // Packs the briefing and sends it to each connected peer, logging each send's outcome.
    void transferBriefingToAllPeers(Briefing *briefing);

    // Every 20 minutes the active briefing goes to the connected peers (nothing starts it yet).
    static constexpr int deviceSyncIntervalMs = 1200 * 1000;
    void startTimer();
    void stopTimer();
    void deviceSyncAction();
    bool isDeviceSyncTimerRunning() const { return m_deviceSyncTimer != nullptr; }

    // The command steps.
    void startMakeMasterWorkflow();
    void sendWantEditActiveBriefingMessage();
    void editActiveBriefingOnOtherDevice(const OVPeer &peer);
    void sendDidStartEditingActiveBriefing(Briefing *briefing);
    void sendRefusedEditingActiveBriefing();

    QString createWantEditAtiveBriefingMessage() const;
    QString createEditActiveBriefingMessage() const;
    QString createDidStartEditingAtiveBriefing() const;
    QString createRefusedEditingActiveBriefing() const;

    void handleMessage(const OVXMLDocument &message, const OVPeer &peer);

    // Imports the received package and takes it over with the state its state document gives;
    // null and the error when refused (the imported briefing is removed again).
    Briefing *handleReceivedEffAtPath(const QString &path, const OVPeer &peer, OVManagedObjectContext *context, OVError *error);
    bool setupTransferedBriefing(Briefing *briefing, OVError *error);
    bool configureBriefing(Briefing *briefing, const OVXMLDocument &stateDocument, OVError *error);
    // Like the packaging's description lookup, but a new description gets no master user.
    static BriefingDescription *briefingDescriptionForBriefing(Briefing *briefing);

    void startNewWorkflowWithType(BriefingWorkflowType type);
    void didFinishWithError(const std::optional<OVError> &error) override;

    void displayRollbackActivationDialog();
    void showCompleteWorkflowDialog();

    // Packages that arrive through the peer-to-peer store: posted without object, user info
    // "localURL", "receivedFrom", "packageHash", "peerStoreID", "briefingAttributes" (a map).
    static QString peerStoreReceiveBriefingPackageNotification() { return OVPeerStoreNames::peerStoreReceiveBriefingPackageNotification(); }
    // Posted on the main queue once the import of such a package ended: user info "peerStoreID"
    // (as the package came with), "succeeded" (Boolean) and "error" (the reason of a refusal).
    static QString peerStoreDidImportBriefingPackageNotification() { return QStringLiteral("peerStoreDidImportBriefingPackageNotification"); }
    // Once per process: the process-wide instance that imports those packages. Main thread.
    static void ensurePeerStoreBriefingReceiveObserverRegistered();
    static bool isPeerStoreBriefingReceiveObserverRegistered();
    // That process-wide instance (made on first use): it also takes the radio session's
    // hand-overs, since the app runs either the store or the radio session.
    static OVBriefingIOSDeviceCommunication *shared();
    void receiveBriefingPackageViaPeerStoreNotification(const QVariantMap &userInfo);
    // The state a package from the store takes: the sender's "BriefingStatus" when it is one of
    // "0" to "7" (else the fallback), an active or finished one as this device's master rule
    // gives it. Sets the description's master user from "MasterUserName".
    static std::optional<BriefingState> peerStoreReceiptState(const QVariantMap &attributes, BriefingDescription *description,
                                                              std::optional<BriefingState> fallback);
    // The briefing that already holds a received package (the flight's current version), by the
    // announced hash or the hash of its bytes; null when none.
    static Briefing *heldBriefingForPackage(const QString &announcedHash, const QString &bytesHash, OVManagedObjectContext *context);

    // Notification entry points (also called by tests).
    void receiveFinishReceivingResourceNotification(const QVariantMap &userInfo);
    void receiveDataNotification(const QVariantMap &userInfo);
    void didFinishSendingProtocolMessageFileNotification(const QVariantMap &userInfo);
    void didFinishReceivingProtocolMessageFileNotification(const QVariantMap &userInfo);

Q_SIGNALS:
    // A closing message was handed to the overlay (the screens' and tests' view of the outcome).
    void workflowDidFinishWithMessage(const QString &message);

private:
    QList<OVPeer> connectedPeers() const;
    void finishWorkflow(const QString &message);
    void removeReceivedBriefing(Briefing *briefing);
    void refuse(OVError *error, const OVError &refusal);
    void showReceiptError(const OVError &error);

    bool m_waitingForActiveBriefing = false;
    bool m_sendingEditActiveBriefing = false;
    std::unique_ptr<OVBriefingWorkflow> m_activeBriefingWorkflow;
    OVClockTimer *m_deviceSyncTimer = nullptr;
};
