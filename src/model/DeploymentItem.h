/*
 * Declares the typed face of a catalogue entry whose values live in the managed object base class
 * under string keys. One entity name serves both creating entries and fetching them, and the
 * accessors add types on top of the generic store.
 */
#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

// A forward declaration is enough, since the context appears here only as a pointer.
class OVManagedObjectContext;

// Entity DeploymentItem: an entry of the applications catalogue.
class DeploymentItem : public OVManagedObject
{
public:
    // Used by insertNewObjectInContext and by fetchRequest, so a change here redirects both at
    // once.
    static QString entityName() { return QStringLiteral("DeploymentItem"); }
    // A new DeploymentItem in the context (null when the context's model has no such class).
    static DeploymentItem *insertNewObjectInContext(OVManagedObjectContext *context);
    // Returned by value, so a caller can narrow its own request without affecting another
    // caller's. No filter or order is set here.
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString appEntryID() const;
    void setAppEntryID(const QString &value);
    QString appLink() const;
    void setAppLink(const QString &value);
    QString appComment() const;
    void setAppComment(const QString &value);
    QString bundleVersion() const;
    void setBundleVersion(const QString &value);
    QString iconFile() const;
    void setIconFile(const QString &value);
    QString iPadAppID() const;
    void setIPadAppID(const QString &value);
    QString iPadAppTitle() const;
    void setIPadAppTitle(const QString &value);
    QString iPadAppType() const;
    void setIPadAppType(const QString &value);
    QString revisionNo() const;
    void setRevisionNo(const QString &value);
    QString section() const;
    void setSection(const QString &value);
    QString originalSection_() const;
    void setOriginalSection_(const QString &value);
    QString updateName() const;
    void setUpdateName(const QString &value);
    QString updateRuntime() const;
    void setUpdateRuntime(const QString &value);
    QString state() const;
    void setState(const QString &value);
    QString searchResult() const;
    void setSearchResult(const QString &value);
    QDateTime installDate() const;
    void setInstallDate(const QDateTime &value);
    QDateTime modified() const;
    void setModified(const QDateTime &value);
    QVariant installed() const; // boxed number; no value: invalid
    void setInstalled(const QVariant &value);
    // A plain bool, while installed() keeps the absence of a value visible.
    bool isIndexed() const;
    void setIsIndexed(bool value);
};
