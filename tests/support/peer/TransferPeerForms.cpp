/*
 * Sets up one briefing with an XML form and its template on disk, then opens a peer store and the
 * manager that keeps the form in step with it. Opening ends in two stages: forms-open returns once
 * the manager exists, and forms-ready follows when its page has loaded. Field changes go in
 * through the manager, while the form is reported by reading the file again, so a test sees what
 * really reached the disk. The commands share one static state.
 */
#include "support/peer/TransferPeerForms.h"

#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "store/forms/OVPeerStoreArincDocumentXMLManager.h"

#include <QDir>
#include <QFile>

namespace {

// The manager is declared after the store whose raw pointer it was given, so it is destroyed
// first.
struct TransferPeerFormsState
{
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreArincDocumentXMLManager> manager;
    QString folder;
};

TransferPeerFormsState &transferPeerForms()
{
    static TransferPeerFormsState state;
    return state;
}

// Base64 lets a form with line breaks travel in a one-line event. A file that cannot be opened
// gives an empty text, the same as an empty file.
QString transferPeerFormsFile()
{
    QFile file(QDir(transferPeerForms().folder).filePath(QStringLiteral("form.xml")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toBase64()) : QString();
}

// True means that the page is being waited for, not that the form can be used yet. On false the
// caller adds "forms-error open", which follows the more exact message if it was the store that
// failed.
bool transferPeerFormsOpen(quint16 own, quint16 target, const std::function<void(const QString &)> &emitEvent)
{
    OVPathUtilities::createOrvantaFolders();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return false;
    Briefing *briefing = Briefing::insertNewObjectInContext(context);
    briefing->setPackageHash(QStringLiteral("PEERH1"));
    briefing->setServerPath(QStringLiteral("S/B.eff"));
    briefing->setPeerStoreID(QStringLiteral("BP1"));
    briefing->setOvID(QStringLiteral("B-1"));
    ArincEFF *eff = ArincEFF::insertNewObjectInContext(context);
    briefing->setArincEFF(eff);
    eff->setBriefing_(briefing);
    ArincSubFolder *folder = ArincSubFolder::insertNewObjectInContext(context);
    folder->setEff_(eff);
    ArincTopic *topic = ArincTopic::insertNewObjectInContext(context);
    topic->setName(QStringLiteral("NOTAM_FORM"));
    ArincDocument *document = ArincDocument::insertNewObjectInContext(context);
    // The id, the briefing's server path, the topic name and the file name reappear joined
    // together in forms-write, so a change to one of them must be made there as well.
    document->setId(QStringLiteral("F1"));
    document->setType(QStringLiteral("text/xml"));
    document->setFile(QStringLiteral("form.xml"));
    document->setTopic(topic);
    document->setSubFolder(folder);
    folder->addDocumentsObject(document);
    BriefingDocument *briefingDocument = BriefingDocument::insertNewObjectInContext(context);
    briefingDocument->setArincDocument(document);
    document->addBriefingDocumentsObject(briefingDocument);
    if (!context->save())
        return false;

    TransferPeerFormsState &state = transferPeerForms();
    state.folder = BriefingPackage::temporaryFolderPath(briefing);
    QDir().mkpath(state.folder);
    QFile data(QDir(state.folder).filePath(QStringLiteral("form.xml")));
    QFile shape(QDir(state.folder).filePath(QStringLiteral("form.tpl.xml")));
    // Both files must open before either is written, so a failure on one does not leave the other
    // filled.
    if (!data.open(QIODevice::WriteOnly) || !shape.open(QIODevice::WriteOnly))
        return false;
    // The data lacks FirstOfficer and Remarks, which the template below does have, so the form
    // starts with fewer elements than its shape allows.
    data.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Form><Crew><Captain>-</Captain></Crew><Fuel>0</Fuel></Form>");
    shape.write("<Form><Crew><Captain/><FirstOfficer/></Crew><Fuel/><Remarks/></Form>");
    // Closed by hand because both objects live until the function returns. Without this, buffered
    // bytes might not be on disk when the manager reads the files.
    data.close();
    shape.close();
    OVPreferences::sharedInstance()->setPeerStoreEnabled(true);

    OVPeerStore::Configuration configuration;
    configuration.appID = QStringLiteral("orvanta-forms-test");
    configuration.sharedKey = "crew-shared-key";
    configuration.deviceName = QStringLiteral("Peer B");
    configuration.folder = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("formsStore"));
    // The other peer needs the same two ports the other way round, as both run on the loopback
    // address.
    configuration.discoveryPort = own;
    configuration.discoveryTargets.append({QHostAddress(QHostAddress::LocalHost), target});
    configuration.announceIntervalMs = 200;
    OVError error;
    state.store = OVPeerStore::open(configuration, &error);
    if (!state.store || !state.store->startSync(&error)) {
        emitEvent(QStringLiteral("forms-error ") + error.description());
        return false;
    }
    // A static setting, made before the manager is constructed so that it already holds for it.
    OVPeerStoreArincDocumentXMLManager::setPageCallDelay(50);
    state.manager = std::make_unique<OVPeerStoreArincDocumentXMLManager>(state.store.get());
    // The manager is sender and context at once, so the connection ends with it. The flag is
    // followed by the file as it stands after the merge, whether or not the merge wrote it.
    QObject::connect(state.manager.get(), &OVPeerStoreArincDocumentXMLManager::mergeFinished, state.manager.get(),
                     [emitEvent](const QString &, bool written) {
                         emitEvent(QStringLiteral("forms-merged %1 %2").arg(written ? 1 : 0).arg(transferPeerFormsFile()));
                     });
    // The rest of the setup waits for the page. The state is fetched anew instead of captured, and
    // its manager is already stored by then because the assignment comes before this connection.
    QObject::connect(state.manager.get(), &OVPeerStoreArincDocumentXMLManager::pageLoaded, state.manager.get(), [emitEvent](bool ok) {
        TransferPeerFormsState &loaded = transferPeerForms();
        loaded.manager->setupFetchedResultsController();
        loaded.manager->finishInitialCollectionSetup();
        emitEvent(ok ? QStringLiteral("forms-ready") : QStringLiteral("forms-error page"));
    });
    return true;
}

} // namespace

bool runTransferPeerFormsCommand(const QString &command, const QString &argument, const std::function<void(const QString &)> &emitEvent)
{
    TransferPeerFormsState &state = transferPeerForms();
    if (command == QLatin1String("forms-open")) {
        if (!transferPeerFormsOpen(quint16(argument.section(QLatin1Char(' '), 0, 0).toUInt()),
                                   quint16(argument.section(QLatin1Char(' '), 1, 1).toUInt()), emitEvent))
            emitEvent(QStringLiteral("forms-error open"));
    } else if (command == QLatin1String("forms-file")) {
        emitEvent(QStringLiteral("forms-file ") + transferPeerFormsFile());
    } else if (command == QLatin1String("forms-write")) {
        // The manager is the last part that opening creates, so its presence implies an open
        // store.
        if (!state.manager) {
            emitEvent(QStringLiteral("forms-error not open"));
            return true;
        }
        // The first argument is "F1", "S/B.eff", "NOTAM_FORM" and "form.xml" run together without
        // separators, matching the document made on opening. The field name ends at the first
        // space and the rest is its value: "Fuel 1200 kg" sets Fuel to "1200 kg".
        state.manager->updatePeerStoreOperation(QStringLiteral("F1S/B.effNOTAM_FORMform.xml"), QStringLiteral("BP1"), QStringLiteral("form.xml"),
                                                QStringLiteral("form.tpl.xml"),
                                                {{argument.section(QLatin1Char(' '), 0, 0), argument.section(QLatin1Char(' '), 1)}},
                                                [emitEvent](bool ok) { emitEvent(QStringLiteral("forms-written %1").arg(ok ? 1 : 0)); });
    } else {
        return false;
    }
    return true;
}
