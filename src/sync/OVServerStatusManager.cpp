#include "sync/OVServerStatusManager.h"

#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVResponse.h"
#include "network/OVSessionCredentials.h"

#include "news/OVNotificationHandler.h"
#include "platform/application/OVBackgroundTask.h"
#include "platform/files/OVSafePath.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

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

OVServerStatusManager::OVServerStatusManager() : m_notificationHandler(std::make_unique<OVNotificationHandler>())
{
    m_requester = &OVServerStatusManager::requestStatusFromServer;
    OVNotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("OVUserWillLogoutNotification"),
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
    setLastServerStatus(std::nullopt);
}

OVServerStatusManager::~OVServerStatusManager() = default;

void OVServerStatusManager::setLatestServerStatus(const std::optional<OVServerStatus> &status)
{
    const std::optional<OVServerStatus> stored = lastServerStatus();
    const bool same = (!status && !stored) || (status && stored && status->isEqual(*stored));
    m_latestServerStatus = status;
    if (same)
        return;
    if (m_latestServerStatus)
        m_latestServerStatus->setTimeStamp(OVClock::now());
    setLastServerStatus(m_latestServerStatus);
    OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(QStringLiteral("serverStatusChanged"));
}

void OVServerStatusManager::checkStatusPeriodically()
{
    stopPeriodicCheck();
    const qint64 minutes = OVPreferences::sharedInstance()->checkStatusIntervalMinutes();
    if (minutes <= 0)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(static_cast<int>(std::min<qint64>(minutes, 24 * 60) * 60 * 1000));
    connect(m_timer, &QTimer::timeout, this, [this] { checkStatusWithCompletionHandler({}); });
    m_timer->start();
}

void OVServerStatusManager::stopPeriodicCheck()
{
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
}

bool OVServerStatusManager::isPeriodicCheckRunning() const
{
    return m_timer && m_timer->isActive();
}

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
                self->setLatestServerStatus(status);
                if (keepInterval)
                    OVPreferences::sharedInstance()->setCheckStatusIntervalMinutes(status->checkStatusIntervalMinutes());
            }
            if (done)
                done(status.has_value());
        };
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
        const bool news = succeeded && self && self->m_latestServerStatus && hasNewContent(*self->m_latestServerStatus);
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
    suite->setInteger(status->newContentNewsTicker(), QStringLiteral("NCNewsKey"));
    suite->setInteger(status->newContentBriefing(), QStringLiteral("NCBriefingKey"));
    suite->setInteger(status->newContentLibrary(), QStringLiteral("NCDocumentationKey"));
    suite->setInteger(status->newContentEForms(), QStringLiteral("NCEFormKey"));
    suite->setInteger(status->newContentWebLinks(), QStringLiteral("NCWeblinkKey"));
    if (!suite->synchronize())
        OVLog::error(QStringLiteral("The settings could not be written to %1").arg(suite->filePath()));
}
