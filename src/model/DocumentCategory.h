#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class Folder;

// Entity DocumentCategory: a category of documentation folders.
class DocumentCategory : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("DocumentCategory"); }
    // A new DocumentCategory in the context (null when the context's model has no such class).
    static DocumentCategory *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString categoryID() const;
    void setCategoryID(const QString &value);
    QString categoryName() const;
    void setCategoryName(const QString &value);
    QList<Folder *> folders() const;
    void setFolders(const QList<Folder *> &value);
    void addFoldersObject(Folder *value);
    void removeFoldersObject(Folder *value);
};
