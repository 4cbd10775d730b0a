/*
 * Counts documents by their confirmation state for a home widget and recounts when something
 * relevant changes. Synchronisation signals, login and logout all end in reloadTableData(); the
 * rows themselves are worked out by widgetRowsFor() on a private context. followSynchronization()
 * is static so that other widgets can use the same wiring.
 */
#include "home/screens/OVConfirmationWidgetViewController.h"

#include "core/OVLocalized.h"
#include "home/screens/OVHomeModules.h"
#include "model/CoreDataHelper.h"
#include "module/OVModule.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVUIUtilities.h"

namespace {

// The count is clamped before it becomes unsigned: -1 shows as "0", where a plain conversion would
// print 18446744073709551615.
OVWidgetRow confirmationWidgetRow(qint64 count, const char *caption)
{
    return OVWidgetRow(QString::number(quint64(std::max<qint64>(count, 0))), OVLocalizedString(caption));
}

}

OVConfirmationWidgetViewController::OVConfirmationWidgetViewController(OVModule *moduleConfirmation, QWidget *parent)
    : OVWidgetTableViewController(parent), m_moduleConfirmation(moduleConfirmation)
{
    setObjectName(QStringLiteral("OVConfirmationWidgetViewController"));
    setSortID(2);
    setModuleIcon(OVUIUtilities::iconImageWithName(QStringLiteral("orvanta_icon_readandsign_30px_09pt")));
    // Without a module the widget still counts, but has no confirmation synchronisation to follow.
    if (moduleConfirmation)
        followSynchronization(this, moduleConfirmation->synchronizeModule());
    for (const QString &name : {OVSessionCredentials::userDidLoginNotification(), OVSessionCredentials::userDidLogoutNotification()})
        OVNotificationCenter::defaultCenter()->addObserver(this, name,
                                                           [this](const OVNotification &) { reloadTableData(); });
}

OVConfirmationWidgetViewController::~OVConfirmationWidgetViewController()
{
    // The login and logout callbacks hold a bare pointer to this widget, so they have to go before
    // it does.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVConfirmationWidgetViewController::followSynchronization(OVWidgetTableViewController *widget, OVSynchronizeModule *module)
{
    if (!widget || !module)
        return;
    // Direct: the values change on the synchronisation's threads; reloadTableData hops.
    QObject::connect(module, &OVSynchronizeModule::syncStateChanged, widget, [widget](int oldState, int newState) {
        // A change between two states that are both outside synchronising, or both inside, causes
        // no recount.
        if (entersOrLeavesSynchronizing(oldState, newState))
            widget->reloadTableData();
    }, Qt::DirectConnection);
    QObject::connect(module, &OVSynchronizeModule::progressChanged, widget, [widget] { widget->reloadTableData(); },
                     Qt::DirectConnection);
}

void OVConfirmationWidgetViewController::showEvent(QShowEvent *event)
{
    // The lookup happens at the first showing and isn't repeated, so the signals are connected
    // once however often the widget is shown.
    if (!m_modulesFound) {
        m_modulesFound = true;
        m_documentationModule = OVHomeModules::moduleOfClass(QStringLiteral("OVModuleDocumentation"));
        if (m_documentationModule)
            followSynchronization(this, m_documentationModule->synchronizeModule());
    }
    OVWidgetTableViewController::showEvent(event);
}

void OVConfirmationWidgetViewController::calculateWidgetRowsWithCompletion(RowsCompletion completion)
{
    OVSynchronizeModule *module = m_moduleConfirmation ? m_moduleConfirmation->synchronizeModule() : nullptr;
    // The error is read here and travels as a plain bool, so the work on the private context
    // doesn't touch the module.
    const bool synchronizationError = module && module->error().has_value();
    calculateRowsInPrivateContext(
        [synchronizationError](OVManagedObjectContext *context) { return widgetRowsFor(context, synchronizationError); },
        std::move(completion));
}

// Uses nothing of the widget, so it can run on the context's queue. It gives three rows in a fixed
// order, and a fourth at the end when there is an error.
QList<OVWidgetRow> OVConfirmationWidgetViewController::widgetRowsFor(OVManagedObjectContext *context, bool synchronizationError)
{
    QList<OVWidgetRow> rows;
    rows << confirmationWidgetRow(CoreDataHelper::countDocumentsToConfirm(context, true), "confirmation required");
    rows << confirmationWidgetRow(CoreDataHelper::countDocumetsConfirmed(context), "confirmed documents");
    rows << confirmationWidgetRow(CoreDataHelper::countDocumetsPendingConfirmations(context), "pending confirmations");
    if (synchronizationError)
        rows << OVWidgetRow(QStringLiteral("1"), OVLocalizedString("Synchronization Error"));
    return rows;
}
