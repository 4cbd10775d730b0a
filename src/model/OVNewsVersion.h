#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QJsonObject>

class OVManagedObjectContext;
class OVNews;

// Entity OVNewsVersion: one file version of a news entry.
class OVNewsVersion : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("OVNewsVersion"); }
    // A new OVNewsVersion in the context (null when the context's model has no such class).
    static OVNewsVersion *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString ovUIID() const;
    void setOvUIID(const QString &value);
    QString revision() const;
    void setRevision(const QString &value);
    QString comment() const;
    void setComment(const QString &value);
    QDateTime createdAt() const;
    void setCreatedAt(const QDateTime &value);
    QString fileName() const;
    void setFileName(const QString &value);
    QString fileGuid() const;
    void setFileGuid(const QString &value);
    QString fileHash() const;
    void setFileHash(const QString &value);
    QDateTime fileModifiedAt() const;
    void setFileModifiedAt(const QDateTime &value);
    QVariant fileSize() const; // boxed number; no value: invalid
    void setFileSize(const QVariant &value);
    QString fileMimeType() const;
    void setFileMimeType(const QString &value);
    QString fileLocation() const;
    void setFileLocation(const QString &value);
    QDateTime downloadedAt() const;
    void setDownloadedAt(const QDateTime &value);
    OVNews *news() const;
    void setNews(OVNews *value);

    void awakeFromInsert() override;
    // Removes the stored file.
    void prepareForDeletion() override;
    // The stored file in the news folder; empty without a usable file hash.
    QString localURL() const;
    QString indexType() const { return QStringLiteral("OVNewsVersion"); }
    // One news-version record of the second-generation server.
    void updateVersionWithDictionary(const QJsonObject &dictionary);
};
