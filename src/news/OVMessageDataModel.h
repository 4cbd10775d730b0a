#pragma once

#include "platform/store/OVFetchedResultsControllerDelegate.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>

class Message;
class OVFetchedResultsController;

// Every stored message of the main context, kept current, for the message centre: grouped into
// the section of push texts (type 0, "PUSH messages") and that of server status messages
// (type 1, "Server status messages"), in that order, each newest first. Hidden messages are
// listed too; the list leaves them out. objectWillChange and didChange come around every change
// the controller sees (a save of the main context or a child context pushed into it).
//
// The two actions of the list: removing a message (hidden and saved with a second-generation
// server, so the server's next list does not bring it back; deleted and saved otherwise) and
// marking it read. Main thread only.
class OVMessageDataModel : public QObject, public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    static constexpr int pushMessageType = 0;
    static constexpr int statusMessageType = 1;

    explicit OVMessageDataModel(QObject *parent = nullptr);
    ~OVMessageDataModel() override;

    // Built and fetched on first use. A fetch that fails is logged and leaves the model empty.
    OVFetchedResultsController *fetchedResultsController();

    // The two section titles (localised).
    // A controller over the main context's messages in sections by type (push, then server status),
    // newest first inside each, already fetched; both message screens read through one.
    static std::unique_ptr<OVFetchedResultsController> makeMessagesController(OVFetchedResultsControllerDelegate *delegate);

    static QString pushMessagesTitle();
    static QString statusMessagesTitle();
    // Title to messages, only sections with at least one message, in the list's order.
    QList<QPair<QString, QList<Message *>>> groupedMessages();
    // The messages of one type, newest first.
    QList<Message *> messagesOfType(int type);

    void deleteMessage(Message *message);
    // Removes several at once with one save.
    void deleteMessages(const QList<Message *> &messages);
    void markAsRead(Message *message);

    void controllerWillChangeContent(OVFetchedResultsController *controller) override;
    void controllerDidChangeContent(OVFetchedResultsController *controller) override;

Q_SIGNALS:
    void objectWillChange();
    void didChange();

private:
    std::unique_ptr<OVFetchedResultsController> m_fetchedResultsController;
};
