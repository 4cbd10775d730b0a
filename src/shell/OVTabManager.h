#pragma once

#include "shell/OVTab.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

// The model of the sidebar shell: the eleven tabs (ten module tabs and the actions tab), the
// tabs of the enabled modules in the configured order with their badges, one root screen per
// tab kept for the life of the process, and the index of the tab to show, which the shell
// follows. When the sidebar shell is in use the module binding takes each module's root screen
// from here, so module and shell share one screen.
class OVTabManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int activeTabIndex READ activeTabIndex WRITE setActiveTabIndex NOTIFY activeTabIndexChanged)
public:
    static OVTabManager *shared();
    // Drops the shared instance and its cached screens (tests).
    static void resetShared();

    static QString tabIdHome() { return QStringLiteral("home"); }
    static QString tabIdBriefing() { return QStringLiteral("briefing"); }
    static QString tabIdDocumentation() { return QStringLiteral("documentation"); }
    static QString tabIdEForms() { return QStringLiteral("eForms"); }
    static QString tabIdApplications() { return QStringLiteral("applications"); }
    static QString tabIdNotices() { return QStringLiteral("notices"); }
    static QString tabIdMemo() { return QStringLiteral("memo"); }
    static QString tabIdConfirmation() { return QStringLiteral("confirmation"); }
    static QString tabIdTransfer() { return QStringLiteral("transfer"); }
    static QString tabIdWebInterface() { return QStringLiteral("webInterface"); }
    static QString tabIdActions() { return QStringLiteral("actions"); }

    int activeTabIndex() const { return m_activeTabIndex; }
    void setActiveTabIndex(int index);

    // The tabs of the entries of availableModules whose "enabled" reads as the integer 1, in
    // list order, with the badge of the registry's module of that name. Computed at each call.
    QList<OVTab> enabledTabs() const;
    // A fresh descriptor of the module's tab, or none for a name that has no tab.
    std::optional<OVTab> makeTabForModuleName(const QString &moduleName) const;
    // The tab's root screen, made once and kept; an unknown id gets a new plain screen each time.
    QWidget *getViewControllerFor(const QString &tabId);
    QHash<QString, QWidget *> tabIdToViewController() const;
    void setTabIdToViewController(const QHash<QString, QWidget *> &controllers);

    // Each finds its target among enabledTabs and sets activeTabIndex on the next turn of the
    // main queue; without a target nothing happens.
    void switchToTabWithModuleName(const QString &moduleName);
    void switchToTabWithRawValue(qint64 rawValue);
    void switchToTabForTabBarItem(QObject *tabBarItem);

    // Whether an "enabled" value of the module list reads as the integer 1.
    static bool isEnabledValue(const QVariant &value);

Q_SIGNALS:
    void activeTabIndexChanged(int index);

private:
    OVTabManager();
    ~OVTabManager() override;
    void switchToIndexOfTab(const std::function<bool(const OVTab &)> &match);

    int m_activeTabIndex = 0;
    QHash<QString, std::function<OVTab()>> m_moduleToTabCreator;
    QHash<QString, std::function<QWidget *()>> m_tabIdToViewControllerFactory;
    QHash<QString, QPointer<QWidget>> m_tabIdToViewController;
};
