/*
 * Feeds menu XML to OVMenuXMLParser and checks both the stored categories, folders, documents and
 * versions and the calls that reach the delegate. The fixture's parse() starts a parse, waits
 * until the delegate hears of an end or a failure, and returns what was recorded, after which the
 * tests read the main context. Its snapshot() turns the stored state into sorted text, so that the
 * state before and after a parse can be compared. The test of a stopped parse uses a child context
 * and the synchronous call instead, and the last test checks the batching of the base class
 * OVXMLParser on its own.
 */
#include "diagnostics/metadata/OVMenuXMLParser.h"
#include "diagnostics/metadata/OVMenuXMLParserDelegate.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentCategory.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVError.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Records counts and texts but no object pointers, so that it can be returned by value and read
// after the parsed objects have changed or gone.
struct MenuXMLRecordingDelegate : OVMenuXMLParserDelegate
{
    // Holds the size of each batch of documents in the order of arrival, while the folders are
    // only summed up.
    QList<int> batches;
    int folders = 0;
    int ends = 0;
    int failures = 0;
    QStringList progress;
    void parserDidParseFolders(OVXMLParser *, const QList<Folder *> &list) override { folders += list.size(); }
    void parserDidParseDocuments(OVXMLParser *, const QList<Document *> &list) override { batches.append(list.size()); }
    void parserReportsProgress(OVXMLParser *, const QString &text) override { progress.append(text); }
    void parserDidFailWithError(OVXMLParser *, const OVError &) override { ++failures; }
    void parserDidEndParsingData(OVXMLParser *) override { ++ends; }
};

QByteArray menuFixture()
{
    QFile file(TestPaths::dataFile(QStringLiteral("operator/menu/menu.xml")));
    // An EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns data. If the file cannot be opened, the caller receives empty data.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class MenuXMLParserTest : public TestAppHomeFixture
{
protected:
    OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }

    // Parses and waits for the end (or a failure).
    MenuXMLRecordingDelegate parse(const QByteArray &data, bool onlyConfirmations = false)
    {
        // Declared before the parser, so it is destroyed after it and the pointer held by the
        // parser stays valid as long as the parser lives.
        MenuXMLRecordingDelegate delegate;
        OVMenuXMLParser parser;
        parser.setDelegate(&delegate);
        parser.setOnlyConfirmations(onlyConfirmations);
        parser.parseData(data);
        EXPECT_TRUE(TestWait::until([&] { return delegate.ends + delegate.failures > 0; }));
        // Goes on handling events for a moment after the first end or failure, so that a second or
        // late callback is still counted.
        TestWait::processEventsFor(50);
        return delegate;
    }

    qint64 count(const QString &entity) { return mainContext()->fetchObjectsForEntityName(entity).size(); }

    // Field values that a second parse must leave as they are.
    QStringList snapshot()
    {
        QStringList lines;
        for (OVManagedObject *object : mainContext()->fetchObjectsForEntityName(Document::entityName())) {
            auto *d = static_cast<Document *>(object);
            // A missing parent folder or version becomes an empty field. The four values are
            // filled in by one arg() call, so a percent sign followed by a digit in an address is
            // not taken for another placeholder.
            lines << QStringLiteral("%1|%2|%3|%4").arg(d->fileID(), d->parentFolder() ? d->parentFolder()->folderID() : QString(),
                                                     d->lastVersion() ? d->lastVersion()->version() : QString(), d->cdnUri());
        }
        for (OVManagedObject *object : mainContext()->fetchObjectsForEntityName(Folder::entityName())) {
            auto *f = static_cast<Folder *>(object);
            lines << QStringLiteral("%1|%2|%3|%4").arg(f->folderID(), f->parentFolder() ? f->parentFolder()->folderID() : QString(),
                                                     f->noticesFolder().toString(), f->isNoticesSubfolder().toString());
        }
        // Sorting makes the comparison independent of the order in which the context returns the
        // objects.
        lines.sort();
        return lines;
    }
};

TEST_F(MenuXMLParserTest, FullParseBuildsTheLibraryAndAgainChangesNothing)
{
    const MenuXMLRecordingDelegate delegate = parse(menuFixture());
    EXPECT_EQ(delegate.failures, 0);
    EXPECT_EQ(delegate.ends, 1);
    EXPECT_EQ(delegate.folders, 4); // "RootFolder" and the folder without id are not stored
    // Two documents stay below the batch limit, so they arrive together in one batch when the
    // parse ends.
    EXPECT_EQ(delegate.batches, QList<int>({2}));
    EXPECT_EQ(OVMenuXMLParser::rootFolderID(), QStringLiteral("root-1"));

    OVManagedObjectContext *context = mainContext();
    ASSERT_EQ(count(DocumentCategory::entityName()), 1);
    EXPECT_EQ(count(Folder::entityName()), 4);
    EXPECT_EQ(count(Document::entityName()), 2);
    // Two of the versions belong to d-1 and one to d-root.
    EXPECT_EQ(count(DocumentVersion::entityName()), 3);
    // This document must not be stored at all, so a lookup by its ID finds nothing.
    EXPECT_EQ(CoreDataHelper::documentById(QStringLiteral("d-lost"), context), nullptr);

    Document *manual = CoreDataHelper::documentById(QStringLiteral("d-1"), context);
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->parentFolder()->folderID(), QStringLiteral("f-ops"));
    EXPECT_EQ(manual->priority().toInt(), 12);
    EXPECT_EQ(manual->fileSize().toLongLong(), 2048);
    // A bare ampersand is not allowed in XML, so finding one in the address shows that the escaped
    // form was resolved.
    EXPECT_EQ(manual->cdnUri(), QStringLiteral("https://cdn.example/a?x=1&y=2"));
    EXPECT_TRUE(manual->confirmationRequired().toBool());
    EXPECT_FALSE(manual->showToc().toBool()); // only "true" counts for a document flag
    EXPECT_TRUE(manual->showInMenu().toBool());
    EXPECT_TRUE(manual->isExportable().toBool());
    EXPECT_TRUE(manual->isSearchable().toBool());
    EXPECT_FALSE(manual->isWiFiOnlySync().toBool());
    ASSERT_NE(manual->lastVersion(), nullptr);
    EXPECT_EQ(manual->lastVersion()->version(), QStringLiteral("2"));
    // The size of the newest version has to agree with the size read from the document above.
    EXPECT_EQ(manual->lastVersion()->fileSize().toLongLong(), 2048);
    EXPECT_TRUE(manual->lastVersion()->versionInfoText().endsWith(QStringLiteral("Second issue")));
    EXPECT_TRUE(manual->lastVersion()->localConfirmationDate().isValid());
    EXPECT_FALSE(manual->lastVersion()->confirmationPending().toBool());

    // This document tests the defaults of empty flags, which differ from flag to flag: an empty
    // showInMenu gives false, whereas an empty isExportable gives true.
    Document *top = CoreDataHelper::documentById(QStringLiteral("d-root"), context);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->parentFolder(), nullptr);
    EXPECT_FALSE(top->showInMenu().toBool()); // present and empty
    EXPECT_TRUE(top->isExportable().toBool()); // empty
    EXPECT_FALSE(top->isSearchable().toBool());
    EXPECT_TRUE(top->isWiFiOnlySync().toBool());

    // Two notices roots: the later one wins, the earlier loses its flag.
    Folder *ops = CoreDataHelper::folderById(QStringLiteral("f-ops"), context);
    Folder *notes = CoreDataHelper::folderById(QStringLiteral("f-notes"), context);
    Folder *older = CoreDataHelper::folderById(QStringLiteral("f-notes-sub"), context);
    // The three pointers are dereferenced below, so a missing folder must end the test here.
    ASSERT_TRUE(ops && notes && older);
    EXPECT_FALSE(ops->noticesFolder().toBool());
    EXPECT_TRUE(ops->documentGroup());
    EXPECT_TRUE(notes->noticesFolder().toBool());
    EXPECT_TRUE(notes->isNoticesSubfolder().toBool());
    EXPECT_TRUE(older->isNoticesSubfolder().toBool());
    EXPECT_FALSE(ops->isNoticesSubfolder().toBool());
    EXPECT_EQ(ops->parentCategory(), CoreDataHelper::categorById(QStringLiteral("cat-docs"), context));

    // Parsing the same data again must find the existing objects instead of creating new ones. The
    // snapshot compares their fields, and the counts would reveal duplicate versions or
    // categories, which the snapshot does not list.
    const QStringList first = snapshot();
    const MenuXMLRecordingDelegate again = parse(menuFixture());
    EXPECT_EQ(again.failures, 0);
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(count(DocumentVersion::entityName()), 3);
    EXPECT_EQ(count(DocumentCategory::entityName()), 1);
}

TEST_F(MenuXMLParserTest, ObjectsNoLongerListedAreRemoved)
{
    parse(menuFixture());
    QByteArray smaller = menuFixture();
    const qsizetype from = smaller.indexOf("<Document ID=\"d-root\"");
    // The end offset lies just behind the closing tag. sizeof counts the terminating zero of the
    // literal too, 12 for the 11 characters of the tag, hence the subtraction of 1.
    const qsizetype to = smaller.indexOf("</Document>", from) + int(sizeof("</Document>")) - 1;
    smaller.remove(from, to - from);
    // The text must match the fixture exactly. If it is not found, replace() changes nothing and
    // the folder check below fails.
    smaller.replace("<Folder ID=\"f-notes-sub\" ParentFolderID=\"f-notes\" Name=\"Older\"/>", "");
    const MenuXMLRecordingDelegate delegate = parse(smaller);
    EXPECT_EQ(delegate.failures, 0);
    EXPECT_EQ(CoreDataHelper::documentById(QStringLiteral("d-root"), mainContext()), nullptr);
    EXPECT_EQ(CoreDataHelper::folderById(QStringLiteral("f-notes-sub"), mainContext()), nullptr);
    // Of two documents one is left, and its removal took one version along, which leaves two of
    // three.
    EXPECT_EQ(count(Document::entityName()), 1);
    EXPECT_EQ(count(DocumentVersion::entityName()), 2);
    EXPECT_TRUE(delegate.progress.contains(QStringLiteral("calculating versions to remove..")));
}

TEST_F(MenuXMLParserTest, BrokenOrForeignFilesChangeNothing)
{
    // The library is filled first, because a wrongly accepted file would show itself by removing
    // or changing these objects.
    parse(menuFixture());
    const QStringList before = snapshot();
    const QByteArray full = menuFixture();
    struct Case { const char *name; QByteArray data; bool fails; };
    // The truncated data ends inside a start tag, and like the empty data it has to be reported as
    // a failure. The file without a documents category is well-formed and ends normally, but it
    // must not be read as a menu in which nothing is listed any more, since that would delete the
    // library.
    const QList<Case> cases = {
        {"truncated", full.left(full.indexOf("<Document ID=\"d-root\"") + 10), true},
        {"empty", QByteArray(), true},
        {"no documents category", QByteArray("<Menu><Categories><Category ID=\"n\" Name=\"News\"/></Categories></Menu>"), false},
        {"external entity", QByteArray("<!DOCTYPE m [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Categories><Category ID=\"x\" Name=\"News\">&e;</Category></Categories>"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run one after another on the same library, so a change made by one would also
        // show in those that follow.
        const MenuXMLRecordingDelegate delegate = parse(c.data);
        if (QByteArray(c.name) != "external entity") { // refused or read without the entity: either is fine
            EXPECT_EQ(delegate.failures, c.fails ? 1 : 0);
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(count(DocumentCategory::entityName()), 1);
    }
}

TEST_F(MenuXMLParserTest, ConfirmationsModeTouchesOnlyConfirmationState)
{
    parse(menuFixture());
    OVManagedObjectContext *context = mainContext();
    // A local confirmation that the server lost stays; a pending one of an unlisted version clears.
    Document *top = CoreDataHelper::documentById(QStringLiteral("d-root"), context);
    ASSERT_NE(top, nullptr);
    // value(0) gives a null pointer for an empty list, which the next check catches, whereas at(0)
    // would require that an element exists.
    DocumentVersion *topVersion = top->versions().value(0);
    ASSERT_NE(topVersion, nullptr);
    const QDateTime local = QDateTime::fromString(QStringLiteral("2024-05-01T00:00:00Z"), Qt::ISODate);
    topVersion->setLocalConfirmationDate(local);
    topVersion->setConfirmationDate(local);
    Document *manual = CoreDataHelper::documentById(QStringLiteral("d-1"), context);
    DocumentVersion *pendingVersion = nullptr;
    // Picks version 1 of d-1, which is the one taken out of the data below.
    for (DocumentVersion *v : manual->versions())
        if (v->version() == QLatin1String("1"))
            pendingVersion = v;
    ASSERT_NE(pendingVersion, nullptr);
    pendingVersion->setConfirmationPending(true);
    // Saved before the parse, so that the parser meets the confirmation state as stored data and
    // not as pending changes.
    ASSERT_TRUE(context->save());

    // In a full parse, leaving out a version removes it and a new name is taken over. Here the
    // missing version may only lose its pending flag, and the renamed folder shows that the rest
    // of the data is ignored.
    QByteArray withoutFirst = menuFixture();
    withoutFirst.replace("<Version Version=\"1\" RevisionNumber=\"r1\" Created=\"2024-01-02T10:00:00Z\" FileHash=\"h1\"/>", "");
    withoutFirst.replace("Name=\"Older\"", "Name=\"Renamed\"");
    const MenuXMLRecordingDelegate delegate = parse(withoutFirst, true);
    EXPECT_EQ(delegate.failures, 0);
    // The pointers from before the parse can still be used, because this mode deletes no versions,
    // as the unchanged count of 3 at the end confirms.
    EXPECT_EQ(topVersion->localConfirmationDate(), local);
    EXPECT_FALSE(pendingVersion->confirmationPending().toBool());
    EXPECT_EQ(CoreDataHelper::folderById(QStringLiteral("f-notes-sub"), context)->folderName(), QStringLiteral("Older"));
    EXPECT_EQ(count(DocumentVersion::entityName()), 3);
}

// Records what is handed over and whether the context still holds it when it arrives (asked
// without touching the object, which may be gone).
struct MenuXMLHoldingDelegate : OVMenuXMLParserDelegate
{
    // Has to be set before a parse starts, since count() uses it without a check.
    OVManagedObjectContext *context = nullptr;
    int folders = 0;
    int documents = 0;
    // Counts objects that had already left the context when they were handed over. The tests
    // expect 0.
    int notHeld = 0;
    int ends = 0;
    int failures = 0;
    void parserDidParseFolders(OVXMLParser *, const QList<Folder *> &list) override { count(list, &folders); }
    void parserDidParseDocuments(OVXMLParser *, const QList<Document *> &list) override { count(list, &documents); }
    void parserDidFailWithError(OVXMLParser *, const OVError &) override { ++failures; }
    void parserDidEndParsingData(OVXMLParser *) override { ++ends; }
    template <typename T>
    void count(const QList<T *> &list, int *total)
    {
        *total += int(list.size());
        // The context is asked inside its own block, and the call waits for the block to finish,
        // so capturing the local variables by reference is fine.
        context->performBlockAndWait([&] {
            for (T *object : list)
                notHeld += context->holdsObject(object) ? 0 : 1;
        });
    }
};

TEST_F(MenuXMLParserTest, AStoppedParseHandsOverNothingItDropped)
{
    parse(menuFixture());
    // A new folder and a new document, then a known document with a newer version: its old
    // version leaves the index, and the remover stops the parse there. The new objects go with
    // the rollback; what was on its way to the delegate of them must not arrive.
    QByteArray changed = menuFixture();
    // The folder with the empty ID was skipped so far. With an ID it becomes a new object, the
    // fifth folder.
    changed.replace("<Folder ID=\"\" ParentFolderID=\"root-1\" Name=\"Nameless\"/>",
                    "<Folder ID=\"f-new\" ParentFolderID=\"root-1\" Name=\"New\"/>");
    // The new document is placed in front of d-1, so it has already been created when the parse
    // stops at d-1.
    changed.replace("<Document ID=\"d-1\"", "<Document ID=\"d-new\" FolderID=\"f-ops\" Name=\"new.pdf\"><Version Version=\"1\" FileHash=\"hn\"/></Document>"
                                            "<Document ID=\"d-1\"");
    // Adds a third version to a document whose last version is followed by exactly this line break
    // and indentation. The check below fails if the pattern did not match.
    changed.replace("</Version>\n        </Document>", "</Version>\n          <Version Version=\"3\" FileHash=\"h3\"/>\n        </Document>");
    ASSERT_TRUE(changed.contains("Version=\"3\""));

    // Created before the delegate and the parser, so it is destroyed after both, which refer to it
    // or to its objects.
    const std::unique_ptr<OVManagedObjectContext> context = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    MenuXMLHoldingDelegate delegate;
    delegate.context = context.get();
    OVMenuXMLParser parser;
    parser.setDelegate(&delegate);
    int removals = 0;
    // The remover is called for the old version that leaves the index and stops the parse from
    // within that call. Since nothing is processed after the stop, it must have been called
    // exactly once.
    parser.setIndexEntryRemover([&](DocumentVersion *) {
        ++removals;
        parser.stopParsing();
    });
    context->performBlockAndWait([&] { parser.parseDataSynchronouslyInContext(changed, context.get()); });
    // Callbacks may still be queued after the synchronous call returns. They get time to arrive,
    // because the checks below assert that something did not happen.
    TestWait::processEventsFor(100);
    EXPECT_EQ(removals, 1);
    // A stopped parse does not report an end, so a receiver cannot take it for a complete one.
    EXPECT_EQ(delegate.ends, 0);
    EXPECT_EQ(delegate.notHeld, 0);
    context->performBlockAndWait([&] {
        // The new folder and document must be gone from the context too, since the stop rolled
        // back what the parse had created.
        EXPECT_EQ(CoreDataHelper::folderById(QStringLiteral("f-new"), context.get()), nullptr);
        EXPECT_EQ(CoreDataHelper::documentById(QStringLiteral("d-new"), context.get()), nullptr);
    });

    // The same parser again, to the end: only objects of this parse reach the delegate.
    parser.setIndexEntryRemover({});
    parser.setDelegate(&delegate);
    // The assignment clears the counters of the first run but also the context pointer, which is
    // why the context is set again before parsing. The address stays the same, so the parser still
    // points to this delegate.
    delegate = MenuXMLHoldingDelegate();
    delegate.context = context.get();
    context->performBlockAndWait([&] { parser.parseDataSynchronouslyInContext(changed, context.get()); });
    EXPECT_TRUE(TestWait::until([&] { return delegate.ends + delegate.failures > 0; }));
    EXPECT_EQ(delegate.failures, 0);
    EXPECT_EQ(delegate.notHeld, 0);
    EXPECT_EQ(delegate.documents, 3); // d-new, d-1, d-root
    // The four folders of the fixture and f-new.
    EXPECT_EQ(delegate.folders, 5);
}

struct MenuXMLBatchDelegate : OVXMLParserDelegate
{
    QList<int> batches;
    int ends = 0;
    void parserDidParseDocuments(OVXMLParser *, const QList<Document *> &list) override { batches.append(list.size()); }
    void parserDidEndParsingData(OVXMLParser *) override { ++ends; }
};

TEST(XMLParserBaseTest, DocumentsAreHandedOverInBatchesOfMoreThanTen)
{
    // A batch leaves as soon as the list holds more than ten documents. 10 documents wait for the
    // end, 11 leave at once, and 23 give 11 and 11 during the parse and the last 1 at its end.
    for (int n : {10, 11, 23}) {
        SCOPED_TRACE(n);
        MenuXMLBatchDelegate delegate;
        OVXMLParser parser;
        parser.setDelegate(&delegate);
        for (int i = 0; i < n; ++i)
            parser.parsedDocument(nullptr);
        // Copied before parseEnded(), to tell batches sent during the parse from the remainder
        // sent at its end.
        const QList<int> before = delegate.batches;
        parser.parseEnded();
        EXPECT_EQ(delegate.ends, 1);
        if (n == 10) {
            EXPECT_TRUE(before.isEmpty());
            EXPECT_EQ(delegate.batches, QList<int>({10}));
        } else if (n == 11) {
            // The list is already empty when the parse ends, and no empty batch may follow.
            EXPECT_EQ(delegate.batches, QList<int>({11}));
        } else {
            EXPECT_EQ(delegate.batches, QList<int>({11, 11, 1}));
        }
        EXPECT_TRUE(parser.parsedDocuments().isEmpty());
    }
    // Without a delegate nothing is sent and the list still empties.
    OVXMLParser silent;
    for (int i = 0; i < 11; ++i)
        silent.parsedDocument(nullptr);
    EXPECT_TRUE(silent.parsedDocuments().isEmpty());
    // Ending without a delegate has to work as well, with nobody to notify.
    silent.parseEnded();
}

} // namespace
