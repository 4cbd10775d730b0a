#include "transfer/area/OVModuleTransfer.h"

#include "core/OVPathUtilities.h"
#include "transfer/area/OVTransferURLHandler.h"

#include <QDir>
#include <QFileInfo>

OVModuleTransfer::OVModuleTransfer(QObject *parent) : OVModule(parent)
{
    setModuleAppURLHandler(std::make_shared<OVTransferURLHandler>());
}

void OVModuleTransfer::userWillLogoutNotification(const OVNotification &notification)
{
    if (!namesLeavingUser(notification))
        return;
    const QDir root(OVPathUtilities::applicationDocumentsFolderPath());
    for (const QFileInfo &entry : root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == QLatin1String("peerStore"))
            continue;
        // A link is removed as a link, never followed.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}
