/*
 * Builds a small briefing in the local database with two files on disk, then opens a peer store of
 * its own and attaches the briefing document and ARINC document managers to it. What the managers
 * apply and what the notification centre announces is passed on as events. All commands share one
 * static state, which docs-open fills and the others depend on. A later touch changes the saved
 * date and the file together, while docs-rows counts what the store holds.
 */
#include "support/peer/TransferPeerDocuments.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/documents/OVPeerStoreArincDocumentManager.h"
#include "store/documents/OVPeerStoreBriefingDocumentManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The order of the fields matters: members are destroyed in reverse, so the observer goes first
// and its connections with it, then the managers, and last the store whose raw pointer the
// managers were given.
struct TransferPeerDocumentsState
{
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreBriefingDocumentManager> documents;
    std::unique_ptr<OVPeerStoreArincDocumentManager> arinc;
    QString folder;
    BriefingDocument *metar = nullptr;
    QObject observer;
};

TransferPeerDocumentsState &transferPeerDocuments()
{
    static TransferPeerDocumentsState state;
    return state;
}

// Needs the state's folder to be set. The old content is truncated, and the file is closed when
// the function returns, so a reader coming afterwards finds all the bytes.
void transferPeerDocumentsWrite(const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(transferPeerDocuments().folder).filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Sets the link between document and folder from both ends, and gives the document a topic of its
// own rather than a shared one.
ArincDocument *transferPeerDocumentsArinc(OVManagedObjectContext *context, ArincSubFolder *folder, const QString &id,
                                          const QString &type, const QString &file, const QString &topicName)
{
    ArincTopic *topic = ArincTopic::insertNewObjectInContext(context);
    topic->setName(topicName);
    ArincDocument *document = ArincDocument::insertNewObjectInContext(context);
    document->setId(id);
    document->setType(type);
    document->setFile(file);
    document->setTopic(topic);
    document->setSubFolder(folder);
    folder->addDocumentsObject(document);
    return document;
}

// Database rows come first, then the files, then the store and its managers. A false return makes
// the caller send "docs-error open", so a store that fails to open or to start yields two error
// events, the first with the reason.
bool transferPeerDocumentsOpen(quint16 own, quint16 target, const std::function<void(const QString &)> &emitEvent)
{
    OVPathUtilities::createOrvantaFolders();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return false;
    TransferPeerDocumentsState &state = transferPeerDocuments();
    Briefing *briefing = Briefing::insertNewObjectInContext(context);
    briefing->setPackageHash(QStringLiteral("PEERD1"));
    briefing->setServerPath(QStringLiteral("S/B.eff"));
    briefing->setPeerStoreID(QStringLiteral("BP1"));
    briefing->setOvID(QStringLiteral("B-1"));
    ArincEFF *eff = ArincEFF::insertNewObjectInContext(context);
    briefing->setArincEFF(eff);
    eff->setBriefing_(briefing);
    ArincSubFolder *folder = ArincSubFolder::insertNewObjectInContext(context);
    folder->setEff_(eff);
    ArincDocument *metar = transferPeerDocumentsArinc(context, folder, QStringLiteral("D4"), QStringLiteral("text/plain"),
                                                      QStringLiteral("metar.txt"), QStringLiteral("MET"));
    // The result is dropped on purpose: this document gets no briefing document, unlike the METAR
    // above.
    transferPeerDocumentsArinc(context, folder, QStringLiteral("P1"), QStringLiteral("application/pdf"), QStringLiteral("loose.pdf"),
                               QStringLiteral("LOOSE"));
    ArincMappingSection *mapping = ArincMappingSection::insertNewObjectInContext(context);
    mapping->setFilename(QStringLiteral("weather"));
    mapping->setOvViewer(QStringLiteral("Web"));
    BriefingSection *section = BriefingSection::insertNewObjectInContext(context);
    section->setMappingSection(mapping);
    section->setBriefing(briefing);
    briefing->addSectionsObject(section);
    // Kept in the state because docs-touch changes the date of this very object later.
    state.metar = BriefingDocument::insertNewObjectInContext(context);
    state.metar->setArincDocument(metar);
    metar->addBriefingDocumentsObject(state.metar);
    state.metar->setSection(section);
    section->addDocumentsObject(state.metar);
    // Leaving here keeps state.store empty on a first opening, so later commands are answered with
    // "docs-error not open".
    if (!context->save())
        return false;

    // Set before the writes below, which resolve their names against it. The folder itself must
    // also be made, since QFile does not create directories.
    state.folder = BriefingPackage::temporaryFolderPath(briefing);
    QDir().mkpath(state.folder);
    transferPeerDocumentsWrite(QStringLiteral("metar.txt"), "B's old metar");
    transferPeerDocumentsWrite(QStringLiteral("loose.pdf"), "B's old pdf");
    OVPreferences::sharedInstance()->setPeerStoreEnabled(true);

    OVPeerStore::Configuration configuration;
    configuration.appID = QStringLiteral("orvanta-documents-test");
    configuration.sharedKey = "crew-shared-key";
    configuration.deviceName = QStringLiteral("Peer B");
    configuration.folder = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("documentsStore"));
    // The two ports are crossed between the peers on the same machine: "docs-open 5001 5002" here
    // goes with 5002 as the own port and 5001 as the target on the other side.
    configuration.discoveryPort = own;
    configuration.discoveryTargets.append({QHostAddress(QHostAddress::LocalHost), target});
    configuration.announceIntervalMs = 200;
    OVError error;
    state.store = OVPeerStore::open(configuration, &error);
    // startSync is reached only with an open store, and both steps fill the same error, so the
    // event describes whichever of them failed.
    if (!state.store || !state.store->startSync(&error)) {
        emitEvent(QStringLiteral("docs-error ") + error.description());
        return false;
    }
    state.documents = std::make_unique<OVPeerStoreBriefingDocumentManager>(state.store.get());
    state.arinc = std::make_unique<OVPeerStoreArincDocumentManager>(state.store.get());
    // Reads the file back from disk, so the event shows what was stored rather than what was
    // announced. Base64 keeps any content on one line: the bytes of "Hi" and a line break become
    // "SGkK". Nothing is sent when the manager reports that it wrote nothing.
    auto received = [emitEvent](const QString &path, bool written) {
        QFile file(path);
        if (written && file.open(QIODevice::ReadOnly))
            emitEvent(QStringLiteral("docs-received %1 %2").arg(QFileInfo(path).fileName(), QString::fromLatin1(file.readAll().toBase64())));
    };
    QObject::connect(state.documents.get(), &OVPeerStoreBriefingDocumentManager::attachmentApplied, &state.observer, received);
    QObject::connect(state.arinc.get(), &OVPeerStoreArincDocumentManager::attachmentApplied, &state.observer, received);
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(&state.observer, OVPeerStoreManager::peerStoreSynchronizeProgressUpdated(), [emitEvent](const OVNotification &n) {
        emitEvent(QStringLiteral("docs-progress %1").arg(n.userInfo.value(QStringLiteral("downloadPercentage")).toDouble()));
    });
    center->addObserver(&state.observer, OVPeerStoreManager::peerStoreCollectionUpdated(),
                        [emitEvent](const OVNotification &) { emitEvent(QStringLiteral("docs-updated")); });
    // Called after the handlers are connected, so that changes applied during this step are
    // reported too.
    state.documents->finishInitialCollectionSetup();
    state.arinc->finishInitialCollectionSetup();
    emitEvent(QStringLiteral("docs-ready"));
    return true;
}

// Needs an open store, which the command function checks beforehand. A failed query gives -1,
// which keeps it apart from an empty collection with 0. The name goes into the query text as it
// is, so it must be a collection name and not free input.
int transferPeerDocumentsRows(const QString &collection)
{
    auto result = transferPeerDocuments().store->execute(QStringLiteral("SELECT * FROM ") + collection);
    return result ? int(result->items.size()) : -1;
}

} // namespace

// The order of the tests matters. docs-open comes first because it must work without a store, and
// names without the "docs-" prefix are turned down before the store is looked at, so that other
// command handlers can take them.
bool runTransferPeerDocumentsCommand(const QString &command, const QString &argument,
                                     const std::function<void(const QString &)> &emitEvent)
{
    TransferPeerDocumentsState &state = transferPeerDocuments();
    if (command == QLatin1String("docs-open")) {
        // Text that is not a number gives port 0, and a number above 65535 wraps: 70000 becomes
        // 4464.
        if (!transferPeerDocumentsOpen(quint16(argument.section(QLatin1Char(' '), 0, 0).toUInt()),
                                       quint16(argument.section(QLatin1Char(' '), 1, 1).toUInt()), emitEvent))
            emitEvent(QStringLiteral("docs-error open"));
    } else if (!command.startsWith(QLatin1String("docs-"))) {
        return false;
    } else if (!state.store) {
        emitEvent(QStringLiteral("docs-error not open"));
    } else if (command == QLatin1String("docs-touch")) {
        // Seconds may have a fraction: "1.5 new text" sets 1500 ms after the epoch and writes "new
        // text", as everything after the first space belongs to the text.
        state.metar->setModifiedDate(
            QDateTime::fromMSecsSinceEpoch(qint64(argument.section(QLatin1Char(' '), 0, 0).toDouble() * 1000), Qt::UTC));
        // Written before the save, so that whatever reacts to the saved date already finds the new
        // text.
        transferPeerDocumentsWrite(QStringLiteral("metar.txt"), argument.section(QLatin1Char(' '), 1).toUtf8());
        OVPersistency::sharedPersistency()->managedObjectContext()->save();
        emitEvent(QStringLiteral("docs-touched"));
    } else if (command == QLatin1String("docs-rows")) {
        emitEvent(QStringLiteral("docs-rows %1 %2")
                      .arg(transferPeerDocumentsRows(OVPeerStoreBriefingDocumentManager::briefingDocumentsPeerStoreCollectionName()))
                      .arg(transferPeerDocumentsRows(OVPeerStoreArincDocumentManager::arincDocumentsPeerStoreCollectionName())));
    } else {
        return false;
    }
    return true;
}
