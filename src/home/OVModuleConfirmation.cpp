/*
 * Keeps the badge of the confirmation tab and raises the alert for overdue confirmations. Both
 * work from fresh counts in the object store, where memos are split off from the other documents
 * by subtraction. Set-up, the end of a documents run, logout, store changes and app activation
 * recount the badge; the end of a run and activation also check for the alert.
 */
#include "home/OVModuleConfirmation.h"

#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "home/OVConfirmationsSynchronizer.h"
#include "home/OVHomeDocumentBadge.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QPointer>
#include <algorithm>

namespace {

// Memos are taken out of this tab's badge only while a memo folder is named and the memo tab is
// enabled. With that tab off they stay in the count here, so they still show on a badge.
bool ovConfirmationMemoModuleActive()
{
    return !OVPreferences::sharedInstance()->memoFolderName().isEmpty()
        && OVHomeDocumentBadge::isModuleEnabled(QStringLiteral("moduleMemo"));
}

} // namespace

OVModuleConfirmation::OVModuleConfirmation(QObject *parent) : OVModule(parent)
{
    setSynchronizeModule(new OVConfirmationsSynchronizer());
    // The handler captures the bare object pointer, so the observer must not outlive the module;
    // the destructor removes it.
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, OVApplication::didBecomeActiveNotification(),
                                                                [this](const OVNotification &) { appDidBecomeActive(); });
}

OVModuleConfirmation::~OVModuleConfirmation()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

OVConfirmationsSynchronizer *OVModuleConfirmation::confirmationsSynchronizer() const
{
    // The cast is unchecked. It holds because the constructor installs a synchronizer of exactly
    // this type; putting another kind of module in its place would break it.
    return static_cast<OVConfirmationsSynchronizer *>(synchronizeModule());
}

void OVModuleConfirmation::setTabItem(QObject *tabItem)
{
    // The base call comes first, since configureTabTitle() reads the item back through tabItem().
    OVModule::setTabItem(tabItem);
    configureTabTitle();
}

void OVModuleConfirmation::configureTabTitle()
{
    QObject *item = tabItem();
    if (!item)
        return;
    // Without a "tabTitle" entry the tab keeps the title the tab table gave it.
    const QString key = OVPreferences::sharedInstance()->confirmationTextDictionary().value(QStringLiteral("tabTitle")).toString();
    if (!key.isEmpty())
        item->setProperty("title", OVLocalizedString(key));
}

void OVModuleConfirmation::setupModuleWithAppUpdateState(OVAppUpdateState state)
{
    OVModule::setupModuleWithAppUpdateState(state);
    updateBadge();
    setupObserver();
}

void OVModuleConfirmation::setupObserver()
{
    if (m_observersSet)
        return;
    // The result becomes the flag: after a true one, later set-ups add no second follower, while a
    // false one lets the next set-up try again.
    m_observersSet = OVHomeDocumentBadge::followDocumentsRuns(this, [this](int oldState, int newState) {
        // Reacts to leaving the synchronizing state, whichever state follows, so the outcome of
        // the run does not matter. Its start changes nothing here.
        if (oldState == OVSyncStateSynchronizing && newState != OVSyncStateSynchronizing) {
            updateBadge();
            checkForExpiredConfirmationsAndShowAlert();
        }
    });
}

void OVModuleConfirmation::userDidLogoutNotification(const OVNotification &)
{
    updateBadge();
}

void OVModuleConfirmation::handleDataModelChange(const OVContextSaveInfo &)
{
    updateBadge();
}

void OVModuleConfirmation::appDidBecomeActive()
{
    // The start's activation comes before the first screen has painted, right after set-up
    // counted the badge: counting again and the check for the alert (a window of its own) wait
    // for the paint.
    if (OVFirstPaintGate::isWaiting()) {
        // Several activations before the paint share one queued retry. The flag drops before the
        // retry runs, so the retry can queue itself again should the gate still be waiting.
        if (!m_activationAwaitsPaint) {
            m_activationAwaitsPaint = true;
            OVFirstPaintGate::runAfterFirstPaint(this, [this] {
                m_activationAwaitsPaint = false;
                appDidBecomeActive();
            });
        }
        return;
    }
    updateBadge();
    checkForExpiredConfirmationsAndShowAlert();
}

void OVModuleConfirmation::updateBadge()
{
    if (queueBadgeUpdateOnMainThread() || !isEnabled())
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    const QString memoFolder = OVPreferences::sharedInstance()->memoFolderName();
    const bool memoActive = ovConfirmationMemoModuleActive();
    qint64 expired = CoreDataHelper::countDocumentsConfirmByDateForNoticesDocuments(false, context);
    // The first count takes in the memos as well. With 3 overdue documents outside the notices, 2
    // of them in the memo folder, 1 is left for this tab.
    if (memoActive)
        expired -= CoreDataHelper::countDocumentsConfirmByDateInMemoFolder(memoFolder, context);
    qint64 toConfirm = 0;
    // Open confirmations are counted only when nothing is overdue, because an overdue one decides
    // the badge by itself. With the notices tab off, the count is asked to include notices, which
    // would otherwise have no badge.
    if (expired < 1) {
        const bool withNotices = !OVHomeDocumentBadge::isModuleEnabled(QStringLiteral("moduleNotices"));
        toConfirm = CoreDataHelper::countDocumentsToConfirm(context, withNotices);
        if (memoActive)
            toConfirm -= CoreDataHelper::countDocumentToConfirmInMemoFolder(memoFolder, context);
    }
    // The memo tab counts its own: what is left never goes below none.
    OVHomeDocumentBadge::apply(this, OVHomeDocumentBadge::badgeValue(expired, std::max<qint64>(toConfirm, 0)));
}

void OVModuleConfirmation::checkForExpiredConfirmationsAndShowAlert()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (m_confirmationAlertShowing || preferences->isTesting())
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    const QString memoFolder = preferences->memoFolderName();
    const qint64 notices = CoreDataHelper::countDocumentsConfirmByDateForNoticesDocuments(true, context);
    const qint64 memos = memoFolder.isEmpty() ? 0 : CoreDataHelper::countDocumentsConfirmByDateInMemoFolder(memoFolder, context);
    // Memos lie outside the notices too: counted once, as memos, not again as documents.
    const qint64 documents = std::max<qint64>(CoreDataHelper::countDocumentsConfirmByDateForNoticesDocuments(false, context) - memos, 0);
    // For example, 5 overdue outside the notices, 2 of them memos, and 1 overdue notice give
    // documents 3, memos 2, notices 1 and a total of 6.
    const qint64 total = documents + notices + memos;
    if (total <= 0)
        return;
    const char *format = nullptr;
    QString target;
    // The wording follows the first group that is not empty, documents before notices before
    // memos, while the number shown is the total of all three. Documents mixed with another group
    // leave the target empty, which turns the button into a plain OK that opens no tab.
    if (documents >= 1) {
        format = "Number of Documents which have exceeded the confirmation deadline: %0ld. Please read and confirm immediately";
        if (notices == 0 && memos == 0)
            target = QStringLiteral("moduleConfirmation");
    } else if (notices >= 1) {
        format = "Number of Notices which have exceeded the confirmation deadline: %0ld. Please read and confirm immediately";
        target = QStringLiteral("moduleNotices");
    } else {
        format = "Number of Crew memos which have exceeded the confirmation deadline: %0ld. Please read and confirm immediately";
        target = QStringLiteral("moduleMemo");
    }
    // The placeholder is replaced as plain text after the translation, so each translated text has
    // to keep "%0ld" exactly; otherwise the number would be missing from the message.
    const QString message = OVLocalizedString(format).replace(QStringLiteral("%0ld"), QString::number(total));
    const QString action = target.isEmpty() ? QStringLiteral("OK") : OVLocalizedString("Confirm");
    // Set before the alert is presented, so a check that comes in while it is open returns early.
    m_confirmationAlertShowing = true;
    QPointer<OVModuleConfirmation> self(this);
    // Whatever closes the alert clears it, so the next deadline check can show one again.
    OVAlertPresenter::presentChoice(OVLocalizedString("Confirmation Required"), message, {action}, -1,
                                    [self, target](int chosen) {
                                        // The alert may be closed after the module is gone, hence
                                        // the guarded pointer.
                                        if (!self)
                                            return;
                                        self->m_confirmationAlertShowing = false;
                                        // Index 0 is the one action offered. Any other value means
                                        // no tab is opened.
                                        if (chosen != 0 || target.isEmpty())
                                            return;
                                        OVModule *module = OVHomeDocumentBadge::moduleByName(target);
                                        const auto &switchTab = OVAppCoreServices::current().switchToModuleTab;
                                        if (module && switchTab)
                                            switchTab(module);
                                    });
}
