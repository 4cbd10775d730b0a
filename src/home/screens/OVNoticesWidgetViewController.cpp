#include "home/screens/OVNoticesWidgetViewController.h"

#include "core/OVLocalized.h"
#include "home/screens/OVConfirmationWidgetViewController.h"
#include "home/screens/OVHomeModules.h"
#include "model/CoreDataHelper.h"
#include "module/OVModule.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVUIUtilities.h"

OVNoticesWidgetViewController::OVNoticesWidgetViewController(QWidget *parent) : OVWidgetTableViewController(parent)
{
    setObjectName(QStringLiteral("OVNoticesWidgetViewController"));
    setSortID(5);
    setModuleIcon(OVUIUtilities::iconImageWithName(QStringLiteral("orvanta_icon_notices_30px_09pt")));
    OVNotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("OVUserDidLoginNotification"),
                                                       [this](const OVNotification &) { reloadTableData(); });
    OVNotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("OVUserDidLogoutNotification"),
                                                       [this](const OVNotification &) { reloadTableData(); });
}

OVNoticesWidgetViewController::~OVNoticesWidgetViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVNoticesWidgetViewController::showEvent(QShowEvent *event)
{
    if (!m_modulesFound) {
        m_modulesFound = true;
        m_documentationModule = OVHomeModules::moduleOfClass(QStringLiteral("OVModuleDocumentation"));
        if (m_documentationModule)
            OVConfirmationWidgetViewController::followSynchronization(this, m_documentationModule->synchronizeModule());
    }
    OVWidgetTableViewController::showEvent(event);
}

void OVNoticesWidgetViewController::calculateWidgetRowsWithCompletion(RowsCompletion completion)
{
    calculateRowsInPrivateContext(
        [](OVManagedObjectContext *context) {
            return QList<OVWidgetRow>{
                OVWidgetRow(QString::number(quint64(std::max<qint64>(CoreDataHelper::countNoticesInContext(context), 0))),
                            OVLocalizedString("Released Notices")),
                OVWidgetRow(QString::number(quint64(std::max<qint64>(CoreDataHelper::countNoticesToConfirmInContext(context), 0))),
                            OVLocalizedString("Confirmation required")),
            };
        },
        std::move(completion));
}
