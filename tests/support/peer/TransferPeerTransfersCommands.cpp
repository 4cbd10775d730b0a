/*
 * Runs the app's own store and briefing transfer layer from text commands and reports what they do
 * as text events. Starting writes the preferences, installs the store hooks and opens the store,
 * and the result arrives later through a signal. The other commands ask the current transfer
 * manager, which may not exist yet, so they answer without it too.
 */
#include "support/peer/TransferPeerTransfersCommands.h"

#include "preferences/OVPreferences.h"
#include "shell/OVAppRoot.h"
#include "store/OVPeerStoreManager.h"
#include "store/screens/OVPeerStoreTransferHooks.h"
#include "store/transfers/OVPeerStoreBriefingTransferManager.h"
#include "ui/OVActivityIndicatorView.h"

#include <QLabel>

namespace {

// Checks the active workflow first and then the closing one, and takes the first label text that
// is not empty. Line breaks become spaces so that the event stays on one line: "Sending" and
// "briefing" on two lines are reported as "Sending briefing".
QString transferPeerTransfersOverlay(OVPeerStoreBriefingTransferManager *manager)
{
    if (manager)
        for (OVBriefingWorkflow *workflow : {manager->activeBriefingWorkflow(), manager->closingWorkflow()})
            if (workflow && workflow->activityIndicator() && !workflow->activityIndicator()->loadingLabel()->text().isEmpty())
                return workflow->activityIndicator()->loadingLabel()->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("-");
}

}

bool transferPeerTransfersCommand(const QString &command, const QString &argument, const std::function<void(const QString &)> &emitEvent)
{
    OVPeerStoreManager *store = OVPeerStoreManager::shared();
    // Looked up anew for each command, and null is a normal answer here.
    OVPeerStoreBriefingTransferManager *manager = OVPeerStoreBriefingTransferManager::current();
    if (command == QLatin1String("transfers-start")) {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // setString takes the value first and the key second. The targets are the second word
        // only, so their list is separated by commas without spaces.
        preferences->setString(argument.section(QLatin1Char(' '), 0, 0), QStringLiteral("peerStoreDiscoveryPort"));
        preferences->setString(argument.section(QLatin1Char(' '), 1, 1), QStringLiteral("peerStoreDiscoveryTargets"));
        preferences->setString(QStringLiteral("orvanta-test-app"), QStringLiteral("peerStoreAppID"));
        preferences->setString(QStringLiteral("crew-shared-key"), QStringLiteral("peerStoreSharedKey"));
        OVAppRoot::fillSeams(OVAppRoot::SeamsOf::store);
        // Connected before start is called, so the signal cannot be missed however early it comes.
        QObject::connect(store, &OVPeerStoreManager::initializationFinished, store, [store, emitEvent](bool opened) {
            // Fetched again here, because the pointer taken at the top of the command dates from
            // before the store was opened.
            auto *transfers = OVPeerStoreBriefingTransferManager::current();
            if (!opened || !transfers) {
                emitEvent(QStringLiteral("error store not opened"));
                return;
            }
            QObject::connect(transfers, &OVPeerStoreBriefingTransferManager::transferStatusWritten, transfers,
                             [emitEvent](const QString &id, const QString &status, bool ok) {
                                 // A status write that failed is not reported, so a waiting test
                                 // sees only statuses that were really written.
                                 if (ok)
                                     emitEvent(QStringLiteral("transfers-status %1 %2").arg(id, status));
                             });
            emitEvent(QStringLiteral("transfers-started ") + store->peerStore()->peerKey());
        });
        preferences->setPeerStoreEnabled(true);
        store->start();
    } else if (command == QLatin1String("transfers-peers")) {
        emitEvent(QStringLiteral("transfers-peers %1").arg(manager ? manager->peerStorePeers().size() : 0));
    } else if (command == QLatin1String("transfers-send")) {
        // The event says only that sending was asked for. How the transfer goes on shows in the
        // later transfers-status events.
        if (manager)
            manager->sendBriefingFromViewController(nullptr);
        emitEvent(manager ? QStringLiteral("transfers-sending") : QStringLiteral("error no store"));
    } else if (command == QLatin1String("transfers-overlay")) {
        emitEvent(QStringLiteral("transfers-overlay ") + transferPeerTransfersOverlay(manager));
    } else {
        // Tells the caller that the command belongs to someone else, without having sent an event.
        return false;
    }
    return true;
}
