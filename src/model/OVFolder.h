#pragma once

#include <QList>
#include <functional>
#include <memory>
#include <QString>

class OVManagedObject;

// A folder that the shared list headers show: the documentation's folders and the transfer
// area's folders adopt it. A folder of the object store is also an OVManagedObject; the folder
// header then counts in a context of its own (see OVSectionHeaderView).
class OVFolder
{
public:
    virtual ~OVFolder() = default;
    virtual QString folderID() const = 0;
    virtual QString folderName() const = 0;
    // The name shown for the folder; its folder name unless the folder has one of its own.
    virtual QString displayName() const { return folderName(); }
    // The folder above; none at the top.
    virtual OVFolder *parentFolder() const { return nullptr; }
    virtual QList<OVFolder *> subFolders() const = 0;
    // The folder's own entries (documents, files); none unless the folder keeps any.
    virtual QList<OVManagedObject *> items() const { return {}; }
    // Where the folder sits below the top, as text; empty at the top.
    virtual QString relativeFolderPath() const { return {}; }
    // Four counts over the folder and everything below it, in this order: documents,
    // sub-folders, documents to confirm, documents to confirm by a date. Called off the GUI thread.
    virtual QList<qint64> countItemsInFolderRec() const = 0;
    // A count that holds what it reads, for running on another thread after the caller may have
    // let go of the folder; empty when the folder's owner keeps it alive (the object store).
    virtual std::function<QList<qint64>()> detachedCount() const { return {}; }
    // A handle that expires with the folder, for a view that shows the folder without owning it
    // (a re-read may replace and free it while the view still shows); empty when the folder's
    // owner keeps it for as long as it is shown (the object store).
    virtual std::weak_ptr<const OVFolder> weakReference() const { return {}; }
};
