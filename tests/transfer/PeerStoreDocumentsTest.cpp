// The briefing documents and ARINC documents collections on one device: rows written from local
// changes, rows of other devices whose files land in the briefing's temporary folder, the time
// rule in both directions, and rows that try to reach further than their briefing.

#include "briefings/BriefingSectionFixture.h"

#include "TransferPeerProcess.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/arinc/ArincTopic.h"
#include "peerstore/PeerStoreTestSupport.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peerstore/OVPeerStore.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/documents/OVPeerStoreArincDocumentManager.h"
#include "store/documents/OVPeerStoreBriefingDocumentManager.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// Counts the notifications of one name from its construction on, and keeps the values of the
// latest. The observer captures this object, so the destructor must remove it; the QObject member
// also rules out copies, which would share one token.
struct DocumentsNotificationCounter
{
    explicit DocumentsNotificationCounter(const QString &name)
    {
        token = OVNotificationCenter::defaultCenter()->addObserver(&owner, name, [this](const OVNotification &notification) {
            ++count;
            last = notification.userInfo;
        });
    }
    ~DocumentsNotificationCounter() { OVNotificationCenter::defaultCenter()->removeObserver(token); }
    QObject owner;
    int token = 0;
    int count = 0;
    QVariantMap last;
};

// Turns seconds since 1970 into a UTC time with millisecond precision: 1999.5 becomes 1999500 ms,
// and finer fractions are cut off.
QDateTime documentsTime(double seconds) { return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC); }

} // namespace

TEST(PeerStoreDocumentTimes, RemoteTimesAndTheirText)
{
    struct Case
    {
        const char *text;
        std::optional<double> value;
    };
    // The whole text has to be one finite number. Hexadecimal floats count, so 0x1p3 is 1 times 2
    // to the 3rd, or 8. Spaces or tabs at either end, a decimal comma, trailing letters, nan, inf
    // and the overflowing 1e400 give no value, which is not the same as 0.
    const QList<Case> cases{{" 1", std::nullopt},  {"1x", std::nullopt},     {"0x1p3", 8.0},       {"nan", std::nullopt},
                            {"inf", std::nullopt}, {"1e400", std::nullopt},  {"", std::nullopt},   {"1700000000.5", 1700000000.5},
                            {"-3", -3.0},          {"\t2", std::nullopt},    {"2 ", std::nullopt}, {"1,5", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(OVPeerStoreDocumentFiles::metadataTime(QString::fromLatin1(c.text)), c.value) << c.text;
    // Whole seconds keep one decimal, "1700000000.0", and other values keep the digits needed to
    // read the same number back, as the round trip of 1234.5678 shows.
    EXPECT_EQ(OVPeerStoreDocumentFiles::timeText(1700000000.0), QStringLiteral("1700000000.0"));
    EXPECT_EQ(OVPeerStoreDocumentFiles::timeText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(OVPeerStoreDocumentFiles::timeText(1700000000.25), QStringLiteral("1700000000.25"));
    EXPECT_EQ(OVPeerStoreDocumentFiles::metadataTime(OVPeerStoreDocumentFiles::timeText(1234.5678)), 1234.5678);
    // Unknown totals post nothing that is not a number.
    EXPECT_EQ(OVPeerStoreDocumentFiles::downloadFraction(0, 0), 0.0);
    EXPECT_EQ(OVPeerStoreDocumentFiles::downloadFraction(50, 200), 0.25);
    // More bytes than announced stop at 1.0 instead of giving 1.5.
    EXPECT_EQ(OVPeerStoreDocumentFiles::downloadFraction(300, 200), 1.0);
    // Row times: numbers only.
    EXPECT_EQ(OVPeerStoreDocumentFiles::rowTime({{"t", 5.5}}, "t"), 5.5);
    // Doubles and integers are taken as they are. Text, booleans, null and a missing field all
    // give 0.0, so such a row compares as if it dated from 1970.
    EXPECT_EQ(OVPeerStoreDocumentFiles::rowTime({{"t", qint64(7)}}, "t"), 7.0);
    EXPECT_EQ(OVPeerStoreDocumentFiles::rowTime({{"t", "5.5"}}, "t"), 0.0);
    EXPECT_EQ(OVPeerStoreDocumentFiles::rowTime({{"t", true}}, "t"), 0.0);
    EXPECT_EQ(OVPeerStoreDocumentFiles::rowTime({{"t", QVariant::fromValue(nullptr)}}, "t"), 0.0);
    EXPECT_EQ(OVPeerStoreDocumentFiles::rowTime({}, "t"), 0.0);
}

// One device with a briefing whose files lie in a temporary folder, and both document managers on
// one store. Tests stand in for other devices by making attachment tokens with token and writing
// rows with insertRow. The managers report each attachment they dealt with through
// attachmentApplied, which applyAndWait collects.
class PeerStoreDocumentsTest : public BriefingSectionFixture
{
protected:
    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        QList<Doc> docs = standardDocs();
        // P1 is a document that no briefing document refers to; the two-device test checks this
        // and uses it to see a file travel through the ARINC manager alone.
        docs << Doc{QStringLiteral("P1"), QStringLiteral("application/pdf"), QStringLiteral("loose.pdf"), QStringLiteral("Loose"), QStringLiteral("LOOSE")};
        QMap<QString, QByteArray> files = standardFiles();
        // The XML is built again from the longer list, so the package both lists P1 and holds its
        // file.
        files.insert(QStringLiteral("eff.xml"), effXml(docs));
        files.insert(QStringLiteral("loose.pdf"), QByteArray("A's loose pdf"));
        briefing = briefingWithSections(QStringLiteral("H1"), expandedDefinition(), files);
        // These three values feed the row identities: BP1 is used as the briefing's identity while
        // it is set, and 42 with the server path when it is not.
        briefing->setServerPath(QStringLiteral("S/B.eff"));
        briefing->setOvID(QStringLiteral("42"));
        briefing->setPeerStoreID(QStringLiteral("BP1"));
        ASSERT_TRUE(context->save());
        temporary = BriefingPackage::temporaryFolderPath(briefing);
        OVPersistency::sharedPersistency()->setPersistentStoreCoordinator(coordinator);
        OVPersistency::sharedPersistency()->setManagedObjectContext(context.get());
        OVPreferences::sharedInstance()->setPeerStoreEnabled(true);

        OVPeerStore::Configuration configuration;
        configuration.appID = QStringLiteral("orvanta-test-app");
        configuration.sharedKey = "crew-shared-key";
        configuration.deviceName = QStringLiteral("A");
        configuration.folder = appHome().path(QStringLiteral("store"));
        // One mebibyte, low enough for a token that merely claims a huge length to be refused.
        configuration.maximumAttachmentBytes = 1024 * 1024;
        OVError error;
        store = OVPeerStore::open(configuration, &error);
        ASSERT_TRUE(store) << error.description().toStdString();
        documents = std::make_unique<OVPeerStoreBriefingDocumentManager>(store.get());
        arinc = std::make_unique<OVPeerStoreArincDocumentManager>(store.get());
    }
    void TearDown() override
    {
        // Both managers were built on a raw pointer to the store, so they go before it.
        documents.reset();
        arinc.reset();
        store.reset();
        OVPersistency::sharedPersistency()->setManagedObjectContext(nullptr);
        BriefingSectionFixture::TearDown();
    }

    // Looks the document up in the context at each call, so a test can fetch it again after a
    // rollback. Gives null when no document has the id.
    ArincDocument *arincDocument(const QString &id) const
    {
        for (ArincDocument *d : CoreDataHelper::arincDocumentsForBriefing(briefing, context.get()))
            if (d->id() == id)
                return d;
        return nullptr;
    }
    // Finds a briefing document by the id of the ARINC document behind it, passing over those
    // without one.
    BriefingDocument *briefingDocument(const QString &arincID) const
    {
        for (BriefingDocument *d : briefing->allBriefingDocuments())
            if (d->arincDocument() && d->arincDocument()->id() == arincID)
                return d;
        return nullptr;
    }
    // A failed query gives an empty list, just as an empty collection does.
    QList<QVariantMap> rows(const QString &collection)
    {
        QList<QVariantMap> all;
        if (auto result = store->execute(QStringLiteral("SELECT * FROM ") + collection))
            for (const OVPeerStoreQueryResultItem &item : result->items)
                all << item.value();
        return all;
    }
    std::optional<QVariantMap> row(const QString &collection, const QString &id)
    {
        for (const QVariantMap &r : rows(collection))
            if (r.value("_id").toString() == id)
                return r;
        return std::nullopt;
    }
    // An attachment token as another device would send it: a file with the given bytes and time.
    QVariantMap token(const QByteArray &bytes, const QString &modifiedDate)
    {
        // The counter gives each token a source file of its own, sent-1.bin, sent-2.bin and so on,
        // so a later token does not overwrite the bytes of an earlier one.
        const QString path = appHome().path(QStringLiteral("sent-%1.bin").arg(++sent));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QMap<QString, QString> metadata;
        // Only a null text leaves the time out of the metadata; an empty text is sent as it is.
        if (!modifiedDate.isNull())
            metadata.insert(QStringLiteral("modifiedDate"), modifiedDate);
        auto made = store->newAttachment(path, metadata);
        EXPECT_TRUE(made);
        return made.value_or(QVariantMap());
    }
    // A missing file and an empty one both give empty bytes, so a match with real content also
    // proves that the file is there.
    QByteArray fileBytes(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void insertRow(const QString &collection, const QVariantMap &r)
    {
        OVError error;
        ASSERT_TRUE(store->execute(QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc) ON ID CONFLICT DO MERGE").arg(collection), {{"doc", r}}, &error))
            << error.description().toStdString();
    }
    // Listens before start runs, so results sent during the call are not lost. Each pair holds the
    // path and whether a file was written; a refused or older attachment is reported too, with
    // false, and that is what ends the wait in those cases. It is a template because both managers
    // have their own attachmentApplied signal.
    template<typename Manager>
    QList<QPair<QString, bool>> applyAndWait(Manager *manager, const std::function<void()> &start, int expected = 1)
    {
        QList<QPair<QString, bool>> applied;
        auto connection = QObject::connect(manager, &Manager::attachmentApplied,
                                           [&](const QString &path, bool written) { applied << qMakePair(path, written); });
        start();
        EXPECT_TRUE(TestWait::until([&] { return applied.size() >= expected; }, 5000));
        // A little longer than needed, so that surplus results still arrive and a check for an
        // exact count means something.
        TestWait::processEventsFor(50);
        QObject::disconnect(connection);
        return applied;
    }
    void waitFor(const std::function<void(std::function<void()>)> &work)
    {
        bool done = false;
        work([&] { done = true; });
        EXPECT_TRUE(TestWait::until([&] { return done; }, 5000));
    }

    Briefing *briefing = nullptr;
    QString temporary;
    int sent = 0;
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreBriefingDocumentManager> documents;
    std::unique_ptr<OVPeerStoreArincDocumentManager> arinc;
};

TEST_F(PeerStoreDocumentsTest, IdentitiesAndTheLocalFile)
{
    BriefingDocument *plan = briefingDocument(QStringLiteral("D1"));
    ASSERT_TRUE(plan);
    EXPECT_EQ(OVPeerStoreBriefingDocumentManager::makeBriefingPeerStoreID(plan), QStringLiteral("BP1"));
    // Without a stored identity the briefing's one is built from its ovID and server path: 42 and
    // a/b give 42-a/b.
    briefing->setPeerStoreID(QString());
    briefing->setServerPath(QStringLiteral("a/b"));
    EXPECT_EQ(OVPeerStoreBriefingDocumentManager::makeBriefingPeerStoreID(plan), QStringLiteral("42-a/b"));
    // The document's identity is the server path, the section's file name and the ARINC id joined
    // with nothing between them: a/b, plans and D1 give a/bplansD1.
    EXPECT_EQ(OVPeerStoreBriefingDocumentManager::makePeerStoreID(plan), QStringLiteral("a/bplansD1"));
    briefing->setServerPath(QStringLiteral("/a/"));
    arincDocument(QStringLiteral("D1"))->setFile(QStringLiteral("f.pdf"));
    arincDocument(QStringLiteral("D1"))->topic()->setName(QStringLiteral("T"));
    // ARINC documents use the topic's name and the file name instead: /a/, T and f.pdf give
    // /a/Tf.pdf. The slashes of the server path are kept.
    EXPECT_EQ(OVPeerStoreArincDocumentManager::makePeerStoreID(arincDocument(QStringLiteral("D1"))), QStringLiteral("/a/Tf.pdf"));
    // With neither an ovID nor a stored identity there is no identity at all, rather than one made
    // of the remaining parts.
    briefing->setOvID(QString());
    EXPECT_EQ(OVPeerStoreArincDocumentManager::makePeerStoreID(arincDocument(QStringLiteral("D1"))), QString());
    EXPECT_EQ(OVPeerStoreBriefingDocumentManager::makeBriefingPeerStoreID(plan), QString());
    // Throws the unsaved changes away, so the path checks below start from the saved names and
    // identities. The document is looked up again afterwards.
    context->rollback();

    // The PDF viewer shows the section's file once the document's file is in the folder.
    plan = briefingDocument(QStringLiteral("D1"));
    const QString own = QDir(temporary).filePath(QStringLiteral("a-ofp.pdf"));
    ASSERT_TRUE(QFile::exists(own));
    EXPECT_EQ(OVPeerStoreBriefingDocumentManager::localFilePath(plan, briefing), QDir(temporary).filePath(QStringLiteral("plans.pdf")));
    // With its own file moved away the answer falls back to that file's path, though nothing is
    // there now. A path from this method therefore does not prove that a file exists.
    QFile::rename(own, QDir(temporary).filePath(QStringLiteral("a-ofp.PDF.bak")));
    EXPECT_EQ(OVPeerStoreBriefingDocumentManager::localFilePath(plan, briefing), own);
    // Another viewer keeps the document's own file.
    BriefingDocument *metar = briefingDocument(QStringLiteral("D4"));
    EXPECT_EQ(OVPeerStoreBriefingDocumentManager::localFilePath(metar, briefing), QDir(temporary).filePath(QStringLiteral("metar.txt")));
    // Names that are not plain give no path at all.
    arincDocument(QStringLiteral("D4"))->setFile(QStringLiteral("../x"));
    EXPECT_EQ(OVPeerStoreBriefingDocumentManager::localFilePath(metar, briefing), QString());
    EXPECT_EQ(OVPeerStoreArincDocumentManager::localFilePath(arincDocument(QStringLiteral("D4")), briefing), QString());
}

// Follows one document through each outcome of the time rule. The local time starts at 1000 and
// meets no row, a row at 500, an equal row, a file at 1999.5 and, once the local time is 3000, a
// file at 2500.
TEST_F(PeerStoreDocumentsTest, BriefingDocumentRowsFollowTheNewerSide)
{
    BriefingDocument *metar = briefingDocument(QStringLiteral("D4"));
    metar->setModifiedDate(documentsTime(1000));
    ASSERT_TRUE(context->save());
    const QString id = OVPeerStoreBriefingDocumentManager::makePeerStoreID(metar);
    const QString path = QDir(temporary).filePath(QStringLiteral("metar.txt"));

    // No row yet: the plain insert of eight fields, without the file.
    waitFor([&](auto done) { documents->updatePeerStore(metar, done); });
    auto inserted = row(QStringLiteral("OrvantaBriefingDocuments"), id);
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->value("briefingPeerStoreID").toString(), QStringLiteral("BP1"));
    EXPECT_EQ(inserted->value("briefingSectionFileName").toString(), QStringLiteral("weather"));
    EXPECT_EQ(inserted->value("modifiedDate").toDouble(), 1000.0);
    // The attachment sits in the row under the file's own name, so a missing metar.txt field means
    // the row carries no file.
    EXPECT_FALSE(inserted->contains(QStringLiteral("metar.txt")));

    // The row is older: the document is pushed with its file.
    insertRow(QStringLiteral("OrvantaBriefingDocuments"), {{"_id", id}, {"modifiedDate", 500.0}});
    waitFor([&](auto done) { documents->updatePeerStore(metar, done); });
    auto pushed = row(QStringLiteral("OrvantaBriefingDocuments"), id);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->value("modifiedDate").toDouble(), 1000.0);
    ASSERT_TRUE(OVPeerStoreAttachmentToken::isToken(pushed->value("metar.txt")));
    // The row holds the time as a number and the attachment holds it again as text. The receiving
    // side reads the text.
    EXPECT_EQ(OVPeerStoreAttachmentToken::metadata(pushed->value("metar.txt")).value("modifiedDate"), QStringLiteral("1000.0"));

    // Equal times send nothing.
    const QVariant before = pushed->value("metar.txt");
    // The file gets new content while the document's time stays at 1000. What is sent depends on
    // that time, not on the bytes or on the file's own date, so the token in the row must stay the
    // same.
    QFile::remove(path);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("changed but not newer");
    out.close();
    waitFor([&](auto done) { documents->updatePeerStore(metar, done); });
    EXPECT_EQ(row(QStringLiteral("OrvantaBriefingDocuments"), id)->value("metar.txt"), before);

    // A newer row: its file lands in the temporary folder, the time becomes the compared one.
    DocumentsNotificationCounter updated(OVPeerStoreManager::peerStoreCollectionUpdated());
    DocumentsNotificationCounter finished(OVPeerStoreManager::peerStoreSynchronizeFinished());
    insertRow(QStringLiteral("OrvantaBriefingDocuments"),
              {{"_id", id}, {"modifiedDate", 2000.0}, {"metar.txt", token("EDDF 09005KT", QStringLiteral("1999.5"))}});
    // The update finds the row at 2000, newer than the local 1000, and so fetches its file instead
    // of sending. The row and its attachment differ on purpose: the document ends up with the
    // attachment's 1999.5, not with the row's 2000.
    auto applied = applyAndWait(documents.get(), [&] { waitFor([&](auto done) { documents->updatePeerStore(metar, done); }); });
    ASSERT_EQ(applied.size(), 1);
    EXPECT_TRUE(applied.first().second);
    EXPECT_EQ(fileBytes(path), QByteArray("EDDF 09005KT"));
    EXPECT_EQ(OVPeerStoreDocumentFiles::secondsOf(metar->modifiedDate()), 1999.5);
    // A written file posts one collection update and one finish, and the fetch is gone from the
    // active list afterwards.
    EXPECT_TRUE(TestWait::until([&] { return updated.count == 1; }, 2000));
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(documents->activeAttachmentFetches().count(), 0);

    // The same row again (the time it was compared with is now the local one): nothing written.
    applied = applyAndWait(documents.get(), [&] {
        documents->assignValuesSafely(*row(QStringLiteral("OrvantaBriefingDocuments"), id), metar->objectID(), briefing->objectID());
    });
    EXPECT_FALSE(applied.first().second);
    TestWait::processEventsFor(50);
    // Now 1999.5 meets 1999.5, which is not newer. The finish is posted again, but the update is
    // not, since it goes only with a written file.
    EXPECT_EQ(updated.count, 1);
    EXPECT_EQ(finished.count, 2);

    // An older remote file makes this device push its own.
    metar->setModifiedDate(documentsTime(3000));
    // The row is given no modifiedDate here, so the 3000 awaited below can only come from this
    // device's own push. The local 3000 beats the attachment's 2500.
    insertRow(QStringLiteral("OrvantaBriefingDocuments"), {{"_id", id}, {"metar.txt", token("old", QStringLiteral("2500.0"))}});
    applied = applyAndWait(documents.get(), [&] {
        documents->assignValuesSafely(*row(QStringLiteral("OrvantaBriefingDocuments"), id), metar->objectID(), briefing->objectID());
    });
    EXPECT_FALSE(applied.first().second);
    // The push follows the result reported above, so the row needs more waiting.
    EXPECT_TRUE(TestWait::until([&] { return row(QStringLiteral("OrvantaBriefingDocuments"), id)->value("modifiedDate").toDouble() == 3000.0; }, 5000));
    EXPECT_EQ(fileBytes(path), QByteArray("EDDF 09005KT"));
}

TEST_F(PeerStoreDocumentsTest, AManagerGoneBeforeTheStoreAnswersDropsItsCompletion)
{
    // The store manager lets its document managers go before the store, whose answers to their
    // statements still come on the main queue.
    BriefingDocument *metar = briefingDocument(QStringLiteral("D4"));
    ArincDocument *notam = arincDocument(QStringLiteral("D6"));
    ASSERT_TRUE(metar && notam);
    // Both documents get a time after 1970, so that each manager has something to send and asks
    // the store.
    metar->setModifiedDate(documentsTime(1000));
    notam->setSyncModificationDate(documentsTime(100));
    ASSERT_TRUE(context->save());
    int completed = 0;
    documents->updatePeerStore(metar, [&] { ++completed; });
    arinc->updatePeerStore(notam, [&] { ++completed; });
    // The ARINC manager looks its row up from the event loop.
    QCoreApplication::processEvents();
    // The store itself stays open until TearDown, so it can still answer statements whose manager
    // is gone.
    documents.reset();
    arinc.reset();
    TestWait::processEventsFor(300);
    // A completion belongs to its manager: once that is destroyed it is dropped, not called late.
    // A caller must not wait for it after that.
    EXPECT_EQ(completed, 0);
}

TEST_F(PeerStoreDocumentsTest, InboundRowsReachTheDocumentsOfTheirSection)
{
    BriefingDocument *metar = briefingDocument(QStringLiteral("D4"));
    BriefingDocument *taf = briefingDocument(QStringLiteral("D'5"));
    ASSERT_TRUE(metar && taf);
    const QString path = QDir(temporary).filePath(QStringLiteral("metar.txt"));
    DocumentsNotificationCounter progress(OVPeerStoreManager::peerStoreSynchronizeProgressUpdated());
    TestLogCapture log;
    // From here on the manager reacts to rows arriving in the collection; no test code passes them
    // on.
    documents->finishInitialCollectionSetup();
    // A row of a briefing not on this device, one without a briefing identity, and the real one.
    insertRow(QStringLiteral("OrvantaBriefingDocuments"), {{"_id", "x1"}, {"briefingPeerStoreID", "nope"}, {"briefingSectionFileName", "weather"},
                                                           {"metar.txt", token("never", "5.0")}});
    // The identity here is the number 7 rather than a text, so it names no briefing.
    insertRow(QStringLiteral("OrvantaBriefingDocuments"), {{"_id", "x2"}, {"briefingPeerStoreID", 7}, {"metar.txt", token("never", "5.0")}});
    // A single row carries two files, so two results are expected. Each file name leads to the
    // matching document in the section weather of the briefing BP1.
    auto applied = applyAndWait(documents.get(), [&] {
        insertRow(QStringLiteral("OrvantaBriefingDocuments"), {{"_id", "r1"}, {"briefingPeerStoreID", "BP1"}, {"briefingSectionFileName", "weather"},
                                                               {"modifiedDate", 10.0}, {"metar.txt", token("from B", "10.0")},
                                                               {"taf.txt", token("taf from B", "10.0")}});
    }, 2);
    // Exactly two results: the rows x1 and x2 add none.
    ASSERT_EQ(applied.size(), 2);
    EXPECT_EQ(fileBytes(path), QByteArray("from B"));
    EXPECT_EQ(fileBytes(QDir(temporary).filePath(QStringLiteral("taf.txt"))), QByteArray("taf from B"));

    // A removed row is only logged.
    ASSERT_TRUE(store->execute(QStringLiteral("DELETE FROM OrvantaBriefingDocuments WHERE _id = :id"), {{"id", "r1"}}));
    EXPECT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("PeerStore briefing document query removed row _id=r1")); }, 5000));
    // The file that came with the row stays in the folder after the row is gone.
    EXPECT_EQ(fileBytes(path), QByteArray("from B"));
}

TEST_F(PeerStoreDocumentsTest, HostileRowsWriteNothingOutside)
{
    TestLogCapture log;
    const QString outside = QDir(temporary).filePath(QStringLiteral("../x"));
    // A file left there by an earlier run would make the check for its absence fail for no reason.
    QFile::remove(outside);
    // An ARINC document whose file climbs out of the folder.
    ArincDocument *metar = arincDocument(QStringLiteral("D4"));
    // The document and the row's field share the name ../x, so the row does match its document,
    // and its time of 99999 is newer. It is the check of the path that has to stop it.
    metar->setFile(QStringLiteral("../x"));
    ASSERT_TRUE(context->save());
    auto applied = applyAndWait(arinc.get(), [&] {
        arinc->assignValuesSafely({{"_id", "h1"}, {"../x", token("evil", "99999.0")}}, metar->objectID(), briefing->objectID());
    });
    // A refusal still reports a result, with false, which lets the wait end.
    EXPECT_FALSE(applied.first().second);
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_TRUE(log.contains(QStringLiteral("Local File cannot be created")));

    // A section whose document file has a separator.
    BriefingDocument *plan = briefingDocument(QStringLiteral("D1"));
    // Here the row's field, a-ofp.pdf, is a plain name and the bad part comes from the local
    // section. While the document's own file exists the path is built from the section's file
    // name, so that name has to be checked as well.
    plan->section()->mappingSection()->setFilename(QStringLiteral("../../plans"));
    ASSERT_TRUE(context->save());
    applied = applyAndWait(documents.get(), [&] {
        documents->assignValuesSafely({{"_id", "h2"}, {"a-ofp.pdf", token("evil", "99999.0")}}, plan->objectID(), briefing->objectID());
    });
    EXPECT_FALSE(applied.first().second);
    EXPECT_FALSE(QFile::exists(QDir(temporary).filePath(QStringLiteral("../../plans.pdf"))));

    // An attachment over the size limit is not fetched.
    BriefingDocument *metarDocument = briefingDocument(QStringLiteral("D'5"));
    QVariantMap big = token("x", "99999.0");
    // The token really holds one byte; its length field is raised to 2 to the 40th, about 1.1
    // trillion, far over the limit of 1048576. The variable holds D'5, whose file is taf.txt.
    big.insert(QStringLiteral("len"), qint64(1) << 40);
    documents->assignValuesSafely({{"_id", "h3"}, {"taf.txt", big}}, metarDocument->objectID(), briefing->objectID());
    // Checked without running the event loop: the refusal is logged before the call returns, and
    // no entry stays behind in the list of active fetches.
    EXPECT_TRUE(log.contains(QStringLiteral("Error fetching attachment: ")));
    EXPECT_EQ(documents->activeAttachmentFetches().count(), 0);
}

TEST_F(PeerStoreDocumentsTest, ArincDocumentUploadChecksAndRows)
{
    TestLogCapture log;
    ArincDocument *notam = arincDocument(QStringLiteral("D6"));
    ASSERT_TRUE(notam);
    notam->setSyncModificationDate(documentsTime(100));
    ASSERT_TRUE(context->save());
    const QString id = OVPeerStoreArincDocumentManager::makePeerStoreID(notam);
    const QString path = QDir(temporary).filePath(QStringLiteral("notam.xml"));

    // One way for an upload to be refused: arrange brings it about, and message is what the log
    // must then hold.
    struct Check
    {
        std::function<void()> arrange;
        QString message;
    };
    // The order matters, since each step undoes the one before. The second puts the file back and
    // clears the document's file name, so the path becomes the folder itself; the third restores
    // the name and takes the file's permissions away. These are given back after the loop.
    const QList<Check> checks{
        {[&] { QFile::rename(path, path + ".away"); }, QStringLiteral("updatePeerStoreOperation: File does not exist at path: ") + path},
        {[&] { QFile::rename(path + ".away", path); notam->setFile(QString()); },
         QStringLiteral("updatePeerStoreOperation: Path is a directory or does not exist: ") + temporary},
        {[&] { notam->setFile(QStringLiteral("notam.xml")); QFile(path).setPermissions({}); },
         QStringLiteral("updatePeerStoreOperation: File is not readable at path: ") + path},
    };
    for (const Check &check : checks) {
        check.arrange();
        // Skips only the wait and the check. The step itself has already run, so the state is the
        // same for what follows.
        if (check.message.contains(QLatin1String("not readable")) && ::geteuid() == 0)
            continue; // the superuser reads everything
        // A refused upload still calls its completion; without that this wait would run out.
        waitFor([&](auto done) { arinc->updatePeerStore(notam, done); });
        EXPECT_TRUE(log.contains(check.message)) << check.message.toStdString();
    }
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The file goes between the checks and the upload.
    bool gone = false;
    arinc->updatePeerStore(notam, [&] { gone = true; });
    // The first checks have passed inside the call above, with the file in place. Moving it before
    // the event loop runs means that the upload itself finds it missing, which is logged with a
    // message of its own.
    QFile::rename(path, path + ".away");
    EXPECT_TRUE(TestWait::until([&] { return gone; }, 5000));
    EXPECT_TRUE(log.contains(QStringLiteral("updatePeerStoreOperation: File no longer exists at path: ") + path));
    QFile::rename(path + ".away", path);
    // None of the four refused attempts has left a row, not even one without a file.
    EXPECT_TRUE(rows(QStringLiteral("OrvantaArincDocuments")).isEmpty());

    // No row: any date after 1970 is uploaded with the file.
    waitFor([&](auto done) { arinc->updatePeerStore(notam, done); });
    auto uploaded = row(QStringLiteral("OrvantaArincDocuments"), id);
    ASSERT_TRUE(uploaded);
    // The sync date of 100 seconds is after 1970, which is enough when there is no row to compare
    // with.
    EXPECT_EQ(uploaded->value("modifiedDate").toDouble(), 100.0);
    EXPECT_EQ(uploaded->value("fileName").toString(), QStringLiteral("notam.xml"));
    EXPECT_EQ(uploaded->value("briefingPeerStoreID").toString(), QStringLiteral("BP1"));
    ASSERT_TRUE(OVPeerStoreAttachmentToken::isToken(uploaded->value("notam.xml")));
    // Equal and older: nothing is sent.
    const QVariant first = uploaded->value("notam.xml");
    // The file grows while the sync date stays at 100, so a changed token would show that it had
    // been sent after all.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("<!-- more -->");
    file.close();
    waitFor([&](auto done) { arinc->updatePeerStore(notam, done); });
    EXPECT_EQ(row(QStringLiteral("OrvantaArincDocuments"), id)->value("notam.xml"), first);
    // A newer remote file replaces the local one; the time becomes the remote one.
    DocumentsNotificationCounter updated(OVPeerStoreManager::peerStoreCollectionUpdated());
    // The remote time 0x1p8 is 1 times 2 to the 8th, or 256, and beats the local 100. The sync
    // date then becomes 256.
    auto applied = applyAndWait(arinc.get(), [&] {
        arinc->assignValuesSafely({{"_id", id}, {"notam.xml", token("<notams/>", "0x1p8")}}, notam->objectID(), briefing->objectID());
    });
    EXPECT_TRUE(applied.first().second);
    EXPECT_EQ(fileBytes(path), QByteArray("<notams/>"));
    EXPECT_EQ(OVPeerStoreDocumentFiles::secondsOf(notam->syncModificationDate()), 256.0);
    EXPECT_TRUE(TestWait::until([&] { return updated.count == 1; }, 2000));
    // Unreadable remote times count as 0: the local document is pushed instead.
    for (const char *text : {"nan", " 300", "1e400"}) {
        // Each file holds its own bad time as content, so a file accepted by mistake would show in
        // the bytes checked after the loop.
        applied = applyAndWait(arinc.get(), [&] {
            arinc->assignValuesSafely({{"_id", id}, {"notam.xml", token(text, QString::fromLatin1(text))}}, notam->objectID(), briefing->objectID());
        });
        EXPECT_FALSE(applied.first().second) << text;
    }
    EXPECT_EQ(fileBytes(path), QByteArray("<notams/>"));
    // The row still had 100 from the first upload. Seeing 256 there proves the push, since the
    // local 256 beats a remote time that counts as 0.
    EXPECT_TRUE(TestWait::until([&] { return row(QStringLiteral("OrvantaArincDocuments"), id)->value("modifiedDate").toDouble() == 256.0; }, 5000));
}

TEST_F(PeerStoreDocumentsTest, ArincDocumentChangesAndTheEndOfARun)
{
    ArincDocument *notam = arincDocument(QStringLiteral("D6"));
    notam->setSyncModificationDate(documentsTime(100));
    ASSERT_TRUE(context->save());
    // From here on a save alone makes the manager act, so the test no longer calls
    // updatePeerStore.
    arinc->setupFetchedResultsController();
    // Taken while the document still exists: the identity is built from the document and is needed
    // again after its deletion.
    const QString id = OVPeerStoreArincDocumentManager::makePeerStoreID(notam);

    // While a synchronisation runs, changes are left to the end of the run.
    OVPeerStoreManager::shared()->syncStateDidChange({{"old", 0}, {"new", 2}});
    // The date moves from 100 to 200 and would be uploaded outside a run.
    notam->setSyncModificationDate(documentsTime(200));
    ASSERT_TRUE(context->save());
    TestWait::processEventsFor(200);
    EXPECT_TRUE(rows(QStringLiteral("OrvantaArincDocuments")).isEmpty());
    // Ends the run for the shared manager, which the document manager asks whether to send. The
    // manager under test is told of state changes by separate calls below.
    OVPeerStoreManager::shared()->syncStateDidChange({{"old", 3}, {"new", 0}});

    // A change of state that does not leave 2 starts nothing; leaving 2 compares every document
    // that no briefing document refers to (all of these have one, so nothing is written).
    bool passed = false;
    auto connection = QObject::connect(arinc.get(), &OVPeerStoreArincDocumentManager::endOfSyncPassFinished, [&] { passed = true; });
    // The signal is connected before this first change, so a comparison started by it would be
    // seen too.
    arinc->syncStateDidChange({{"old", 1}, {"new", 3}});
    TestWait::processEventsFor(50);
    EXPECT_FALSE(passed);
    arinc->syncStateDidChange({{"old", 2}, {"new", 4}});
    EXPECT_TRUE(TestWait::until([&] { return passed; }, 5000));
    QObject::disconnect(connection);

    // An update outside a run uploads the document.
    notam->setSyncModificationDate(documentsTime(300));
    ASSERT_TRUE(context->save());
    // The row may not be there yet while this polls, so it is checked before its time is read.
    EXPECT_TRUE(TestWait::until([&] { auto r = row(QStringLiteral("OrvantaArincDocuments"), id); return r && r->value("modifiedDate").toDouble() == 300.0; }, 5000));

    // A deleted document leaves this device's copy of the collection.
    context->deleteObject(notam);
    ASSERT_TRUE(context->save());
    EXPECT_TRUE(TestWait::until([&] { return !row(QStringLiteral("OrvantaArincDocuments"), id); }, 5000));
}

// Two devices on loopback: this process is A, the peer program is B with the same briefing.
class PeerStoreDocumentsTwoDevicesTest : public PeerStoreDocumentsTest
{
protected:
    void SetUp() override
    {
        // Builds the briefing and a store that stays on this device. The store and its managers
        // are then replaced by ones that synchronise.
        PeerStoreDocumentsTest::SetUp();
        // A fatal failure in the base set-up only returns from that function. Without this check
        // the lines below would go on with a fixture that is half built.
        if (HasFatalFailure())
            return;
        // One port for each side: this process listens on the first and is given the second as its
        // peer.
        const QList<quint16> ports = PeerStoreTestSupport::freeUdpPorts(2);
        own = ports.at(0);
        other = ports.at(1);
        // The same order as in TearDown: the managers first, then the store they were built on.
        documents.reset();
        arinc.reset();
        store.reset();
        OVPeerStore::Configuration configuration = PeerStoreTestSupport::configuration(
            appHome().path(QStringLiteral("syncedStore")), QStringLiteral("Device A"), own, {other}, "crew-shared-key",
            QStringLiteral("orvanta-documents-test"));
        // A short interval, so that the two devices find each other soon after the peer program
        // starts.
        configuration.announceIntervalMs = 200;
        OVError error;
        store = OVPeerStore::open(configuration, &error);
        // Synchronisation is started only when the store has opened, so a failed open does not
        // lead to a call on null.
        ASSERT_TRUE(store && store->startSync(&error)) << error.description().toStdString();
        documents = std::make_unique<OVPeerStoreBriefingDocumentManager>(store.get());
        arinc = std::make_unique<OVPeerStoreArincDocumentManager>(store.get());
        // Only the ARINC manager watches the context here. In these tests a changed briefing
        // document is sent by calling updatePeerStore, while saving is enough for an ARINC
        // document. Both managers listen for incoming rows.
        arinc->setupFetchedResultsController();
        documents->finishInitialCollectionSetup();
        arinc->finishInitialCollectionSetup();
    }
    // Takes all that follows the second space of an event and decodes it: "docs-received metar.txt
    // QSdz" gives the bytes "A's".
    static QByteArray fileOf(const QString &event) { return QByteArray::fromBase64(event.section(QLatin1Char(' '), 2).toLatin1()); }

    quint16 own = 0;
    quint16 other = 0;
};

TEST_F(PeerStoreDocumentsTwoDevicesTest, FilesTravelBothWaysTheNewerWins)
{
    TransferPeerProcess bravo({});
    ASSERT_TRUE(bravo.isReady());
    // The ports are passed the other way round, since the peer's own port is this side's other
    // one.
    bravo.command(QStringLiteral("docs-open %1 %2").arg(other).arg(own));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("docs-ready"), 30000).isEmpty()) << bravo.events().join('\n').toStdString();

    // A changes the briefing document's file: it lands in B's temporary folder with progress.
    BriefingDocument *metar = briefingDocument(QStringLiteral("D4"));
    metar->setModifiedDate(documentsTime(5000));
    ASSERT_TRUE(context->save());
    // With no row yet this only adds one, at 5000 and without the file. The file can go with the
    // next update because a row to compare with then exists.
    waitFor([&](auto done) { documents->updatePeerStore(metar, done); });
    QFile changed(QDir(temporary).filePath(QStringLiteral("metar.txt")));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write("A's new metar");
    changed.close();
    // The time has to rise as well as the content: 6000 beats the row's 5000, and an equal time
    // would send nothing.
    metar->setModifiedDate(documentsTime(6000));
    ASSERT_TRUE(context->save());
    waitFor([&](auto done) { documents->updatePeerStore(metar, done); });
    const QString received = bravo.waitFor(QStringLiteral("docs-received metar.txt"), 30000);
    ASSERT_FALSE(received.isEmpty()) << bravo.events().join('\n').toStdString();
    EXPECT_EQ(fileOf(received), QByteArray("A's new metar"));
    EXPECT_FALSE(bravo.waitFor(QStringLiteral("docs-updated"), 5000).isEmpty());
    const QStringList events = bravo.events();
    EXPECT_TRUE(std::any_of(events.cbegin(), events.cend(), [](const QString &e) { return e.startsWith(QLatin1String("docs-progress")); }))
        << events.join(QLatin1Char('\n')).toStdString();

    // B's own file is newer than the one A sends next: B pushes its own, which lands here.
    bravo.command(QStringLiteral("docs-touch 8000 B's own metar"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("docs-touched"), 5000).isEmpty());
    QList<QPair<QString, bool>> applied;
    // Connected before the file is sent, so that the answer from B cannot arrive unseen.
    auto connection = QObject::connect(documents.get(), &OVPeerStoreBriefingDocumentManager::attachmentApplied,
                                       [&](const QString &path, bool written) { applied << qMakePair(path, written); });
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write("A's older metar");
    changed.close();
    // A sends at 7000, which beats its own row at 6000. B holds 8000, keeps its file and pushes
    // it, and 8000 then beats the local 7000 here.
    metar->setModifiedDate(documentsTime(7000));
    ASSERT_TRUE(context->save());
    waitFor([&](auto done) { documents->updatePeerStore(metar, done); });
    // Results without a written file may come in between, so the wait is for one that did write.
    ASSERT_TRUE(TestWait::until([&] { return std::any_of(applied.cbegin(), applied.cend(), [](const auto &a) { return a.second; }); }, 30000))
        << bravo.events().join('\n').toStdString();
    QObject::disconnect(connection);
    EXPECT_EQ(fileBytes(changed.fileName()), QByteArray("B's own metar"));
    EXPECT_EQ(OVPeerStoreDocumentFiles::secondsOf(metar->modifiedDate()), 8000.0);

    // An ARINC document's file, then its deletion here: evicted on this device only.
    ArincDocument *loose = arincDocument(QStringLiteral("P1"));
    ASSERT_TRUE(loose && loose->briefingDocuments().isEmpty());
    // The save below starts the upload by itself through the watching ARINC manager. With no row
    // for P1, 100 is late enough to send the file at once.
    loose->setSyncModificationDate(documentsTime(100));
    ASSERT_TRUE(context->save());
    const QString looseReceived = bravo.waitFor(QStringLiteral("docs-received loose.pdf"), 30000);
    ASSERT_FALSE(looseReceived.isEmpty()) << bravo.events().join('\n').toStdString();
    EXPECT_EQ(fileOf(looseReceived), QByteArray("A's loose pdf"));
    // Built before the deletion, as the parts it is made of go with the document.
    const QString id = OVPeerStoreArincDocumentManager::makePeerStoreID(loose);
    context->deleteObject(loose);
    ASSERT_TRUE(context->save());
    EXPECT_TRUE(TestWait::until([&] { return !row(QStringLiteral("OrvantaArincDocuments"), id); }, 5000));
    // Gives a removal half a second to reach B if it were to travel. B's unchanged answer
    // afterwards shows that the row has left only this device.
    TestWait::processEventsFor(500);
    bravo.command(QStringLiteral("docs-rows"));
    EXPECT_FALSE(bravo.waitFor(QStringLiteral("docs-rows 1 1"), 5000).isEmpty()) << bravo.events().join('\n').toStdString();
    bravo.command(QStringLiteral("quit"));
}

TEST_F(PeerStoreDocumentsTest, BriefingDocumentSetUpAndTheEndOfARun)
{
    // The set-up adds a row for every shared document (not the XML forms), then completes.
    bool completed = false;
    // Works through the documents by itself and calls back once. No controller is set up yet, so
    // the rows counted below come from this call and not from saves.
    documents->setupPeerStoreCollection([&] { completed = true; });
    ASSERT_TRUE(TestWait::until([&] { return completed; }, 5000));
    TestWait::processEventsFor(100);
    const QList<QVariantMap> added = rows(QStringLiteral("OrvantaBriefingDocuments"));
    EXPECT_EQ(added.size(), qsizetype(briefing->allBriefingDocuments().size()));
    for (const QVariantMap &r : added) {
        EXPECT_FALSE(r.value("_id").toString().isEmpty());
        EXPECT_EQ(r.value("briefingPeerStoreID").toString(), QStringLiteral("BP1"));
    }
    BriefingDocument *metar = briefingDocument(QStringLiteral("D4"));
    // The set-up also stores the identity in the document, and the checks below find the row
    // through it.
    EXPECT_EQ(metar->peerStoreID(), OVPeerStoreBriefingDocumentManager::makePeerStoreID(metar));

    // Changes while a run is under way are left to its end; only leaving 2 starts the comparison.
    documents->setupFetchedResultsController();
    // Marks a run as under way in the shared manager, so the save at 4000 must send nothing. The
    // set-up wrote the row without a file, so a token in it would show an upload.
    OVPeerStoreManager::shared()->syncStateDidChange({{"old", 0}, {"new", 2}});
    metar->setModifiedDate(documentsTime(4000));
    ASSERT_TRUE(context->save());
    TestWait::processEventsFor(200);
    EXPECT_FALSE(OVPeerStoreAttachmentToken::isToken(row(QStringLiteral("OrvantaBriefingDocuments"), metar->peerStoreID())->value("metar.txt")));
    bool passed = false;
    auto connection = QObject::connect(documents.get(), &OVPeerStoreBriefingDocumentManager::endOfSyncPassFinished, [&] { passed = true; });
    documents->syncStateDidChange({{"old", 1}, {"new", 3}});
    TestWait::processEventsFor(50);
    EXPECT_FALSE(passed);
    OVPeerStoreManager::shared()->syncStateDidChange({{"old", 3}, {"new", 0}});
    // This manager is told directly; the shared manager's return to 0 in the line above did not
    // start its comparison.
    documents->syncStateDidChange({{"old", 2}, {"new", 5}});
    EXPECT_TRUE(TestWait::until([&] { return passed; }, 5000));
    QObject::disconnect(connection);
    // The comparison finds the document's 4000 newer than its row and pushes it with the file.
    // That may land after the pass reports its end, so the row is polled.
    EXPECT_TRUE(TestWait::until([&] {
        return OVPeerStoreAttachmentToken::isToken(row(QStringLiteral("OrvantaBriefingDocuments"), metar->peerStoreID())->value("metar.txt"));
    }, 5000));
    EXPECT_EQ(row(QStringLiteral("OrvantaBriefingDocuments"), metar->peerStoreID())->value("modifiedDate").toDouble(), 4000.0);
}
