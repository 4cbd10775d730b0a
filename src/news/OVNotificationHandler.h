#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// Turns what a first-generation server announces into stored messages of the message centre: the
// text alert of a remote notification becomes a new plain-text message (type 0) and raises the
// top banner; the status messages of a changed server status become messages of type 1 (Base64
// body, attachments), a message already stored only losing its "new" mark. With a
// second-generation server it stores nothing: the status messages synchronizer does.
class OVNotificationHandler : public QObject
{
    Q_OBJECT
public:
    // Listens for "serverStatusChanged".
    explicit OVNotificationHandler(QObject *parent = nullptr);
    ~OVNotificationHandler() override;

    // The "aps" dictionary's "alert", when it is a text, becomes a new message (every call
    // stores one); any other alert stores nothing and raises nothing.
    void handleRemoteNotificationWithUserInfo(const QVariantMap &userInfo);
    // Stores the stored server status's messages.
    void handleServerStatusDidChange();

    // The text alert of a user info; empty for none or an alert of another kind.
    static QString alertTextOfUserInfo(const QVariantMap &userInfo);

Q_SIGNALS:
    // A remote notification's text was stored.
    void messageReceived(const QString &text);
};
