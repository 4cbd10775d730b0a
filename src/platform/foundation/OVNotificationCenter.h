#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>

// One posted notification: its name as the app spells it ("serverStatusChanged",
// "OVUserDidLoginNotification", ...), the posting object (may be null) and the user info. Some
// notifications carry a value as their object instead (a confirmed version's object identifier,
// a user name): it is in value, and object is null.
struct OVNotification
{
    QString name;
    QObject *object = nullptr;
    QVariantMap userInfo;
    QVariant value;
};

// The app-wide notification centre. Observers are tied to an owner QObject and removed
// automatically when it goes. Delivery is synchronous on the poster's thread, or queued to the
// GUI thread for observers added with addMainQueueObserver / notifications posted with
// postNotificationOnMainQueue.
class OVNotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const OVNotification &)>;

    static OVNotificationCenter *defaultCenter();

    // An empty name observes every notification; a non-null sender filters by posting object.
    // A null owner keeps the observer until removeObserver(token). Returns a token (> 0) for
    // removeObserver(int). Handlers may add or remove observers, their own included.
    // Main-queue observers are called at once when the post happens on the GUI thread and queued
    // to it otherwise.
    int addObserver(QObject *owner, const QString &name, Handler handler, QObject *sender = nullptr);
    int addMainQueueObserver(QObject *owner, const QString &name, Handler handler, QObject *sender = nullptr);
    void removeObserver(int token);
    void removeObserver(QObject *owner);
    void removeObserver(QObject *owner, const QString &name);

    void postNotification(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = {});
    void postNotification(const OVNotification &notification);
    // Posts a notification whose object is a value; observers filtering by sender never receive it.
    void postNotificationWithValue(const QString &name, const QVariant &value, const QVariantMap &userInfo = {});
    void postNotificationOnMainQueue(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = {});

private:
    struct Entry
    {
        QPointer<QObject> owner;
        bool hasOwner = false;
        QMetaObject::Connection ownerConnection;
        QString name;
        QPointer<QObject> sender;
        bool hasSender = false;
        bool mainQueue = false;
        std::shared_ptr<Handler> handler;
    };
    int add(QObject *owner, const QString &name, Handler handler, QObject *sender, bool mainQueue);
    void removeMatching(QObject *owner, const QString *name);
    bool isRegistered(int token) const;

    mutable QMutex m_mutex;
    std::map<int, Entry> m_entries;
    int m_nextToken = 1;
};
