#pragma once

#include "module/OVSynchronizer.h"

#include <QByteArray>
#include <QList>
#include <optional>

class Message;
class OVManagedObjectContext;
class OVStatusMessage;

// Mirrors the second-generation server's notifications ("notifications" on the notification
// service, kept as notification.json in the private folder) into Message entities of type 1
// (Base64 body) with their attachments: each listed record updates the message of its guid or
// inserts one (new, not hidden, dated by its "created_at" when it has one), its references
// replacing the message's attachments; every stored message the list no longer names is deleted,
// hidden ones and those of other types included.
//
// A fresh instance serves one server changes check; it is no module of a synchronisation run.
// The parse is part of the metadata run: a document that is no JSON, or has no "notifications"
// list, fails the run and changes nothing, so the release id is kept and the next check reads
// the list again.
class OVStatusMessagesSynchronizer : public OVSynchronizer
{
    Q_OBJECT
public:
    explicit OVStatusMessagesSynchronizer(QObject *parent = nullptr);
    ~OVStatusMessagesSynchronizer() override;

    // Notification lists larger than this are refused before parsing.
    static constexpr qint64 notificationsSizeLimit = 8 * 1024 * 1024;

    QString name() const override { return QStringLiteral("OVStatusMessagesSynchronizer"); }
    // From now on every sign-out removes the stored release id, whether an instance lives then
    // or not (the app installs it at start; every instance does too).
    static void forgetReleaseIDAtEverySignOut();
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("recentNotificationReleaseID"); }

    // GET notifications?dryRun=true on the notification service; none without a usable server.
    std::optional<OVURLRequest> baseRequest() const override;
    QUrl metadataFileURL() const override;
    std::optional<QUrl> serverURL() const override;
    std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &progress) override;

    // The first generation's check of a second-generation server hands over the body of this
    // service's change check and the status messages of the record it fills: without a body they
    // are emptied; a body is read as a notification list into the store (saved), and a body that
    // is no JSON empties them too.
    void handleCheckChangesResponseData(const std::optional<QByteArray> &data, QList<OVStatusMessage> *statusMessages);

    // The mirroring into the context (on its queue); the given status messages are emptied when
    // the data is no JSON. Saves nothing.
    std::optional<OVError> parseNotificationsInContext(const QByteArray &data, OVManagedObjectContext *context,
                                                       QList<OVStatusMessage> *statusMessages = nullptr);
};
