/*
 * Runs one peer session with its advertiser and browser, and turns their signals into presenter
 * calls and notifications. Set-up builds the three together and wires them; browsing, inviting,
 * advertising and sending make the session on demand, so they work before start(). An outgoing
 * invitation is followed by a timer, which a state change of that peer cancels. Files leave as a
 * session resource or, if the preference says so, inside a JSON message ended by a marker byte, by
 * which the receiving side recognises it. The found table and the invitation timers are keyed by
 * peerKey(), the connected table by the peer ID.
 */
#include "transfer/devices/OVMultiPeerHandler.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/logging/OVLog.h"
#include "platform/peersession/OVPeerSession.h"
#include "platform/peersession/OVPeerSessionDiscovery.h"
#include "platform/peersession/OVPeerSessionProgress.h"
#include "preferences/OVPreferences.h"
#include "preferences/OVPreferencesUtilities.h"
#include "transfer/devices/OVDeviceTransferPresenter.h"
#include "transfer/devices/OVPeerSessionSettings.h"
#include "transfer/devices/OVProtocolFileTakers.h"
#include "transfer/devices/OVProtocolJson.h"
#include "transfer/devices/OVProtocolMessage.h"
#include "transfer/devices/OVProtocolMessageManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

namespace {

// Shared by real state changes and by the report of an unanswered invitation, so observers read
// both in the same way.
QVariantMap OVMultiPeerHandlerStateInfo(const OVPeerSessionPeerID &peer, int state)
{
    return {{QStringLiteral("peerID"), QVariant::fromValue(peer)}, {QStringLiteral("state"), state}};
}

}

OVMultiPeerHandler *OVMultiPeerHandler::shared()
{
    return OVSharedInstance<OVMultiPeerHandler>::get([] { return new OVMultiPeerHandler; });
}

void OVMultiPeerHandler::resetShared()
{
    OVSharedInstance<OVMultiPeerHandler>::reset();
}

OVMultiPeerHandler::OVMultiPeerHandler()
{
    qRegisterMetaType<OVPeer>();
    qRegisterMetaType<OVPeerSessionPeerID>();
}

// The session, advertiser and browser are children of this object, which QObject deletes later;
// here they are only stopped, behind checks because set-up may not have run. The observer added in
// start() captures this, so it has to be removed before the object is gone.
OVMultiPeerHandler::~OVMultiPeerHandler()
{
    if (m_serviceAdvertiser)
        m_serviceAdvertiser->stopAdvertisingPeer();
    if (m_serviceBrowser)
        m_serviceBrowser->stopBrowsingForPeers();
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

// Does not create the session, unlike session(): before set-up the result is a default-constructed
// ID.
OVPeerSessionPeerID OVMultiPeerHandler::myPeerId() const
{
    return m_session ? m_session->myPeerID() : OVPeerSessionPeerID();
}

OVPeerSession *OVMultiPeerHandler::session()
{
    ensureSession();
    return m_session;
}

void OVMultiPeerHandler::ensureSession()
{
    if (!m_session)
        setupPeerAndSession();
}

// Replaces the session on every call, ending its connections, so pointers taken earlier from
// session() or serviceBrowser() must not be used afterwards. The generation number goes up by one
// each time, which lets a holder notice the change.
void OVMultiPeerHandler::setupPeerAndSession()
{
    OV_ASSERT_MAIN_THREAD();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    m_peerDisplayName = OVUtilities::generatedDeviceName(preferences->deviceName(), preferences->deviceId(),
                                                         preferences->signedInUser(), preferences->user());
    ++m_sessionGeneration;

    // A new identity ends what the old one had.
    if (m_session)
        disconnect();
    // The old objects go only after disconnect(), which still needs the live session, and the
    // advertiser goes before the session it was built with. The members are QPointers and become
    // null by themselves; on the first set-up they are null already, and deleting null does
    // nothing.
    delete m_serviceAdvertiser;
    delete m_serviceBrowser;
    delete m_session;
    // The new advertiser is not started here, so the flag drops until startAdvertising() raises
    // it. Set-up alone leaves the device unadvertised.
    setAdvertising(false);

    const OVPeerSessionSettings settings = OVPeerSessionSettings::current();
    const QString folder = QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("PeerSession"));
    QString why;
    const OVPeerSessionIdentity identity = OVPeerSessionIdentity::loadOrCreate(folder, OVSecretStore::sharedInstance(), &why);
    // Set-up goes on after logging, because ensureSession() and its callers count on m_session
    // being non-null.
    if (!identity.isValid())
        OVLog::error(QStringLiteral("Radio session without identity: ") + why);

    m_session = new OVPeerSession(identity, m_peerDisplayName, settings.session, this);
    connect(m_session, &OVPeerSession::peerDidChangeState, this, &OVMultiPeerHandler::sessionPeerDidChangeState);
    connect(m_session, &OVPeerSession::didReceiveData, this, &OVMultiPeerHandler::sessionDidReceiveData);
    connect(m_session, &OVPeerSession::didStartReceivingResource, this,
            [](const QString &name, const OVPeerSessionPeerID &peer, OVPeerSessionProgress *progress) {
                OVNotificationCenter::defaultCenter()->postNotification(
                    QStringLiteral("MCDidStartReceivingResourceNotification"), nullptr,
                    {{QStringLiteral("peerID"), QVariant::fromValue(peer)},
                     {QStringLiteral("resourceName"), name},
                     {QStringLiteral("progress"), QVariant::fromValue<QObject *>(progress)}});
                OVDeviceTransferPresenter::startActivityIndicator();
            });
    // Observers have to test for the keys, since localURL and error are put in only when they are
    // not empty. The indicator stopped here was started by the handler of
    // didStartReceivingResource.
    connect(m_session, &OVPeerSession::didFinishReceivingResource, this,
            [](const QString &name, const OVPeerSessionPeerID &peer, const QString &localPath, const QString &error) {
                QVariantMap info{{QStringLiteral("peerID"), QVariant::fromValue(peer)}, {QStringLiteral("resourceName"), name}};
                if (!localPath.isEmpty())
                    info.insert(QStringLiteral("localURL"), QUrl::fromLocalFile(localPath));
                if (!error.isEmpty())
                    info.insert(QStringLiteral("error"), error);
                OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("MCdidFinishReceivingResourceNotification"),
                                                                        nullptr, info);
                OVDeviceTransferPresenter::stopActivityIndicator();
            });
    // The invitation alert opens over whatever is shown and dismisses nothing; a second
    // invitation waits for its own alert.
    QPointer<OVMultiPeerHandler> self = this;
    // The session keeps this function, so it holds a guarded pointer. If the handler is gone, the
    // invitation is refused at once and does not stay unanswered.
    m_session->setInvitationHandler([self](const OVPeerSessionPeerID &peer, std::function<void(bool)> answer) {
        if (!self) {
            answer(false);
            return;
        }
        self->m_pendingInvitations.append({peer, std::move(answer)});
        // The invitation on screen stays at the front of the list until it is answered. With one
        // showing, a second arrival makes the size 2 and opens nothing; only the step from 0 to 1
        // presents an alert from here.
        if (self->m_pendingInvitations.size() == 1)
            self->presentNextInvitation();
    });

    m_serviceAdvertiser = new OVPeerSessionAdvertiser(m_session, serviceType(), settings.discovery, this);
    connect(m_serviceAdvertiser, &OVPeerSessionAdvertiser::didNotStartAdvertisingPeer, this,
            [](const QString &error) { OVLog::info(QStringLiteral("didNotStartAdvertisingPeer: ") + error); });
    m_serviceBrowser = new OVPeerSessionBrowser(m_session->myPeerID(), serviceType(), settings.discovery, this);
    connect(m_serviceBrowser, &OVPeerSessionBrowser::foundPeer, this, &OVMultiPeerHandler::browserFoundPeer);
    connect(m_serviceBrowser, &OVPeerSessionBrowser::lostPeer, this, &OVMultiPeerHandler::browserLostPeer);
    connect(m_serviceBrowser, &OVPeerSessionBrowser::didNotStartBrowsingForPeers, this,
            [](const QString &error) { OVLog::info(QStringLiteral("didNotStartBrowsingForPeers: ") + error); });
}

// Shows the front entry without removing it. The user's reply takes it out, passes the answer on
// and calls this method again, so three waiting invitations lead to three alerts in turn, and the
// chain ends at the empty list.
void OVMultiPeerHandler::presentNextInvitation()
{
    if (m_pendingInvitations.isEmpty())
        return;
    const OVPeerSessionPeerID peer = m_pendingInvitations.first().first;
    QPointer<OVMultiPeerHandler> self = this;
    OVDeviceTransferPresenter::presentConnectionRequest(peer.displayName(), [self](bool accept) {
        if (!self || self->m_pendingInvitations.isEmpty())
            return;
        const std::function<void(bool)> answer = self->m_pendingInvitations.takeFirst().second;
        if (answer)
            answer(accept);
        self->presentNextInvitation();
    });
}

// Can be called again: the session is rebuilt, while m_observing keeps the observers from being
// registered twice, which would run their handlers twice per change. With the radio switch off it
// returns once they are in place, and turning the switch on later leads back here through
// multiPeerModeChanged().
void OVMultiPeerHandler::start()
{
    OV_ASSERT_MAIN_THREAD();
    m_started = true;
    setupPeerAndSession();
    if (!m_observing) {
        m_observing = true;
        OVNotificationCenter::defaultCenter()->addMainQueueObserver(
            this, QStringLiteral("FlagsChanged"), [this](const OVNotification &n) { reachabilityChanged(n); });
        // Queued, so the reaction runs from the event loop after the code that wrote the setting
        // has finished. multiPeerModeChanged() writes a setting itself, and this keeps that write
        // from nesting. Writes that leave the value as it was are dropped.
        connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueDidChange, this,
                [this](const QString &key, const QVariant &oldValue, const QVariant &newValue) {
                    if (oldValue != newValue)
                        multiPeerModeChanged(key);
                },
                Qt::QueuedConnection);
    }
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (!preferences->multiPeerModeEnabled())
        return;
    startAdvertising();
    if (preferences->shouldReconnectOnStart())
        reconnectToLastPeer();
}

// Browses for 3.5 seconds, then invites the peer whose key equals the stored one, if it was found.
// With no stored key it returns before making a session or starting the browser.
void OVMultiPeerHandler::reconnectToLastPeer()
{
    const QString stored = OVPreferences::sharedInstance()->lastConnectedPeerID();
    if (stored.isEmpty())
        return;
    ensureSession();
    startBrowsingForPeers();
    // Drops what earlier browsing left behind, so that a device no longer around is not invited
    // from an old entry.
    m_foundedPeerDict.clear();
    QPointer<OVMultiPeerHandler> self = this;
    QTimer::singleShot(reconnectionBrowsingMs, this, [self, stored] {
        if (!self)
            return;
        // A copy, so the iterators stay valid whatever invitePeer() sets off in the table.
        const QMap<QString, OVPeerSessionPeerID> found = self->m_foundedPeerDict;
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            if (it.key() == stored)
                self->invitePeer(it.value());
        }
        // Comes after the invitation, because invitePeer() sends it through the browser.
        self->stopBrowsingForPeers();
    });
}

void OVMultiPeerHandler::startBrowsingForPeers()
{
    ensureSession();
    m_serviceBrowser->startBrowsingForPeers();
}

void OVMultiPeerHandler::stopBrowsingForPeers()
{
    if (m_serviceBrowser)
        m_serviceBrowser->stopBrowsingForPeers();
}

// Sends the invitation and sets a timer to look at the outcome. The invitation runs out after
// 10000 ms and the timer fires after 10100 ms, which leaves 100 ms for an answer given at the last
// moment to arrive.
void OVMultiPeerHandler::invitePeer(const OVPeerSessionPeerID &peer)
{
    OV_ASSERT_MAIN_THREAD();
    ensureSession();
    const QString key = peer.peerKey();
    // Inviting the same peer again replaces its timer. Left alive, the old one would fire on its
    // own schedule and report the new invitation as failed too early. For an unknown key take()
    // gives null, which is harmless to delete.
    delete m_inviteTimeoutTasks.take(key);
    // A refusal by the browser is only logged. The timer below starts all the same, so the user
    // learns of it through the usual alert.
    if (m_serviceBrowser && !m_serviceBrowser->invitePeer(peer, m_session, invitationTimeoutMs))
        OVLog::info(QStringLiteral("Invitation of a peer no longer found"));
    auto *task = new OVClockTimer(this);
    QPointer<OVMultiPeerHandler> self = this;
    connect(task, &OVClockTimer::timeout, this, [self, key] {
        if (self)
            self->invitationTimedOut(key);
    });
    m_inviteTimeoutTasks.insert(key, task);
    task->start(invitationAlertDelayMs);
}

// Reports an invitation that brought no connection. It normally runs only if the peer showed no
// state change, since sessionPeerDidChangeState() removes the timer.
void OVMultiPeerHandler::invitationTimedOut(const QString &key)
{
    // This runs inside the timer's own timeout signal, so the timer may not be deleted directly.
    if (OVClockTimer *task = m_inviteTimeoutTasks.take(key))
        task->deleteLater();
    if (m_session) {
        for (const OVPeerSessionPeerID &peer : m_session->connectedPeers()) {
            if (peer.peerKey() == key)
                return;
        }
    }
    OVDeviceTransferPresenter::presentAlert(OVLocalizedString("Connection failed"),
                                            OVLocalizedString("No response from selected device."));
    // State 0 tells observers that the attempt is over. The timer knows only the key, so the peer
    // ID comes from the found table; if the browser has lost the peer meanwhile, only the alert is
    // shown.
    const auto found = m_foundedPeerDict.constFind(key);
    if (found != m_foundedPeerDict.constEnd())
        OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("MCDidChangeStateNotification"), nullptr,
                                                                OVMultiPeerHandlerStateInfo(found.value(), 0));
}

// The first report of a key wins, and later ones do not replace the stored ID. This device's own
// advertisement is left out, so it cannot be offered as a peer.
void OVMultiPeerHandler::browserFoundPeer(const OVPeerSessionPeerID &peer)
{
    const QString key = peer.peerKey();
    if (m_foundedPeerDict.contains(key) || peer == myPeerId())
        return;
    m_foundedPeerDict.insert(key, peer);
}

void OVMultiPeerHandler::browserLostPeer(const OVPeerSessionPeerID &peer)
{
    m_foundedPeerDict.remove(peer.peerKey());
}

// Keeps the connected table in step with the session. Any state, 1 included, ends the wait for an
// invitation answer, so the "No response" alert no longer follows.
void OVMultiPeerHandler::sessionPeerDidChangeState(const OVPeerSessionPeerID &peer, int state)
{
    if (OVClockTimer *task = m_inviteTimeoutTasks.take(peer.peerKey())) {
        task->stop();
        task->deleteLater();
    }
    const qsizetype before = m_connectedPeersDict.size();
    if (state == 0) {
        m_connectedPeersDict.remove(peer);
        OVDeviceTransferPresenter::stopActivityIndicator();
    } else if (state == 2) {
        // An entry already in the table is updated and not replaced, so a repeated state 2 leaves
        // the table size unchanged and shows no second snackbar.
        OVPeer stored = m_connectedPeersDict.value(peer, OVPeer::peerWithPeeID(peer));
        stored.state = state;
        m_connectedPeersDict.insert(peer, stored);
    }
    // Posted after the table has changed, so an observer that reads connectedPeersDict() sees the
    // new situation.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("MCDidChangeStateNotification"), nullptr,
                                                            OVMultiPeerHandlerStateInfo(peer, state));
    // Going from 0 entries to 1 shows "Connection established", from 1 to 0 "Connection lost".
    // State 1 does not touch the table and shows nothing.
    if (m_connectedPeersDict.size() != before) {
        if (!m_connectedPeersDict.isEmpty())
            OVDeviceTransferPresenter::presentSnackbar(OVLocalizedString("Connection established"), QStringLiteral("checkmark.circle"));
        else
            OVDeviceTransferPresenter::presentSnackbar(OVLocalizedString("Connection lost"), QStringLiteral("xmark.circle"));
    }
}

// Ends the connections at this device's own wish. The snackbar is decided before the tables are
// cleared, because it depends on whether anyone was connected. The found table is emptied too, so
// peers must be reported by the browser again. This name hides QObject::disconnect(), hence the
// qualified call below.
void OVMultiPeerHandler::disconnect()
{
    if (!m_connectedPeersDict.isEmpty())
        OVDeviceTransferPresenter::presentSnackbar(OVLocalizedString("Disconnected"), QStringLiteral("checkmark.circle"));
    m_foundedPeerDict.clear();
    m_connectedPeersDict.clear();
    if (m_session) {
        // The tables are already empty: the session's own reports of the ends change nothing more.
        QObject::disconnect(m_session, &OVPeerSession::peerDidChangeState, this, &OVMultiPeerHandler::sessionPeerDidChangeState);
        m_session->disconnect();
        // Restores the connection made in set-up, as the same session object stays in use and
        // later connections have to be reported.
        connect(m_session, &OVPeerSession::peerDidChangeState, this, &OVMultiPeerHandler::sessionPeerDidChangeState);
    }
    OVDeviceTransferPresenter::stopActivityIndicator();
}

// Keeps the session object and the observers. With m_started false, reachabilityChanged() ignores
// network changes, but turning the radio switch on still gets through and calls start().
void OVMultiPeerHandler::stop()
{
    setAdvertising(false);
    if (m_serviceAdvertiser)
        m_serviceAdvertiser->stopAdvertisingPeer();
    stopBrowsingForPeers();
    disconnect();
    m_started = false;
}

void OVMultiPeerHandler::startAdvertising()
{
    OV_ASSERT_MAIN_THREAD();
    ensureSession();
    m_serviceAdvertiser->startAdvertisingPeer();
    setAdvertising(true);
}

// Ends the existing connections as well as the visibility to others. Unlike stop(), it leaves the
// browser running and m_started as it is.
void OVMultiPeerHandler::stopAdvertising()
{
    OV_ASSERT_MAIN_THREAD();
    if (m_serviceAdvertiser)
        m_serviceAdvertiser->stopAdvertisingPeer();
    setAdvertising(false);
    disconnect();
}

// The one place that changes the flag after construction. The early return makes the signal stand
// for a real change, so stopping twice is announced once.
void OVMultiPeerHandler::setAdvertising(bool advertising)
{
    if (m_advertising == advertising)
        return;
    m_advertising = advertising;
    Q_EMIT advertisingChanged(advertising);
}

// Restarts advertising on each network change without looking at the notification's content. The
// session object survives, but connected peers are dropped, because stopAdvertising() disconnects.
void OVMultiPeerHandler::reachabilityChanged(const OVNotification &)
{
    if (!m_started)
        return;
    stopAdvertising();
    if (OVPreferences::sharedInstance()->multiPeerModeEnabled())
        startAdvertising();
}

// Receives the key of any changed setting, so the test comes first; it also ends the round caused
// by the write to peerStoreEnabled below. The value is read afresh, because delivery is queued and
// the switch may have moved again since.
void OVMultiPeerHandler::multiPeerModeChanged(const QString &key)
{
    if (key != QLatin1String("multiPeerModeEnabled"))
        return;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (preferences->multiPeerModeEnabled()) {
        // If the switch goes off and quickly on again, both queued calls can already read it as
        // on. Calling start() while advertising would rebuild the session and cut its connections
        // for nothing.
        if (!m_advertising)
            start();
        // Turning the radio on turns this setting off; turning the radio off does not bring it
        // back.
        preferences->setBool(false, QStringLiteral("peerStoreEnabled"));
    } else {
        stopAdvertising();
    }
}

// The table is keyed by peer ID, so names are compared one by one. If two connected peers share a
// name, the hash order decides which is returned. The result is a copy, and changing it does not
// affect the table.
std::optional<OVPeer> OVMultiPeerHandler::peerForDisplayName(const QString &displayName) const
{
    for (auto it = m_connectedPeersDict.cbegin(); it != m_connectedPeersDict.cend(); ++it) {
        if (it.key().displayName() == displayName)
            return it.value();
    }
    return std::nullopt;
}

void OVMultiPeerHandler::showTransferError()
{
    OVDeviceTransferPresenter::presentAlert(OVLocalizedString("Error"), OVLocalizedString("Cannot transfer data to other device."));
    OVLog::error(QStringLiteral("MultiPeer transfer file error"));
}

// The work waits for the next turn of the event loop, so the completion does not run inside the
// caller's own call. fileName and module matter only for the protocol message; a resource is sent
// under the last part of the URL's path.
void OVMultiPeerHandler::transferFileWithFileURL(const QUrl &fileURL, const QString &fileName, const QString &module,
                                                 const OVPeer &peer, std::function<void(const QString &)> completion)
{
    QPointer<OVMultiPeerHandler> self = this;
    QTimer::singleShot(0, this, [self, fileURL, fileName, module, peer, completion] {
        if (!self)
            return;
        if (OVPreferences::sharedInstance()->transferringDataViaProtocolMessageEnabled()) {
            self->transferFileViaProtocolMessage(fileURL, fileName, module, peer, completion);
            return;
        }
        self->session()->sendResource(fileURL.toLocalFile(), QFileInfo(fileURL.path()).fileName(), peer.peerID,
                                      [completion](const QString &error) {
                                          if (completion)
                                              completion(error);
                                      });
    });
}

// Queues a separate transfer for each peer, so a failure with one does not hold back the others.
// There is no completion here: resources report by notification, protocol messages show an alert
// when they fail.
void OVMultiPeerHandler::transferFileWithFileURL(const QUrl &fileURL, const QString &fileName, const QString &module,
                                                 const QList<OVPeer> &peers)
{
    QPointer<OVMultiPeerHandler> self = this;
    for (const OVPeer &peer : peers) {
        QTimer::singleShot(0, this, [self, fileURL, fileName, module, peer] {
            if (!self)
                return;
            if (OVPreferences::sharedInstance()->transferringDataViaProtocolMessageEnabled())
                self->transferFileViaProtocolMessage(fileURL, fileName, module, peer, {});
            else
                self->sendResourceToPeer(fileURL, peer);
        });
    }
}

void OVMultiPeerHandler::sendResourceToPeer(const QUrl &fileURL, const OVPeer &peer)
{
    OVDeviceTransferPresenter::startActivityIndicator();
    // The finish notification carries the whole OVPeer under "peer", while the receiving
    // notifications carry an OVPeerSessionPeerID under "peerID". The error key is present only on
    // failure.
    OVPeerSessionProgress *progress = session()->sendResource(
        fileURL.toLocalFile(), QFileInfo(fileURL.path()).fileName(), peer.peerID, [peer](const QString &error) {
            QVariantMap info{{QStringLiteral("peer"), QVariant::fromValue(peer)}};
            if (!error.isEmpty())
                info.insert(QStringLiteral("error"), error);
            OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("MCdidFinishSendingResourceNotification"), nullptr,
                                                                    info);
            OVDeviceTransferPresenter::stopActivityIndicator();
        });
    // Progress of an outgoing file is posted as MCReceivingProgressNotification, so observers of
    // that name get sends. The captured pointer is the signal's own sender and is therefore alive
    // whenever the lambda runs.
    if (progress) {
        connect(progress, &OVPeerSessionProgress::changed, this, [progress] {
            OVNotificationCenter::defaultCenter()->postNotification(
                QStringLiteral("MCReceivingProgressNotification"), nullptr,
                {{QStringLiteral("progress"), QVariant::fromValue<QObject *>(progress)}});
        });
    }
}

// Reads the whole file into memory and sends it as a single message, so memory use grows with the
// file size. Each way out calls the completion once, if there is one: with the reason after an
// alert, or with an empty text on success.
void OVMultiPeerHandler::transferFileViaProtocolMessage(const QUrl &fileURL, const QString &fileName, const QString &module,
                                                        const OVPeer &peer, std::function<void(const QString &)> completion)
{
    auto fail = [completion](const QString &why) {
        showTransferError();
        if (completion)
            completion(why);
    };
    QFile file(fileURL.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read the file"));
        return;
    }
    const QByteArray data = file.readAll();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QString user = preferences->signedInUser();
    // Only the part after the last dot counts: "plan.tar.gz" gives "gz", while "README" has no
    // dot, so -1 leads to an empty text. The name given by the caller is used, not the one in the
    // URL.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    nlohmann::json properties = nlohmann::json::object();
    properties["DeviceName"] = OVPreferencesUtilities::generatedDeviceName().toStdString();
    properties["UserName"] = (user.isEmpty() ? QStringLiteral("No User") : user).toStdString();
    properties["Platform"] = "iOS";
    properties["RequestId"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    properties["OriginFileType"] = OVProtocolMessageManager::originFileType(dot < 0 ? QString() : fileName.mid(dot + 1)).toStdString();
    OVProtocolMessageManager *manager = OVProtocolMessageManager::shared();
    if (module == QLatin1String("briefing")) {
        if (Briefing *briefing = CoreDataHelper::activeBriefingInContext(OVPersistency::sharedPersistency()->managedObjectContext())) {
            const QMap<QString, QString> descriptor = manager->customPropertiesDictionary(briefing);
            // Written over the general properties, so a briefing entry with the same key wins.
            // MessageType is set after the loop and is "0" whatever the descriptor holds. Without
            // an active briefing, the file goes out with the general properties alone.
            for (auto it = descriptor.cbegin(); it != descriptor.cend(); ++it)
                properties[it.key().toStdString()] = it.value().toStdString();
            properties["MessageType"] = "0";
        }
    }
    const QByteArray json = OVProtocolJson::serialize(
        manager->createProtocolMessage(1, data, module, fileName, qint64(data.size()), properties));
    if (json.isEmpty()) {
        fail(QStringLiteral("cannot serialise the message"));
        return;
    }
    QString why;
    if (!session()->sendData(OVProtocolMessageManager::appendingEndOfMessage(json), {peer.peerID}, &why)) {
        fail(why);
        return;
    }
    // Success means that the session accepted the data; no reply from the peer is awaited.
    if (completion)
        completion(QString());
}

// Sends a message without file name or data and with size 0, so its content lies in the custom
// properties. It goes to the peers the session itself lists as connected, not to those in
// m_connectedPeersDict.
void OVMultiPeerHandler::sendCustomProtocolMessage(const QString &module, const QVariantMap &customProperties)
{
    OVProtocolMessageManager *manager = OVProtocolMessageManager::shared();
    const QByteArray json = OVProtocolJson::serialize(manager->createProtocolMessage(
        1, std::nullopt, module, std::nullopt, qint64(0), OVProtocolJson::fromVariantMap(customProperties)));
    QString why;
    // The empty test comes first, so a failed serialisation is not sent as a lone marker byte.
    if (json.isEmpty()
        || !session()->sendData(OVProtocolMessageManager::appendingEndOfMessage(json), session()->connectedPeers(), &why))
        showTransferError();
}

// Sends the bare text without the end marker, so a receiving handler posts it as plain data. The
// text must not end in U+0004, or it would be taken for a protocol message there.
void OVMultiPeerHandler::sendControlMessageWithMessage(const QString &message, const QList<OVPeer> &peers)
{
    QList<OVPeerSessionPeerID> targets;
    for (const OVPeer &peer : peers)
        targets << peer.peerID;
    QString why;
    if (!session()->sendData(message.toUtf8(), targets, &why))
        OVDeviceTransferPresenter::presentAlert(QStringLiteral("Error"), QStringLiteral("Cannot transfer data to other device."));
}

// Sorts incoming data by its last byte. The bytes {"a":1} followed by the marker are parsed as
// {"a":1}, while "play" is posted unchanged. Empty data is posted too; the test for it guards
// back(), which needs at least one byte.
void OVMultiPeerHandler::sessionDidReceiveData(const QByteArray &data, const OVPeerSessionPeerID &peer)
{
    if (!data.isEmpty() && data.back() == OVProtocolMessageManager::endOfMessage) {
        didReceiveProtocolMessage(data.chopped(1));
        return;
    }
    OVNotificationCenter::defaultCenter()->postNotification(
        QStringLiteral("MCDidReceiveDataNotification"), nullptr,
        {{QStringLiteral("peerID"), QVariant::fromValue(peer)}, {QStringLiteral("data"), data}});
}

void OVMultiPeerHandler::didReceiveProtocolMessage(const QByteArray &data)
{
    const std::optional<nlohmann::json> json = OVProtocolJson::parse(data);
    // Valid JSON that is not an object, such as [1,2], is refused like broken text, before an
    // OVProtocolMessage is built from it.
    if (!json || !json->is_object()) {
        OVLog::error(QStringLiteral("MultiPeer receiving file error"));
        OVDeviceTransferPresenter::presentAlert(OVLocalizedString("Error"), OVLocalizedString("Could not receive file from other device."));
        return;
    }
    const OVProtocolMessage message(*json);
    const QVariantMap dictionary = OVProtocolMessageManager::shared()->messageDictionary(message);
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("DidReceiveProtocolMessageFileNotification"), nullptr,
                                                            {{QStringLiteral("protocolMessage"), dictionary}});
    // A module that keeps files keeps this one too, on the main thread.
    if (message.hasData() && OVProtocolFileTakers::hasTaker(message.module)) {
        const QString module = message.module;
        // Queued, so the taker runs after this receive callback has returned. The local message is
        // gone by then, which is why module and dictionary are captured by value.
        QMetaObject::invokeMethod(qApp, [module, dictionary] { OVProtocolFileTakers::take(module, dictionary); }, Qt::QueuedConnection);
    }
}
