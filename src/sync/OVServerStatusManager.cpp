/*
 * Keeps the latest server status in memory and in the settings and refreshes it from the server,
 * on a timer or on request. A first-generation check goes through requestStatus and the
 * exchangeable m_requester. A second-generation check first gets a token, then lets a batch of
 * module requests write into one shared copy of the stored record. Both routes end in
 * setLatestServerStatus, which compares with the stored record and stamps, stores and announces a
 * change. Answers may arrive on transfer threads, so results move to the main queue before the
 * manager's state is touched.
 */
#include "sync/OVServerStatusManager.h"

#include "authentication/OVAuthenticationController.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "module/OVServerStatusNames.h"
#include "module/OVSynchronizeModule.h"
#include "network/OVInternetReachability.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVResponse.h"
#include "network/OVSessionCredentials.h"

#include "news/OVNotificationHandler.h"
#include "news/OVStatusMessagesSynchronizer.h"
#include "platform/application/OVBackgroundTask.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "sync/OVSynchronizationManager.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>

namespace {

// One count above 0 is enough. The environment count is left out, unlike in
// OVServerStatus::isNewContentAvailable: a record with environment 3 and zeros elsewhere gives
// false.
bool hasNewContent(const OVServerStatus &status)
{
    return status.newContentLibrary() > 0 || status.newContentBriefing() > 0 || status.newContentEForms() > 0
        || status.newContentAppStore() > 0 || status.newContentWebLinks() > 0 || status.newContentNewsTicker() > 0
        || status.newContentNotices() > 0 || status.newContentCrewMemo() > 0 || status.newContentStatusMessages() > 0;
}
}

OVServerStatusManager *OVServerStatusManager::sharedServerStatusManager()
{
    return OVSharedInstance<OVServerStatusManager>::get([] { return new OVServerStatusManager; },
                                                        [](OVServerStatusManager *instance) { delete instance; });
}

void OVServerStatusManager::resetSharedServerStatusManager()
{
    OVSharedInstance<OVServerStatusManager>::reset();
}

OVServerStatusManager::OVServerStatusManager()
    : m_notificationHandler(std::make_unique<OVNotificationHandler>()), m_internetReachability(std::make_unique<OVInternetReachability>())
{
    // requestStatus calls m_requester without asking whether it is empty, so a default has to be
    // in place before the first check.
    m_requester = &OVServerStatusManager::requestStatusFromServer;
    OVNotificationCenter::defaultCenter()->addObserver(this, OVSessionCredentials::userWillLogoutNotification(),
                                                       [this](const OVNotification &notification) {
                                                           userWillLogoutNotification(notification.value);
                                                       });
}

void OVServerStatusManager::userWillLogoutNotification(const QVariant &object)
{
    // The status (its badges, messages and new-content counts) is the leaving user's; only the
    // logout itself, which names that user, clears it.
    if (object.typeId() != QMetaType::QString)
        return;
    setLatestServerStatus(std::nullopt);
    // Covers a stored value that cannot be unarchived. lastServerStatus reports none for it, so
    // the call above sees no difference and returns before removing anything; this one deletes the
    // value.
    setLastServerStatus(std::nullopt);
}

OVServerStatusManager::~OVServerStatusManager() = default;

// The comparison is made with the settings, not with the value in memory, so the first answer
// after a start is announced when it differs from what an earlier run stored. Records that differ
// in nothing but the interval or the time stamp count as the same.
void OVServerStatusManager::setLatestServerStatus(const std::optional<OVServerStatus> &status)
{
    const std::optional<OVServerStatus> stored = lastServerStatus();
    const bool same = (!status && !stored) || (status && stored && status->isEqual(*stored));
    std::optional<OVServerStatus> latest = status;
    if (!same && latest)
        latest->setTimeStamp(OVClock::now());
    // Memory takes the new record even when it is equal, while the settings keep the older one
    // with its time stamp. Setting it before the notification lets observers read the new value
    // through latestServerStatus.
    m_latestServerStatus.setValue(latest);
    if (same)
        return;
    setLastServerStatus(latest);
    OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(OVServerStatusNames::serverStatusChangedNotification());
}

qint64 OVServerStatusManager::checkIntervalSeconds()
{
    // The preference can hold whatever number the server sent, so it is bounded here: 5 minutes
    // give 300 s, 0 or a negative value gives 600 s, and 2000 minutes are cut to 1440, which is
    // 86400 s.
    const qint64 minutes = OVPreferences::sharedInstance()->checkStatusIntervalMinutes();
    return minutes >= 1 ? std::min<qint64>(minutes, 24 * 60) * 60 : 600;
}

bool OVServerStatusManager::checkRequired() const
{
    if (!OVPreferences::sharedInstance()->checkServerStatusEnabled())
        return false;
    if (m_internetReachability && m_internetReachability->status() != OVInternetReachabilityStatus::reachable)
        return false;
    const std::optional<OVServerStatus> stored = lastServerStatus();
    if (!stored || !stored->timeStamp().isValid())
        return true;
    // The age has to exceed the interval: at 600 s, an age of 600 gives false and 601 gives true.
    return stored->timeStamp().secsTo(OVClock::now()) > checkIntervalSeconds();
}

void OVServerStatusManager::checkStatusPeriodically()
{
    // In milliseconds, as the timer takes it. The comparison with m_timerIntervalMs brings a
    // changed preference into effect at the next call of this method: going from 10 minutes to 2
    // turns 600000 into 120000, and the timer is replaced.
    const qint64 interval = checkIntervalSeconds() * 1000;
    if (!m_timer || !m_timer->isActive() || m_timerIntervalMs != interval) {
        stopPeriodicCheck();
        OVLog::info(QStringLiteral("creating checkStatus timer"));
        m_timer = new OVClockTimer(this);
        m_timerIntervalMs = interval;
        connect(m_timer, &OVClockTimer::timeout, this, [this] {
            // Started again before the attempt, so that a tick at which no check is due still
            // leads to the next one.
            m_timer->start(m_timerIntervalMs);
            checkStatusTimer();
        });
        m_timer->start(interval);
    }
    checkStatusTimer();
}

void OVServerStatusManager::checkStatusTimer()
{
    if (!checkRequired())
        return;
    QPointer<OVServerStatusManager> self = this;
    OVDispatch::async([self] {
        if (self)
            self->checkStatus();
    });
}

void OVServerStatusManager::checkStatus()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Leaves before m_isCheckingStatus is set, because no completion would run on this path to
    // clear it.
    if (preferences->lastValidServerUrl().isEmpty() || preferences->signedInUser().isEmpty()) {
        OVLog::info(QStringLiteral("check server status cannot be executed because lastValidServerUrl is not set"));
        return;
    }
    if (m_isCheckingStatus)
        return;
    // Set before the request goes out. A requester that answers at once on the main thread runs
    // the completion before requestStatus returns; setting the flag afterwards would leave it true
    // and block later checks.
    m_isCheckingStatus = true;
    QPointer<OVServerStatusManager> self = this;
    if (!preferences->isOrvanta20()) {
        requestStatus(true, [self](bool) {
            if (self)
                self->m_isCheckingStatus = false;
        });
        return;
    }
    // The interval is set whatever the result, even when the manager is gone by then. The 2 makes
    // checkIntervalSeconds return 120, which a running timer takes up at the next
    // checkStatusPeriodically.
    checkStatusForOrvanta20ForAllModulesWithCompletionHandler([self](const std::optional<OVError> &) {
        OVPreferences::sharedInstance()->setCheckStatusIntervalMinutes(2);
        if (self)
            self->m_isCheckingStatus = false;
    });
}

namespace {
QString serverStatusManagerCountsText(const OVServerStatus &status)
{
    // QString::arg fills the lowest-numbered marker still left, so the order of the calls has to
    // follow %1 to %6.
    return QStringLiteral("library=%1 briefing=%2 eForms=%3 webLinks=%4 news=%5 environment=%6")
        .arg(status.newContentLibrary())
        .arg(status.newContentBriefing())
        .arg(status.newContentEForms())
        .arg(status.newContentWebLinks())
        .arg(status.newContentNewsTicker())
        .arg(status.newContentEnvironment());
}

// Writes the counts a module's answer told into the record.
void serverStatusManagerApplyCounts(OVServerStatus &status, const QHash<QString, qint64> &counts)
{
    using Setter = void (OVServerStatus::*)(qint64);
    // Built once, at the first call; C++ makes the initialisation of a local static thread-safe,
    // so answers handled on different threads can share it. A count reported under a name that is
    // missing here is passed over.
    static const QHash<QString, Setter> setters = {
        {QStringLiteral("newContentLibrary"), &OVServerStatus::setNewContentLibrary},
        {QStringLiteral("newContentEForms"), &OVServerStatus::setNewContentEForms},
        {QStringLiteral("newContentAppStore"), &OVServerStatus::setNewContentAppStore},
        {QStringLiteral("newContentWebLinks"), &OVServerStatus::setNewContentWebLinks},
        {QStringLiteral("newContentNewsTicker"), &OVServerStatus::setNewContentNewsTicker},
        {QStringLiteral("newContentBriefing"), &OVServerStatus::setNewContentBriefing},
        {QStringLiteral("newContentEnvironment"), &OVServerStatus::setNewContentEnvironment},
        {QStringLiteral("newContentNotices"), &OVServerStatus::setNewContentNotices},
        {QStringLiteral("newContentCrewMemo"), &OVServerStatus::setNewContentCrewMemo},
        {QStringLiteral("newContentStatusMessages"), &OVServerStatus::setNewContentStatusMessages},
    };
    // Counts the answer does not name stay as they are: with newContentBriefing 4 as the single
    // entry, the briefing count becomes 4 and the library count keeps its value.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (const auto setter = setters.constFind(it.key()); setter != setters.constEnd())
            (status.*(*setter))(it.value());
    }
}
} // namespace

void OVServerStatusManager::checkStatusForOrvanta20ForAllModulesWithCompletionHandler(
    std::function<void(const std::optional<OVError> &)> completion)
{
    if (!completion)
        completion = [](const std::optional<OVError> &) {};
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (!preferences->isOAuthEnabled() && !preferences->isKeycloakAuthEnabled()) {
        completion(OVUtilities::errorWithText(OVLocalizedString("OAuth is not enabled")));
        return;
    }
    QPointer<OVServerStatusManager> self = this;
    const TokenSource source = m_tokenSource ? m_tokenSource : TokenSource([](TokenCompletion done) {
        OVAuthenticationController::sharedAuthenticationController()->acquireTokenWithCompletionHandler(std::move(done));
    });
    source([self, completion](const std::optional<QString> &token, const std::optional<OVError> &error) {
            OVDispatch::async([self, completion, token, error] {
                // Without a usable token, or with the manager gone, no request is made. The
                // completion is called all the same, because checkStatus relies on it to clear
                // m_isCheckingStatus.
                if (error || !token || token->isEmpty() || !self) {
                    completion(error);
                    return;
                }
                self->executeCheckStatusForOrvanta20WithCompletionHandler(completion);
            });
    });
}

void OVServerStatusManager::executeCheckStatusForOrvanta20WithCompletionHandler(
    std::function<void(const std::optional<OVError> &)> completion)
{
    // Starts from the stored record, so a module without a request keeps its previous count.
    // Record and mutex are shared pointers because the answer handlers run on after this function
    // has returned.
    auto record = std::make_shared<OVServerStatus>(lastServerStatus().value_or(OVServerStatus()));
    auto recordMutex = std::make_shared<QMutex>();
    OVLog::info(QStringLiteral("statusBeforeCheck: %1").arg(serverStatusManagerCountsText(*record)));
    QPointer<OVServerStatusManager> self = this;
    // The modules that take part in synchronisations, each asked once.
    QList<QPointer<OVSynchronizeModule>> modules;
    for (OVSynchronizeModule *module : OVSynchronizationManager::shared()->synchronizeModules()) {
        if (module && !modules.contains(module))
            modules.append(module);
    }
    auto manager = std::make_shared<OVRequestManager>([self, record, recordMutex, completion](const std::optional<OVError> &error) {
        OVDispatch::async([self, record, recordMutex, completion, error] {
            // All or nothing: after an error the stored status stays as it was, even if some
            // modules have already written new counts into the copy.
            if (!error && self) {
                OVServerStatus checked;
                {
                    // Copied under the lock and stored after its release, so that the settings
                    // access and the notification in setLatestServerStatus do not hold up an
                    // answer handler.
                    QMutexLocker locker(recordMutex.get());
                    checked = *record;
                }
                self->setLatestServerStatus(checked);
                OVLog::info(QStringLiteral("finished cheking serverStatus with: %1").arg(serverStatusManagerCountsText(checked)));
            }
            completion(error);
        });
    });
    // Lives until this function returns. Without it a quick first answer could end the batch while
    // requests are still being added, and the completion would store a record that lacks the later
    // modules' counts.
    const OVDataTransferManager::BatchHold hold = manager->holdBatchEnd();
    // A fresh status-messages synchronizer first: its answer sets the record's messages.
    auto statusMessages = std::make_shared<OVStatusMessagesSynchronizer>();
    if (const std::optional<OVURLRequest> request = statusMessages->createCheckChangesRequest())
        manager->addWithRequest(*request, [statusMessages, record, recordMutex](const OVResponse &response) {
            OVResponse validated = response;
            if (validated.validate())
                return;
            QList<OVStatusMessage> messages;
            {
                // Locked for the read and again for the write, but not while the answer is parsed.
                // The write replaces the message list alone, so counts that other answers set in
                // the meantime are kept.
                QMutexLocker locker(recordMutex.get());
                messages = record->statusMessages();
            }
            statusMessages->handleCheckChangesResponseData(response.data(), &messages);
            QMutexLocker locker(recordMutex.get());
            record->setStatusMessages(messages);
        });
    for (const QPointer<OVSynchronizeModule> &module : modules) {
        const std::optional<OVURLRequest> request = module ? module->statusCheckRequest() : std::nullopt;
        if (!request)
            continue;
        manager->addWithRequest(*request, [module, record, recordMutex](const OVResponse &response) {
            OVResponse validated = response;
            if (validated.validate() || !module)
                return;
            QHash<QString, qint64> counts;
            module->takeStatusCheckAnswer(response.data(), counts);
            QMutexLocker locker(recordMutex.get());
            serverStatusManagerApplyCounts(*record, counts);
        });
    }
}

void OVServerStatusManager::stopPeriodicCheck()
{
    if (!m_timer)
        return;
    OVLog::info(QStringLiteral("invalidating checkStatus timer"));
    m_timer->stop();
    // deleteLater keeps the object valid until control is back in the event loop, so this method
    // may be called from within the timer's own tick.
    m_timer->deleteLater();
    m_timer = nullptr;
}

bool OVServerStatusManager::isPeriodicCheckRunning() const
{
    return m_timer && m_timer->isActive();
}

// Tells whether a first-generation check is possible, not whether one is due; age and reachability
// are the matter of checkRequired. With a second-generation server it is false, and the public
// checks below answer their handlers without a request.
bool OVServerStatusManager::isCheckRequired() const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // The signed-in user's name moves from the settings to the secret store at its first read,
    // so the session is asked as well.
    return !preferences->isOrvanta20() && !preferences->lastValidServerUrl().isEmpty()
        && (!preferences->user().isEmpty() || !OVSessionCredentials::current()->user().isEmpty());
}

void OVServerStatusManager::requestStatusFromServer(std::function<void(std::optional<OVServerStatus>)> done)
{
    OVLog::info(QStringLiteral("requesting server status.."));
    auto manager = std::make_shared<OVRequestManager>();
    manager->addWithRequest(OVRequestBuilder().checkStatusRequest(), [done = std::move(done)](OVResponse response) {
        std::optional<OVError> error = response.validate();
        std::optional<OVServerStatus> status;
        if (!error) {
            OVError reason;
            status = OVServerStatus::fromStatusDocument(response.data().value_or(QByteArray()), &reason);
            // Keeps the rule that the log line below depends on: whenever status is empty, error
            // holds a value and can be dereferenced.
            if (!status)
                error = reason;
        }
        if (!status) {
            OVLog::error(QStringLiteral("Check server status failed with error: %1").arg(error->description()));
        } else {
            OVLog::info(QStringLiteral("Check server status was successfully executed"));
            status->setTimeStamp(OVClock::now());
        }
        done(status);
    });
}

void OVServerStatusManager::requestStatus(bool keepInterval, std::function<void(bool)> done)
{
    QPointer<OVServerStatusManager> self = this;
    m_requester([self, keepInterval, done = std::move(done)](std::optional<OVServerStatus> status) {
        // A requester may answer on a transfer thread; the record and the settings are kept on
        // the main queue. An answer that is no status document never clears the stored record.
        auto keep = [self, keepInterval, done, status] {
            if (self && status) {
                // Stored before done is called: checkStatusWithBackgroundTask reads
                // latestServerStatus in its completion and would otherwise judge the previous
                // record.
                self->setLatestServerStatus(status);
                if (keepInterval)
                    OVPreferences::sharedInstance()->setCheckStatusIntervalMinutes(status->checkStatusIntervalMinutes());
            }
            if (done)
                done(status.has_value());
        };
        // On the main thread the work runs directly, so done may be called before requestStatus
        // returns. Without an application object there is no main thread to compare with, and the
        // work is queued.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            keep();
        else
            OVDispatch::async(std::move(keep));
    });
}

void OVServerStatusManager::checkStatusWithCompletionHandler(std::function<void(bool)> handler)
{
    if (!isCheckRequired()) {
        if (handler)
            handler(true);
        return;
    }
    requestStatus(true, std::move(handler));
}

void OVServerStatusManager::checkServerStatusWithCompletionHandler(std::function<void(OVBackgroundFetchResult)> handler)
{
    if (!isCheckRequired()) {
        if (handler)
            handler(OVBackgroundFetchResult::NoData);
        return;
    }
    requestStatus(true, [handler = std::move(handler)](bool succeeded) {
        if (handler)
            handler(succeeded ? OVBackgroundFetchResult::NewData : OVBackgroundFetchResult::Failed);
    });
}

void OVServerStatusManager::checkStatusWithBackgroundTask(const std::shared_ptr<OVBackgroundTask> &task,
                                                          std::function<void(bool)> handler)
{
    if (task)
        task->setExpirationHandler([] { OVLog::info(QStringLiteral("Server status check expired")); });
    if (!isCheckRequired()) {
        if (handler)
            handler(false);
        return;
    }
    QPointer<OVServerStatusManager> self = this;
    requestStatus(false, [self, handler = std::move(handler)](bool succeeded) {
        const std::optional<OVServerStatus> latest = self ? self->latestServerStatus() : std::nullopt;
        // Judged by the counts, not by a difference from the previous record: an unchanged record
        // with briefing count 2 gives true again. A failed request gives false even when an older
        // record has new content.
        const bool news = succeeded && latest && hasNewContent(*latest);
        if (handler)
            handler(news);
    });
}

// The last status is kept in the settings as a binary property list, so that it outlives the
// process; its new-content counts are shared with the app group when one is configured.
std::optional<OVServerStatus> OVServerStatusManager::lastServerStatus()
{
    const QVariant stored = OVPreferences::sharedInstance()->objectForKey(QStringLiteral("lastServerStatus"));
    if (!stored.isValid())
        return std::nullopt;
    // Prepared for a stored value that is not a byte array: neither the reader nor the decoder
    // runs then, and the log line below still has a reason to print.
    OVError error(OVError::appDomain(), 4864, QStringLiteral("Archive error"),
                  QStringLiteral("The stored value is not an archive"));
    std::optional<OVServerStatus> status;
    if (stored.typeId() == QMetaType::QByteArray) {
        const std::optional<QVariant> archive = OVPropertyList::read(stored.toByteArray(), &error);
        if (archive && archive->typeId() == QMetaType::QVariantMap)
            status = OVServerStatus::initWithCoder(archive->toMap(), &error);
    }
    if (!status)
        OVLog::info(QStringLiteral("LastServerStatus could not be unarchived with error: %1").arg(error.description()));
    return status;
}

void OVServerStatusManager::setLastServerStatus(const std::optional<OVServerStatus> &status)
{
    const QString key = QStringLiteral("lastServerStatus");
    if (!status) {
        OVPreferences::sharedInstance()->resetValueForKey(key);
        return;
    }
    OVError error;
    const QByteArray data = OVPropertyList::write(status->encodeWithCoder(), OVPropertyList::Format::Binary, &error);
    // A binary property list has at least its header, so empty data means that writing failed. The
    // value stored earlier then stays in place.
    if (data.isEmpty()) {
        OVLog::info(QStringLiteral("LastServerStatus could not be archivedObjectOfClass with error: %1").arg(error.description()));
        return;
    }
    OVPreferences::sharedInstance()->setObject(data, key);
    const QString group = OVPreferences::sharedInstance()->appGroupName();
    if (group.isEmpty())
        return;
    // The group name comes from configuration and names a settings file.
    if (!OVSafePath::isSafeComponent(group)) {
        OVLog::warning(QStringLiteral("Setting appGroupName is not a usable name; new-content counts not shared"));
        return;
    }
    OVUserDefaults *suite = OVUserDefaults::suiteNamed(group);
    if (!suite)
        return;
    // Five counts are shared, under names that do not follow the record's properties: the library
    // count goes to NCDocumentationKey. A reader in the app group has to use exactly these keys.
    suite->setInteger(status->newContentNewsTicker(), QStringLiteral("NCNewsKey"));
    suite->setInteger(status->newContentBriefing(), QStringLiteral("NCBriefingKey"));
    suite->setInteger(status->newContentLibrary(), QStringLiteral("NCDocumentationKey"));
    suite->setInteger(status->newContentEForms(), QStringLiteral("NCEFormKey"));
    suite->setInteger(status->newContentWebLinks(), QStringLiteral("NCWeblinkKey"));
    if (!suite->synchronize())
        OVLog::error(QStringLiteral("The settings could not be written to %1").arg(suite->filePath()));
}
