/*
 * Stores a briefing package and its links under string keys, and answers from them whether it can
 * be opened and which documents it holds. Plain values use the value calls, single links
 * setObjectForKey, and the section and merge lists the list calls. The state is an enum to callers
 * but text in the store. A setter writes its own key only, so fields that belong together have to
 * be set together by the caller. canBeOpened and allBriefingDocuments work through the getters and
 * keep no result.
 */
#include "model/Briefing.h"

#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincEFF.h"
#include "platform/store/OVManagedObjectContext.h"

Briefing *Briefing::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // A static cast would turn an object of another class into a wrongly typed pointer; the
    // checked cast gives null instead, as it does when nothing was created.
    auto *object = dynamic_cast<Briefing *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString Briefing::ovID() const { return stringValue(QStringLiteral("ovID")); }
void Briefing::setOvID(const QString &value) { setValueForKey(value, QStringLiteral("ovID")); }
QString Briefing::guid() const { return stringValue(QStringLiteral("guid")); }
void Briefing::setGuid(const QString &value) { setValueForKey(value, QStringLiteral("guid")); }
QString Briefing::displayName() const { return stringValue(QStringLiteral("displayName")); }
void Briefing::setDisplayName(const QString &value) { setValueForKey(value, QStringLiteral("displayName")); }
QString Briefing::flightID() const { return stringValue(QStringLiteral("flightID")); }
void Briefing::setFlightID(const QString &value) { setValueForKey(value, QStringLiteral("flightID")); }
QDateTime Briefing::scheduledTimeOfDeparture() const { return dateValue(QStringLiteral("scheduledTimeOfDeparture")); }
void Briefing::setScheduledTimeOfDeparture(const QDateTime &value) { setValueForKey(value, QStringLiteral("scheduledTimeOfDeparture")); }
QDateTime Briefing::creationDate() const { return dateValue(QStringLiteral("creationDate")); }
void Briefing::setCreationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("creationDate")); }
QDateTime Briefing::modificationDate() const { return dateValue(QStringLiteral("modificationDate")); }
void Briefing::setModificationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("modificationDate")); }
QString Briefing::serverPath() const { return stringValue(QStringLiteral("serverPath")); }
void Briefing::setServerPath(const QString &value) { setValueForKey(value, QStringLiteral("serverPath")); }
// Sizes are 64-bit because a package of 3,000,000,000 bytes already exceeds the signed 32-bit
// limit of 2,147,483,647. downloadedBytes_ has the same width, so the two compare without
// conversion.
qint64 Briefing::packageSize() const { return int64Value(QStringLiteral("packageSize")); }
void Briefing::setPackageSize(qint64 value) { setValueForKey(value, QStringLiteral("packageSize")); }
QString Briefing::packageHash() const { return stringValue(QStringLiteral("packageHash")); }
void Briefing::setPackageHash(const QString &value) { setValueForKey(value, QStringLiteral("packageHash")); }
QDateTime Briefing::updateDate_() const { return dateValue(QStringLiteral("updateDate_")); }
void Briefing::setUpdateDate_(const QDateTime &value) { setValueForKey(value, QStringLiteral("updateDate_")); }
// A bool has only two answers, so this getter cannot report separately that the flag was never
// set. isUUpdate returns a QVariant and can.
bool Briefing::isActive_() const { return boolValue(QStringLiteral("isActive_")); }
void Briefing::setIsActive_(bool value) { setValueForKey(value, QStringLiteral("isActive_")); }
qint64 Briefing::downloadedBytes_() const { return int64Value(QStringLiteral("downloadedBytes_")); }
void Briefing::setDownloadedBytes_(qint64 value) { setValueForKey(value, QStringLiteral("downloadedBytes_")); }
QString Briefing::localURL_() const { return stringValue(QStringLiteral("localURL_")); }
void Briefing::setLocalURL_(const QString &value) { setValueForKey(value, QStringLiteral("localURL_")); }
// The optional carries the case of no state, so test it before use: a stored "3" yields a state,
// while "8" yields none.
std::optional<BriefingState> Briefing::state() const { return briefingStateFromText(stringValue(QStringLiteral("state"))); }
void Briefing::setState(std::optional<BriefingState> value)
{
    // An empty optional takes the same route through briefingStateText as a real state. Only the
    // state key is written; stateChangeDate and stateChangedByUser keep their old values until the
    // caller sets them.
    setValueForKey(briefingStateText(value), QStringLiteral("state"));
}
QDateTime Briefing::stateChangeDate() const { return dateValue(QStringLiteral("stateChangeDate")); }
void Briefing::setStateChangeDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("stateChangeDate")); }
QString Briefing::stateChangedByUser() const { return stringValue(QStringLiteral("stateChangedByUser")); }
void Briefing::setStateChangedByUser(const QString &value) { setValueForKey(value, QStringLiteral("stateChangedByUser")); }
QString Briefing::receivedFrom_() const { return stringValue(QStringLiteral("receivedFrom_")); }
void Briefing::setReceivedFrom_(const QString &value) { setValueForKey(value, QStringLiteral("receivedFrom_")); }
QString Briefing::origin_() const { return stringValue(QStringLiteral("origin_")); }
void Briefing::setOrigin_(const QString &value) { setValueForKey(value, QStringLiteral("origin_")); }
// The id text and the briefingDefinition link are separate keys. Setting one does not fill the
// other, so code that changes the definition has to keep both in step.
QString Briefing::briefingDefinitionId() const { return stringValue(QStringLiteral("briefingDefinitionId")); }
void Briefing::setBriefingDefinitionId(const QString &value) { setValueForKey(value, QStringLiteral("briefingDefinitionId")); }
QString Briefing::revision() const { return stringValue(QStringLiteral("revision")); }
void Briefing::setRevision(const QString &value) { setValueForKey(value, QStringLiteral("revision")); }
QString Briefing::comment() const { return stringValue(QStringLiteral("comment")); }
void Briefing::setComment(const QString &value) { setValueForKey(value, QStringLiteral("comment")); }
QVariant Briefing::isUUpdate() const { return valueForKey(QStringLiteral("isUUpdate")); }
void Briefing::setIsUUpdate(const QVariant &value) { setValueForKey(value, QStringLiteral("isUUpdate")); }
// Plain text with no enum conversion, kept apart from state; neither setter updates the other.
QString Briefing::serverStatus() const { return stringValue(QStringLiteral("serverStatus")); }
void Briefing::setServerStatus(const QString &value) { setValueForKey(value, QStringLiteral("serverStatus")); }
QDateTime Briefing::releasedOn() const { return dateValue(QStringLiteral("releasedOn")); }
void Briefing::setReleasedOn(const QDateTime &value) { setValueForKey(value, QStringLiteral("releasedOn")); }
QDateTime Briefing::downloadConfirmed() const { return dateValue(QStringLiteral("downloadConfirmed")); }
void Briefing::setDownloadConfirmed(const QDateTime &value) { setValueForKey(value, QStringLiteral("downloadConfirmed")); }
QString Briefing::peerStoreID() const { return stringValue(QStringLiteral("peerStoreID")); }
void Briefing::setPeerStoreID(const QString &value) { setValueForKey(value, QStringLiteral("peerStoreID")); }
bool Briefing::peerStoreOutOfSync() const { return boolValue(QStringLiteral("peerStoreOutOfSync")); }
void Briefing::setPeerStoreOutOfSync(bool value) { setValueForKey(value, QStringLiteral("peerStoreOutOfSync")); }
bool Briefing::isTraining() const { return boolValue(QStringLiteral("isTraining")); }
void Briefing::setIsTraining(bool value) { setValueForKey(value, QStringLiteral("isTraining")); }
// The order matters beyond display: allBriefingDocuments visits the sections in the order returned
// here.
QList<BriefingSection *> Briefing::sections() const { return relatedObjects<BriefingSection>(QStringLiteral("sections")); }
void Briefing::setSections(const QList<BriefingSection *> &value) { setRelatedObjects(value, QStringLiteral("sections")); }
void Briefing::addSectionsObject(BriefingSection *value) { addObjectForKey(value, QStringLiteral("sections")); }
void Briefing::removeSectionsObject(BriefingSection *value) { removeObjectForKey(value, QStringLiteral("sections")); }
void Briefing::insertObjectInSectionsAtIndex(BriefingSection *value, int index) { insertObjectForKey(value, index, QStringLiteral("sections")); }
ArincEFF *Briefing::arincEFF() const { return relatedObject<ArincEFF>(QStringLiteral("arincEFF")); }
void Briefing::setArincEFF(ArincEFF *value) { setObjectForKey(value, QStringLiteral("arincEFF")); }
BriefingDescription *Briefing::briefingDescription() const { return relatedObject<BriefingDescription>(QStringLiteral("briefingDescription")); }
void Briefing::setBriefingDescription(BriefingDescription *value) { setObjectForKey(value, QStringLiteral("briefingDescription")); }
BriefingDefinition *Briefing::briefingDefinition() const { return relatedObject<BriefingDefinition>(QStringLiteral("briefingDefinition")); }
void Briefing::setBriefingDefinition(BriefingDefinition *value) { setObjectForKey(value, QStringLiteral("briefingDefinition")); }
// Links one Briefing to another, while mergedFromBriefings holds a list of Briefings under a
// different key. The setters here write one key per call and do not set the opposite side
// themselves.
Briefing *Briefing::mergedBriefing() const { return relatedObject<Briefing>(QStringLiteral("mergedBriefing")); }
void Briefing::setMergedBriefing(Briefing *value) { setObjectForKey(value, QStringLiteral("mergedBriefing")); }
QList<Briefing *> Briefing::mergedFromBriefings() const { return relatedObjects<Briefing>(QStringLiteral("mergedFromBriefings")); }
void Briefing::setMergedFromBriefings(const QList<Briefing *> &value) { setRelatedObjects(value, QStringLiteral("mergedFromBriefings")); }
void Briefing::addMergedFromBriefingsObject(Briefing *value) { addObjectForKey(value, QStringLiteral("mergedFromBriefings")); }
void Briefing::removeMergedFromBriefingsObject(Briefing *value) { removeObjectForKey(value, QStringLiteral("mergedFromBriefings")); }
void Briefing::insertObjectInMergedFromBriefingsAtIndex(Briefing *value, int index) { insertObjectForKey(value, index, QStringLiteral("mergedFromBriefings")); }

// ---------------------------------------------------------------------------------------------
// Behaviour

bool Briefing::canBeOpened() const
{
    // Both parts are required: a local path without an ArincEFF, or the reverse, gives false. Only
    // the stored text is tested, not whether a file exists there. The && stops at an empty path,
    // so the link is then not looked up.
    return !localURL_().isEmpty() && arincEFF() != nullptr;
}

// Builds a new flat list on each call; with no sections it is empty. The entries are the managed
// objects themselves, not copies, so a change made through them changes the briefing's documents.
QList<BriefingDocument *> Briefing::allBriefingDocuments() const
{
    QList<BriefingDocument *> out;
    for (BriefingSection *section : sections()) {
        for (BriefingDocument *document : section->documents()) {
            // A document linked from several sections is listed once, at its first position:
            // sections [A, B] and [B, C] give A, B, C. The comparison is by pointer, so two
            // separate objects with equal contents both stay. Each check searches the whole result
            // so far, so the cost grows with the square of the number of documents.
            if (!out.contains(document))
                out.append(document);
        }
    }
    return out;
}
