#pragma once

#include "model/BaseItem.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QJsonObject>

class OVManagedObjectContext;
class SystemFileVersion;

// Entity SystemFile: a system file with its versions.
class SystemFile : public BaseItem
{
public:
    static QString entityName() { return QStringLiteral("SystemFile"); }
    // A new SystemFile in the context (null when the context's model has no such class).
    static SystemFile *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString name() const;
    void setName(const QString &value);
    QString typeID() const;
    void setTypeID(const QString &value);
    QString typeName() const;
    void setTypeName(const QString &value);
    QList<SystemFileVersion *> systemFileVersions() const;
    void setSystemFileVersions(const QList<SystemFileVersion *> &value);
    void addSystemFileVersionsObject(SystemFileVersion *value);
    void removeSystemFileVersionsObject(SystemFileVersion *value);
    SystemFileVersion *lastVersion() const;
    void setLastVersion(SystemFileVersion *value);

    SystemFileVersion *latestVersion() const;
    // One system-file record of the second-generation server.
    void updateFileWithDictionary(const QJsonObject &dictionary);
};
