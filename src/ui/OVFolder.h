#pragma once

#include <QList>
#include <QString>

// What folder rows and section headers need of a folder, whatever holds it (the transfer area
// on disk, the documentation folders of the object store).
class OVFolder
{
public:
    virtual ~OVFolder() = default;

    virtual QString folderID() const = 0;
    virtual QString folderName() const = 0;
    virtual QString displayName() const = 0;
    virtual QString relativeFolderPath() const = 0;
    // Files in this folder and all below it, folders below it, and the two confirmation counts.
    // Safe on any thread.
    virtual QList<qint64> countItemsInFolderRec() const = 0;
};
