#pragma once

#include "platform/application/OVNotificationRequest.h"
#include "platform/foundation/OVError.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class OVUserNotificationCenterDelegate;
class QTimer;

// Local notifications. Where the desktop runs a notification service (org.freedesktop.Notifications
// on the session bus) a delivered notification is shown there as well; in every case it is kept
// in the delivered list until it is removed or the desktop reports it closed, and it reaches the
// in-app path (the delegate's willPresentNotification and the delivered signal), which shows it
// inside the window. Remote push notifications do not exist on this platform.
class OVUserNotificationCenter : public QObject
{
    Q_OBJECT
public:
    static OVUserNotificationCenter *currentNotificationCenter();
    static void resetCurrentNotificationCenter();

    void setDelegate(OVUserNotificationCenterDelegate *delegate) { m_delegate = delegate; }
    OVUserNotificationCenterDelegate *delegate() const { return m_delegate; }

    // Always granted: a desktop asks nobody for permission to show a notification.
    void requestAuthorization(std::function<void(bool granted, std::optional<OVError> error)> completion);
    // A request with an identifier that is pending or delivered replaces that one.
    void addNotificationRequest(const OVNotificationRequest &request);
    void getDeliveredNotifications(std::function<void(QList<OVNotificationRequest>)> completion) const;
    QList<OVNotificationRequest> deliveredNotifications() const { return m_delivered; }
    QList<OVNotificationRequest> pendingNotificationRequests() const;
    void removeDeliveredNotifications(const QStringList &identifiers);
    void removeAllDeliveredNotifications();
    // The user opened a delivered notification (the desktop's action, or the in-app banner).
    void openDeliveredNotification(const QString &identifier);

Q_SIGNALS:
    void notificationDelivered(const OVNotificationRequest &request);

private Q_SLOTS:
    void desktopNotificationClosed(quint32 id, quint32 reason);
    void desktopActionInvoked(quint32 id, const QString &action);

private:
    OVUserNotificationCenter();
    void deliver(const QString &identifier);
    void showOnDesktop(const OVNotificationRequest &request);

    OVUserNotificationCenterDelegate *m_delegate = nullptr;
    QHash<QString, QPair<OVNotificationRequest, QTimer *>> m_pending;
    QList<OVNotificationRequest> m_delivered;
    QHash<quint32, QString> m_desktopIds;
    bool m_listening = false;
};
