#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class ArincMappingGroup;
class Briefing;

// Entity BriefingDefinition: a briefing definition with its section mapping.
class BriefingDefinition : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("BriefingDefinition"); }
    // A new BriefingDefinition in the context (null when the context's model has no such class).
    static BriefingDefinition *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString ovID() const;
    void setOvID(const QString &value);
    QString versionGuid() const;
    void setVersionGuid(const QString &value);
    QString displayName() const;
    void setDisplayName(const QString &value);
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
    QVariant isHidden() const; // boxed number; no value: invalid
    void setIsHidden(const QVariant &value);
    double updateDate_() const;
    void setUpdateDate_(double value);
    bool isActive_() const;
    void setIsActive_(bool value);
    qint64 downloadedBytes_() const;
    void setDownloadedBytes_(qint64 value);
    QString localURL_() const;
    void setLocalURL_(const QString &value);
    QString peerStoreID() const;
    void setPeerStoreID(const QString &value);
    QList<ArincMappingGroup *> mappingGroups() const; // in order
    void setMappingGroups(const QList<ArincMappingGroup *> &value);
    void addMappingGroupsObject(ArincMappingGroup *value);
    void removeMappingGroupsObject(ArincMappingGroup *value);
    void insertObjectInMappingGroupsAtIndex(ArincMappingGroup *value, int index);
    QList<Briefing *> briefings() const;
    void setBriefings(const QList<Briefing *> &value);
    void addBriefingsObject(Briefing *value);
    void removeBriefingsObject(Briefing *value);

    // The temporary briefings folder joined with the package hash; empty without a usable hash.
    QString workingFolderPath() const;
};
