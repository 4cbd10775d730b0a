// Every saving road against a failing disk: each road runs once for every step it takes (a write,
// a sync, a rename, a commit), with that one step failed by the fault switch. Whatever the step,
// the caller hears of a failure exactly when the data did not reach the disk, what was saved
// before is still there, and what is on disk opens.
#include "briefings/model/BriefingPackage.h"
#include "chat/OVPeerStoreChatLocalStoreService.h"
#include "chat/OVPeerStoreChatService.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/files/OVZipArchive.h"
#include "platform/foundation/OVFaultSwitch.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectModel.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/FaultSwitchSqlite.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What a road reports once it ran: whether it said the save was done, and how often it told the
// caller of a failure; then what a fresh open of its files finds.
struct SaveFaultsOutcome
{
    bool acknowledged = false;
    int told = 0;
};
struct SaveFaultsOnDisk
{
    bool opens = false;
    bool keepsEarlier = false;
    bool holdsNew = false;
};

struct SaveFaultsRoad
{
    const char *name;
    // Puts what was saved before in place (unfailed), in the folder.
    std::function<void(const QString &folder)> prepare;
    // The save under test.
    std::function<SaveFaultsOutcome(const QString &folder)> save;
    // A fresh open of what is on disk.
    std::function<SaveFaultsOnDisk(const QString &folder)> reopen;
};

QString saveFaultsSettingsPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("settings.plist"));
}

std::shared_ptr<OVManagedObjectModel> saveFaultsModel()
{
    auto model = std::make_shared<OVManagedObjectModel>(QStringLiteral("1"));
    model->addEntity(QStringLiteral("Note")).addAttribute(QStringLiteral("text"), OVAttributeDescription::Type::String);
    EXPECT_TRUE(model->finalize());
    return model;
}

// The notes' texts of the store in the folder; opens false when the store does not open.
SaveFaultsOnDisk saveFaultsNotes(const QString &folder, const QString &newText)
{
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(saveFaultsModel());
    SaveFaultsOnDisk found;
    OVError error;
    found.opens = coordinator->addSQLiteStore(QDir(folder).filePath(QStringLiteral("store.sqlite")),
                                              OVPersistentStoreCoordinator::JournalMode::WAL, true, &error);
    if (!found.opens)
        return found;
    OVManagedObjectContext context(OVManagedObjectContext::MainQueueConcurrencyType);
    context.setPersistentStoreCoordinator(coordinator);
    QStringList texts;
    for (OVManagedObject *note : context.executeFetchRequest(OVFetchRequest(QStringLiteral("Note")), &error))
        texts << note->valueForKey(QStringLiteral("text")).toString();
    found.keepsEarlier = texts.contains(QStringLiteral("earlier"));
    found.holdsNew = texts.contains(newText);
    return found;
}

bool saveFaultsAddNote(const QString &folder, const QString &text, OVError *error)
{
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(saveFaultsModel());
    if (!coordinator->addSQLiteStore(QDir(folder).filePath(QStringLiteral("store.sqlite")),
                                     OVPersistentStoreCoordinator::JournalMode::WAL, true, error))
        return false;
    OVManagedObjectContext context(OVManagedObjectContext::MainQueueConcurrencyType);
    context.setPersistentStoreCoordinator(coordinator);
    context.insertNewObjectForEntityForName(QStringLiteral("Note"))->setValueForKey(text, QStringLiteral("text"));
    return context.save(error);
}

QString saveFaultsPDFPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("manual.pdf"));
}

// One stroke more on the first page of the PDF, saved into the file.
bool saveFaultsAddStroke(const QString &folder, OVError *error)
{
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(saveFaultsPDFPath(folder)));
    if (!document || !document->isValid())
        return false;
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    PVDocumentProvider *provider = document->documentProviders().first().get();
    auto ink = std::make_shared<PVInkAnnotation>();
    ink->setLines({{QPointF(40, 40), QPointF(120, 90), QPointF(200, 60)}});
    ink->setLineWidth(2);
    return provider->annotationParser()->addAnnotations({ink}, 0) && provider->saveChangedAnnotationsWithError(error);
}

// The marks of the file's first page as its newest revision lists them; -1 when it does not open.
qsizetype saveFaultsStrokes(const QString &folder)
{
    const QString path = saveFaultsPDFPath(folder);
    auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    if (!document || !document->isValid())
        return -1;
    const auto reference = OVPDFDocumentRef::createWithFile(path);
    return reference ? qsizetype(reference->page(1).dictionaryValue("Annots").count().value_or(0)) : -1;
}

BriefingPackage::PackingJob saveFaultsPackingJob(const QString &folder)
{
    const QDir work(QDir(folder).filePath(QStringLiteral("work")));
    return {work.path(), work.filePath(QStringLiteral("eff")), QDir(folder).filePath(QStringLiteral("briefing.zip")), QStringLiteral("road")};
}

bool saveFaultsWriteFlightFolder(const QString &folder, const QByteArray &plan)
{
    const QDir eff(saveFaultsPackingJob(folder).effFolder);
    QDir().mkpath(eff.path());
    QFile xml(eff.filePath(QStringLiteral("eff.xml")));
    QFile chart(eff.filePath(QStringLiteral("chart.pdf")));
    return xml.open(QIODevice::WriteOnly) && xml.write("<eff>" + plan + "</eff>") > 0 && chart.open(QIODevice::WriteOnly)
           && chart.write(QByteArray(4096, 'c')) == 4096;
}

QByteArray saveFaultsFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One device's chat: its store (not replicating), its settings and its service.
struct SaveFaultsChat
{
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVUserDefaults> defaults;
    std::unique_ptr<OVPeerStoreChatLocalStoreService> local;
    std::unique_ptr<OVPeerStoreChatService> service;
    QString openError;

    explicit SaveFaultsChat(const QString &folder)
    {
        OVPeerStore::Configuration configuration;
        configuration.appID = QStringLiteral("orvanta-save-faults");
        configuration.sharedKey = QByteArrayLiteral("crew-shared-key");
        configuration.deviceName = QStringLiteral("Device");
        configuration.folder = QDir(folder).filePath(QStringLiteral("store"));
        OVError error;
        store = OVPeerStore::open(configuration, &error);
        if (!store) {
            openError = error.description();
            return;
        }
        defaults = std::make_unique<OVUserDefaults>(QDir(folder).filePath(QStringLiteral("chat.plist")));
        local = std::make_unique<OVPeerStoreChatLocalStoreService>(defaults.get());
        service = std::make_unique<OVPeerStoreChatService>(store.get(), local.get());
    }

    // The message written, or the error the service answered; nullopt when no answer came.
    std::optional<bool> send(const QString &text)
    {
        if (!service)
            return false;
        std::optional<bool> written;
        service->createMessage(OVPeerStoreChatRoom::publicRoom(), text, QStringLiteral("u"),
                               [&written](std::optional<OVPeerStoreChatError> error) { written = !error; });
        TestWait::until([&written] { return written.has_value(); }, 20000);
        return written;
    }

    // The texts of the public room; nullopt when the store does not open or does not answer.
    std::optional<QStringList> texts()
    {
        if (!service)
            return std::nullopt;
        std::optional<QStringList> found;
        auto handle = service->messagesPublisher(OVPeerStoreChatRoom::publicRoom(), service.get(),
                                                 [&found](QList<OVPeerStoreChatMessage> messages) {
                                                     QStringList list;
                                                     for (const OVPeerStoreChatMessage &message : messages)
                                                         list << message.text;
                                                     found = list;
                                                 });
        if (handle)
            TestWait::until([&found] { return found.has_value(); }, 20000);
        return found;
    }
};

// What the briefing package's packing said, for its reopening.
struct SaveFaultsPackage
{
    QByteArray md5;
    bool acknowledged = false;
};

QList<SaveFaultsRoad> saveFaultsRoads()
{
    auto package = std::make_shared<SaveFaultsPackage>();
    return {
        {"settings",
         [](const QString &folder) { OVUserDefaults(saveFaultsSettingsPath(folder)).setString(QStringLiteral("earlier"), QStringLiteral("a")); },
         [](const QString &folder) {
             OVUserDefaults settings(saveFaultsSettingsPath(folder));
             settings.setString(QStringLiteral("new"), QStringLiteral("b"));
             const bool written = settings.synchronize();
             return SaveFaultsOutcome{written, written ? 0 : 1};
         },
         [](const QString &folder) {
             const QString path = saveFaultsSettingsPath(folder);
             OVUserDefaults settings(path);
             return SaveFaultsOnDisk{!QFileInfo::exists(path + QStringLiteral(".corrupt")),
                                     settings.stringForKey(QStringLiteral("a")) == QStringLiteral("earlier"),
                                     settings.stringForKey(QStringLiteral("b")) == QStringLiteral("new")};
         }},
        {"ePub position",
         [](const QString &) {
             BookReaderUserDefaults(QStringLiteral("reader")).set(QVariantMap{{QStringLiteral("pageNumber"), 3}}, QStringLiteral("Earlier book"));
         },
         [](const QString &) {
             BookReaderUserDefaults(QStringLiteral("reader")).set(QVariantMap{{QStringLiteral("pageNumber"), 7}}, QStringLiteral("Book"));
             // The reader's position is written before the call returns: the road says nothing more.
             return SaveFaultsOutcome{true, 0};
         },
         [](const QString &) {
             const QString path = OVUserDefaults::standardStorePath();
             OVUserDefaults::resetStandardUserDefaults();
             const BookReaderUserDefaults reader(QStringLiteral("reader"));
             return SaveFaultsOnDisk{!QFileInfo::exists(path + QStringLiteral(".corrupt")),
                                     reader.value(QStringLiteral("Earlier book")).toMap().value(QStringLiteral("pageNumber")) == 3,
                                     reader.value(QStringLiteral("Book")).toMap().value(QStringLiteral("pageNumber")) == 7};
         }},
        {"object store",
         [](const QString &folder) {
             OVError error;
             EXPECT_TRUE(saveFaultsAddNote(folder, QStringLiteral("earlier"), &error)) << error.description().toStdString();
         },
         [](const QString &folder) {
             OVError error;
             const bool saved = saveFaultsAddNote(folder, QStringLiteral("new"), &error);
             return SaveFaultsOutcome{saved, saved ? 0 : 1};
         },
         [](const QString &folder) { return saveFaultsNotes(folder, QStringLiteral("new")); }},
        {"annotation save",
         [](const QString &folder) {
             ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(saveFaultsPDFPath(folder), 1));
             OVError error;
             EXPECT_TRUE(saveFaultsAddStroke(folder, &error)) << error.description().toStdString();
         },
         [](const QString &folder) {
             OVError error;
             const bool saved = saveFaultsAddStroke(folder, &error);
             return SaveFaultsOutcome{saved, saved ? 0 : 1};
         },
         [](const QString &folder) {
             const qsizetype strokes = saveFaultsStrokes(folder);
             return SaveFaultsOnDisk{strokes >= 0, strokes >= 1, strokes >= 2};
         }},
        {"chat message",
         [](const QString &folder) { EXPECT_EQ(SaveFaultsChat(folder).send(QStringLiteral("earlier")), std::optional<bool>(true)); },
         [](const QString &folder) {
             SaveFaultsChat chat(folder);
             const std::optional<bool> written = chat.send(QStringLiteral("new"));
             EXPECT_TRUE(written.has_value()) << "the chat never answered the message";
             const bool acknowledged = written.value_or(false);
             return SaveFaultsOutcome{acknowledged, acknowledged ? 0 : 1};
         },
         [](const QString &folder) {
             SaveFaultsChat chat(folder);
             const std::optional<QStringList> texts = chat.texts();
             return SaveFaultsOnDisk{texts.has_value(), texts && texts->contains(QStringLiteral("earlier")),
                                     texts && texts->contains(QStringLiteral("new"))};
         }},
        {"briefing package",
         [](const QString &folder) {
             ASSERT_TRUE(saveFaultsWriteFlightFolder(folder, "before"));
             OVError error;
             EXPECT_TRUE(BriefingPackage::packWorkingFolder(saveFaultsPackingJob(folder), &error)) << error.description().toStdString();
         },
         [package](const QString &folder) {
             EXPECT_TRUE(saveFaultsWriteFlightFolder(folder, "after"));
             OVError error;
             package->acknowledged = BriefingPackage::packWorkingFolder(saveFaultsPackingJob(folder), &error, &package->md5);
             return SaveFaultsOutcome{package->acknowledged, package->acknowledged ? 0 : 1};
         },
         [package](const QString &folder) {
             const QString path = saveFaultsPackingJob(folder).targetPath;
             const auto entries = OVZipArchive::entriesOfZipFile(path);
             QStringList names;
             for (const OVZipArchive::Entry &entry : entries.value_or(QList<OVZipArchive::Entry>()))
                 names << entry.name;
             const QByteArray bytes = saveFaultsFileBytes(path);
             // A packing that failed leaves no package (a caller that reads the file whatever the
             // packing said must not send the one before for this one), never a part of one; the
             // flight folder it was packed from is the data, and stays.
             const bool whole = names.contains(QStringLiteral("eff.dat")) && names.contains(QStringLiteral("eff.lst"));
             return SaveFaultsOnDisk{package->acknowledged ? whole : !QFileInfo::exists(path),
                                     saveFaultsFileBytes(QDir(saveFaultsPackingJob(folder).effFolder).filePath(QStringLiteral("eff.xml")))
                                         == QByteArrayLiteral("<eff>after</eff>"),
                                     QCryptographicHash::hash(bytes, QCryptographicHash::Md5) == package->md5};
         }},
    };
}

class SaveFaults : public TestAppHomeFixture
{
};

}

TEST_F(SaveFaults, EveryStepOfEveryRoadFailedOnce)
{
    // SQLite's own writes and syncs (the object store's, the chat's) count too.
    const FaultSwitchSqlite sqliteSteps;
    for (const SaveFaultsRoad &road : saveFaultsRoads()) {
        SCOPED_TRACE(road.name);
        // A run without a fault tells how many steps the road takes.
        const QString counted = appHome().path(QStringLiteral("%1-count").arg(QString::fromLatin1(road.name)));
        QDir().mkpath(counted);
        road.prepare(counted);
        OVFaultSwitch::failNth(0);
        const SaveFaultsOutcome clean = road.save(counted);
        OVFaultSwitch::disarm();
        const int steps = OVFaultSwitch::steps();
        ASSERT_TRUE(clean.acknowledged);
        ASSERT_GT(steps, 0) << "the road takes no step the switch sees";
        for (int nth = 1; nth <= steps; ++nth) {
            SCOPED_TRACE(testing::Message() << "step " << nth << " of " << steps << " failed");
            const QString folder = appHome().path(QStringLiteral("%1-%2").arg(QString::fromLatin1(road.name)).arg(nth));
            QDir().mkpath(folder);
            OVUserDefaults::resetStandardUserDefaults();
            QFile::remove(OVUserDefaults::standardStorePath());
            road.prepare(folder);
            OVFaultSwitch::failNth(nth);
            const SaveFaultsOutcome outcome = road.save(folder);
            OVFaultSwitch::disarm();
            // A store's work in the background may take a step fewer on this run: nothing failed.
            if (!OVFaultSwitch::hasFailed())
                continue;
            const SaveFaultsOnDisk disk = road.reopen(folder);
            EXPECT_TRUE(disk.opens);
            EXPECT_TRUE(disk.keepsEarlier);
            if (outcome.acknowledged) {
                EXPECT_TRUE(disk.holdsNew) << "acknowledged, but not on disk";
            }
            EXPECT_EQ(outcome.told, outcome.acknowledged ? 0 : 1);
        }
    }
}
