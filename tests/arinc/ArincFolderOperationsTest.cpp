// What the briefing logic does to a flight folder it has read: copying documents and folders
// from other packages, merging topics, crew notes as comment documents, parameters, and the
// diagnostic text of stored objects. Against the fixture folder in a real store file.
#include "ArincStoreFixture.h"
#include "support/TestPaths.h"

#include "model/arinc/ArincBaseDocument.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincParameter.h"
#include "model/arinc/ArincParameterFile.h"
#include "model/arinc/ArincSignature.h"
#include "model/arinc/ArincSimpleSign.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "model/arinc/ArincXMLCodec.h"

#include <QUrl>

namespace {

// Names keep the list's order and duplicates, so a comparison with the result checks order as well
// as content. A topic without a name still takes a place; Qt treats a null string and an empty one
// as equal, so QString() in an expected list matches it.
QStringList topicNames(const QList<ArincTopic *> &topics)
{
    QStringList names;
    for (ArincTopic *t : topics)
        names << t->name();
    return names;
}

// Only elements count, so text between the children, such as line breaks, doesn't disturb the
// comparison. Repeated names stay in the list, which lets a test check how many children of one
// kind were written.
QStringList childNames(const OVXMLElement &element)
{
    QStringList names;
    for (const OVXMLNode &child : element.children()) {
        if (child.isElement())
            names << child.toElement().localName();
    }
    return names;
}

// Holds one flight folder read anew for each test, along with shortcuts into it. A test may change
// these objects freely, since GoogleTest builds a new fixture for the next one.
class ArincFolderOperationsTest : public ArincStoreFixture
{
protected:
    // The base SetUp has to run first because it creates the context that the reader fills. A
    // failed assertion here ends SetUp and GoogleTest then skips the test body. The calls to
    // first() need the data file to keep its shape: a document in each of three nested folders.
    void SetUp() override
    {
        ArincStoreFixture::SetUp();
        OVError error;
        eff = ArincEFF::arincEFFWithContentsOfURL(QUrl::fromLocalFile(TestPaths::dataFile(QStringLiteral("arinc/eff.xml"))),
                                                  context.get(), &error);
        ASSERT_NE(eff, nullptr) << error.description().toStdString();
        root = eff->subFolder();
        weather = root->subFolders().first();
        destination = weather->subFolders().first();
        ofp = root->documents().first();
        metar = weather->documents().first();
        dest = destination->documents().first();
    }

    // Builds a folder outside the fixture tree, with topics in the order of the names. An empty
    // list gives a folder without topics. The text is derived from the name, "A" giving "text of
    // A", so a test can tell whether a merged topic brought more than its name along.
    ArincSubFolder *folderWithTopics(const QStringList &names)
    {
        ArincSubFolder *folder = ArincSubFolder::insertNewObjectInContext(context.get());
        for (const QString &name : names) {
            ArincTopic *topic = ArincTopic::insertNewObjectInContext(context.get());
            topic->setName(name);
            // A null name gets a null text; plain concatenation would turn it into the non-null
            // "text of ".
            topic->setText_(name.isNull() ? QString() : QStringLiteral("text of ") + name);
            folder->addTopicsObject(topic);
        }
        return folder;
    }

    // Saves, forgets every object and fetches the object again from the store file.
    template <typename T>
    T *reloaded(T *object)
    {
        OVError error;
        EXPECT_TRUE(context->save(&error)) << error.description().toStdString();
        // The id is the only link to the object across the reset, so it has to be read before it.
        // The save comes earlier still, as otherwise the store file would not hold the object's
        // latest values.
        const OVManagedObjectID id = object->objectID();
        context->reset();
        // The cast is unchecked, so T must be the object's real class. A null result stays null
        // through the cast and is caught by the next check.
        auto *again = static_cast<T *>(context->existingObjectWithID(id, &error));
        EXPECT_NE(again, nullptr) << error.description().toStdString();
        return again;
    }

    // Plain pointers to objects of the context; the fixture doesn't delete them. They lead
    // downwards: eff to root, root to weather, weather to destination, with ofp, metar and dest as
    // the first document of each folder. After reloaded() or a reset of the context they must no
    // longer be used; the tests go on with the returned object alone.
    ArincEFF *eff = nullptr;
    ArincSubFolder *root = nullptr;
    ArincSubFolder *weather = nullptr;
    ArincSubFolder *destination = nullptr;
    ArincDocument *ofp = nullptr;
    ArincDocument *metar = nullptr;
    ArincDocument *dest = nullptr;
};

} // namespace

TEST_F(ArincFolderOperationsTest, MergedTopicsKeepTheFolderOwnFirstAndAddCopiesOfTheMissingOnes)
{
    // B is in both folders, D only in the target, A and C only in the source. One merge therefore
    // covers a topic already present, one to leave alone and two to add.
    ArincSubFolder *target = folderWithTopics({QStringLiteral("B"), QStringLiteral("D")});
    ArincSubFolder *source = folderWithTopics({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    const QList<ArincTopic *> sourceTopics = source->topics();

    target->mergeTopicsFromArincSubFolder(source);

    // B and D keep their places, then the source is followed in its own order: A is added, B is
    // skipped because its name is present, C is added.
    EXPECT_EQ(topicNames(target->topics()), (QStringList{"B", "D", "A", "C"}));
    // Copies, so that the source folder keeps its own topics.
    EXPECT_EQ(source->topics(), sourceTopics);
    // Compares pointers, not names: a topic of the source must not turn up in the target, not even
    // under a name both folders share.
    for (ArincTopic *t : target->topics())
        EXPECT_FALSE(sourceTopics.contains(t));
    EXPECT_EQ(target->topics().at(2)->text_(), QStringLiteral("text of A"));

    // Merging again adds nothing; a topic without a name never counts as present.
    target->mergeTopicsFromArincSubFolder(source);
    EXPECT_EQ(target->topics().size(), 4);
    target->mergeTopicsFromArincSubFolder(folderWithTopics({QString()}));
    EXPECT_EQ(target->topics().size(), 5);
    // A null source is accepted and changes nothing, so the count stays at 5.
    target->mergeTopicsFromArincSubFolder(nullptr);
    EXPECT_EQ(target->topics().size(), 5);

    // After the reload the order can only come from the store file, so this shows that the topic
    // order is saved along with the topics.
    EXPECT_EQ(topicNames(reloaded(target)->topics()), (QStringList{"B", "D", "A", "C", QString()}));
}

TEST_F(ArincFolderOperationsTest, FolderCopyTakesAttributesAndTopicsButNotContent)
{
    // The folder starts with topics of its own, because the copy merges topics while it replaces
    // attributes. NOTAM and Own must still stand in front afterwards, with OFP added behind them.
    ArincSubFolder *copy = folderWithTopics({QStringLiteral("NOTAM"), QStringLiteral("Own")});
    copy->copyDataFromArincSubFolder(root);

    EXPECT_EQ(copy->title(), QStringLiteral("Briefing"));
    // A folder gives its changed value as a number, here 2 for the text "Revised", whereas a
    // document gives the text itself.
    EXPECT_EQ(copy->changed().toInt(), 2);
    EXPECT_EQ(copy->activeDocument(), QStringLiteral("D1"));
    EXPECT_TRUE(copy->mandatory().toBool());
    EXPECT_EQ(copy->constraint(), QStringLiteral("none"));
    // An invalid QVariant also reads as false, so the check of isValid is what tells a copied
    // false from a value that is absent.
    EXPECT_FALSE(copy->documentActivatable().toBool());
    EXPECT_TRUE(copy->documentActivatable().isValid());
    EXPECT_EQ(copy->resetContraint().toInt(), 0);
    EXPECT_EQ(copy->resetReadStatus().toInt(), 3);
    EXPECT_FALSE(copy->transferPending().toBool());
    EXPECT_EQ(topicNames(copy->topics()), (QStringList{"NOTAM", "Own", "OFP"}));
    EXPECT_TRUE(copy->documents().isEmpty());
    EXPECT_TRUE(copy->subFolders().isEmpty());
    // The source still has its document, so the content was neither moved nor shared.
    EXPECT_EQ(root->documents().size(), 1);

    // Values the source lacks are cleared; a changed text outside the table travels along and
    // is written back as it came.
    copy->copyDataFromArincSubFolder(weather);
    EXPECT_EQ(copy->title(), QStringLiteral("Weather"));
    // "Modified" has no number in the table, which leaves changed() invalid. The text is kept all
    // the same and has to survive the save and the reload, since the attribute is read from the
    // element written afterwards.
    EXPECT_FALSE(copy->changed().isValid());
    EXPECT_TRUE(copy->activeDocument().isNull());
    EXPECT_FALSE(copy->mandatory().isValid());
    EXPECT_FALSE(copy->resetContraint().isValid());
    EXPECT_EQ(copy->resetReadStatus().toInt(), 4);
    const OVXMLElement written = reloaded(copy)->xmlElementWithName(QStringLiteral("SubFolder"));
    EXPECT_EQ(written.attributeValue(QStringLiteral("changed")), QStringLiteral("Modified"));
    EXPECT_EQ(written.attributeValue(QStringLiteral("resetReadStatus")), QStringLiteral("OnLoad"));
    EXPECT_TRUE(written.attributeForName(QStringLiteral("mandatory")).isNull());
    // The three topics from the first copy stay and the second copy adds one more: topics pile up
    // over repeated copies, unlike attributes. As the list holds nothing else, it also shows that
    // no document or folder came along.
    EXPECT_EQ(childNames(written), (QStringList{"Topic", "Topic", "Topic", "Topic"}));
}

TEST_F(ArincFolderOperationsTest, DocumentCopyFromAnotherPackageTakesAttributesAndATopicCopyOnly)
{
    // Both values are set so that the comparisons further down have something real to compare; two
    // missing values would be equal as well.
    ofp->setFileModificationDate_(QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC));
    ofp->setPeerStoreID(QStringLiteral("peer-1"));
    ArincDocument *copy = ArincDocument::insertNewObjectInContext(context.get());
    copy->copyDataFromArincDocument(ofp);

    EXPECT_EQ(copy->id(), QStringLiteral("D1"));
    EXPECT_EQ(copy->type(), QStringLiteral("application/pdf"));
    EXPECT_EQ(copy->file(), QStringLiteral("ofp.pdf"));
    EXPECT_EQ(copy->title(), QStringLiteral("Operational flight plan"));
    EXPECT_EQ(copy->priority().toInt(), 3);
    EXPECT_EQ(copy->updateDateTime(), QDateTime(QDate(2024, 3, 5), QTime(5, 30), Qt::UTC));
    EXPECT_EQ(copy->changed(), QStringLiteral("Revised"));
    EXPECT_EQ(copy->authorName(), QStringLiteral("J. Doe"));
    EXPECT_TRUE(copy->transferPending().toBool());
    EXPECT_EQ(copy->fileModificationDate_(), ofp->fileModificationDate_());
    EXPECT_EQ(copy->peerStoreID(), QStringLiteral("peer-1"));
    ASSERT_NE(copy->topic(), nullptr);
    // The name is the same but the object is not. With a shared topic, a change made through one
    // document would show in the other.
    EXPECT_NE(copy->topic(), ofp->topic());
    EXPECT_EQ(copy->topic()->name(), QStringLiteral("OFP"));
    EXPECT_TRUE(copy->parameters().isEmpty());
    EXPECT_EQ(copy->parameterFile(), nullptr);
    EXPECT_TRUE(copy->signatures().isEmpty());
    EXPECT_TRUE(copy->commentDocuments().isEmpty());
    // The copy belongs to no folder yet. Placing it in one is a separate step for the caller.
    EXPECT_EQ(copy->subFolder(), nullptr);

    // Copying a sparse document over it clears what that one lacks, and keeps the topic when
    // the source has none.
    copy->copyDataFromArincDocument(dest);
    // Even the id is replaced, so this copy turns the target into the other document. The update
    // copy tested below leaves id, type and title alone.
    EXPECT_EQ(copy->id(), QStringLiteral("D3"));
    EXPECT_TRUE(copy->title().isNull());
    EXPECT_FALSE(copy->priority().isValid());
    EXPECT_FALSE(copy->updateDateTime().isValid());
    EXPECT_TRUE(copy->peerStoreID().isNull());
    EXPECT_EQ(copy->topic()->name(), QStringLiteral("OFP"));
    EXPECT_EQ(reloaded(copy)->file(), QStringLiteral("dest.pdf"));
}

TEST_F(ArincFolderOperationsTest, UpdatePackageCopyChangesContentButKeepsIdentityAndParts)
{
    ArincDocument *update = ArincDocument::insertNewObjectInContext(context.get());
    // Id, type and title differ from those of ofp on purpose: if the update copy took one of them,
    // the identity checks at the end would fail. The update has no topic, parameters or signatures
    // either, so those must come through untouched.
    update->setId(QStringLiteral("U1"));
    update->setType(QStringLiteral("text/html"));
    update->setTitle(QStringLiteral("Updated plan"));
    update->setFile(QStringLiteral("ofp-2.pdf"));
    update->setPriority(7);
    update->setUpdateDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 45), Qt::UTC));
    update->setChanged(QStringLiteral("New"));
    const QDateTime modified(QDate(2024, 3, 1), QTime(1, 0), Qt::UTC);
    ofp->setFileModificationDate_(modified);
    // Kept to compare pointers after the update: ofp must hold the very same topic object, not a
    // copy with an equal name.
    ArincTopic *topic = ofp->topic();

    ofp->copyDataFromUPackageArincDocument(update);

    // The file name follows the update, while the file modification date checked below does not.
    // Code that stores the new file therefore can't count on this copy to bring the date up to
    // date.
    EXPECT_EQ(ofp->file(), QStringLiteral("ofp-2.pdf"));
    EXPECT_EQ(ofp->priority().toInt(), 7);
    EXPECT_EQ(ofp->updateDateTime(), QDateTime(QDate(2024, 3, 5), QTime(7, 45), Qt::UTC));
    EXPECT_EQ(ofp->changed(), QStringLiteral("New"));
    // What the update leaves out is cleared.
    EXPECT_TRUE(ofp->application().isNull());
    EXPECT_FALSE(ofp->originalDateTime().isValid());
    EXPECT_TRUE(ofp->authorName().isNull());
    EXPECT_FALSE(ofp->transferPending().isValid());
    // Identity, topic and parts stay.
    EXPECT_EQ(ofp->id(), QStringLiteral("D1"));
    EXPECT_EQ(ofp->type(), QStringLiteral("application/pdf"));
    EXPECT_EQ(ofp->title(), QStringLiteral("Operational flight plan"));
    EXPECT_EQ(ofp->topic(), topic);
    EXPECT_EQ(ofp->parameters().size(), 2);
    EXPECT_NE(ofp->parameterFile(), nullptr);
    EXPECT_EQ(ofp->signatures().size(), 1);
    EXPECT_EQ(ofp->commentDocuments().size(), 1);
    EXPECT_EQ(ofp->fileModificationDate_(), modified);
    EXPECT_EQ(ofp->subFolder(), root);
}

TEST_F(ArincFolderOperationsTest, ParametersNotesAndRootFolder)
{
    EXPECT_EQ(ofp->parameterForKey(QStringLiteral("pages")), QStringLiteral("12"));
    EXPECT_EQ(ofp->parameterForKey(QStringLiteral("notes")), QStringLiteral("check fuel"));
    // Keys are compared with case, so "Notes" doesn't find "notes". An unknown key gives a null
    // string.
    EXPECT_TRUE(ofp->parameterForKey(QStringLiteral("Notes")).isNull());
    EXPECT_TRUE(ofp->hasNotes());
    EXPECT_FALSE(metar->hasNotes());

    // An empty note is still a note; a parameter without a value is none.
    ArincParameter *empty = ArincParameter::insertNewObjectInContext(context.get());
    empty->setKey(QStringLiteral("notes"));
    // The literal "" is empty but not null, while QString() is null. hasNotes() depends on that
    // difference, so a test for an empty value in its place would lose empty notes.
    empty->setValue(QStringLiteral(""));
    metar->addParametersObject(empty);
    EXPECT_TRUE(metar->hasNotes());
    empty->setValue(QString());
    EXPECT_FALSE(metar->hasNotes());

    // The three documents lie at different depths: ofp directly in root, metar one folder down,
    // dest two folders down. They all lead to the same topmost folder.
    EXPECT_EQ(ofp->rootFolder(), root);
    EXPECT_EQ(metar->rootFolder(), root);
    EXPECT_EQ(dest->rootFolder(), root);
    // A document that is in no folder has no root, so callers must be ready for null.
    EXPECT_EQ(ArincDocument::insertNewObjectInContext(context.get())->rootFolder(), nullptr);
    // The title is compared because root still points to the object from before the reset, which
    // the reloaded folder can't be equal to.
    EXPECT_EQ(reloaded(dest)->rootFolder()->title(), QStringLiteral("Briefing"));
}

TEST_F(ArincFolderOperationsTest, CrewNoteBecomesOneCommentDocumentWithTheDocumentTopic)
{
    // The file name comes first, then the id, then the type. File and id are equal here, so a swap
    // of the two would go unnoticed in this call; the next test uses different values.
    ArincBaseDocument *note = ofp->insertCommentDocumentForFile(QStringLiteral("note-2.txt"), QStringLiteral("note-2.txt"),
                                                                QStringLiteral("text/plain"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->id(), QStringLiteral("note-2.txt"));
    EXPECT_EQ(note->file(), QStringLiteral("note-2.txt"));
    EXPECT_EQ(note->type(), QStringLiteral("text/plain"));
    ASSERT_NE(note->topic(), nullptr);
    // The note gets its own topic with the same name and text, so that document and note don't
    // share one object.
    EXPECT_NE(note->topic(), ofp->topic());
    EXPECT_EQ(note->topic()->name(), QStringLiteral("OFP"));
    EXPECT_EQ(note->topic()->text_(), ofp->topic()->text_());
    // One comment document came with the package, so the new note makes two.
    EXPECT_EQ(ofp->commentDocuments().size(), 2);
    EXPECT_EQ(ofp->documentForFileId(QStringLiteral("note-2.txt")), note);
    EXPECT_EQ(ofp->documentForFileId(QStringLiteral("note-3.txt")), nullptr);

    // The same note file again, also under another id, and the note read from the package.
    EXPECT_EQ(ofp->insertCommentDocumentForFile(QStringLiteral("note-2.txt"), QStringLiteral("note-2.txt"),
                                                QStringLiteral("text/plain")), note);
    EXPECT_EQ(ofp->insertCommentDocumentForFile(QStringLiteral("note-2.txt"), QStringLiteral("other-id"),
                                                QStringLiteral("text/plain")), note);
    // This note came with the package and is recognised by its name, although it was not inserted
    // by this method. The count stays at 2.
    ofp->insertCommentDocumentForFile(QStringLiteral("note-1.txt"), QStringLiteral("note-1.txt"), QStringLiteral("text/plain"));
    EXPECT_EQ(ofp->commentDocuments().size(), 2);

    // A document without a topic gives its note none rather than a nameless one.
    ArincBaseDocument *bare = dest->insertCommentDocumentForFile(QStringLiteral("n.txt"), QStringLiteral("n.txt"),
                                                                 QStringLiteral("text/plain"));
    EXPECT_EQ(bare->topic(), nullptr);

    // The note is written back with its topic, after the one from the package.
    ArincDocument *again = reloaded(ofp);
    const OVXMLElement written = again->xmlElementWithName(QStringLiteral("Document"));
    const QList<OVXMLElement> comments = written.elementsForName(QStringLiteral("CommentDocument"));
    // Fatal on a mismatch, because first() and last() below need a filled list.
    ASSERT_EQ(comments.size(), 2);
    QStringList ids;
    for (const OVXMLElement &c : comments)
        ids << c.attributeValue(QStringLiteral("id"));
    // The ids are sorted and the added note is picked by its id, so the checks hold whichever of
    // the two notes is written first.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"note-1.txt", "note-2.txt"}));
    const OVXMLElement added = comments.first().attributeValue(QStringLiteral("id")) == QStringLiteral("note-2.txt")
                                   ? comments.first()
                                   : comments.last();
    EXPECT_EQ(added.attributeValue(QStringLiteral("file")), QStringLiteral("note-2.txt"));
    // The written note has a topic as its single child element, so nothing else of the document,
    // such as its parameters or signatures, was taken over.
    EXPECT_EQ(childNames(added), (QStringList{"Topic"}));
    EXPECT_EQ(added.elementsForName(QStringLiteral("Topic")).first().attributeValue(QStringLiteral("name")), QStringLiteral("OFP"));
}

// A comment document is found again by its id or by its file, so the folder sent back never
// lists one note twice.
TEST_F(ArincFolderOperationsTest, CommentDocumentIsFoundAgainByIdOrFile)
{
    ArincBaseDocument *scan = ofp->insertCommentDocumentForFile(QStringLiteral("scan.pdf"), QStringLiteral("C-7"),
                                                                QStringLiteral("application/pdf"));
    ASSERT_NE(scan, nullptr);
    // Counted after the first insertion, so the table starts from a state that already contains
    // scan.
    const int before = ofp->commentDocuments().size();
    struct Case
    {
        const char *file;
        const char *id;
        bool added;
    };
    // Either value alone is enough for a match. Row one is found by C-7, row two by scan.pdf, row
    // three by both, and row four by neither, which makes it the one that adds a document.
    const Case cases[] = {
        {"scan-renamed.pdf", "C-7", false}, // the same id under another file name
        {"scan.pdf", "C-8", false},         // the same file under another id
        {"scan.pdf", "C-7", false},
        {"other.pdf", "C-9", true},
    };
    int expected = before;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ArincBaseDocument *got = ofp->insertCommentDocumentForFile(QString::fromUtf8(c.file), QString::fromUtf8(c.id),
                                                                   QStringLiteral("application/pdf"));
        ASSERT_NE(got, nullptr);
        // The count starts at 2, the package's note and the scan, stays there for three rows and
        // reaches 3 with the last.
        expected += c.added ? 1 : 0;
        // One comparison for both outcomes: a match must return the first object itself, and an
        // addition must return a different one.
        EXPECT_EQ(got == scan, !c.added);
        EXPECT_EQ(ofp->commentDocuments().size(), expected);
    }
    const OVXMLElement written = ofp->xmlElementWithName(QStringLiteral("Document"));
    QStringList ids;
    for (const OVXMLElement &c : written.elementsForName(QStringLiteral("CommentDocument")))
        ids << c.attributeValue(QStringLiteral("id"));
    // Row two was matched by its file, so its id C-8 must not have led to a second element or
    // replaced C-7.
    EXPECT_EQ(ids.count(QStringLiteral("C-7")), 1);
    EXPECT_EQ(ids.size(), expected);
}

TEST_F(ArincFolderOperationsTest, DocumentIds)
{
    const QString first = ArincBaseDocument::nextDocumentIDInContext(context.get());
    // The counter doesn't belong to a context: a null one is accepted and the number simply
    // continues.
    const QString second = ArincBaseDocument::nextDocumentIDInContext(nullptr);
    ASSERT_TRUE(first.startsWith(QStringLiteral("newFile:")));
    // Skips the 8 characters of "newFile:". Text that is no number converts to 0 and fails the
    // next check too. That check asks for at least 1000, not exactly 1000, so ids handed out
    // earlier in the same process do no harm.
    const qint64 n = first.mid(8).toLongLong();
    EXPECT_GE(n, 1000);
    EXPECT_EQ(second, QStringLiteral("newFile:%1").arg(n + 1));

    // Documents and comment documents, each id once, unsaved ones included.
    ArincDocument *duplicate = ArincDocument::insertNewObjectInContext(context.get());
    // A second D1 must not appear twice and the document without an id must not appear at all.
    // With three documents and two notes, five ids remain.
    duplicate->setId(QStringLiteral("D1"));
    ArincDocument::insertNewObjectInContext(context.get()); // no id
    ofp->insertCommentDocumentForFile(QStringLiteral("note-2.txt"), QStringLiteral("note-2.txt"), QStringLiteral("text/plain"));
    OVError error;
    QStringList ids = ArincBaseDocument::allBaseDocumentIDsInContext(context.get(), &error);
    // A successful call leaves the error empty, so a caller can tell an empty list from a failed
    // fetch.
    EXPECT_TRUE(error.title().isEmpty());
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"D1", "D2", "D3", "note-1.txt", "note-2.txt"}));

    ASSERT_TRUE(context->save(&error)) << error.description().toStdString();
    // With the context emptied, the same five ids have to come from the store file alone. The
    // error argument is left out here, so it is optional.
    context->reset();
    EXPECT_EQ(ArincBaseDocument::allBaseDocumentIDsInContext(context.get()).size(), 5);
    EXPECT_TRUE(ArincBaseDocument::allBaseDocumentIDsInContext(nullptr, &error).isEmpty());
    EXPECT_FALSE(error.text().isEmpty());
}

TEST_F(ArincFolderOperationsTest, TopicTableAndDescriptions)
{
    // The shipped table gives display texts; a name it lacks shows as itself.
    EXPECT_TRUE(ArincTopic::isArincTopicKey(QStringLiteral("OFP")));
    EXPECT_FALSE(ArincTopic::isArincTopicKey(QStringLiteral("MET_DEP")));
    EXPECT_EQ(ofp->topic()->text_(), QStringLiteral("Operational flight plan"));
    EXPECT_EQ(metar->topic()->text_(), QStringLiteral("MET_DEP"));

    EXPECT_EQ(ofp->topic()->description(), QStringLiteral("name:OFP text_:Operational flight plan"));
    EXPECT_EQ(ofp->parameterFile()->description(), QStringLiteral("file:ofp-parameters.xml"));
    // A value that was not set is shown as "(null)" and its name is still printed.
    EXPECT_EQ(ArincParameterFile::insertNewObjectInContext(context.get())->description(), QStringLiteral("file:(null)"));
    ArincSimpleSign *sign = ofp->commentDocuments().first()->signatures().first()->simpleSign();
    EXPECT_EQ(sign->description(), QStringLiteral("digest:d1 userID:fo"));
}

TEST_F(ArincFolderOperationsTest, XmlStringRendersAttributesAndToManyRelationships)
{
    const QString text = ArincXMLCodec::xmlString(root);
    // Only the start of the id is compared, as the rest varies with the stored object.
    EXPECT_TRUE(text.startsWith(QStringLiteral("<ArincSubFolder id=\"/ArincSubFolder/p")));
    EXPECT_TRUE(text.contains(QStringLiteral(" title=\"Briefing\" changed=\"2\"")));
    // This diagnostic text separates date, time and offset by spaces, unlike the form with a T
    // that the codec writes into attributes. It is not meant to match the folder XML.
    EXPECT_TRUE(text.contains(QStringLiteral(" originalDateTime=\"2024-03-05 05:00:00 +0000\"")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</ArincSubFolder>\n")));

    // Relationships in the entity's order; to-many ones hold their objects, to-one ones stay
    // empty.
    const QStringList relationshipTags = {"<topics>\n<ArincTopic ", "</topics>\n<documents>\n<ArincDocument ",
                                          "<subFolders>\n<ArincSubFolder ", "<parentFolder>\n</parentFolder>\n<eff>\n</eff>\n<eff_>\n</eff_>\n"};
    // Each search starts at the last hit, so the tags must occur in the listed order and not
    // merely somewhere in the text.
    qsizetype at = 0;
    for (const QString &tag : relationshipTags) {
        const qsizetype found = text.indexOf(tag, at);
        // A missing tag gives -1 and fails here. The first hit can't be at 0 either, because the
        // text begins with the folder's own start tag.
        EXPECT_GT(found, at) << tag.toStdString();
        // After a miss the position stays at the last hit, so the remaining tags are still looked
        // for from a sensible place.
        at = qMax(at, found);
    }
    // One document from each of the three folders, so the output goes down through the whole tree.
    // The package's comment document is counted under its own class name in the next check.
    EXPECT_EQ(text.count(QStringLiteral("<ArincDocument ")), 3);
    EXPECT_EQ(text.count(QStringLiteral("<ArincBaseDocument ")), 1);
    EXPECT_EQ(text.count(QStringLiteral("<ArincTopic ")), 3);
    EXPECT_EQ(text.count(QStringLiteral("<ArincParameter ")), 3);
    EXPECT_EQ(text.count(QStringLiteral("<ArincSubFolder ")), text.count(QStringLiteral("</ArincSubFolder>")));

    // An object reached again below itself is only named.
    ArincSubFolder *a = folderWithTopics({});
    ArincSubFolder *b = folderWithTopics({});
    // The two folders contain each other. The output opens a, then b inside it, then a once more
    // without its content, which makes three start tags. If the repeated folder were opened up
    // again, the output would never end.
    a->addSubFoldersObject(b);
    b->addSubFoldersObject(a);
    const QString cyclic = ArincXMLCodec::xmlString(a);
    EXPECT_EQ(cyclic.count(QStringLiteral("<ArincSubFolder ")), 3);
    EXPECT_TRUE(ArincXMLCodec::xmlString(nullptr).isNull());
}
