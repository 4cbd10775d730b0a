#include "model/Folder.h"

#include "model/Document.h"
#include "model/DocumentCategory.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

Folder *Folder::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<Folder *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString Folder::folderID() const { return stringValue(QStringLiteral("folderID")); }
void Folder::setFolderID(const QString &value) { setValueForKey(value, QStringLiteral("folderID")); }
QString Folder::parentFolderID() const { return stringValue(QStringLiteral("parentFolderID")); }
void Folder::setParentFolderID(const QString &value) { setValueForKey(value, QStringLiteral("parentFolderID")); }
QString Folder::parentCategoryID() const { return stringValue(QStringLiteral("parentCategoryID")); }
void Folder::setParentCategoryID(const QString &value) { setValueForKey(value, QStringLiteral("parentCategoryID")); }
QString Folder::folderName() const { return stringValue(QStringLiteral("folderName")); }
void Folder::setFolderName(const QString &value) { setValueForKey(value, QStringLiteral("folderName")); }
QString Folder::folderMenuName() const { return stringValue(QStringLiteral("folderMenuName")); }
void Folder::setFolderMenuName(const QString &value) { setValueForKey(value, QStringLiteral("folderMenuName")); }
QDateTime Folder::lastSyncDate() const { return dateValue(QStringLiteral("lastSyncDate")); }
void Folder::setLastSyncDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("lastSyncDate")); }
QString Folder::lastSyncStatus() const { return stringValue(QStringLiteral("lastSyncStatus")); }
void Folder::setLastSyncStatus(const QString &value) { setValueForKey(value, QStringLiteral("lastSyncStatus")); }
QVariant Folder::needsDeletion() const { return valueForKey(QStringLiteral("needsDeletion")); }
void Folder::setNeedsDeletion(const QVariant &value) { setValueForKey(value, QStringLiteral("needsDeletion")); }
bool Folder::documentGroup() const { return boolValue(QStringLiteral("documentGroup")); }
void Folder::setDocumentGroup(bool value) { setValueForKey(value, QStringLiteral("documentGroup")); }
QString Folder::indexDocument() const { return stringValue(QStringLiteral("indexDocument")); }
void Folder::setIndexDocument(const QString &value) { setValueForKey(value, QStringLiteral("indexDocument")); }
bool Folder::showInMenu() const { return boolValue(QStringLiteral("showInMenu")); }
void Folder::setShowInMenu(bool value) { setValueForKey(value, QStringLiteral("showInMenu")); }
bool Folder::docBrowser() const { return boolValue(QStringLiteral("docBrowser")); }
void Folder::setDocBrowser(bool value) { setValueForKey(value, QStringLiteral("docBrowser")); }
QVariant Folder::noticesFolder() const { return valueForKey(QStringLiteral("noticesFolder")); }
void Folder::setNoticesFolder(const QVariant &value) { setValueForKey(value, QStringLiteral("noticesFolder")); }
QVariant Folder::isNoticesSubfolder() const { return valueForKey(QStringLiteral("isNoticesSubfolder")); }
void Folder::setIsNoticesSubfolder(const QVariant &value) { setValueForKey(value, QStringLiteral("isNoticesSubfolder")); }
QString Folder::memoFolder() const { return stringValue(QStringLiteral("memoFolder")); }
void Folder::setMemoFolder(const QString &value) { setValueForKey(value, QStringLiteral("memoFolder")); }
Folder *Folder::parentFolder() const { return relatedObject<Folder>(QStringLiteral("parentFolder")); }
void Folder::setParentFolder(Folder *value) { setObjectForKey(value, QStringLiteral("parentFolder")); }
QList<Folder *> Folder::folder() const { return relatedObjects<Folder>(QStringLiteral("folder")); }
void Folder::setFolder(const QList<Folder *> &value)
{
    QList<OVManagedObject *> objects;
    for (Folder *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("folder"));
}
void Folder::addFolderObject(Folder *value) { addObjectForKey(value, QStringLiteral("folder")); }
void Folder::removeFolderObject(Folder *value) { removeObjectForKey(value, QStringLiteral("folder")); }
QList<Document *> Folder::documents() const { return relatedObjects<Document>(QStringLiteral("documents")); }
void Folder::setDocuments(const QList<Document *> &value)
{
    QList<OVManagedObject *> objects;
    for (Document *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("documents"));
}
void Folder::addDocumentsObject(Document *value) { addObjectForKey(value, QStringLiteral("documents")); }
void Folder::removeDocumentsObject(Document *value) { removeObjectForKey(value, QStringLiteral("documents")); }
DocumentCategory *Folder::parentCategory() const { return relatedObject<DocumentCategory>(QStringLiteral("parentCategory")); }
void Folder::setParentCategory(DocumentCategory *value) { setObjectForKey(value, QStringLiteral("parentCategory")); }
