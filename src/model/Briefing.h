/*
 * Declares a briefing as a managed object whose accessors read and write by key; the class has no
 * data members of its own. An object is created through insertNewObjectInContext or looked up with
 * fetchRequest, and is then read and filled through the accessors. Sections lead on to the
 * documents, while the ArincEFF, description and definition are single links. canBeOpened and
 * allBriefingDocuments work out their answers on each call, so nothing has to be refreshed after a
 * setter.
 */
#pragma once

#include "model/BriefingState.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

// Forward declarations are enough because these types appear here only as pointers; code that uses
// their members must include the full headers.
class OVManagedObjectContext;
class ArincEFF;
class BriefingDefinition;
class BriefingDescription;
class BriefingSection;
class BriefingDocument;

// Entity Briefing: one briefing package.
class Briefing : public OVManagedObject
{
public:
    // Insertion and fetching both start from this name, so it has to match the entity in the
    // model, and a change here affects both.
    static QString entityName() { return QStringLiteral("Briefing"); }
    // A new Briefing in the context (null when the context's model has no such class).
    static Briefing *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString ovID() const;
    void setOvID(const QString &value);
    QString guid() const;
    void setGuid(const QString &value);
    QString displayName() const;
    void setDisplayName(const QString &value);
    QString flightID() const;
    void setFlightID(const QString &value);
    QDateTime scheduledTimeOfDeparture() const;
    void setScheduledTimeOfDeparture(const QDateTime &value);
    QDateTime creationDate() const;
    void setCreationDate(const QDateTime &value);
    QDateTime modificationDate() const;
    void setModificationDate(const QDateTime &value);
    QString serverPath() const;
    void setServerPath(const QString &value);
    qint64 packageSize() const;
    void setPackageSize(qint64 value);
    QString packageHash() const;
    void setPackageHash(const QString &value);
    // A QDateTime here, while BriefingDefinition keeps its updateDate_ as a double, so a value
    // cannot go from one to the other without conversion.
    QDateTime updateDate_() const;
    void setUpdateDate_(const QDateTime &value);
    bool isActive_() const;
    void setIsActive_(bool value);
    qint64 downloadedBytes_() const;
    void setDownloadedBytes_(qint64 value);
    QString localURL_() const;
    void setLocalURL_(const QString &value);
    // None when the store holds no state or a text outside "0" to "7".
    std::optional<BriefingState> state() const;
    // Stored as "0" to "7"; none clears it.
    void setState(std::optional<BriefingState> value);
    QDateTime stateChangeDate() const;
    void setStateChangeDate(const QDateTime &value);
    QString stateChangedByUser() const;
    void setStateChangedByUser(const QString &value);
    QString receivedFrom_() const;
    void setReceivedFrom_(const QString &value);
    QString origin_() const;
    void setOrigin_(const QString &value);
    QString briefingDefinitionId() const;
    void setBriefingDefinitionId(const QString &value);
    QString revision() const;
    void setRevision(const QString &value);
    QString comment() const;
    void setComment(const QString &value);
    QVariant isUUpdate() const; // boxed number; no value: invalid
    void setIsUUpdate(const QVariant &value);
    QString serverStatus() const;
    void setServerStatus(const QString &value);
    QDateTime releasedOn() const;
    void setReleasedOn(const QDateTime &value);
    QDateTime downloadConfirmed() const;
    void setDownloadConfirmed(const QDateTime &value);
    QString peerStoreID() const;
    void setPeerStoreID(const QString &value);
    bool peerStoreOutOfSync() const;
    void setPeerStoreOutOfSync(bool value);
    bool isTraining() const;
    void setIsTraining(bool value);
    QList<BriefingSection *> sections() const; // in order
    void setSections(const QList<BriefingSection *> &value);
    void addSectionsObject(BriefingSection *value);
    void removeSectionsObject(BriefingSection *value);
    // The caller chooses the position, unlike with addSectionsObject, and so decides when
    // allBriefingDocuments reaches this section's documents.
    void insertObjectInSectionsAtIndex(BriefingSection *value, int index);
    // While this is null, canBeOpened is false, whatever localURL_ holds.
    ArincEFF *arincEFF() const;
    void setArincEFF(ArincEFF *value);
    BriefingDescription *briefingDescription() const;
    void setBriefingDescription(BriefingDescription *value);
    BriefingDefinition *briefingDefinition() const;
    void setBriefingDefinition(BriefingDefinition *value);
    Briefing *mergedBriefing() const;
    void setMergedBriefing(Briefing *value);
    QList<Briefing *> mergedFromBriefings() const; // in order
    void setMergedFromBriefings(const QList<Briefing *> &value);
    void addMergedFromBriefingsObject(Briefing *value);
    void removeMergedFromBriefingsObject(Briefing *value);
    void insertObjectInMergedFromBriefingsAtIndex(Briefing *value, int index);

    // The briefing has both its package and its flight folder.
    bool canBeOpened() const;
    // The documents of every section.
    QList<BriefingDocument *> allBriefingDocuments() const;
};
