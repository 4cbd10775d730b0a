#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// Turns a remote notification into a stored message of the message centre.
class OVNotificationHandler : public QObject
{
    Q_OBJECT
public:
    explicit OVNotificationHandler(QObject *parent = nullptr) : QObject(parent) {}

    // The alert text of the "aps" dictionary's "alert", when there is one, becomes a new message.
    void handleRemoteNotificationWithUserInfo(const QVariantMap &userInfo);

    static QString alertTextOfUserInfo(const QVariantMap &userInfo);

Q_SIGNALS:
    // A new message arrived; the message centre stores it and shows its banner.
    void messageReceived(const QString &text);
};
