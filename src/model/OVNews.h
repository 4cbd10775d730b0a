#pragma once

#include "model/BaseItem.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QJsonObject>

class OVManagedObjectContext;
class OVNewsVersion;

// Entity OVNews: one news entry with its file versions.
class OVNews : public BaseItem
{
public:
    static QString entityName() { return QStringLiteral("OVNews"); }
    // A new OVNews in the context (null when the context's model has no such class).
    static OVNews *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString newsEntryID() const;
    void setNewsEntryID(const QString &value);
    QString title() const;
    void setTitle(const QString &value);
    QString content() const;
    void setContent(const QString &value);
    QDateTime createdAt() const;
    void setCreatedAt(const QDateTime &value);
    QDateTime validFrom() const;
    void setValidFrom(const QDateTime &value);
    QDateTime validTo() const;
    void setValidTo(const QDateTime &value);
    QVariant sortOrder() const; // boxed number; no value: invalid
    void setSortOrder(const QVariant &value);
    QVariant isFixed() const; // boxed number; no value: invalid
    void setIsFixed(const QVariant &value);
    QList<OVNewsVersion *> newsVersion() const;
    void setNewsVersion(const QList<OVNewsVersion *> &value);
    void addNewsVersionObject(OVNewsVersion *value);
    void removeNewsVersionObject(OVNewsVersion *value);
    OVNewsVersion *lastVersion() const;
    void setLastVersion(OVNewsVersion *value);

    QString indexType() const { return QStringLiteral("OVNews"); }
    bool isDownloaded() const;
    // The stored file of lastVersion; empty without one.
    QString localURL() const;
    QList<OVNewsVersion *> versionsSortedByCreatedAt() const;
    OVNewsVersion *lastestVersion() const;
    // One news record of the second-generation server.
    void updateNewsWithDictionary(const QJsonObject &dictionary);
};
