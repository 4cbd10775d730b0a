#pragma once

#include "shell/OVTab.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

struct OVNotification;

// The badge texts of the sidebar shell, by module name. It changes only through the badge
// notification, the initial fill from the tab list and the refresh that asks every module for
// its badge again.
class BadgeManager : public QObject
{
    Q_OBJECT
public:
    explicit BadgeManager(QObject *parent = nullptr);

    QMap<QString, QString> badgeValues() const { return m_badgeValues; }
    // The text a module's tab shows; empty for no badge.
    QString badgeTextForModule(const QString &moduleName) const { return m_badgeValues.value(moduleName); }

    // "OVTabBadgeDidChangeNotification": "moduleName" and "badgeValue", both texts; the empty
    // text removes the badge.
    void updateFromNotification(const OVNotification &notification);
    void fillFromTabs(const QList<OVTab> &tabs);
    // Every module of the registry recomputes its badge.
    static void refreshModuleBadges();

Q_SIGNALS:
    void badgeValuesChanged();

private:
    QMap<QString, QString> m_badgeValues;
};
