#pragma once

#include "module/OVModule.h"

// The module object of the Home tab: the news synchronisation module (second-generation news
// ticker), the badge of new news items (plus new status messages on the second-generation
// server), the web resources of the news ticker page and the clean-up at logout.
class OVModuleHome : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleHome(QObject *parent = nullptr);
    ~OVModuleHome() override;

    // The files of the news ticker folder that survive a reinstallation of its resources.
    static QStringList keptNewstickerFileNames();

    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    void updateBadge() override;
    // The news items that are missing on the device (their last version not downloaded).
    qint64 calculateBadgeNumber() override;
    void userWillLogoutNotification(const OVNotification &notification) override;
    // Puts the bundle's news ticker page into the news ticker folder unless the app is unchanged
    // and the folder already has content. File errors stop a step and the next one goes on.
    void installNewstickerResourcesWithAppUpdateState(OVAppUpdateState state);

private:
    bool m_observingStatus = false;
};
