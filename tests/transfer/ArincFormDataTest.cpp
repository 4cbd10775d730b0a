// The ARINC form data collection: rows written from the form pages, merged into the local form
// files through the real hidden page (offscreen web engine), the occasions that bring rows to
// local forms, and rows that try to reach further than their form.

#include "TransferPeerProcess.h"
#include "briefings/BriefingSectionFixture.h"

#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincTopic.h"
#include "peerstore/PeerStoreTestSupport.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peerstore/OVPeerStore.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/forms/OVPeerStoreArincDocumentXMLManager.h"
#include "support/TestLogCapture.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace {

// The starting content of form.xml, loose.xml and dup.xml. It has no FirstOfficer and no Remarks,
// so a merged file that shows Remarks has taken the element from the template. Tests read
// "<Fuel>0</Fuel>" as the sign that no merge touched the file.
const QByteArray kArincFormData =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Form><Crew><Captain>-</Captain></Crew><Fuel>0</Fuel></Form>";
// Written as form.tpl.xml alone; rows for loose.xml and dup.xml name it too, through the default
// argument of row().
const QByteArray kArincFormTemplate = "<Form><Crew><Captain/><FirstOfficer/></Crew><Fuel/><Remarks/></Form>";

// The merges the manager reports, in order: whether each wrote the file.
struct ArincFormMergeRecorder
{
    // Merges that end before construction are not recorded, so build the recorder before the row
    // is offered.
    explicit ArincFormMergeRecorder(OVPeerStoreArincDocumentXMLManager *manager)
    {
        // The connection has no receiver object, so Qt does not cut it when the recorder dies, and
        // the lambda holds a bare this pointer. The recorder must stay where it was built while
        // connected.
        connection = QObject::connect(manager, &OVPeerStoreArincDocumentXMLManager::mergeFinished,
                                      [this](const QString &, bool written) { merges << written; });
    }
    // Without this a later merge, reported while the manager still lives, would append to a list
    // that is gone.
    ~ArincFormMergeRecorder() { QObject::disconnect(connection); }
    qsizetype size() const { return merges.size(); }
    bool isEmpty() const { return merges.isEmpty(); }
    void clear() { merges.clear(); }

    // Three outcomes must be kept apart: true means the merge wrote the file, false means it ended
    // without writing, and no entry at all means the row was dropped before a merge began.
    QList<bool> merges;
    QMetaObject::Connection connection;
};

// Gives the name under which a form key is stored, the Base64 of its UTF-8 bytes: "Fuel" becomes
// "RnVlbA==". Assertions on stored or cached rows need this name, not the plain key.
QString arincFormField(const char *key) { return OVPeerStoreArincDocumentXMLManager::fieldNameForKey(QString::fromUtf8(key)); }

} // namespace

// Sets up one briefing with four form documents, a store that does not synchronise and a manager
// with its page loaded. Tests play the other device with insertRow(), or hand a row straight to
// the gate with merge(), and judge the result by the reported merges and by the file on disk.
class ArincFormDataTest : public BriefingSectionFixture
{
protected:
    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        // Set on the class before a manager exists, so the manager built below starts with it.
        OVPeerStoreArincDocumentXMLManager::setPageCallDelay(50);
        QList<Doc> docs = standardDocs();
        // F1 is the ordinary form. L1 is the one whose document has no briefing documents. A1 and
        // A2 share both file and topic, so their row IDs differ in the leading document ID alone
        // and one row can concern two documents.
        docs << Doc{QStringLiteral("F1"), QStringLiteral("text/xml"), QStringLiteral("form.xml"), QStringLiteral("Form"), QStringLiteral("NOTAM_FORM")}
             << Doc{QStringLiteral("L1"), QStringLiteral("text/xml"), QStringLiteral("loose.xml"), QStringLiteral("Loose"), QStringLiteral("LOOSE")}
             << Doc{QStringLiteral("A1"), QStringLiteral("text/xml"), QStringLiteral("dup.xml"), QStringLiteral("Dup one"), QStringLiteral("NOTAM_DUP")}
             << Doc{QStringLiteral("A2"), QStringLiteral("text/xml"), QStringLiteral("dup.xml"), QStringLiteral("Dup two"), QStringLiteral("NOTAM_DUP")};
        QMap<QString, QByteArray> files = standardFiles();
        // Built after the extra documents were appended, and it replaces the standard entry of the
        // same name; otherwise the briefing would not list the forms.
        files.insert(QStringLiteral("eff.xml"), effXml(docs));
        for (const QString &name : {QStringLiteral("form.xml"), QStringLiteral("loose.xml"), QStringLiteral("dup.xml")})
            files.insert(name, kArincFormData);
        files.insert(QStringLiteral("form.tpl.xml"), kArincFormTemplate);
        briefing = briefingWithSections(QStringLiteral("H1"), expandedDefinition(), files);
        // The server path is part of every form's row ID, so it has to be set before rowID() is
        // called.
        briefing->setServerPath(QStringLiteral("S/B.eff"));
        // row() writes the same "BP1" into briefingPeerStoreID; this is how a row finds its local
        // briefing.
        briefing->setPeerStoreID(QStringLiteral("BP1"));
        ASSERT_TRUE(context->save());
        temporary = BriefingPackage::temporaryFolderPath(briefing);
        // Code that goes through the shared persistency now sees the fixture's data. The context
        // is handed over as a bare pointer, which TearDown takes back before the base fixture
        // ends.
        OVPersistency::sharedPersistency()->setPersistentStoreCoordinator(coordinator);
        OVPersistency::sharedPersistency()->setManagedObjectContext(context.get());
        // With this off, local changes and the end of a run merge nothing, as the last part of the
        // set-up test shows.
        OVPreferences::sharedInstance()->setPeerStoreEnabled(true);

        OVPeerStore::Configuration configuration;
        configuration.appID = QStringLiteral("orvanta-test-app");
        configuration.sharedKey = "crew-shared-key";
        configuration.deviceName = QStringLiteral("A");
        configuration.folder = appHome().path(QStringLiteral("store"));
        OVError error;
        // Opened without startSync, so rows get in through this process alone. The two-device
        // fixture replaces this store with one that synchronises.
        store = OVPeerStore::open(configuration, &error);
        // A failed ASSERT leaves this function only; a derived SetUp goes on unless it checks for
        // the failure itself.
        ASSERT_TRUE(store) << error.description().toStdString();
        // The manager works on the bare store pointer, so the store must outlive it.
        manager = std::make_unique<OVPeerStoreArincDocumentXMLManager>(store.get());
        // The page loads asynchronously. Waiting here keeps the load time out of the shorter
        // limits the tests use for their merges.
        ASSERT_TRUE(TestWait::until([&] { return manager->isPageLoaded(); }, 30000));
    }
    void TearDown() override
    {
        // The manager goes first, since it still points at the store.
        manager.reset();
        store.reset();
        // Clears the bare pointer while the context it names still exists.
        OVPersistency::sharedPersistency()->setManagedObjectContext(nullptr);
        BriefingSectionFixture::TearDown();
    }

    // Fetches the briefing's documents anew on each call, so inserted and deleted documents are
    // seen. The result is null for an unknown ID, and the callers dereference it unchecked: ask
    // only for documents that exist at that moment.
    ArincDocument *document(const QString &id) const
    {
        for (ArincDocument *d : CoreDataHelper::arincDocumentsForBriefing(briefing, context.get()))
            if (d->id() == id)
                return d;
        return nullptr;
    }
    // The ID joins document ID, server path, topic and file name: "F1" + "S/B.eff" + "NOTAM_FORM"
    // + "form.xml". It needs the live document, so take it before deleting one.
    QString rowID(const QString &id) const { return OVPeerStoreArincDocumentXMLManager::peerStoreIDForDocument(document(id)); }
    // A row as another device wrote it.
    QVariantMap row(const QString &id, const QVariantMap &values, const QString &file = QStringLiteral("form.xml"),
                    const QString &templateFile = QStringLiteral("form.tpl.xml")) const
    {
        // The four fixed fields keep readable names, while form values go in under Base64 names. A
        // row with the single value Fuel therefore has five fields. The file and template
        // arguments let a test name files that do not belong to the document.
        QVariantMap r{{"_id", rowID(id)}, {"briefingPeerStoreID", "BP1"}, {"fileName", file}, {"templateFileName", templateFile}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r.insert(OVPeerStoreArincDocumentXMLManager::fieldNameForKey(it.key()), it.value());
        return r;
    }
    // Writes past the manager, so the row is not noted as this device's own and counts as another
    // device's write.
    bool insertRow(const QVariantMap &r)
    {
        OVError error;
        // A second insert with the same _id merges into the stored row instead of failing. Tests
        // rely on this when they give F1 a new Fuel value several times.
        const bool ok = bool(store->execute(QStringLiteral("INSERT INTO OrvantaArincDocumentsXML DOCUMENTS (:doc)\nON ID CONFLICT DO MERGE"),
                                            {{"doc", r}}, &error));
        // Reports the store's error text here, while the returned value lets the caller stop with
        // ASSERT_TRUE.
        EXPECT_TRUE(ok) << error.description().toStdString();
        return ok;
    }
    // Reads the store directly and runs no events, so it can be polled while completions are held
    // back. A failed query gives an empty list, just as an empty store does.
    QList<QVariantMap> rows()
    {
        QList<QVariantMap> all;
        if (auto result = store->execute(QStringLiteral("SELECT * FROM OrvantaArincDocumentsXML")))
            for (const OVPeerStoreQueryResultItem &item : result->items)
                all << item.value();
        return all;
    }
    // Hands the row to the gate for the document and waits until every merge ended.
    QList<bool> merge(const QVariantMap &r, const QString &id = QStringLiteral("F1"))
    {
        // Must exist before the row is handed over, or an early report would be missed. An empty
        // result then means that the gate dropped the row.
        ArincFormMergeRecorder finished(manager.get());
        manager->enqueueAssignValuesForXMLValues(r, briefing->objectID(), document(id)->objectID());
        return settle(finished);
    }
    QList<bool> settle(ArincFormMergeRecorder &finished)
    {
        // Events run before the first check because a row that is still queued may not count as
        // pending yet, and a zero read at once would end the wait too early.
        TestWait::processEventsFor(30);
        EXPECT_TRUE(TestWait::until([&] { return manager->pendingMerges() == 0; }, 30000));
        // Gives reports that still sit in the event queue the chance to reach the recorder before
        // its list is copied.
        TestWait::processEventsFor(30);
        return finished.merges;
    }
    QString file(const QString &name) const { return QDir(temporary).filePath(name); }
    // Canonical form evens out differences such as attribute order, so files can be compared byte
    // for byte. It also drops the XML declaration, which tests must therefore check on the raw
    // file.
    QByteArray canonical(const QString &name) const { return run(QStringLiteral("xmllint"), {QStringLiteral("--c14n"), file(name)}); }

    Briefing *briefing = nullptr;
    QString temporary;
    // Declared before the manager so that, even without TearDown, members are destroyed in the
    // right order: manager first, then store.
    std::unique_ptr<OVPeerStore> store;
    std::unique_ptr<OVPeerStoreArincDocumentXMLManager> manager;
};

TEST(ArincFormDataKeys, Base64FieldNamesBothWays)
{
    // RFC 4648 test vectors, and a key that is not ASCII.
    const QList<QPair<QByteArray, QString>> vectors{{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                    {"foo", "Zm9v"},  {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                    {"foobar", "Zm9vYmFy"}, {"Höhe", "SMO2aGU="}};
    // The ö of "Höhe" takes two bytes in UTF-8, so the key is five bytes long and its name has
    // eight characters with one pad. Encoding from any other charset would give a different name.
    for (const auto &[key, name] : vectors)
        EXPECT_EQ(OVPeerStoreArincDocumentXMLManager::fieldNameForKey(QString::fromUtf8(key)), name) << key.constData();

    // Of the fourteen fields two may come through. The five fixed ones are not form values; the
    // others fail on a foreign character, missing or short padding, a space, an empty name or a
    // null value. "/w==" is valid Base64 but decodes to the byte 0xFF, which cannot occur in
    // UTF-8.
    const QVariantMap row{{"_id", "X"},           {"peerStoreID", "P"},  {"briefingPeerStoreID", "B"},
                          {"fileName", "f.xml"},  {"templateFileName", "t.xml"},
                          {"Zm9vYmFy", "ok"},     {"SMO2aGU=", 12},      // valid: "foobar", "Höhe"
                          {"Zm9v!", "bad"},       {"Zg", "unpadded"},    {"Zg=", "short pad"}, {"Zm 9v", "space"},
                          {"/w==", "not UTF-8"},  {"", "empty name"},    {"Zm8=", QVariant::fromValue(nullptr)}};
    const QVariantMap values = OVPeerStoreArincDocumentXMLManager::formValuesOfRow(row);
    // The number 12 must stay a number; it is not turned into text on the way.
    EXPECT_EQ(values, (QVariantMap{{"foobar", "ok"}, {QString::fromUtf8("Höhe"), 12}}));
}

TEST(ArincFormDataKeys, ValuesLiteralCannotLeaveItsScript)
{
    // The literal is placed inside a script element, so each value tries another way out: the
    // closing tag, the two Unicode line separators and the quote.
    const QString literal = OVPeerStoreArincDocumentXMLManager::scriptLiteralForValues(
        {{"a", QStringLiteral("</script><script>alert(1)</script>")}, {"b", QString(QChar(0x2028)) + QChar(0x2029)}, {"c", "'); x('"}});
    // An HTML parser ends a script element at "</script" even in the middle of a string literal,
    // so no "</" may be left.
    EXPECT_FALSE(literal.contains(QLatin1String("</")));
    // Older JavaScript engines treat U+2028 and U+2029 as line ends, which would break a string
    // literal in two.
    EXPECT_FALSE(literal.contains(QChar(0x2028)));
    EXPECT_FALSE(literal.contains(QChar(0x2029)));
    // In a JavaScript string "<\/" reads as "</", so the page still receives the value unchanged.
    EXPECT_TRUE(literal.contains(QLatin1String("<\\/script>")));
    EXPECT_EQ(OVPeerStoreArincDocumentXMLManager::withUTF8Declaration(QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?><a/>")),
              QStringLiteral("<?xml version='1.0' encoding='UTF-8'?><a/>"));
    // Only the XML declaration is rewritten. An attribute that happens to be called encoding
    // belongs to the form's data and must stay.
    EXPECT_EQ(OVPeerStoreArincDocumentXMLManager::withUTF8Declaration(QStringLiteral("<a encoding=\"x\"/>")), QStringLiteral("<a encoding=\"x\"/>"));
}

TEST_F(ArincFormDataTest, RowsWrittenFromTheFormPage)
{
    // Spells the ID out, because rows written under another composition would no longer find their
    // form.
    ASSERT_EQ(rowID(QStringLiteral("F1")), QStringLiteral("F1S/B.effNOTAM_FORMform.xml"));
    const QString id = rowID(QStringLiteral("F1"));
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // A list instead of a map, or a missing key: nothing.
    center->postNotification(OVPeerStoreManager::peerStoreUpdatedArincDocument(), nullptr,
                             {{"peerStoreID", id}, {"briefingPeerStoreID", "BP1"}, {"fileName", "form.xml"},
                              {"templateFileName", "form.tpl.xml"}, {"formDataArray", QVariantList{1}}});
    center->postNotification(OVPeerStoreManager::peerStoreUpdatedArincDocument(), nullptr,
                             {{"peerStoreID", id}, {"fileName", "form.xml"}, {"templateFileName", "t"}, {"formDataArray", QVariantMap{}}});
    // There is no event that says nothing was written, so the test gives the manager time to act
    // before it looks.
    TestWait::processEventsFor(100);
    EXPECT_TRUE(rows().isEmpty());

    // The entry with the empty key has to vanish, which leaves two values in the row.
    center->postNotification(OVPeerStoreManager::peerStoreUpdatedArincDocument(), nullptr,
                             {{"peerStoreID", id}, {"briefingPeerStoreID", "BP1"}, {"fileName", "form.xml"},
                              {"templateFileName", "form.tpl.xml"}, {"formDataArray", QVariantMap{{"Fuel", "10"}, {"", "dropped"}, {"Crew", "2"}}}});
    ASSERT_TRUE(TestWait::until([&] { return !rows().isEmpty(); }, 5000));
    EXPECT_FALSE(manager->cachedRow(id).isEmpty());
    QList<QVariantMap> all = rows();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].value(arincFormField("Fuel")).toString(), QStringLiteral("10"));
    EXPECT_EQ(all[0].value(arincFormField("Crew")).toString(), QStringLiteral("2"));
    EXPECT_EQ(all[0].value("fileName").toString(), QStringLiteral("form.xml"));
    // The notification's peerStoreID ends up as the row's _id and must not be stored a second time
    // under its own name.
    EXPECT_FALSE(all[0].contains("peerStoreID"));
    EXPECT_EQ(all[0].size(), 6); // _id, three fixed fields, two values

    // A value gone from the form stays in the row; the cache holds exactly the last write.
    bool done = false;
    // Passes Fuel alone. The write merges into the row, so Crew keeps the value of the first
    // write.
    manager->updatePeerStoreOperation(id, QStringLiteral("BP1"), QStringLiteral("form.xml"), QStringLiteral("form.tpl.xml"),
                                      {{"Fuel", "11"}}, [&](bool ok) { done = ok; });
    ASSERT_TRUE(TestWait::until([&] { return done; }, 5000));
    all = rows();
    EXPECT_EQ(all[0].value(arincFormField("Crew")).toString(), QStringLiteral("2"));
    EXPECT_EQ(all[0].value(arincFormField("Fuel")).toString(), QStringLiteral("11"));
    // _id, three fixed fields and Fuel make five, while the stored row still has six fields
    // because Crew stayed in it.
    EXPECT_EQ(manager->cachedRow(id).size(), 5);

    // Eviction removes this device's copy.
    done = false;
    manager->evictPeerStore(id, [&](bool ok) { done = ok; });
    ASSERT_TRUE(TestWait::until([&] { return done; }, 5000));
    EXPECT_TRUE(rows().isEmpty());
}

// The live query can report this device's write before the write's completion comes back: the
// row must already be known as this device's own then. The main thread runs no event from the
// write until the row is in the store, so the report is made before the completion, every time.
TEST_F(ArincFormDataTest, OwnWriteReportedBeforeItsCompletionIsDropped)
{
    const QString id = rowID(QStringLiteral("F1"));
    bool done = false;
    manager->updatePeerStoreOperation(id, QStringLiteral("BP1"), QStringLiteral("form.xml"), QStringLiteral("form.tpl.xml"),
                                      {{"Fuel", "42"}}, [&](bool ok) { done = ok; });
    QList<QVariantMap> committed;
    // rows() and msleep run no events, so the completion cannot be delivered inside this loop even
    // when the row has long been committed.
    for (QDeadlineTimer deadline(10000); committed.isEmpty() && !deadline.hasExpired(); QThread::msleep(1))
        committed = rows();
    ASSERT_EQ(committed.size(), 1);
    // Proves the order the test depends on: the row is in the store and the completion has not
    // come back.
    ASSERT_FALSE(done);
    // The gate must recognise the row by what was noted when the write began; noting it in the
    // completion would be too late.
    EXPECT_TRUE(merge(committed.first()).isEmpty()) << "the device merged its own write";
    ASSERT_TRUE(TestWait::until([&] { return done; }, 5000));
    EXPECT_TRUE(FixtureBuilders::readFile(file(QStringLiteral("form.xml"))).contains("<Fuel>0</Fuel>"));

    // A write the store refuses (too large) is not this device's: the last good one stays noted.
    bool failed = false;
    // 5 * 1024 * 1024 characters make a value of 5,242,880 bytes. The callback inverts ok, so the
    // wait below ends on a refusal and not on a success.
    manager->updatePeerStoreOperation(id, QStringLiteral("BP1"), QStringLiteral("form.xml"), QStringLiteral("form.tpl.xml"),
                                      {{"Fuel", QString(5 * 1024 * 1024, QLatin1Char('9'))}}, [&](bool ok) { failed = !ok; });
    ASSERT_TRUE(TestWait::until([&] { return failed; }, 5000));
    // If the refused values had replaced the noted row, the echo of the earlier write with 42
    // would be taken for a foreign row and merged.
    EXPECT_EQ(manager->cachedRow(id).value(arincFormField("Fuel")).toString(), QStringLiteral("42"));
}

TEST_F(ArincFormDataTest, MergeThroughTheHiddenPage)
{
    int posted = 0;
    const int token = OVNotificationCenter::defaultCenter()->addObserver(nullptr, OVPeerStoreManager::peerStoreCollectionUpdated(),
                                                                         [&](const OVNotification &) { ++posted; });
    // Mixes the kinds of input a row can carry: a key that is a path and keys that are plain
    // names, letters beyond ASCII, a number, and text with markup characters that must arrive as
    // text.
    const QVariantMap values{{"/Form/Crew/Captain", QString::fromUtf8("Jürgen Ölmann")},
                             {"Fuel", 12.5},
                             {"Remarks", QStringLiteral("ok </script> & <b>")}};
    EXPECT_EQ(merge(row(QStringLiteral("F1"), values)), QList<bool>{true});
    EXPECT_EQ(posted, 1);
    // Remarks exists in the template and not in the data file, so the expected result also depends
    // on the template being used.
    const QByteArray golden = FixtureBuilders::readFile(TestPaths::dataDir() + QStringLiteral("/transfer/arinc-form-merged.c14n.xml"));
    EXPECT_EQ(canonical(QStringLiteral("form.xml")), golden);
    const QByteArray written = FixtureBuilders::readFile(file(QStringLiteral("form.xml")));
    // Checked on the raw bytes, since the canonical form compared above has no declaration.
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << written.constData();

    // The same values again: the answer equals the file, nothing written.
    EXPECT_EQ(merge(row(QStringLiteral("F1"), values)), QList<bool>{false});
    // The count stays at one: a merge that writes nothing must not announce an update.
    EXPECT_EQ(posted, 1);

    // This device's own write coming back, also with added nulls: dropped at the gate.
    bool done = false;
    manager->updatePeerStoreOperation(rowID(QStringLiteral("F1")), QStringLiteral("BP1"), QStringLiteral("form.xml"),
                                      QStringLiteral("form.tpl.xml"), {{"Fuel", "99"}}, [&](bool ok) { done = ok; });
    ASSERT_TRUE(TestWait::until([&] { return done; }, 5000));
    // Built by row() with the fields and values of the write above, so it equals the row noted for
    // this device.
    QVariantMap echo = row(QStringLiteral("F1"), {{"Fuel", "99"}});
    EXPECT_TRUE(merge(echo).isEmpty());
    // Null fields are left out of the comparison, so added nulls do not make the row foreign.
    echo.insert(arincFormField("Extra"), QVariant::fromValue(nullptr));
    echo.insert(QStringLiteral("peerStoreID"), QVariant::fromValue(nullptr));
    EXPECT_TRUE(merge(echo).isEmpty());
    // One real value more and the row differs from the noted one. It is now merged, and since the
    // dropped echoes never reached the file, Fuel changes from 12.5 to 99 and the file is written.
    echo.insert(arincFormField("Extra"), QStringLiteral("real"));
    EXPECT_EQ(merge(echo), QList<bool>{true});
    // The observer's lambda refers to a local counter and must not outlive this test.
    OVNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(ArincFormDataTest, AnswersThatAreNotTextAndOtherEncodings)
{
    // Neither file is XML: modify gives no text and nothing is written.
    FixtureBuilders::writeFile(file(QStringLiteral("form.xml")), "not xml");
    FixtureBuilders::writeFile(file(QStringLiteral("form.tpl.xml")), "no template either");
    // One false and not an empty list: the row passed the gate and a merge ran to its end without
    // writing.
    EXPECT_EQ(merge(row(QStringLiteral("F1"), {{"Fuel", "1"}})), QList<bool>{false});
    EXPECT_EQ(FixtureBuilders::readFile(file(QStringLiteral("form.xml"))), QByteArray("not xml"));
    FixtureBuilders::writeFile(file(QStringLiteral("form.tpl.xml")), kArincFormTemplate);

    // A missing data file: logged, nothing written.
    {
        TestLogCapture log;
        QFile::remove(file(QStringLiteral("form.xml")));
        EXPECT_EQ(merge(row(QStringLiteral("F1"), {{"Fuel", "1"}})), QList<bool>{false});
        EXPECT_TRUE(log.contains(QStringLiteral("Error in prepareFileContentForJS: ")));
        // A missing data file must not be created from the template either.
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("form.xml"))));
    }

    // UTF-16 and ISO-8859-1 files made by iconv are read in their encoding and written as UTF-8.
    for (const QString &encoding : {QStringLiteral("UTF-16"), QStringLiteral("ISO-8859-1")}) {
        const QString source = appHome().path(QStringLiteral("source.xml"));
        // The declaration already names the target encoding although these bytes are UTF-8. The
        // conversion changes the bytes and leaves the declaration's text, so the two agree
        // afterwards.
        FixtureBuilders::writeFile(source, QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<Form><Crew><Captain>Bärbel</Captain></Crew><Fuel>0</Fuel></Form>")
                                               .arg(encoding).toUtf8());
        const QByteArray converted = run(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), encoding, source});
        ASSERT_FALSE(converted.isEmpty());
        // Makes sure that the conversion took place; with UTF-8 bytes left in the file the test
        // would prove nothing about other encodings.
        ASSERT_FALSE(converted.contains("Bärbel"));
        FixtureBuilders::writeFile(file(QStringLiteral("form.xml")), converted);
        EXPECT_EQ(merge(row(QStringLiteral("F1"), {{"Fuel", QStringLiteral("7 ü")}})), QList<bool>{true}) << encoding.toStdString();
        const QByteArray written = FixtureBuilders::readFile(file(QStringLiteral("form.xml")));
        EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << written.constData();
        // Text that was in the file and text that came with the row take different paths to the
        // output, so both are checked for their umlauts.
        EXPECT_TRUE(written.contains("<Captain>Bärbel</Captain>")) << written.constData();
        EXPECT_TRUE(written.contains("<Fuel>7 ü</Fuel>")) << written.constData();
    }
}

TEST_F(ArincFormDataTest, TwoMergesOfOneFileKeepBothValues)
{
    // Both rows are queued before any event runs. The second merge must read the file after the
    // first has written it; working from the earlier content, it would put Fuel back to 0.
    ArincFormMergeRecorder finished(manager.get());
    manager->enqueueAssignValuesForXMLValues(row(QStringLiteral("F1"), {{"Fuel", "21"}}), briefing->objectID(),
                                             document(QStringLiteral("F1"))->objectID());
    manager->enqueueAssignValuesForXMLValues(row(QStringLiteral("F1"), {{"/Form/Crew/Captain", "Kim"}}), briefing->objectID(),
                                             document(QStringLiteral("F1"))->objectID());
    EXPECT_EQ(settle(finished), (QList<bool>{true, true}));
    const QByteArray written = FixtureBuilders::readFile(file(QStringLiteral("form.xml")));
    EXPECT_TRUE(written.contains("<Fuel>21</Fuel>")) << written.constData();
    EXPECT_TRUE(written.contains("<Captain>Kim</Captain>")) << written.constData();
}

TEST_F(ArincFormDataTest, HostileRowsStayInsideTheirForm)
{
    // The place where a file name of "../../x" would land, two levels above the briefing's folder.
    const QString outside = QDir(temporary).absoluteFilePath(QStringLiteral("../../x"));
    TestLogCapture log;
    // A file name that is not the document's, a template that is not a plain name.
    EXPECT_TRUE(merge(row(QStringLiteral("F1"), {{"Fuel", "1"}}, QStringLiteral("../../x"))).isEmpty());
    // The data file name is right here and the template alone points elsewhere, so the two names
    // must be checked separately.
    EXPECT_TRUE(merge(row(QStringLiteral("F1"), {{"Fuel", "1"}}, QStringLiteral("form.xml"), QStringLiteral("../../form.tpl.xml"))).isEmpty());
    EXPECT_TRUE(merge(row(QStringLiteral("F1"), {{"Fuel", "1"}}, QStringLiteral("form.xml"), QStringLiteral("/etc/passwd"))).isEmpty());
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipped a row whose files are not the form's own")));
    // Compared byte for byte, because a skipped row must not even cause the file to be rewritten
    // with equal content.
    EXPECT_EQ(FixtureBuilders::readFile(file(QStringLiteral("form.xml"))), kArincFormData);

    // 5 MB of values: not merged, logged.
    EXPECT_TRUE(merge(row(QStringLiteral("F1"), {{"Fuel", QString(5 * 1024 * 1024, QLatin1Char('9'))}})).isEmpty());
    // The size limit applies before the merge starts, which is why the list above is empty and
    // does not hold a false.
    EXPECT_TRUE(log.contains(QStringLiteral("bytes of form values")));

    // A template with an external entity reads nothing from outside.
    const QString secret = appHome().path(QStringLiteral("secret.txt"));
    FixtureBuilders::writeFile(secret, "TOPSECRET");
    // With no content in the data file, what the result contains has to come from the template and
    // the row.
    FixtureBuilders::writeFile(file(QStringLiteral("form.xml")), "");
    FixtureBuilders::writeFile(file(QStringLiteral("form.tpl.xml")),
                               QStringLiteral("<!DOCTYPE Form [<!ENTITY leak SYSTEM \"file://%1\">]><Form><Fuel/><Remarks>&leak;</Remarks></Form>")
                                   .arg(secret).toUtf8());
    // The result is ignored on purpose. Writing nothing and writing a file without the entity's
    // content are both acceptable.
    merge(row(QStringLiteral("F1"), {{"Fuel", "</script><script>document.title='x'</script>"}}));
    const QByteArray written = FixtureBuilders::readFile(file(QStringLiteral("form.xml")));
    EXPECT_FALSE(written.contains("TOPSECRET")) << written.constData();
    if (!written.isEmpty()) {
        // If a file was written, the value must stand in it as escaped text and not as elements.
        EXPECT_TRUE(written.contains("&lt;/script&gt;&lt;script&gt;")) << written.constData();
    }
    EXPECT_FALSE(QFile::exists(outside));
}

TEST_F(ArincFormDataTest, LiveQueryOffersChangedRowsToTheirForms)
{
    // Built before the query starts, so merges caused by its first report are recorded as well.
    ArincFormMergeRecorder finished(manager.get());
    // Starts the live query; before this call inserted rows do not reach the forms by that way.
    manager->finishInitialCollectionSetup();
    ASSERT_TRUE(manager->peerStoreLiveQuery());
    // Two documents of one briefing with one file both receive the row; a row naming no local
    // briefing, or without a file name, is not merged.
    ASSERT_TRUE(insertRow(row(QStringLiteral("A1"), {{"Fuel", "31"}}, QStringLiteral("dup.xml"))));
    ASSERT_TRUE(insertRow(QVariantMap{{"_id", "other"}, {"briefingPeerStoreID", "NOPE"}, {"fileName", "form.xml"}, {"templateFileName", "form.tpl.xml"}}));
    ASSERT_TRUE(insertRow(QVariantMap{{"_id", "nofile"}, {"briefingPeerStoreID", "BP1"}, {"templateFileName", "form.tpl.xml"}}));
    // Two reports are expected from one row, as A1 and A2 both use dup.xml: the row is matched by
    // briefing and file name and not just by its _id.
    ASSERT_TRUE(TestWait::until([&] { return finished.size() >= 2; }, 10000));
    EXPECT_EQ(settle(finished), (QList<bool>{true, false})); // the second merge finds the file merged
    EXPECT_TRUE(FixtureBuilders::readFile(file(QStringLiteral("dup.xml"))).contains("<Fuel>31</Fuel>"));

    // A document without briefing documents gets nothing from the live query.
    finished.clear();
    // L1 belongs to the briefing and the file name is right, so the missing briefing documents are
    // the one reason to leave it out.
    ASSERT_TRUE(insertRow(row(QStringLiteral("L1"), {{"Fuel", "41"}}, QStringLiteral("loose.xml"))));
    TestWait::processEventsFor(300);
    EXPECT_TRUE(settle(finished).isEmpty());

    // A briefing out of sync is skipped.
    briefing->setPeerStoreOutOfSync(true);
    ASSERT_TRUE(insertRow(row(QStringLiteral("F1"), {{"Fuel", "51"}})));
    TestWait::processEventsFor(300);
    EXPECT_TRUE(settle(finished).isEmpty());
    briefing->setPeerStoreOutOfSync(false);

    // A removed row only logs.
    TestLogCapture log;
    // Evicts directly in the store, so the manager learns of it through the live query alone.
    store->execute(QStringLiteral("EVICT FROM OrvantaArincDocumentsXML WHERE _id = :id"), {{"id", "other"}});
    ASSERT_TRUE(TestWait::until([&] { return log.contains(QStringLiteral("PeerStore arinc XML document query removed row _id=other")); }, 5000));
}

TEST_F(ArincFormDataTest, SetUpLocalChangesAndTheEndOfARun)
{
    // Both rows are stored before set-up begins, so set-up has to look for them itself. A1 and A2
    // have no row yet, which is why two merges are expected and not four.
    ASSERT_TRUE(insertRow(row(QStringLiteral("F1"), {{"Fuel", "61"}})));
    ASSERT_TRUE(insertRow(row(QStringLiteral("L1"), {{"Fuel", "62"}}, QStringLiteral("loose.xml"))));
    // Occasion 1: set-up merges every form document's own row, briefing documents or not.
    {
        ArincFormMergeRecorder finished(manager.get());
        bool completed = false;
        manager->setupFetchedResultsController();
        manager->setupPeerStoreCollection([&] { completed = true; });
        // The completion must come later through the event loop, even when there is little to do;
        // a caller may rely on the call having returned first.
        EXPECT_FALSE(completed);
        ASSERT_TRUE(TestWait::until([&] { return completed; }, 5000));
        EXPECT_EQ(settle(finished), (QList<bool>{true, true}));
        EXPECT_TRUE(FixtureBuilders::readFile(file(QStringLiteral("form.xml"))).contains("<Fuel>61</Fuel>"));
        // Set-up reaches L1, which the live query passes over.
        EXPECT_TRUE(FixtureBuilders::readFile(file(QStringLiteral("loose.xml"))).contains("<Fuel>62</Fuel>"));
    }
    // Occasion 4: only a run that ends sweeps.
    ASSERT_TRUE(insertRow(row(QStringLiteral("F1"), {{"Fuel", "63"}})));
    {
        ArincFormMergeRecorder finished(manager.get());
        // Neither change counts as the end of a run: 1 to 2 does not leave state 2, and 5 to 6
        // does not start from it. The change from 2 to 6 below does both.
        manager->syncStateDidChange({{"old", 1}, {"new", 2}});
        manager->syncStateDidChange({{"old", 5}, {"new", 6}});
        TestWait::processEventsFor(300);
        EXPECT_TRUE(settle(finished).isEmpty());
        manager->syncStateDidChange({{"old", 2}, {"new", 6}});
        ASSERT_TRUE(TestWait::until([&] { return finished.size() >= 1; }, 5000));
        settle(finished);
        EXPECT_TRUE(FixtureBuilders::readFile(file(QStringLiteral("form.xml"))).contains("<Fuel>63</Fuel>"));
    }
    // Occasion 3: a local update merges the document's row, not during a run, not out of sync.
    ASSERT_TRUE(insertRow(row(QStringLiteral("F1"), {{"Fuel", "64"}})));
    {
        ArincFormMergeRecorder finished(manager.get());
        // This goes to the shared store manager and not to the fixture's manager, so it marks a
        // run as going on without setting off a sweep.
        OVPeerStoreManager::shared()->syncStateDidChange({{"old", 0}, {"new", 2}});
        document(QStringLiteral("F1"))->setTitle(QStringLiteral("during a run"));
        ASSERT_TRUE(context->save());
        TestWait::processEventsFor(300);
        EXPECT_TRUE(settle(finished).isEmpty());
        // Ends the run for the shared manager, which leaves the out-of-sync flag as the sole
        // obstacle for the next save.
        OVPeerStoreManager::shared()->syncStateDidChange({{"old", 0}, {"new", 5}});
        briefing->setPeerStoreOutOfSync(true);
        document(QStringLiteral("F1"))->setTitle(QStringLiteral("out of sync"));
        ASSERT_TRUE(context->save());
        TestWait::processEventsFor(300);
        EXPECT_TRUE(settle(finished).isEmpty());
        briefing->setPeerStoreOutOfSync(false);
        // The row with 64 has waited through two saves; a change made after both obstacles are
        // gone must still pick it up.
        document(QStringLiteral("F1"))->setTitle(QStringLiteral("changed"));
        ASSERT_TRUE(context->save());
        ASSERT_TRUE(TestWait::until([&] { return finished.size() >= 1; }, 5000));
        settle(finished);
        EXPECT_TRUE(FixtureBuilders::readFile(file(QStringLiteral("form.xml"))).contains("<Fuel>64</Fuel>"));
    }
    // A local insertion merges the new document's row even while its briefing is out of sync.
    {
        ArincDocument *model = document(QStringLiteral("F1"));
        // Spelled out because the row has to be in the store before its document exists. The
        // assertion after the save confirms that the new document really gets this ID.
        const QString newRowID = QStringLiteral("F9S/B.effNOTAM_FORMform.xml");
        ASSERT_TRUE(insertRow(QVariantMap{{"_id", newRowID}, {"briefingPeerStoreID", "BP1"}, {"fileName", "form.xml"},
                                          {"templateFileName", "form.tpl.xml"}, {arincFormField("Fuel"), "66"}}));
        ArincFormMergeRecorder finished(manager.get());
        // Set before the insertion, so one save carries both the flag and the new document.
        briefing->setPeerStoreOutOfSync(true);
        ArincDocument *added = ArincDocument::insertNewObjectInContext(context.get());
        added->setId(QStringLiteral("F9"));
        added->setType(QStringLiteral("text/xml"));
        added->setFile(QStringLiteral("form.xml"));
        added->setTopic(model->topic());
        added->setSubFolder(model->subFolder());
        ASSERT_TRUE(context->save());
        ASSERT_EQ(OVPeerStoreArincDocumentXMLManager::peerStoreIDForDocument(added), newRowID);
        ASSERT_TRUE(TestWait::until([&] { return finished.size() >= 1; }, 5000));
        settle(finished);
        EXPECT_TRUE(FixtureBuilders::readFile(file(QStringLiteral("form.xml"))).contains("<Fuel>66</Fuel>"));
        briefing->setPeerStoreOutOfSync(false);
        ASSERT_TRUE(context->save());
    }
    // A local deletion evicts this device's copy of the row.
    const QString id = rowID(QStringLiteral("F1"));
    context->deleteObject(document(QStringLiteral("F1")));
    ASSERT_TRUE(context->save());
    ASSERT_TRUE(TestWait::until([&] {
        // Other forms' rows remain in the store, so the test waits for this one ID to go and not
        // for an empty store.
        for (const QVariantMap &r : rows())
            if (r.value("_id").toString() == id)
                return false;
        return true;
    }, 5000));

    // With the store switched off neither a local change nor the end of a run merges anything.
    ASSERT_TRUE(insertRow(row(QStringLiteral("A1"), {{"Fuel", "65"}}, QStringLiteral("dup.xml"))));
    ArincFormMergeRecorder finished(manager.get());
    OVPreferences::sharedInstance()->setPeerStoreEnabled(false);
    // A change out of state 2 that would sweep if the store were on. The document change after it
    // covers the other occasion.
    manager->syncStateDidChange({{"old", 2}, {"new", 5}});
    document(QStringLiteral("A1"))->setTitle(QStringLiteral("store off"));
    ASSERT_TRUE(context->save());
    TestWait::processEventsFor(300);
    EXPECT_TRUE(settle(finished).isEmpty());
}

// This process and the peer program, each with its own store, form file and real page.
class ArincFormDataTwoDevicesTest : public ArincFormDataTest
{
protected:
    void SetUp() override
    {
        ArincFormDataTest::SetUp();
        // A fatal failure in the base SetUp does not stop this function, and going on would use a
        // store or manager that was not made.
        if (HasFatalFailure())
            return;
        const QList<quint16> ports = PeerStoreTestSupport::freeUdpPorts(2);
        own = ports.at(0);
        other = ports.at(1);
        // The base fixture's store does not synchronise and is replaced. Its manager has to go
        // first, as in TearDown.
        manager.reset();
        store.reset();
        OVPeerStore::Configuration configuration = PeerStoreTestSupport::configuration(
            appHome().path(QStringLiteral("syncedStore")), QStringLiteral("Device A"), own, {other}, "crew-shared-key",
            QStringLiteral("orvanta-forms-test"));
        // Shortens the time until the two processes find each other, so the waits below are not
        // spent on discovery.
        configuration.announceIntervalMs = 200;
        OVError error;
        store = OVPeerStore::open(configuration, &error);
        // The store is tested first, so startSync is not called on a null pointer when opening
        // failed.
        ASSERT_TRUE(store && store->startSync(&error)) << error.description().toStdString();
        manager = std::make_unique<OVPeerStoreArincDocumentXMLManager>(store.get());
        // A new manager brings a new page, which has to load again.
        ASSERT_TRUE(TestWait::until([&] { return manager->isPageLoaded(); }, 30000));
        manager->setupFetchedResultsController();
        // Without the live query, rows arriving from the peer would be stored here and never
        // merged.
        manager->finishInitialCollectionSetup();
    }
    // Takes everything from the third word on: "forms-merged 1 PEZvcm0+" gives "PEZvcm0+", which
    // decodes to "<Form>". Base64 holds no spaces or line breaks, so a whole file fits into one
    // event line.
    static QByteArray fileOf(const QString &event) { return QByteArray::fromBase64(event.section(QLatin1Char(' '), 2).toLatin1()); }

    quint16 own = 0;
    quint16 other = 0;
};

TEST_F(ArincFormDataTwoDevicesTest, AFormSavedOnOneDeviceIsMergedOnTheOther)
{
    TransferPeerProcess bravo({});
    ASSERT_TRUE(bravo.isReady());
    // The ports are given the other way round: what is "other" here is the peer's own port.
    bravo.command(QStringLiteral("forms-open %1 %2").arg(other).arg(own));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("forms-ready"), 60000).isEmpty()) << bravo.events().join('\n').toStdString();

    // Saved here: a row with Base64 keys, merged into the other device's file; this device drops
    // its own echo.
    ArincFormMergeRecorder ownMerges(manager.get());
    OVNotificationCenter::defaultCenter()->postNotification(
        OVPeerStoreManager::peerStoreUpdatedArincDocument(), nullptr,
        {{"peerStoreID", rowID(QStringLiteral("F1"))}, {"briefingPeerStoreID", "BP1"}, {"fileName", "form.xml"},
         {"templateFileName", "form.tpl.xml"}, {"formDataArray", QVariantMap{{"/Form/Crew/Captain", QString::fromUtf8("Ana Ölçer")}, {"Fuel", "42"}}}});
    const QString merged = bravo.waitFor(QStringLiteral("forms-merged 1"), 60000);
    ASSERT_FALSE(merged.isEmpty()) << bravo.events().join('\n').toStdString();
    const QByteArray theirs = fileOf(merged);
    EXPECT_TRUE(theirs.contains("<Captain>Ana Ölçer</Captain>")) << theirs.constData();
    EXPECT_TRUE(theirs.contains("<Fuel>42</Fuel>")) << theirs.constData();
    // Gives the echo time to come back; without this pause a count of zero could simply mean that
    // it had not arrived.
    TestWait::processEventsFor(500);
    EXPECT_EQ(ownMerges.size(), 0);

    // Written there: merged here.
    bravo.command(QStringLiteral("forms-write Remarks checked by B"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("forms-written 1"), 10000).isEmpty());
    // The first merge in this recorder must stem from the peer's write, because the count was zero
    // until now.
    ASSERT_TRUE(TestWait::until([&] { return !ownMerges.isEmpty(); }, 60000));
    settle(ownMerges);
    const QByteArray ours = FixtureBuilders::readFile(file(QStringLiteral("form.xml")));
    // The value keeps its spaces, and the Remarks element itself comes from the template, as this
    // device's data file started without one.
    EXPECT_TRUE(ours.contains("<Remarks>checked by B</Remarks>")) << ours.constData();
    bravo.command(QStringLiteral("quit"));
}
