/*
 * Gives document widgets their common setup and their reasons to recount. A subclass passes its
 * object name, sort position and icon name; login, logout and the documentation synchronisation
 * then lead to reloadTableData(). The synchronisation is wired through the confirmation widget's
 * static helper.
 */
#include "home/screens/OVDocumentsWidgetViewController.h"

#include "home/screens/OVConfirmationWidgetViewController.h"
#include "home/screens/OVHomeModules.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVUIUtilities.h"

OVDocumentsWidgetViewController::OVDocumentsWidgetViewController(const QString &name, qint64 sortID, const QString &iconName,
                                                                 QWidget *parent)
    : OVWidgetTableViewController(parent)
{
    setObjectName(name);
    setSortID(sortID);
    setModuleIcon(OVUIUtilities::iconImageWithName(iconName));
    OVNotificationCenter::defaultCenter()->addObserver(this, OVSessionCredentials::userDidLoginNotification(),
                                                       [this](const OVNotification &) { reloadTableData(); });
    OVNotificationCenter::defaultCenter()->addObserver(this, OVSessionCredentials::userDidLogoutNotification(),
                                                       [this](const OVNotification &) { reloadTableData(); });
}

OVDocumentsWidgetViewController::~OVDocumentsWidgetViewController()
{
    // Both callbacks capture a bare pointer to the widget, so they are removed before it is gone.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVDocumentsWidgetViewController::showEvent(QShowEvent *event)
{
    // The flag is set whether or not a module is found, so a showing after the first doesn't
    // search again and can't connect the signals twice. Without the module, login and logout still
    // cause recounts.
    if (!m_modulesFound) {
        m_modulesFound = true;
        m_documentationModule = OVHomeModules::moduleOfClass(QStringLiteral("OVModuleDocumentation"));
        if (m_documentationModule)
            OVConfirmationWidgetViewController::followSynchronization(this, m_documentationModule->synchronizeModule());
    }
    OVWidgetTableViewController::showEvent(event);
}
