#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QJsonObject>

class OVManagedObjectContext;
class SystemFile;

// Entity SystemFileVersion: one version of a system file.
class SystemFileVersion : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("SystemFileVersion"); }
    // A new SystemFileVersion in the context (null when the context's model has no such class).
    static SystemFileVersion *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString ovUIID() const;
    void setOvUIID(const QString &value);
    QString versionID() const;
    void setVersionID(const QString &value);
    QDateTime createdAt() const;
    void setCreatedAt(const QDateTime &value);
    QString fileGuid() const;
    void setFileGuid(const QString &value);
    QString fileHash() const;
    void setFileHash(const QString &value);
    QDateTime fileModifiedAt() const;
    void setFileModifiedAt(const QDateTime &value);
    QVariant fileSize() const; // boxed number; no value: invalid
    void setFileSize(const QVariant &value);
    QString fileSourceMimeType() const;
    void setFileSourceMimeType(const QString &value);
    QString fileSourceFileName() const;
    void setFileSourceFileName(const QString &value);
    SystemFile *systemFile() const;
    void setSystemFile(SystemFile *value);

    void awakeFromInsert() override;
    // One version record of the second-generation server.
    void updateVersionWithDictionary(const QJsonObject &dictionary);
};
