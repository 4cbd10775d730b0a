/*
 * Shows the eForms counts as rows of a dashboard widget: templates, outbox, drafts and archive,
 * plus an error row when the last synchronisation reported one. Synchronisation signals and login
 * or logout notifications do no counting themselves; they call reloadTableData. The rows are
 * worked out by calculateWidgetRowsWithCompletion, which reads the module's error state and has
 * widgetRowsFor count in a private object context.
 */
#include "eforms/screens/OVEFormsWidgetViewController.h"

#include "core/OVLocalized.h"
#include "model/CoreDataHelper.h"
#include "module/OVModule.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVUIUtilities.h"

namespace {

OVWidgetRow eFormsWidgetRow(qint64 count, const char *caption)
{
    // Negative counts are raised to 0 before the unsigned conversion; otherwise -1 would show as
    // 18446744073709551615.
    return OVWidgetRow(QString::number(quint64(std::max<qint64>(count, 0))), OVLocalizedString(caption));
}

}

OVEFormsWidgetViewController::OVEFormsWidgetViewController(OVModule *moduleEForms, QWidget *parent)
    : OVWidgetTableViewController(parent), m_moduleEForms(moduleEForms)
{
    setObjectName(QStringLiteral("OVEFormsWidgetViewController"));
    setSortID(4);
    setModuleIcon(OVUIUtilities::iconImageWithName(QStringLiteral("orvanta_icon_eforms_breit_30px_09pt")));
    // A null module, or one without a synchronize module, is allowed: the widget then refreshes on
    // login and logout but gets no synchronisation signals.
    if (OVSynchronizeModule *module = moduleEForms ? moduleEForms->synchronizeModule() : nullptr) {
        // Direct: the values change on the synchronisation's threads; reloadTableData hops.
        connect(module, &OVSynchronizeModule::syncStateChanged, this, [this](int oldState, int newState) {
            if (entersOrLeavesSynchronizing(oldState, newState))
                reloadTableData();
        }, Qt::DirectConnection);
        connect(module, &OVSynchronizeModule::progressChanged, this, [this] { reloadTableData(); }, Qt::DirectConnection);
    }
    for (const QString &name : {OVSessionCredentials::userDidLoginNotification(), OVSessionCredentials::userDidLogoutNotification()})
        OVNotificationCenter::defaultCenter()->addObserver(this, name,
                                                           [this](const OVNotification &) { reloadTableData(); });
}

OVEFormsWidgetViewController::~OVEFormsWidgetViewController()
{
    // The observers' lambdas capture this, so they must be gone before the object is. The signal
    // connections need no such step, as Qt drops them with their receiver.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVEFormsWidgetViewController::calculateWidgetRowsWithCompletion(RowsCompletion completion)
{
    OVSynchronizeModule *module = m_moduleEForms ? m_moduleEForms->synchronizeModule() : nullptr;
    // Read here and passed on by value, so the block run in the private context does not touch the
    // module.
    const bool synchronizationError = module && module->error().has_value();
    calculateRowsInPrivateContext(
        [synchronizationError](OVManagedObjectContext *context) { return widgetRowsFor(context, synchronizationError); },
        std::move(completion));
}

QList<OVWidgetRow> OVEFormsWidgetViewController::widgetRowsFor(OVManagedObjectContext *context, bool synchronizationError)
{
    QList<OVWidgetRow> rows;
    rows << eFormsWidgetRow(CoreDataHelper::countEReportsTemplate(context), "eForm Templates");
    rows << eFormsWidgetRow(CoreDataHelper::countEReportsPending(context), "eForm Outbox");
    rows << eFormsWidgetRow(CoreDataHelper::countEReportsDrafts(context), "eForm Drafts");
    rows << eFormsWidgetRow(CoreDataHelper::countEReportsArchive(context), "eForm Archive");
    // The "1" is a fixed flag, not a count of errors; without an error the row is left out rather
    // than shown as 0.
    if (synchronizationError)
        rows << OVWidgetRow(QStringLiteral("1"), OVLocalizedString("Synchronization Error"));
    return rows;
}
