/*
 * Shows four briefing counts as rows of a home widget. Synchronisation signals and login or logout
 * notifications all end in reloadTableData. When rows are asked for,
 * calculateWidgetRowsWithCompletion reads the preferred title first and then hands the counting to
 * a private context, where widgetRowsFor builds the list without touching the widget itself.
 */
#include "briefings/screens/OVBriefingWidgetViewController.h"

#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"
#include "module/OVModule.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "ui/OVUIUtilities.h"

namespace {

OVWidgetRow briefingWidgetRow(qint64 count, const QString &caption)
{
    // The clamp comes before the cast: a count of -1 shows as "0", where casting it directly to
    // quint64 would show 18446744073709551615.
    return OVWidgetRow(QString::number(quint64(std::max<qint64>(count, 0))), caption);
}

}

OVBriefingWidgetViewController::OVBriefingWidgetViewController(OVModule *moduleBriefing, QWidget *parent)
    : OVWidgetTableViewController(parent), m_moduleBriefing(moduleBriefing)
{
    setObjectName(QStringLiteral("OVBriefingWidgetViewController"));
    setSortID(3);
    setModuleIcon(OVUIUtilities::iconImageWithName(QStringLiteral("orvanta_icon_briefing_30px_09pt")));
    // Without a module, or with one that has no synchronise module, the widget gets no progress
    // updates but still reloads at login and logout below.
    if (OVSynchronizeModule *module = moduleBriefing ? moduleBriefing->synchronizeModule() : nullptr) {
        // Direct: the values change on the synchronisation's threads; reloadTableData hops.
        connect(module, &OVSynchronizeModule::syncStateChanged, this, [this] { reloadTableData(); }, Qt::DirectConnection);
        connect(module, &OVSynchronizeModule::progressChanged, this, [this] { reloadTableData(); }, Qt::DirectConnection);
    }
    for (const QString &name : {OVSessionCredentials::userDidLoginNotification(), OVSessionCredentials::userDidLogoutNotification()})
        OVNotificationCenter::defaultCenter()->addObserver(this, name,
                                                           [this](const OVNotification &) { reloadTableData(); });
}

OVBriefingWidgetViewController::~OVBriefingWidgetViewController()
{
    // The observer blocks capture this, so the registration made in the constructor must end with
    // the widget.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVBriefingWidgetViewController::calculateWidgetRowsWithCompletion(RowsCompletion completion)
{
    // The title is read before the work is handed over and captured by value, so the block needs
    // neither the preferences nor this widget.
    const QString recentTitle = OVPreferences::sharedInstance()->recentBriefingTitle();
    calculateRowsInPrivateContext([recentTitle](OVManagedObjectContext *context) { return widgetRowsFor(context, recentTitle); },
                                  std::move(completion));
}

QList<OVWidgetRow> OVBriefingWidgetViewController::widgetRowsFor(OVManagedObjectContext *context, const QString &recentBriefingTitle)
{
    // A configured title is shown as it is stored, untranslated.
    const QString recent = recentBriefingTitle.isEmpty() ? OVLocalizedString("Recent Briefings") : recentBriefingTitle;
    return {
        briefingWidgetRow(CoreDataHelper::countBriefingsActive(context), OVLocalizedString("Active briefing")),
        briefingWidgetRow(CoreDataHelper::countBriefingsRecent(context), recent),
        briefingWidgetRow(CoreDataHelper::countBriefingsFinalized(context), OVLocalizedString("Finalized briefings")),
        briefingWidgetRow(CoreDataHelper::countBriefingsArchived(context), OVLocalizedString("Archived Briefings")),
    };
}
