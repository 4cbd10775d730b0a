/*
 * Fetches the server's notification list and brings the stored messages into line with it. The
 * inherited metadata run enters through parseMetadata, the change check through
 * handleCheckChangesResponseData, and both hand the data to parseNotificationsInContext with the
 * child context. That method does not save; the change check saves or rolls back itself. Messages
 * are matched by guid, and deletion waits until the whole list has been read.
 */
#include "news/OVStatusMessagesSynchronizer.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Message.h"
#include "model/MessageAttachment.h"
#include "model/OVPersistency.h"
#include "network/OVRequestBuilder.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "platform/store/OVManagedObjectContext.h"
#include "news/OVStatusMessage.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <nlohmann/json.hpp>

namespace {

QString ovStatusMessagesText(const nlohmann::json &record, const char *key)
{
    // The fallback for a missing member or one of another kind is an empty but non-null text,
    // unlike a null QString, which stands for an absent value.
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString(QLatin1String(""));
}

// The references of a record that name both a guid and a type, in order; a later one with the
// same guid gives its type.
QList<QPair<QString, QString>> ovStatusMessagesReferences(const nlohmann::json &record)
{
    QList<QPair<QString, QString>> references;
    const auto list = record.find("references");
    if (list == record.end() || !list->is_array())
        return references;
    for (const nlohmann::json &reference : *list) {
        if (!reference.is_object())
            continue;
        const QString guid = ovStatusMessagesText(reference, "guid");
        const QString type = ovStatusMessagesText(reference, "type");
        if (guid.isEmpty() || type.isEmpty())
            continue;
        // A repeated guid keeps its first position and takes the last type: a/pdf, b/txt, a/doc
        // gives a/doc, b/txt. The attachments built from this list therefore have distinct guids.
        bool replaced = false;
        for (QPair<QString, QString> &known : references) {
            if (known.first == guid) {
                known.second = type;
                replaced = true;
            }
        }
        if (!replaced)
            references.append({guid, type});
    }
    return references;
}

} // namespace

OVStatusMessagesSynchronizer::OVStatusMessagesSynchronizer(QObject *parent) : OVSynchronizer(parent)
{
    forgetReleaseIDAtEverySignOut();
}

void OVStatusMessagesSynchronizer::forgetReleaseIDAtEverySignOut()
{
    // One observer for the process: the instances live for one check each, so none of them may
    // be there when the crew member signs out, and the next user's first check must not carry
    // the last user's stamp.
    static QObject *const observer = [] {
        // The owner has no parent and is not deleted, so it outlives every synchronizer. The
        // function-local static is initialised once, which makes later calls add no second
        // observer.
        auto *owner = new QObject;
        OVNotificationCenter::defaultCenter()->addObserver(owner, QStringLiteral("OVUserDidLogoutNotification"), [](const OVNotification &) {
            OVPreferences::sharedInstance()->resetValueForKey(QStringLiteral("recentNotificationReleaseID"));
        });
        return owner;
    }();
    Q_UNUSED(observer);
}

OVStatusMessagesSynchronizer::~OVStatusMessagesSynchronizer() = default;

std::optional<QUrl> OVStatusMessagesSynchronizer::serverURL() const
{
    return moduleServiceURL(QStringLiteral("notification"));
}

QUrl OVStatusMessagesSynchronizer::metadataFileURL() const
{
    return QUrl::fromLocalFile(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("notification.json")));
}

std::optional<OVURLRequest> OVStatusMessagesSynchronizer::baseRequest() const
{
    const std::optional<QUrl> service = serverURL();
    if (!service)
        return std::nullopt;
    const std::optional<QUrl> address =
        url(OVRequestBuilder::urlByAppendingPathSegments(*service, QStringLiteral("notifications")).value_or(QUrl()),
            {{QStringLiteral("dryRun"), QStringLiteral("true")}});
    if (!address)
        return std::nullopt;
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(accessToken());
    request.setHttpMethod(QStringLiteral("GET"));
    request.setUrl(*address);
    return request;
}

std::optional<OVError> OVStatusMessagesSynchronizer::parseMetadata(const QByteArray &data, const ProgressHandler &)
{
    return parseNotificationsInContext(data, childManagedObjectContext());
}

void OVStatusMessagesSynchronizer::handleCheckChangesResponseData(const std::optional<QByteArray> &data, QList<OVStatusMessage> *statusMessages)
{
    // An absent body leaves the store alone; one that is present but empty goes on to the parse.
    if (!data) {
        if (statusMessages)
            statusMessages->clear();
        return;
    }
    OVManagedObjectContext *context = childManagedObjectContext();
    // The block captures its surroundings by reference, which relies on this call waiting until
    // the block has ended.
    context->performBlockAndWait([&] {
        // A returned error makes the optional true. The parse fails only before its first change,
        // so the rollback drops whatever else was pending in the child context.
        if (parseNotificationsInContext(*data, context, statusMessages)) {
            context->rollback();
            return;
        }
        OVError saveError;
        if (!OVPersistency::sharedPersistency()->saveChildContext(context, &saveError))
            OVLog::error(QStringLiteral("Status messages could not be saved: ") + saveError.description());
    });
}

// Validates the document, then applies the records one by one, then deletes what no record
// matched. Both error returns come before the first change to an entity, so a refused document
// leaves the context as it was. An empty result stands for a completed parse, a cancelled one and
// a null context alike; a caller that must tell them apart has to look at the state.
std::optional<OVError> OVStatusMessagesSynchronizer::parseNotificationsInContext(const QByteArray &data, OVManagedObjectContext *context,
                                                                                 QList<OVStatusMessage> *statusMessages)
{
    if (syncState() == OVSyncStateCancelled || !context)
        return std::nullopt;
    OVError jsonError;
    // The size is tested first so that an oversized list never reaches the parser. The limit
    // itself is allowed: 8388608 bytes pass, 8388609 are refused.
    const bool tooLarge = data.size() > notificationsSizeLimit;
    const std::optional<nlohmann::json> document = tooLarge ? std::nullopt : parseMetadataJSON(data, &jsonError);
    if (tooLarge)
        jsonError = OVUtilities::errorWithText(QStringLiteral("The notification list has %1 bytes, more than %2").arg(data.size()).arg(notificationsSizeLimit));
    if (!document) {
        // The returned error carries only the general text; the detail in jsonError, be it the
        // size or the parser's message, goes to the log.
        const OVError error = OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"), OVLocalizedString("JSON file could not be parsed"));
        setError(error);
        if (statusMessages)
            statusMessages->clear();
        OVLog::error(QStringLiteral("Status messages: the notification list is no JSON: ") + jsonError.description());
        return error;
    }
    const auto list = document->is_object() ? document->find("notifications") : document->end();
    // The is_object test must come first, as the iterator is the end iterator for any other
    // document. An empty list is valid: {"notifications": []} passes, and the final loop then
    // deletes every stored message.
    if (!document->is_object() || list == document->end() || !list->is_array()) {
        // Without the list nothing tells which messages are gone: nothing is deleted.
        const OVError error = OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"),
                                                          OVLocalizedString("JSON structure is invalid: 'notifications' field missing"));
        setError(error);
        OVLog::error(QStringLiteral("Status messages: the answer has no 'notifications' list"));
        return error;
    }

    // The stored messages, read once: a list of thousands is not looked up one query at a time.
    const QList<OVManagedObject *> storedObjects = CoreDataHelper::getObjectsForEntity(Message::entityName(), QString(), true, context);
    // When several stored messages share a guid, the first one fetched enters the map. The others
    // can never be matched and are deleted at the end.
    QHash<QString, Message *> stored;
    for (OVManagedObject *object : storedObjects) {
        auto *message = static_cast<Message *>(object);
        if (!stored.contains(message->ovUIID()))
            stored.insert(message->ovUIID(), message);
    }
    // Holds the message each guid was resolved to in this parse, including inserted ones that the
    // stored map does not know. A guid listed twice thus reaches the same message, and the later
    // record's values win. The final loop also decides by this map what stays.
    QHash<QString, Message *> applied;
    for (const nlohmann::json &record : *list) {
        // Leaving here must skip the deletion: messages named only by records not yet read are
        // missing from the applied map and would look gone.
        if (syncState() == OVSyncStateCancelled)
            return std::nullopt;
        const auto guidValue = record.is_object() ? record.find("guid") : record.end();
        // A record without a text guid is passed over and does not fail the parse.
        if (!record.is_object() || guidValue == record.end() || !guidValue->is_string())
            continue;
        const QString guid = QString::fromStdString(guidValue->get<std::string>());
        Message *message = applied.value(guid);
        if (!message)
            message = stored.value(guid);
        if (!message) {
            message = Message::insertMessageIntoContext(context);
            if (!message)
                continue;
            message->setOvUIID(guid);
            // These marks, the type and the date are set only at insertion, so a later read of the
            // same record does not turn a read message new again or bring a hidden one back.
            message->setIsNew(true);
            message->setIsHidden(false);
            message->setType(1);
            const QString created = OVDateFormatter::synchronizerDateFormatter(ovStatusMessagesText(record, "created_at"));
            // A record without a readable date stays undated.
            if (!created.isEmpty())
                message->setCreated(OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(created));
        }
        const QString text = OVUtilities::base64FromString(ovStatusMessagesText(record, "message"));
        const QString title = ovStatusMessagesText(record, "title");
        // The setter is called only for a difference. The null test is needed because == takes
        // null and empty as equal; without it a null text would never be replaced by an empty one.
        if (message->text() != text || message->text().isNull())
            message->setText(text);
        if (message->title() != title || message->title().isNull())
            message->setTitle(title);
        // The record carries the message's whole set of references; an unchanged set stays.
        const QList<QPair<QString, QString>> references = ovStatusMessagesReferences(record);
        // Within this iteration the name hides the map of stored messages; here it means the guid
        // and type pairs the message has now. Sets are compared, so a different order alone is no
        // change.
        QSet<QPair<QString, QString>> stored;
        for (MessageAttachment *attachment : message->attachments())
            stored.insert({attachment->guid(), attachment->type()});
        // The size test catches duplicates that the set folds together: two attachments a/pdf give
        // a set of one, which equals a single listed reference, but 1 is not 2 and the attachments
        // are rebuilt.
        if (stored == QSet<QPair<QString, QString>>(references.cbegin(), references.cend()) && stored.size() == message->attachments().size()) {
            // The message must be noted here too, or the final loop would delete it for having
            // unchanged attachments.
            applied.insert(guid, message);
            continue;
        }
        // A changed set is replaced whole, not patched. Each old attachment is taken off the
        // message and also deleted from the context, as it is an entity of its own.
        for (MessageAttachment *attachment : message->attachments()) {
            message->removeAttachmentsObject(attachment);
            context->deleteObject(attachment);
        }
        for (const auto &[reference, type] : references) {
            MessageAttachment *attachment = MessageAttachment::insertNewObjectInContext(context);
            if (!attachment)
                continue;
            attachment->setGuid(reference);
            attachment->setType(type);
            message->addAttachmentsObject(attachment);
        }
        applied.insert(guid, message);
    }
    if (syncState() == OVSyncStateCancelled)
        return std::nullopt;
    for (OVManagedObject *object : storedObjects) {
        auto *message = static_cast<Message *>(object);
        // Pointers are compared, not guids, so a stored duplicate goes even when its guid is
        // listed: with two messages of guid x, the applied map holds the first and the second
        // differs from it. Messages inserted by this parse are not in storedObjects and so are not
        // considered.
        if (applied.value(message->ovUIID()) != message)
            context->deleteObject(message);
    }
    return std::nullopt;
}
