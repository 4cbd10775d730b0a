/*
 * Stores a folder of the document tree and answers questions about it: its path, its visible
 * subfolders and the totals below it. Paths climb through parentFolder, while listings and counts
 * descend through the folder relationship. Walks of more than one level stop at maxFolderDepth,
 * and the descending ones also remember the folders they have met, so a loop in the data cannot
 * keep them running. Document groups are folders in the store, but visible listings skip them and
 * the recursive count treats them as documents. Server records fill the plain fields only; the
 * relationships that the walks follow are set separately.
 */
#include "model/Folder.h"

#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentCategory.h"
#include "model/OVModelIdentifiers.h"
#include "model/OVServerRecord_p.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include "core/OVPathUtilities.h"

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
// Handed out as a QVariant, unlike documentGroup or showInMenu, so a missing value can be told
// apart from false.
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
void Folder::setFolder(const QList<Folder *> &value) { setRelatedObjects(value, QStringLiteral("folder")); }
void Folder::addFolderObject(Folder *value) { addObjectForKey(value, QStringLiteral("folder")); }
void Folder::removeFolderObject(Folder *value) { removeObjectForKey(value, QStringLiteral("folder")); }
QList<Document *> Folder::documents() const { return relatedObjects<Document>(QStringLiteral("documents")); }
void Folder::setDocuments(const QList<Document *> &value) { setRelatedObjects(value, QStringLiteral("documents")); }
void Folder::addDocumentsObject(Document *value) { addObjectForKey(value, QStringLiteral("documents")); }
void Folder::removeDocumentsObject(Document *value) { removeObjectForKey(value, QStringLiteral("documents")); }
DocumentCategory *Folder::parentCategory() const { return relatedObject<DocumentCategory>(QStringLiteral("parentCategory")); }
void Folder::setParentCategory(DocumentCategory *value) { setObjectForKey(value, QStringLiteral("parentCategory")); }

// ---------------------------------------------------------------------------------------------
// Behaviour

QString Folder::totalPath() const
{
    // Folder names come from the server and may end in "/": joined as path components.
    return OVPathUtilities::pathWithComponents(totalPathAsArray());
}

// Climbs from this folder to its topmost parent and puts each name in front, so the outermost
// folder comes first: a folder "B" inside "A" gives "A", "B".
QStringList Folder::totalPathAsArray() const
{
    QStringList names;
    int depth = 0;
    // The depth limit ends the climb when parents form a loop. In a chain longer than the limit
    // the outermost names are the ones left out.
    for (const Folder *folder = this; folder && depth < Folder::maxFolderDepth; folder = folder->parentFolder(), ++depth)
        names.prepend(folder->folderName());
    return names;
}

// Empty for a folder without a parent, the same result as for a parent whose path is empty.
QString Folder::totalParentPath() const
{
    Folder *parent = parentFolder();
    return parent ? parent->totalPath() : QString();
}

// Returns the visible subfolders only. hasFolders and numberOfFolders look at the whole
// relationship, so with three subfolders of which one is a document group, numberOfFolders gives 3
// and this list holds at most two.
QList<OVFolder *> Folder::subFolders() const
{
    QList<OVFolder *> folders;
    // The cast is needed because the static method takes a non-const pointer; it only reads the
    // folder.
    for (Folder *sub : visibleFoldersInFolder(const_cast<Folder *>(this)))
        folders << sub;
    return folders;
}

// Holds this folder's own documents without a visibility filter, and no subfolders.
QList<OVManagedObject *> Folder::items() const
{
    QList<OVManagedObject *> entries;
    for (Document *document : documents())
        entries << document;
    return entries;
}

bool Folder::hasDocuments() const { return !documents().isEmpty(); }
bool Folder::hasFolders() const { return !folder().isEmpty(); }
bool Folder::isSubFolder() const { return parentFolder() != nullptr; }

// Uses the folder's direct category only; it does not climb to a parent folder to find one.
QString Folder::categoryName() const
{
    DocumentCategory *category = parentCategory();
    return category ? category->categoryName() : QString();
}

unsigned Folder::numberOfFolders() const { return unsigned(folder().size()); }
unsigned Folder::numberOfDocuments() const { return unsigned(documents().size()); }

// Lists the direct subfolders that are worth showing, in the order of the relationship; a null
// parent gives an empty list.
QList<Folder *> Folder::visibleFoldersInFolder(Folder *parent)
{
    QList<Folder *> out;
    if (!parent)
        return out;
    for (Folder *sub : parent->folder()) {
        if (sub->documentGroup())
            continue;
        // Having any subfolder is enough, even an empty one, because this test looks one level
        // down. countItemsInFolderRec searches the whole branch instead, so a folder listed here
        // may add nothing to its folder total.
        if (countVisibleDocumentsInFolder(sub) > 0 || sub->hasFolders())
            out.append(sub);
    }
    return out;
}

// Builds the whole list to get its size. Where only yes or no is needed, hasVisibleFoldersInFolder
// can stop at the first match.
unsigned Folder::numberOfVisibleFoldersInFolder(Folder *folder)
{
    return unsigned(visibleFoldersInFolder(folder).size());
}

bool Folder::hasVisibleFoldersInFolder(Folder *parent)
{
    if (!parent)
        return false;
    // The same rule as visibleFoldersInFolder, the cheap half first: counting a sub-folder's
    // visible documents reads every document in it.
    for (Folder *sub : parent->folder()) {
        if (!sub->documentGroup() && (sub->hasFolders() || countVisibleDocumentsInFolder(sub) > 0))
            return true;
    }
    return false;
}

qint64 Folder::countVisibleDocumentsInFolder(Folder *folder)
{
    return CoreDataHelper::countVisibleDocumentsInFolder(folder);
}

// Collects the folders below this one depth first, each ahead of its own subfolders. Document
// groups are included, unlike in the visible listings.
QList<Folder *> Folder::allSubfoldersRec() const
{
    QList<Folder *> out;
    // Starting with this folder in the set keeps it out of its own result when a loop leads back
    // to it. A folder reached by two routes is listed once.
    QSet<const Folder *> seen{this};
    std::function<void(const Folder *, int)> walk = [&](const Folder *folder, int depth) {
        if (depth > Folder::maxFolderDepth)
            return;
        for (Folder *sub : folder->folder()) {
            if (seen.contains(sub))
                continue;
            seen.insert(sub);
            out.append(sub);
            walk(sub, depth + 1);
        }
    };
    walk(this, 0);
    return out;
}

// Returns four numbers in a fixed order: items, subfolders that show something, documents to
// confirm, and the helper's confirmByPassed count. This folder's own items are included, but it is
// not counted as a subfolder. Without a context all four are 0.
QList<qint64> Folder::countItemsInFolderRec() const
{
    QList<qint64> counts{0, 0, 0, 0};
    OVManagedObjectContext *context = managedObjectContext();
    if (!context)
        return counts;
    // The tree once, by its relationships: every folder below that is not a document group, with
    // the subfolders of each and the number of its document groups (they count as documents).
    struct Node
    {
        QList<Folder *> subfolders;
        qint64 groups = 0;
    };
    QList<Folder *> tree;
    QHash<const Folder *, Node> nodes;
    std::function<void(Folder *, int)> walk = [&](Folder *folder, int depth) {
        // The lookup in nodes makes each folder enter the tree once, so its documents are not
        // added twice.
        if (depth > Folder::maxFolderDepth || nodes.contains(folder))
            return;
        Node &node = nodes[folder];
        tree.append(folder);
        QList<Folder *> subfolders;
        for (Folder *sub : folder->folder()) {
            // A group is only counted here and not walked into, so folders below it stay out of
            // the tree.
            if (sub->documentGroup())
                ++node.groups;
            else
                subfolders.append(sub);
        }
        nodes[folder].subfolders = subfolders;
        // Loops over the local list because each recursive call may insert into the hash, which
        // can move its entries. The reference taken above must not be used from here on.
        for (Folder *sub : subfolders)
            walk(sub, depth + 1);
    };
    walk(const_cast<Folder *>(this), 0);

    // Then the documents of all of them in three queries, not several per folder.
    const std::optional<CoreDataHelper::FolderDocumentCounts> documents = CoreDataHelper::countDocumentsInFolders(tree, context);
    // When the queries give no result, the answer is four zeros rather than folder totals without
    // their documents.
    if (!documents)
        return counts;
    // Visible documents plus document groups: 3 documents and 2 groups give 5. A folder missing
    // from either table adds 0 for that part.
    auto ownItems = [&](const Folder *folder) {
        const auto node = nodes.constFind(folder);
        return documents->visibleByFolder.value(folder->objectID()) + (node == nodes.cend() ? 0 : node->groups);
    };
    // A subfolder counts when something visible stands in it or anywhere below it.
    QHash<const Folder *, bool> shows;
    // Answers from the folder itself first, then from its subfolders until one shows something.
    // Results are kept in the table, so a branch shared by several ancestors is worked out once.
    std::function<bool(const Folder *)> showsSomething = [&](const Folder *folder) -> bool {
        const auto known = shows.constFind(folder);
        if (known != shows.cend())
            return *known;
        shows.insert(folder, false); // a loop back here adds nothing
        bool result = ownItems(folder) > 0;
        const auto node = nodes.constFind(folder);
        if (node != nodes.cend())
            for (qsizetype i = 0; !result && i < node->subfolders.size(); ++i)
                result = showsSomething(node->subfolders.at(i));
        // Replaces the provisional false entered before the descent.
        shows.insert(folder, result);
        return result;
    };
    // Each subfolder once, and never the folder counted: a loop in the tree adds nothing.
    QSet<const Folder *> countedSubfolders{this};
    // Example: this folder is empty and holds A with 2 documents, B with only a subfolder C, and
    // an empty D; C has 1 document. Items come to 2 + 1 = 3. A, B and C count as subfolders, B
    // because of C, and D does not, so that total is 3 as well.
    for (Folder *folder : tree) {
        counts[0] += ownItems(folder);
        for (Folder *sub : nodes.value(folder).subfolders)
            if (!countedSubfolders.contains(sub)) {
                countedSubfolders.insert(sub);
                counts[1] += showsSomething(sub) ? 1 : 0;
            }
    }
    // These two totals already cover the whole tree, so they are copied and not summed per folder.
    counts[2] = documents->toConfirm;
    counts[3] = documents->confirmByPassed;
    return counts;
}

// Two different objects are equal when they share a folderID that is not empty. Folders without an
// identifier equal only themselves, so unsaved or incomplete records are not mistaken for each
// other.
bool Folder::isEqualToFolder(const Folder *other) const
{
    if (other == this)
        return true;
    if (!other)
        return false;
    const QString id = folderID();
    return !id.isEmpty() && other->folderID() == id;
}

// Writes the menu name just read back through its setter. No new text comes in, but whatever
// setValueForKey sets off runs for this folder.
void Folder::triggerChanges()
{
    setFolderMenuName(folderMenuName());
}

// Takes the identifiers and the name from a server record. The parent is stored as an identifier
// only; the parentFolder relationship, which paths and tree walks depend on, is not touched here.
void Folder::updateFolderWithDictionary(const QJsonObject &d)
{
    using namespace OVServerRecord;
    setValueForKey(text(d, QStringLiteral("id")), QStringLiteral("folderID"));
    setValueForKey(text(d, QStringLiteral("parentFolderID")), QStringLiteral("parentFolderID"));
    // One server name fills both fields, so an update overwrites a menu name that was set
    // differently.
    const QVariant name = text(d, QStringLiteral("displayName"));
    setValueForKey(name, QStringLiteral("folderName"));
    setValueForKey(name, QStringLiteral("folderMenuName"));
    // Both flags are fixed and not read from the record: a folder that was a document group
    // becomes an ordinary one after this call.
    setShowInMenu(true);
    setDocumentGroup(false);
}
