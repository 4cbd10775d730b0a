#pragma once

#include "platform/foundation/OVSeams.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// What the transfer area's screens need from the layers above them (the module manager names
// the tabs, the synchronisation run pulls), installed by the app core. Unset hooks answer
// nothing and do nothing.
struct OVTransferAreaHooks
{
    // The tab title of a module ("moduleTransfer"); empty when unknown.
    std::function<QString(const QString &moduleName)> moduleTabTitle;
    // Whether a synchronisation run may start now.
    std::function<bool()> canSynchronize;
    // Starts a synchronisation of the modules named by class.
    std::function<void(const QStringList &moduleClassNames)> synchronizeModules;
    // Whether a synchronisation run is under way.
    std::function<bool()> isSynchronizing;
    // Opens a transfer file in the app's viewer for its kind, on the navigation of the presenter
    // (the screen that asks); false when the app has no viewer for it.
    std::function<bool(QWidget *presenter, const QString &path)> openFileInApp;
    // Whether the peer-to-peer store sees another device.
    std::function<bool()> isPeerStoreConnected;
    // Shows the peer store's connected devices over the presenter.
    std::function<void(QWidget *presenter)> showPeerStorePeers;
    // Shows the backup screen, which packs the Documents folder, over the presenter.
    std::function<void(QWidget *presenter)> showBackup;

    static OVTransferAreaHooks &shared()
    {
        static OVTransferAreaHooks hooks;
        return hooks;
    }
};

// Each member is a seam the app's root must fill (OVAppRoot::emptySeams()).
OV_SEAM_TABLE(OVTransferAreaHooks, OVTransferAreaHooks::shared(), moduleTabTitle, canSynchronize, synchronizeModules, isSynchronizing, openFileInApp, isPeerStoreConnected, showPeerStorePeers, showBackup);
