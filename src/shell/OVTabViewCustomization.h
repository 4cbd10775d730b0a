#pragma once

#include "shell/OVTab.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class OVUserDefaults;

// The user's arrangement of the sidebar: the order of the module tabs and the tabs hidden from
// it, kept in the standard user defaults under "sidebarCustomizations" so that it survives
// restarts. Tabs are known by an identifier made of a fixed prefix and the tab's title; a new
// language or a new confirmation title therefore starts that tab's arrangement afresh, and the
// entries of tabs that are not shown at the moment (a module switched off) are kept for when
// they come back.
class OVTabViewCustomization : public QObject
{
    Q_OBJECT
public:
    // Reads the stored arrangement of the given store (the standard user defaults when null).
    explicit OVTabViewCustomization(OVUserDefaults *defaults = nullptr, QObject *parent = nullptr);

    static QString userDefaultsKey() { return QStringLiteral("sidebarCustomizations"); }
    static QString identifierPrefix() { return QStringLiteral("com.orvanta.app."); }
    static QString identifierForTab(const OVTab &tab) { return identifierPrefix() + tab.title; }
    static QString sectionIdentifier() { return identifierPrefix() + QStringLiteral("tabsection"); }

    // The identifiers in the user's order and those hidden from the sidebar.
    QStringList tabOrder() const { return m_order; }
    QStringList hiddenTabs() const { return m_hidden; }
    bool isEmpty() const { return m_order.isEmpty() && m_hidden.isEmpty(); }

    // The tabs in the user's order: those the stored order names first, in that order, then the
    // others in the order given. Tabs hidden from the sidebar are kept in the list.
    QList<OVTab> orderedTabs(const QList<OVTab> &tabs) const;
    bool isHiddenInSidebar(const OVTab &tab) const;
    void setHiddenInSidebar(const OVTab &tab, bool hidden);
    // Moves the tab by offset places within the arrangement of the given tabs and stores the
    // whole order; a move past either end does nothing.
    bool moveTab(const QList<OVTab> &tabs, const OVTab &tab, int offset);
    // Back to the configured order with every tab shown.
    void reset();

    // Re-reads the store (another view changed it).
    void reload();

Q_SIGNALS:
    void changed();

private:
    void store();

    OVUserDefaults *m_defaults;
    QStringList m_order;
    QStringList m_hidden;
};
