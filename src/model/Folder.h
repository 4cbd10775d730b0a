#pragma once

#include "model/OVFolder.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QJsonObject>
#include <QStringList>
#include <QVariant>

class OVManagedObjectContext;
class Document;
class DocumentCategory;

// Entity Folder: a documentation folder.
class Folder : public OVManagedObject, public OVFolder
{
public:
    static QString entityName() { return QStringLiteral("Folder"); }
    // How deep a folder chain is followed at most: server data could make a cycle or a chain
    // deep enough to exhaust the stack.
    static constexpr int maxFolderDepth = 256;
    // A new Folder in the context (null when the context's model has no such class).
    static Folder *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString folderID() const override;
    void setFolderID(const QString &value);
    QString parentFolderID() const;
    void setParentFolderID(const QString &value);
    QString parentCategoryID() const;
    void setParentCategoryID(const QString &value);
    QString folderName() const override;
    void setFolderName(const QString &value);
    QString folderMenuName() const;
    void setFolderMenuName(const QString &value);
    QDateTime lastSyncDate() const;
    void setLastSyncDate(const QDateTime &value);
    QString lastSyncStatus() const;
    void setLastSyncStatus(const QString &value);
    QVariant needsDeletion() const; // boxed number; no value: invalid
    void setNeedsDeletion(const QVariant &value);
    bool documentGroup() const;
    void setDocumentGroup(bool value);
    QString indexDocument() const;
    void setIndexDocument(const QString &value);
    bool showInMenu() const;
    void setShowInMenu(bool value);
    bool docBrowser() const;
    void setDocBrowser(bool value);
    QVariant noticesFolder() const; // boxed number; no value: invalid
    void setNoticesFolder(const QVariant &value);
    QVariant isNoticesSubfolder() const; // boxed number; no value: invalid
    void setIsNoticesSubfolder(const QVariant &value);
    QString memoFolder() const;
    void setMemoFolder(const QString &value);
    Folder *parentFolder() const override;
    void setParentFolder(Folder *value);
    QList<Folder *> folder() const;
    void setFolder(const QList<Folder *> &value);
    void addFolderObject(Folder *value);
    void removeFolderObject(Folder *value);
    QList<Document *> documents() const;
    void setDocuments(const QList<Document *> &value);
    void addDocumentsObject(Document *value);
    void removeDocumentsObject(Document *value);
    DocumentCategory *parentCategory() const;
    void setParentCategory(DocumentCategory *value);

    QString totalPath() const;
    QStringList totalPathAsArray() const;
    QString totalParentPath() const;
    QString relativeFolderPath() const override { return totalParentPath(); }
    QString displayName() const override { return folderMenuName(); }
    // The documents, as the shared folder interface lists entries.
    QList<OVManagedObject *> items() const override;
    // The visible sub-folders.
    QList<OVFolder *> subFolders() const override;
    bool hasDocuments() const;
    bool hasFolders() const;
    bool isSubFolder() const;
    QString categoryName() const;
    unsigned numberOfFolders() const;
    unsigned numberOfDocuments() const;
    static QList<Folder *> visibleFoldersInFolder(Folder *folder);
    static unsigned numberOfVisibleFoldersInFolder(Folder *folder);
    // Whether the folder has a visible sub-folder: stops at the first one.
    static bool hasVisibleFoldersInFolder(Folder *folder);
    static qint64 countVisibleDocumentsInFolder(Folder *folder);
    QList<Folder *> allSubfoldersRec() const;
    // Visible documents, visible sub-folders, documents to confirm, documents to confirm by their
    // date: this folder's and those of every visible sub-folder below it.
    QList<qint64> countItemsInFolderRec() const override;
    // Folders with ids are equal by id; a folder without an id equals only itself.
    bool isEqualToFolder(const Folder *folder) const;
    void triggerChanges();
    // One folder record of the second-generation server.
    void updateFolderWithDictionary(const QJsonObject &dictionary);
};
