/*
 * Builds the rows of the home widget from the latest server status and asks for a reload when that
 * status or the login state changes. A calculation has two steps with a thread change between
 * them: currentInputs takes a snapshot of the shared singletons, then widgetRowsFor turns that
 * snapshot alone into rows. The observers are registered in the constructor, depending on a
 * preference, and dropped in the destructor.
 */
#include "home/screens/OVHomeWidgetViewController.h"

#include "authentication/OVAuthenticationController.h"
#include "core/OVAppCoreServices.h"
#include "home/screens/OVHomeModules.h"
#include "home/screens/OVHomeTexts.h"
#include "module/OVServerStatusNames.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "sync/OVServerStatusManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/WidgetViewControllerDelegate.h"

namespace {

// The title serves as localisation key, so it must be one the translations know. Untranslated,
// "News" with 3 gives the prompt "News: 3".
OVWidgetRow homeCountRow(const char *title, qint64 count)
{
    OVWidgetRow row;
    row.setPrompt(OVHomeTexts::format("%@: %@", {OVLocalizedString(title), QString::number(count)}));
    return row;
}

OVWidgetRow homeTextRow(const char *text)
{
    return OVWidgetRow::initWithNumber(OVLocalizedString(text), QString());
}

}

OVHomeWidgetViewController::OVHomeWidgetViewController(QWidget *parent) : OVWidgetTableViewController(parent)
{
    setObjectName(QStringLiteral("OVHomeWidgetViewController"));
    setSortID(0);
    setModuleIcon(OVUIUtilities::iconImageWithName(QStringLiteral("orvanta_icon_home_30px_09pt")));
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        addObservers();
}

OVHomeWidgetViewController::~OVHomeWidgetViewController()
{
    // Called whether or not the constructor added observers. The registered callbacks capture
    // this, so they have to be gone before the object is.
    removeObservers();
}

void OVHomeWidgetViewController::addObservers()
{
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addMainQueueObserver(this, OVServerStatusNames::serverStatusChangedNotification(), [this](const OVNotification &) { serverStatusDidChange(); });
    center->addObserver(this, OVSessionCredentials::userDidLoginNotification(), [this](const OVNotification &) { reloadTableData(); });
    center->addObserver(this, OVSessionCredentials::userDidLogoutNotification(), [this](const OVNotification &) { reloadTableData(); });
}

void OVHomeWidgetViewController::removeObservers()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVHomeWidgetViewController::serverStatusDidChange()
{
    reloadTableData();
    const std::optional<OVServerStatus> latest = OVServerStatusManager::sharedServerStatusManager()->latestServerStatus();
    // The widget comes forward only if a status exists, it announces new content and a delegate is
    // set; other changes just reload the rows.
    if (latest && latest->isNewContentAvailable() && delegate())
        delegate()->bringToFront(this);
}

OVHomeWidgetViewController::Inputs OVHomeWidgetViewController::currentInputs()
{
    Inputs inputs;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    inputs.latestServerStatus = OVServerStatusManager::sharedServerStatusManager()->latestServerStatus();
    inputs.isOrvanta20 = preferences->isOrvanta20();
    inputs.hasSynchronized = preferences->synchronizeLastSuccessfulSyncDate().isValid();
    inputs.hasCredentials = OVAuthenticationController::sharedAuthenticationController()->hasCredentials();
    // The update check is a replaceable function that may be unset; it is tested before the call,
    // and unset counts as no update.
    const auto &updateAvailable = OVAppCoreServices::current().isAppUpdateAvailable;
    inputs.isAppUpdateAvailable = updateAvailable && updateAvailable();
    inputs.memoTabTitle = OVHomeModules::tabTitleOfModule(QStringLiteral("moduleMemo"));
    return inputs;
}

void OVHomeWidgetViewController::calculateWidgetRowsWithCompletion(RowsCompletion completion)
{
    // The session, the registry and the preferences are read here, on the main thread; the rows
    // are made on the shared pool.
    const Inputs inputs = currentInputs();
    // The job captures the snapshot by copy and not the widget, so making the rows touches no
    // widget state. The completion is called on the pool thread and must cope with that.
    OVDispatch::asyncGlobal([inputs, completion = std::move(completion)] {
        if (completion)
            completion(widgetRowsFor(inputs));
    });
}

QList<OVWidgetRow> OVHomeWidgetViewController::widgetRowsFor(const Inputs &inputs)
{
    QList<OVWidgetRow> rows;
    const std::optional<OVServerStatus> &status = inputs.latestServerStatus;
    if (status && status->isNewContentAvailable()) {
        rows << OVWidgetRow::initWithNumber(QString::fromUtf8("\xF0\x9F\x94\xB8"), OVLocalizedString("New content available:"));
        const std::pair<const char *, qint64> counts[] = {
            {"Documentation", status->newContentLibrary()}, {"eForm", status->newContentEForms()},
            {"News", status->newContentNewsTicker()},       {"Web-Interface", status->newContentWebLinks()},
            {"Briefing", status->newContentBriefing()},     {"Apps", status->newContentAppStore()},
            {"Notices", status->newContentNotices()},
        };
        // Modules with a count of zero or less get no row: News 3 with the others at 0 adds a
        // single row here.
        for (const auto &[title, count] : counts)
            if (count >= 1)
                rows << homeCountRow(title, count);
        // The memo row is made by hand because its title comes from the module's tab and is
        // already final text, whereas homeCountRow would look it up as a localisation key.
        if (status->newContentCrewMemo() >= 1) {
            OVWidgetRow memo;
            memo.setPrompt(OVHomeTexts::format("%@: %@", {inputs.memoTabTitle, QString::number(status->newContentCrewMemo())}));
            rows << memo;
        }
        // The flag decides the source of the number: a counter delivered with the status, or the
        // length of its message list. With the flag off, two messages give "Notifications: 2"
        // whatever the counter says.
        const qint64 notifications = inputs.isOrvanta20 ? status->newContentStatusMessages() : status->statusMessages().size();
        if (notifications >= 1)
            rows << homeCountRow("Notifications", notifications);
        // Reached only when the status reports new content, so an app update on its own adds no
        // row.
        if (inputs.isAppUpdateAvailable)
            rows << homeCountRow("New OrvantaApp version", 1);
        return rows;
    }
    if (inputs.hasSynchronized) {
        rows << homeTextRow("No new content available");
        return rows;
    }
    // Before the first successful sync the widget shows a three-row tip. With credentials it reads
    // "Tip:", "Tap Synchronize-button:", "to update content".
    rows << homeTextRow("Tip:");
    rows << homeTextRow(inputs.hasCredentials ? "Tap Synchronize-button:" : "Tap Login-button:");
    rows << homeTextRow(inputs.hasCredentials ? "to update content" : "to sign in");
    return rows;
}
