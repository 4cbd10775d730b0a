/*
 * Presents the stored messages through a fetched results controller and writes removals and read
 * marks back to the main context. The reading methods filter what the controller has fetched. The
 * actions change the objects and save, but emit nothing themselves: the signals come from the
 * controller's callbacks, which the model passes on. As its controller is made on first use, the
 * model has no change reports from it before then.
 */
#include "news/OVMessageDataModel.h"

#include "core/OVLocalized.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

OVMessageDataModel::OVMessageDataModel(QObject *parent) : QObject(parent) {}

OVMessageDataModel::~OVMessageDataModel()
{
    // The controller is a member and outlives this body, so it is detached first and cannot call
    // back into a model that is being destroyed.
    if (m_fetchedResultsController)
        m_fetchedResultsController->setDelegate(nullptr);
}

OVFetchedResultsController *OVMessageDataModel::fetchedResultsController()
{
    OV_ASSERT_MAIN_THREAD();
    if (!m_fetchedResultsController)
        m_fetchedResultsController = makeMessagesController(this);
    return m_fetchedResultsController.get();
}

std::unique_ptr<OVFetchedResultsController> OVMessageDataModel::makeMessagesController(OVFetchedResultsControllerDelegate *delegate)
{
    OVFetchRequest request = Message::fetchRequest();
    // The controller groups by value in the order it meets them: sorting by type first gives
    // the sections their fixed order.
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("type"), true), OVSortDescriptor(QStringLiteral("timestamp"), false)});
    // The section key has to stay the same as the first sort key above.
    auto controller = std::make_unique<OVFetchedResultsController>(request, OVPersistency::sharedPersistency()->managedObjectContext(),
                                                                   QStringLiteral("type"));
    controller->setDelegate(delegate);
    OVError error;
    // A failed fetch is only logged. The controller is returned all the same, so callers need no
    // null check.
    if (!controller->performFetch(&error))
        OVLog::error(QStringLiteral("Failed to initialize FetchedResultsController: ") + error.description());
    return controller;
}

QString OVMessageDataModel::pushMessagesTitle() { return OVLocalizedString("PUSH messages"); }
QString OVMessageDataModel::statusMessagesTitle() { return OVLocalizedString("Server status messages"); }

QList<Message *> OVMessageDataModel::messagesOfType(int type)
{
    QList<Message *> messages;
    for (OVManagedObject *object : fetchedResultsController()->fetchedObjects()) {
        auto *message = dynamic_cast<Message *>(object);
        // The validity test matters because an unset type would convert to 0 and pass for a push
        // message.
        if (message && message->type().isValid() && message->type().toInt() == type)
            messages.append(message);
    }
    return messages;
}

QList<QPair<QString, QList<Message *>>> OVMessageDataModel::groupedMessages()
{
    QList<QPair<QString, QList<Message *>>> groups;
    // Only the two known types are asked for, so a message of another type or of none appears in
    // no group. Each list keeps the controller's order, newest first.
    const QList<Message *> push = messagesOfType(pushMessageType);
    if (!push.isEmpty())
        groups.append({pushMessagesTitle(), push});
    const QList<Message *> status = messagesOfType(statusMessageType);
    if (!status.isEmpty())
        groups.append({statusMessagesTitle(), status});
    return groups;
}

void OVMessageDataModel::deleteMessage(Message *message)
{
    // Goes through the list form so that the choice between hiding and deleting is made in one
    // place.
    if (message)
        deleteMessages({message});
}

void OVMessageDataModel::deleteMessages(const QList<Message *> &messages)
{
    OV_ASSERT_MAIN_THREAD();
    if (messages.isEmpty())
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    // Read once, so a whole batch is treated the same way.
    const bool hideOnly = OVPreferences::sharedInstance()->isOrvanta20();
    for (Message *message : messages) {
        if (!message)
            continue;
        // The second generation's server lists the message again on its next run: it is kept,
        // hidden, so that run finds it by its id and leaves it hidden.
        if (hideOnly)
            message->setIsHidden(true);
        else
            context->deleteObject(message);
    }
    // A hide left for a later save would be lost with the app's next start.
    OVPersistency::sharedPersistency()->saveContext();
}

void OVMessageDataModel::markAsRead(Message *message)
{
    OV_ASSERT_MAIN_THREAD();
    // A message already read, or one whose flag is unset, returns here and causes no save.
    if (!message || !message->isNew().toBool())
        return;
    message->setIsNew(false);
    OVPersistency::sharedPersistency()->saveContext();
}

void OVMessageDataModel::controllerWillChangeContent(OVFetchedResultsController *) { Q_EMIT objectWillChange(); }

void OVMessageDataModel::controllerDidChangeContent(OVFetchedResultsController *) { Q_EMIT didChange(); }
