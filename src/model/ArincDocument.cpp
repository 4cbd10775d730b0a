/*
 * Exposes the descriptive data of a flight-folder document (title, status, author, dates, flags)
 * together with its links to comment documents, a sub-folder and briefing documents. Text comes
 * back as QString, points in time as QDateTime, and flags and numbers as QVariant, each looked up
 * by key in the managed-object base class on every call. Nothing is validated or converted by the
 * setters here, so callers pass values already in the form they want stored.
 */
#include "model/ArincDocument.h"

#include "model/ArincBaseDocument.h"
#include "model/ArincSubFolder.h"
#include "model/BriefingDocument.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincDocument *ArincDocument::insertNewObjectInContext(OVManagedObjectContext *context)
{
    // Answers a null context with null rather than calling through it.
    if (!context)
        return nullptr;
    // The context hands back a more general type; the cast gives null when the result is null or
    // not an ArincDocument, and that null goes to the caller.
    auto *object = dynamic_cast<ArincDocument *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincDocument::title() const { return stringValue(QStringLiteral("title")); }
void ArincDocument::setTitle(const QString &value) { setValueForKey(value, QStringLiteral("title")); }
// Stays a QVariant so that a missing value can be told from zero: toInt() gives 0 for an invalid
// variant as well as for a stored 0, and only isValid() separates the two.
QVariant ArincDocument::priority() const { return valueForKey(QStringLiteral("priority")); }
void ArincDocument::setPriority(const QVariant &value) { setValueForKey(value, QStringLiteral("priority")); }
QString ArincDocument::application() const { return stringValue(QStringLiteral("application")); }
void ArincDocument::setApplication(const QString &value) { setValueForKey(value, QStringLiteral("application")); }
// The same holds for flags: toBool() is false both for an invalid variant and for a stored false.
// Code that treats "not given" differently from "no" has to check isValid() first.
QVariant ArincDocument::mandatory() const { return valueForKey(QStringLiteral("mandatory")); }
void ArincDocument::setMandatory(const QVariant &value) { setValueForKey(value, QStringLiteral("mandatory")); }
QString ArincDocument::constraint() const { return stringValue(QStringLiteral("constraint")); }
void ArincDocument::setConstraint(const QString &value) { setValueForKey(value, QStringLiteral("constraint")); }
QVariant ArincDocument::captainOnly() const { return valueForKey(QStringLiteral("captainOnly")); }
void ArincDocument::setCaptainOnly(const QVariant &value) { setValueForKey(value, QStringLiteral("captainOnly")); }
QDateTime ArincDocument::originalDateTime() const { return dateValue(QStringLiteral("originalDateTime")); }
void ArincDocument::setOriginalDateTime(const QDateTime &value) { setValueForKey(value, QStringLiteral("originalDateTime")); }
QDateTime ArincDocument::updateDateTime() const { return dateValue(QStringLiteral("updateDateTime")); }
void ArincDocument::setUpdateDateTime(const QDateTime &value) { setValueForKey(value, QStringLiteral("updateDateTime")); }
QDateTime ArincDocument::expectedUpdateAt() const { return dateValue(QStringLiteral("expectedUpdateAt")); }
void ArincDocument::setExpectedUpdateAt(const QDateTime &value) { setValueForKey(value, QStringLiteral("expectedUpdateAt")); }
// A point in time, not a duration, despite the name: it is read as a date, so it is compared with
// a clock time and not added to one.
QDateTime ArincDocument::timeToLive() const { return dateValue(QStringLiteral("timeToLive")); }
void ArincDocument::setTimeToLive(const QDateTime &value) { setValueForKey(value, QStringLiteral("timeToLive")); }
QString ArincDocument::status() const { return stringValue(QStringLiteral("status")); }
void ArincDocument::setStatus(const QString &value) { setValueForKey(value, QStringLiteral("status")); }
QVariant ArincDocument::preliminary() const { return valueForKey(QStringLiteral("preliminary")); }
void ArincDocument::setPreliminary(const QVariant &value) { setValueForKey(value, QStringLiteral("preliminary")); }
// Text, unlike the QVariant flags around it, so a non-empty string such as "false" must not be
// taken for true by testing for emptiness.
QString ArincDocument::changed() const { return stringValue(QStringLiteral("changed")); }
void ArincDocument::setChanged(const QString &value) { setValueForKey(value, QStringLiteral("changed")); }
QString ArincDocument::authorProfile() const { return stringValue(QStringLiteral("authorProfile")); }
void ArincDocument::setAuthorProfile(const QString &value) { setValueForKey(value, QStringLiteral("authorProfile")); }
QString ArincDocument::authorName() const { return stringValue(QStringLiteral("authorName")); }
void ArincDocument::setAuthorName(const QString &value) { setValueForKey(value, QStringLiteral("authorName")); }
QString ArincDocument::displayModel() const { return stringValue(QStringLiteral("displayModel")); }
void ArincDocument::setDisplayModel(const QString &value) { setValueForKey(value, QStringLiteral("displayModel")); }
QVariant ArincDocument::transferPending() const { return valueForKey(QStringLiteral("transferPending")); }
void ArincDocument::setTransferPending(const QVariant &value) { setValueForKey(value, QStringLiteral("transferPending")); }
// The trailing underscore belongs to the stored key too; dropping it in one place would make the
// getter and the setter address different keys.
QDateTime ArincDocument::fileModificationDate_() const { return dateValue(QStringLiteral("fileModificationDate_")); }
void ArincDocument::setFileModificationDate_(const QDateTime &value) { setValueForKey(value, QStringLiteral("fileModificationDate_")); }
// Kept apart from fileModificationDate_ under its own key; setting one does not set the other
// here.
QDateTime ArincDocument::syncModificationDate() const { return dateValue(QStringLiteral("syncModificationDate")); }
void ArincDocument::setSyncModificationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("syncModificationDate")); }
QString ArincDocument::peerStoreID() const { return stringValue(QStringLiteral("peerStoreID")); }
void ArincDocument::setPeerStoreID(const QString &value) { setValueForKey(value, QStringLiteral("peerStoreID")); }
QList<ArincBaseDocument *> ArincDocument::commentDocuments() const { return relatedObjects<ArincBaseDocument>(QStringLiteral("commentDocuments")); }
// Takes the full list for the relationship in a single call; to pass on one document, use the add
// and remove methods below.
void ArincDocument::setCommentDocuments(const QList<ArincBaseDocument *> &value)
{
    // QList is not covariant, so the pointers are copied one by one into a list of base pointers.
    // The upcast needs the full definition of ArincBaseDocument, which is why its header is
    // included and a forward declaration would not do.
    QList<OVManagedObject *> objects;
    for (ArincBaseDocument *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("commentDocuments"));
}
void ArincDocument::addCommentDocumentsObject(ArincBaseDocument *value) { addObjectForKey(value, QStringLiteral("commentDocuments")); }
// Addresses the link only; no deletion of the comment document is requested here.
void ArincDocument::removeCommentDocumentsObject(ArincBaseDocument *value) { removeObjectForKey(value, QStringLiteral("commentDocuments")); }
ArincSubFolder *ArincDocument::subFolder() const { return relatedObject<ArincSubFolder>(QStringLiteral("subFolder")); }
void ArincDocument::setSubFolder(ArincSubFolder *value) { setObjectForKey(value, QStringLiteral("subFolder")); }
QList<BriefingDocument *> ArincDocument::briefingDocuments() const { return relatedObjects<BriefingDocument>(QStringLiteral("briefingDocuments")); }
// Follows setCommentDocuments, with BriefingDocument elements; list order is kept, and an empty
// list is passed on as empty, not skipped.
void ArincDocument::setBriefingDocuments(const QList<BriefingDocument *> &value)
{
    QList<OVManagedObject *> objects;
    for (BriefingDocument *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("briefingDocuments"));
}
// The key must match the one used by the getter and the list setter, as all four methods work on
// the same relationship.
void ArincDocument::addBriefingDocumentsObject(BriefingDocument *value) { addObjectForKey(value, QStringLiteral("briefingDocuments")); }
void ArincDocument::removeBriefingDocumentsObject(BriefingDocument *value) { removeObjectForKey(value, QStringLiteral("briefingDocuments")); }
