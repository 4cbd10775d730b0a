/*
 * Holds a request under a single-shot timer and, when that fires, moves it to the delivered list,
 * offers it to the desktop's notification service over D-Bus, emits the signal and calls the
 * delegate, in that order. The number the service returns is kept beside the request's identifier,
 * so that a close or a click reported later as a bus signal leads back to the delivered request.
 * The delegate is not owned and may be null; whoever sets it must unset it before destroying it.
 */
#include "platform/application/OVUserNotificationCenter.h"

#include "platform/application/OVSessionBus_p.h"
#include "platform/application/OVUserNotificationCenterDelegate.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QTimer>

namespace {

// Names both the bus service and its interface, which are spelled alike, so the calls below pass
// it twice.
const char *const notificationService = "org.freedesktop.Notifications";
const char *const kPath = "/org/freedesktop/Notifications";

}

OVUserNotificationCenter *OVUserNotificationCenter::currentNotificationCenter()
{
    // The constructor is private, so the creating lambda is written inside a member, where it may
    // call it.
    return OVSharedInstance<OVUserNotificationCenter>::get([] { return new OVUserNotificationCenter; });
}

void OVUserNotificationCenter::resetCurrentNotificationCenter()
{
    OVSharedInstance<OVUserNotificationCenter>::reset();
}

OVUserNotificationCenter::OVUserNotificationCenter() = default;

void OVUserNotificationCenter::requestAuthorization(std::function<void(bool, std::optional<OVError>)> completion)
{
    if (completion)
        completion(true, std::nullopt);
}

void OVUserNotificationCenter::addNotificationRequest(const OVNotificationRequest &request)
{
    auto old = m_pending.find(request.identifier);
    if (old != m_pending.end()) {
        old->second->deleteLater();
        m_pending.erase(old);
    }
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // A negative interval becomes 0, which fires on the next pass of the event loop, not inside
    // this call; 1.5 seconds gives 1500 ms.
    timer->setInterval(static_cast<int>(std::max(0.0, request.timeInterval) * 1000));
    const QString identifier = request.identifier;
    // The lambda holds the identifier, not the request: deliver() looks the request up again and
    // does nothing if it is no longer pending.
    connect(timer, &QTimer::timeout, this, [this, identifier] { deliver(identifier); });
    m_pending.insert(identifier, qMakePair(request, timer));
    timer->start();
}

QList<OVNotificationRequest> OVUserNotificationCenter::pendingNotificationRequests() const
{
    // The order is that of the hash, not the order in which requests were added or fall due.
    QList<OVNotificationRequest> requests;
    for (const auto &entry : m_pending)
        requests.append(entry.first);
    return requests;
}

void OVUserNotificationCenter::getDeliveredNotifications(std::function<void(QList<OVNotificationRequest>)> completion) const
{
    // Called before this method returns, with the list as it stands now.
    if (completion)
        completion(m_delivered);
}

void OVUserNotificationCenter::deliver(const QString &identifier)
{
    auto it = m_pending.find(identifier);
    if (it == m_pending.end())
        return;
    // A copy, since the erase below destroys the hash entry that it points into.
    const OVNotificationRequest request = it->first;
    // This runs inside the timer's own timeout signal, so the timer, and the lambda that owns the
    // identifier passed in, must outlive the call; a plain delete would destroy both under it.
    it->second->deleteLater();
    m_pending.erase(it);
    // An earlier delivery with the same identifier gives way here, not when the new request is
    // added, so it stays listed until the new one is due.
    m_delivered.erase(std::remove_if(m_delivered.begin(), m_delivered.end(),
                                     [&](const OVNotificationRequest &r) { return r.identifier == identifier; }),
                      m_delivered.end());
    // Listed before anyone is told, so that a receiver of the signal or the delegate already finds
    // it among the delivered.
    m_delivered.append(request);
    showOnDesktop(request);
    Q_EMIT notificationDelivered(request);
    if (m_delegate)
        m_delegate->willPresentNotification(request, [](int) {});
}

void OVUserNotificationCenter::showOnDesktop(const OVNotificationRequest &request)
{
    if (!ovSessionServiceRuns(QString::fromLatin1(notificationService)))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Subscribed once for the life of the object, as a second connection would run each slot twice
    // per signal, and before the first Notify, so that no answer to it is missed.
    if (!m_listening) {
        m_listening = true;
        bus.connect(QString::fromLatin1(notificationService), QString::fromLatin1(kPath), QString::fromLatin1(notificationService),
                    QStringLiteral("NotificationClosed"), this, SLOT(desktopNotificationClosed(quint32, quint32)));
        bus.connect(QString::fromLatin1(notificationService), QString::fromLatin1(kPath), QString::fromLatin1(notificationService),
                    QStringLiteral("ActionInvoked"), this, SLOT(desktopActionInvoked(quint32, QString)));
    }
    QDBusInterface notifications(QString::fromLatin1(notificationService), QString::fromLatin1(kPath), QString::fromLatin1(notificationService), bus);
    QVariantMap hints;
    if (!request.categoryIdentifier.isEmpty())
        hints.insert(QStringLiteral("category"), request.categoryIdentifier);
    if (!request.defaultSound)
        hints.insert(QStringLiteral("suppress-sound"), true);
    // The 0 asks for a new bubble instead of replacing one, and -1 leaves its duration to the
    // service. The action list goes in pairs of key and label; "default" is the key reported for a
    // click on the bubble itself.
    QDBusReply<quint32> reply = notifications.call(QStringLiteral("Notify"), QStringLiteral("Orvanta"), quint32(0),
                                                   QStringLiteral("orvanta"), request.title, request.body,
                                                   QStringList{QStringLiteral("default"), QStringLiteral("Open")},
                                                   hints, qint32(-1));
    if (reply.isValid())
        m_desktopIds.insert(reply.value(), request.identifier);
    else
        OVLog::info(QStringLiteral("Desktop notification not shown: ") + reply.error().message());
}

void OVUserNotificationCenter::desktopNotificationClosed(quint32 id, quint32)
{
    // An id not recorded here gives an empty string and is ignored; taking it also drops the
    // entry, as a closed bubble sends nothing more.
    const QString identifier = m_desktopIds.take(id);
    if (!identifier.isEmpty())
        removeDeliveredNotifications({identifier});
}

void OVUserNotificationCenter::desktopActionInvoked(quint32 id, const QString &)
{
    // Looked up without removing it, since the close signal that may follow still needs the entry.
    openDeliveredNotification(m_desktopIds.value(id));
}

void OVUserNotificationCenter::openDeliveredNotification(const QString &identifier)
{
    // Opening leaves the request in the list. The const view keeps the loop from detaching the
    // list's shared data.
    for (const OVNotificationRequest &request : std::as_const(m_delivered)) {
        if (request.identifier == identifier) {
            if (m_delegate)
                m_delegate->didReceiveNotificationResponse(request, [] {});
            return;
        }
    }
}

void OVUserNotificationCenter::removeDeliveredNotifications(const QStringList &identifiers)
{
    m_delivered.erase(std::remove_if(m_delivered.begin(), m_delivered.end(),
                                     [&](const OVNotificationRequest &r) { return identifiers.contains(r.identifier); }),
                      m_delivered.end());
}

void OVUserNotificationCenter::removeAllDeliveredNotifications()
{
    m_delivered.clear();
}
