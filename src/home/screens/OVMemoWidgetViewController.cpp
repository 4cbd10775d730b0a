#include "home/screens/OVMemoWidgetViewController.h"

#include "core/OVLocalized.h"
#include "home/screens/OVConfirmationWidgetViewController.h"
#include "home/screens/OVHomeModules.h"
#include "model/CoreDataHelper.h"
#include "module/OVModule.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "ui/OVUIUtilities.h"

OVMemoWidgetViewController::OVMemoWidgetViewController(QWidget *parent) : OVWidgetTableViewController(parent)
{
    setObjectName(QStringLiteral("OVMemoWidgetViewController"));
    setSortID(6);
    setModuleIcon(OVUIUtilities::iconImageWithName(QStringLiteral("orvanta_icon_crewmemo_30px_09pt")));
    OVNotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("OVUserDidLoginNotification"),
                                                       [this](const OVNotification &) { reloadTableData(); });
    OVNotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("OVUserDidLogoutNotification"),
                                                       [this](const OVNotification &) { reloadTableData(); });
}

OVMemoWidgetViewController::~OVMemoWidgetViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVMemoWidgetViewController::showEvent(QShowEvent *event)
{
    if (!m_modulesFound) {
        m_modulesFound = true;
        m_documentationModule = OVHomeModules::moduleOfClass(QStringLiteral("OVModuleDocumentation"));
        if (m_documentationModule)
            OVConfirmationWidgetViewController::followSynchronization(this, m_documentationModule->synchronizeModule());
    }
    OVWidgetTableViewController::showEvent(event);
}

void OVMemoWidgetViewController::calculateWidgetRowsWithCompletion(RowsCompletion completion)
{
    const QString memoFolderName = OVPreferences::sharedInstance()->memoFolderName();
    calculateRowsInPrivateContext(
        [memoFolderName](OVManagedObjectContext *context) {
            return QList<OVWidgetRow>{
                OVWidgetRow(QString::number(quint64(std::max<qint64>(CoreDataHelper::countDocumentsInMemoFolder(memoFolderName, context), 0))),
                            OVLocalizedString("Released Memos")),
                OVWidgetRow(QString::number(quint64(std::max<qint64>(CoreDataHelper::countDocumentToConfirmInMemoFolder(memoFolderName, context), 0))),
                            OVLocalizedString("Confirmation required")),
            };
        },
        std::move(completion));
}
