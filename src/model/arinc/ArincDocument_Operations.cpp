// What the briefing logic does with a flight-folder document: its notes and parameters, and
// copies from other packages.
#include "model/arinc/ArincDocument.h"

#include "model/arinc/ArincParameter.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "platform/store/OVManagedObjectContext.h"

// Climbs from the document's own folder until one has no parent, and ends only if the parents form
// no loop. A document in a top-level folder gets that folder itself; a document without a folder
// gets null.
ArincSubFolder *ArincDocument::rootFolder() const
{
    ArincSubFolder *folder = subFolder();
    while (folder && folder->parentFolder())
        folder = folder->parentFolder();
    return folder;
}

// The first parameter with the key decides, even if its value is null; later ones with the same
// key are not looked at.
QString ArincDocument::parameterForKey(const QString &key) const
{
    for (ArincParameter *parameter : parameters()) {
        if (parameter->key() == key)
            return parameter->value();
    }
    return QString();
}

// Tests for null and not for empty: a notes parameter with an empty but non-null text still
// counts, while one with a null value does not.
bool ArincDocument::hasNotes() const { return !parameterForKey(QStringLiteral("notes")).isNull(); }

ArincBaseDocument *ArincDocument::documentForFileId(const QString &fileId) const
{
    for (ArincBaseDocument *comment : commentDocuments()) {
        if (comment->id() == fileId)
            return comment;
    }
    return nullptr;
}

ArincBaseDocument *ArincDocument::insertCommentDocumentForFile(const QString &file, const QString &identifier, const QString &mimeType)
{
    // A comment document with the same id, or one that already names the file, serves: one
    // note never gets two entries in the folder sent back.
    for (ArincBaseDocument *comment : commentDocuments()) {
        // The null tests matter because QString treats null and empty as equal: without them a
        // comment that has no id would match a null identifier and be returned for an unrelated
        // file.
        if ((!comment->id().isNull() && comment->id() == identifier) || (!comment->file().isNull() && comment->file() == file))
            return comment;
    }
    OVManagedObjectContext *context = managedObjectContext();
    ArincBaseDocument *comment = ArincBaseDocument::insertNewObjectInContext(context);
    if (!comment)
        return nullptr;
    comment->setId(identifier);
    comment->setFile(file);
    comment->setType(mimeType);
    // A document without a topic gives its notes none: a nameless topic is no topic.
    if (ArincTopic *own = topic()) {
        // The comment gets a topic object of its own, filled from this document's, so the two
        // documents do not share one.
        if (ArincTopic *copy = ArincTopic::insertNewObjectInContext(context)) {
            copy->copyDataFromArincTopic(own);
            comment->setTopic(copy);
        }
    }
    addCommentDocumentsObject(comment);
    return comment;
}

// Needs a non-null other, which both callers check first. Unset values are copied too and replace
// what was here.
void ArincDocument::copyPackagedAttributes(const ArincDocument *other)
{
    setPriority(other->priority());
    setApplication(other->application());
    setMandatory(other->mandatory());
    setConstraint(other->constraint());
    setCaptainOnly(other->captainOnly());
    setOriginalDateTime(other->originalDateTime());
    setUpdateDateTime(other->updateDateTime());
    setExpectedUpdateAt(other->expectedUpdateAt());
    setTimeToLive(other->timeToLive());
    setStatus(other->status());
    setPreliminary(other->preliminary());
    setChanged(other->changed());
    setAuthorProfile(other->authorProfile());
    setAuthorName(other->authorName());
    setDisplayModel(other->displayModel());
    setTransferPending(other->transferPending());
}

void ArincDocument::copyDataFromArincDocument(const ArincDocument *other)
{
    if (!other || other == this)
        return;
    setFile(other->file());
    setId(other->id());
    setType(other->type());
    setTitle(other->title());
    copyPackagedAttributes(other);
    setFileModificationDate_(other->fileModificationDate_());
    setPeerStoreID(other->peerStoreID());
    setSyncModificationDate(other->syncModificationDate());
    // When the other document has no topic, the one already here stays.
    if (ArincTopic *source = other->topic()) {
        if (ArincTopic *copy = ArincTopic::insertNewObjectInContext(managedObjectContext())) {
            copy->copyDataFromArincTopic(source);
            setTopic(copy);
        }
    }
}

void ArincDocument::copyDataFromUPackageArincDocument(const ArincDocument *other)
{
    if (!other || other == this)
        return;
    // The file is replaced although id, type and title stay, so the same document now names the
    // file of the package.
    setFile(other->file());
    copyPackagedAttributes(other);
}
