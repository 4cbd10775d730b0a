/*
 * Feeds the message store from two entry points: a remote notification's dictionary handed in by
 * the caller, and the server-status notification that the constructor subscribes to. Both leave
 * early when the preferences report the second generation, work on the shared persistency's
 * managed object context and save once at their end. The remote path then emits its signal and
 * presents the alert; the status path does neither and uses message identifiers to recognise what
 * is already stored.
 */
#include "news/OVNotificationHandler.h"

#include "core/OVAlertPresenter.h"
#include "model/CoreDataHelper.h"
#include "model/Message.h"
#include "model/MessageAttachment.h"
#include "model/OVPersistency.h"
#include "module/OVServerStatusNames.h"
#include "news/OVNewsSyncHooks.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

OVNotificationHandler::OVNotificationHandler(QObject *parent) : QObject(parent)
{
    OVNotificationCenter::defaultCenter()->addObserver(this, OVServerStatusNames::serverStatusChangedNotification(),
                                                       [this](const OVNotification &) { handleServerStatusDidChange(); });
}

OVNotificationHandler::~OVNotificationHandler() = default;

QString OVNotificationHandler::alertTextOfUserInfo(const QVariantMap &userInfo)
{
    const QVariant aps = userInfo.value(QStringLiteral("aps"));
    if (aps.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant alert = aps.toMap().value(QStringLiteral("alert"));
    // The exact type is required because toString() would also convert a number: an alert of 7
    // gives an empty text here, not "7".
    return alert.typeId() == QMetaType::QString ? alert.toString() : QString();
}

void OVNotificationHandler::handleRemoteNotificationWithUserInfo(const QVariantMap &userInfo)
{
    const QString text = alertTextOfUserInfo(userInfo);
    if (text.isEmpty() || OVPreferences::sharedInstance()->isOrvanta20())
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    Message *message = context ? Message::insertMessageIntoContext(context) : nullptr;
    if (!message)
        return;
    // No ovUIID is set on this path, so the identifier lookup of the status path has nothing to
    // match this message by.
    message->setText(text);
    message->setIsNew(true);
    message->setIsHidden(false);
    message->setType(0);
    // The save comes before the signal and the alert, so a directly connected slot runs only after
    // it.
    OVPersistency::sharedPersistency()->saveContext();
    Q_EMIT messageReceived(text);
    OVAlertPresenter::presentMessageAlertOnTop();
}

void OVNotificationHandler::handleServerStatusDidChange()
{
    if (OVPreferences::sharedInstance()->isOrvanta20()
        || !OVSeams::filled(OVNewsSyncHooks::shared().lastStatusMessages, "OVNewsSyncHooks::lastStatusMessages"))
        return;
    const std::optional<QList<OVStatusMessage>> messages = OVNewsSyncHooks::shared().lastStatusMessages();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    // An absent list ends here, while an empty one passes and reaches the save without having
    // changed anything.
    if (!messages || !context)
        return;
    for (const OVStatusMessage &status : *messages) {
        if (status.messageID().isEmpty())
            continue;
        // Only the mark of a known message changes. One inserted as new at the first status change
        // loses the mark at the next change that still lists it, and keeps its text, title and
        // attachments.
        if (Message *stored = CoreDataHelper::messageForMessageId(status.messageID(), context)) {
            stored->setIsNew(false);
            continue;
        }
        // A body that is no Base64 of UTF-8 text would show nothing readable: skipped.
        if (status.base64Text().isNull() || !status.text()) {
            OVLog::warning(QStringLiteral("Status message %1 has no readable text: not stored").arg(status.messageID()));
            continue;
        }
        Message *message = Message::insertMessageIntoContext(context);
        if (!message)
            continue;
        message->setOvUIID(status.messageID());
        // The Base64 form is stored; the decoded text served only the check above. Type 1 goes
        // with such bodies, type 0 with plain ones.
        message->setText(status.base64Text());
        message->setTitle(status.title());
        message->setCreated(status.created());
        message->setIsNew(true);
        message->setIsHidden(false);
        message->setType(1);
        const QVariantMap attachments = status.attachments();
        // Attachments are created only together with their message, since a stored message has
        // already left the loop.
        for (auto it = attachments.cbegin(); it != attachments.cend(); ++it) {
            MessageAttachment *attachment = MessageAttachment::insertNewObjectInContext(context);
            if (!attachment)
                continue;
            attachment->setGuid(it.key());
            attachment->setType(it.value().toString());
            message->addAttachmentsObject(attachment);
        }
    }
    OVPersistency::sharedPersistency()->saveContext();
}
