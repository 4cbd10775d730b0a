/*
 * Drives one peer-to-peer store in the peer program through text commands and reports the results
 * as text events. All commands share one process-wide state, so store-open has to come before
 * those that read, write, fetch or receive. Opening subscribes to the briefings collection and
 * observes it, and later commands query or write rows of that same collection. Receiving adds a
 * briefing manager and a timer on top of the store, and closing takes everything down in a set
 * order. Events can also arrive after a command has returned, from the callbacks it left behind.
 */
#include "support/peer/TransferPeerStoreCommands.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peerstore/OVPeerStore.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "transfer/devices/OVBriefingIOSDeviceCommunication.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <utility>
#include <memory>

namespace {

// Holds what must outlive a single command. The handles and the timer are kept here because the
// callbacks behind them go on working after run has returned.
struct TransferPeerStoreState
{
    // Declared after the store: the briefing manager goes before the store it follows.
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreBriefingManager> briefings;
    std::unique_ptr<QTimer> peersTimer;
    std::shared_ptr<OVPeerStoreHandle> subscription;
    std::shared_ptr<OVPeerStoreHandle> observer;
    std::shared_ptr<OVPeerStoreHandle> fetch;
};

// Created at first use and shared by the commands, the timer callback and the cleanup, which
// thereby all see the same store.
TransferPeerStoreState &transferPeerStoreState()
{
    static TransferPeerStoreState state;
    return state;
}

// Brings the state back to empty, and is used both by store-close and at application exit. It also
// works when nothing was opened, since each step copes with an empty pointer.
void transferPeerStoreReset()
{
    TransferPeerStoreState &state = transferPeerStoreState();
    // The timer goes first, so that no tick looks at the store while the rest is being taken down.
    state.peersTimer.reset();
    if (state.briefings)
        state.briefings->waitForRowTasks(10000);
    // The manager needs its own reset here: the assignment below replaces the members in
    // declaration order, which would destroy the store before the manager that uses it.
    state.briefings.reset();
    state = TransferPeerStoreState();
}

// Looks up one row by its _id. No store, a failed query and an unknown ID all give an empty map,
// so callers read empty values from it instead of handling an error.
QVariantMap transferPeerStoreRow(const QString &id)
{
    OVPeerStore *store = transferPeerStoreState().store.get();
    const auto result = store ? store->execute(QStringLiteral("SELECT * FROM OrvantaBriefings WHERE _id = :id"), {{"id", id}})
                              : std::nullopt;
    return result && !result->items.isEmpty() ? result->items.first().value() : QVariantMap();
}

} // namespace

void TransferPeerStoreCommands::run(const QString &command, const QString &argument,
                                    const std::function<void(const QString &)> &emitEvent)
{
    TransferPeerStoreState &state = transferPeerStoreState();
    if (command == QLatin1String("store-open")) {
        // For the argument "5001 5002" section 0 gives 5001 and section 1 gives 5002. A missing or
        // non-numeric word becomes 0.
        const quint16 own = quint16(argument.section(QLatin1Char(' '), 0, 0).toUInt());
        const quint16 target = quint16(argument.section(QLatin1Char(' '), 1, 1).toUInt());
        OVPeerStore::Configuration c;
        c.appID = QStringLiteral("orvanta-test-app");
        c.sharedKey = "crew-shared-key";
        c.deviceName = QStringLiteral("Peer iPad");
        c.folder = QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("peerStore"));
        c.discoveryPort = own;
        c.discoveryTargets = {{QHostAddress(QHostAddress::LocalHost), own}, {QHostAddress(QHostAddress::LocalHost), target}};
        c.announceIntervalMs = 100;
        OVError error;
        static bool cleanupRegistered = false;
        // The exchange returns the old value, so the routine is registered only at the first
        // store-open, however often the store is reopened. Qt runs it while the application object
        // is being destroyed, which is earlier than the destruction of the static state.
        if (!std::exchange(cleanupRegistered, true))
            qAddPostRoutine([] { transferPeerStoreReset(); });
        state.store = OVPeerStore::open(c, &error);
        // Opening and starting the sync fill the same error object, so one event covers a failure
        // of either.
        if (!state.store || !state.store->startSync(&error)) {
            emitEvent(QStringLiteral("error ") + error.description());
            return;
        }
        // Subscription and observer use the same query, so the rows that are asked for are also
        // the rows that get counted.
        const QString all = QStringLiteral("SELECT * FROM OrvantaBriefings");
        state.subscription = state.store->registerSubscription(all);
        // The lambda copies emitEvent, because the reference passed to run may be gone when a
        // delivery comes later. It reports the size of the whole result, not the number of changed
        // rows.
        state.observer = state.store->registerObserver(all, {}, nullptr, [emitEvent](const QList<OVPeerStoreQueryResultItem> &items) {
            emitEvent(QStringLiteral("store-rows %1").arg(items.size()));
        });
        emitEvent(QStringLiteral("store-ready"));
    } else if (command == QLatin1String("store-row")) {
        const QVariantMap row = transferPeerStoreRow(argument);
        const QMap<QString, QString> metadata = OVPeerStoreAttachmentToken::metadata(row.value(QStringLiteral("attachment")));
        // The three-argument form of arg fills the places in one pass, so a percent sign inside an
        // ID is not taken for a placeholder. The dash keeps the last word present when the
        // attachment names no sender.
        emitEvent(QStringLiteral("store-row %1 %2 %3")
                      .arg(argument, row.value(QStringLiteral("state")).toString(),
                           metadata.value(QStringLiteral("receivedFrom"), QStringLiteral("-"))));
    } else if (command == QLatin1String("store-fetch")) {
        const QVariant token = transferPeerStoreRow(argument).value(QStringLiteral("attachment"));
        OVError error;
        // The handle stays in the state while the fetch runs, and a later store-fetch replaces it.
        // Event types other than Completed and Deleted are passed over silently.
        state.fetch = state.store ? state.store->fetchAttachment(token, nullptr, [emitEvent](const OVPeerStoreAttachmentFetchEvent &event) {
            if (event.type == OVPeerStoreAttachmentFetchEvent::Type::Completed)
                emitEvent(QStringLiteral("store-fetched %1 %2").arg(event.attachment.path()).arg(event.attachment.length()));
            else if (event.type == OVPeerStoreAttachmentFetchEvent::Type::Deleted)
                emitEvent(QStringLiteral("store-fetch-failed deleted"));
        }, &error) : nullptr;
        // A null handle means that there is no store or that the fetch could not start. In both
        // cases no callback will follow, so the failure is reported here.
        if (!state.fetch)
            emitEvent(QStringLiteral("store-fetch-failed ") + error.description());
    } else if (command == QLatin1String("store-activate") || command == QLatin1String("store-attach")) {
        // store-activate OVID SERVERPATH STATE [PACKAGE-PATH]: the row of a briefing this device
        // activated, with the package as its attachment when a path is given. store-attach OVID
        // SERVERPATH PACKAGE-PATH adds the package to the row later.
        const QStringList words = argument.split(QLatin1Char(' '));
        const bool activate = command == QLatin1String("store-activate");
        // Both commands need three words: the activation has its state in third place, the
        // attachment its package path. The split is at single spaces, so none of the words may
        // contain one.
        if (!state.store || words.size() < (activate ? 3 : 3)) {
            emitEvent(QStringLiteral("error ") + command);
            return;
        }
        const QString ovID = words.at(0);
        const QString serverPath = words.at(1);
        // OVID "A1" and path "S/B.eff" give the ID "A1-S/B.eff". store-attach must be given the
        // same two words as store-activate to reach the same row.
        QVariantMap document{{QStringLiteral("_id"), ovID + QLatin1Char('-') + serverPath}};
        // An attach leaves these fields out, so the document holds just the ID and the attachment,
        // and the merge below keeps the state written earlier.
        if (activate) {
            document.insert(QStringLiteral("ovID"), ovID);
            document.insert(QStringLiteral("serverPath"), serverPath);
            document.insert(QStringLiteral("state"), words.at(2));
            document.insert(QStringLiteral("isCurrentBriefing"), true);
            document.insert(QStringLiteral("masterUser"), QStringLiteral("crew1"));
            document.insert(QStringLiteral("stateChangedByUser"), QStringLiteral("Peer iPad"));
            document.insert(QStringLiteral("stateChangedDate"), QStringLiteral("2024-03-05 07:00:00"));
            document.insert(QStringLiteral("briefingAttributes"), QVariantMap{{QStringLiteral("BriefingStatus"), words.at(2)},
                                                                              {QStringLiteral("BriefingServerGuid"), ovID}});
        }
        // QStringList::value gives an empty string past the end, so an activation with three words
        // simply has no package.
        const QString package = words.value(activate ? 3 : 2);
        if (!package.isEmpty()) {
            OVError error;
            // The attachment is made before the row is written. If that fails, the command ends
            // here and no row is written without its package.
            const std::optional<QVariantMap> token =
                state.store->newAttachment(package, {{QStringLiteral("receivedFrom"), QStringLiteral("crew1")}}, &error);
            if (!token) {
                emitEvent(QStringLiteral("error ") + error.description());
                return;
            }
            document.insert(QStringLiteral("attachment"), *token);
        }
        OVError error;
        // The merge lets the same statement create a row and extend an existing one, which is what
        // a later store-attach relies on.
        if (!state.store->execute(QStringLiteral("INSERT INTO OrvantaBriefings DOCUMENTS (:doc) ON ID CONFLICT DO MERGE"),
                                  {{QStringLiteral("doc"), document}}, &error)) {
            emitEvent(QStringLiteral("error ") + error.description());
            return;
        }
        emitEvent((activate ? QStringLiteral("store-activated ") : QStringLiteral("store-attached ")) + document.value(QStringLiteral("_id")).toString());
    } else if (command == QLatin1String("store-receive")) {
        // The app's receiving side over this store: the briefings manager follows the
        // collection, the process-wide hand-over imports what it fetches.
        if (!state.store) {
            emitEvent(QStringLiteral("error no store"));
            return;
        }
        // Registered before the manager starts to follow the collection, so the importing side is
        // already in place when the first package is announced.
        OVBriefingIOSDeviceCommunication::ensurePeerStoreBriefingReceiveObserverRegistered();
        state.briefings = std::make_unique<OVPeerStoreBriefingManager>(state.store.get());
        state.briefings->finishInitialCollectionSetup();
        // The store manager counts the peers in the app; here the presence graph says it.
        state.peersTimer = std::make_unique<QTimer>();
        state.peersTimer->setInterval(100);
        // The callback looks up the state at each tick instead of capturing the store pointer, so
        // it never holds on to a store that has been replaced or closed.
        QObject::connect(state.peersTimer.get(), &QTimer::timeout, [emitEvent] {
            TransferPeerStoreState &current = transferPeerStoreState();
            if (!current.store)
                return;
            const int count = int(current.store->presenceGraph().remotePeers.size());
            // The comparison has to come before the count is stored. When the count goes from 0 to
            // 1, one tick sends "store-peers 1" and the following ticks stay silent until it
            // changes again.
            if (count != OVPeerStoreManager::shared()->connectedPeersCount())
                emitEvent(QStringLiteral("store-peers %1").arg(count));
            OVPeerStoreManager::shared()->setConnectedPeersCount(count);
        });
        state.peersTimer->start();
        OVNotificationCenter::defaultCenter()->addObserver(
            nullptr, OVPeerStoreManager::peerStoreReceiveBriefingPackageNotification(), [emitEvent](const OVNotification &n) {
                emitEvent(QStringLiteral("store-package %1 %2")
                              .arg(n.userInfo.value(QStringLiteral("peerStoreID")).toString(),
                                   n.userInfo.value(QStringLiteral("packageHash")).toString()));
            });
        emitEvent(QStringLiteral("store-receiving"));
    } else if (command == QLatin1String("store-close")) {
        // Closing sends no event of its own.
        transferPeerStoreReset();
    }
}
