#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class Briefing;

// Entity BriefingDescription: the versions of one briefing over time.
class BriefingDescription : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("BriefingDescription"); }
    // A new BriefingDescription in the context (null when the context's model has no such class).
    static BriefingDescription *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString ovID() const;
    void setOvID(const QString &value);
    QVariant sortOrder() const; // boxed number; no value: invalid
    void setSortOrder(const QVariant &value);
    QVariant isHidden() const; // boxed number; no value: invalid
    void setIsHidden(const QVariant &value);
    QVariant isMaster() const; // boxed number; no value: invalid
    void setIsMaster(const QVariant &value);
    QVariant ofpWarningShown() const; // boxed number; no value: invalid
    void setOfpWarningShown(const QVariant &value);
    QString masterUser() const;
    void setMasterUser(const QString &value);
    QDateTime updatedDate() const;
    void setUpdatedDate(const QDateTime &value);
    QList<Briefing *> briefings() const;
    void setBriefings(const QList<Briefing *> &value);
    void addBriefingsObject(Briefing *value);
    void removeBriefingsObject(Briefing *value);
    Briefing *currentBriefing() const;
    void setCurrentBriefing(Briefing *value);
};
