/*
 * Keeps the badge text of each module in one map, fed by single notifications and by whole tab
 * lists, and signals after either so that views read the map again.
 */
#include "shell/BadgeManager.h"

#include "appcore/OVModuleManager.h"
#include "module/OVModule.h"
#include "platform/foundation/OVNotificationCenter.h"

BadgeManager::BadgeManager(QObject *parent) : QObject(parent) {}

void BadgeManager::updateFromNotification(const OVNotification &notification)
{
    const QVariant name = notification.userInfo.value(QStringLiteral("moduleName"));
    const QVariant badge = notification.userInfo.value(QStringLiteral("badgeValue"));
    // Both values must be strings; otherwise the map stays as it is and no signal goes out.
    if (name.typeId() != QMetaType::QString || badge.typeId() != QMetaType::QString)
        return;
    const QString text = badge.toString();
    if (text.isEmpty())
        m_badgeValues.remove(name.toString());
    else
        m_badgeValues.insert(name.toString(), text);
    Q_EMIT badgeValuesChanged();
}

// Merges into the map: modules absent from the list keep their text. One signal follows the whole
// list, even an empty one.
void BadgeManager::fillFromTabs(const QList<OVTab> &tabs)
{
    for (const OVTab &tab : tabs) {
        if (tab.badgeValue)
            m_badgeValues.insert(tab.moduleName, *tab.badgeValue);
        else
            m_badgeValues.remove(tab.moduleName);
    }
    Q_EMIT badgeValuesChanged();
}

void BadgeManager::refreshModuleBadges()
{
    for (OVModule *module : OVModuleManager::sharedModuleManager()->modules()) {
        if (module)
            module->updateBadge();
    }
}
