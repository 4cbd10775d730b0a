#pragma once

#include "network/OVURLRequest.h"
#include "platform/foundation/OVError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class DocumentVersion;
class OVDataTransferManager;
class OVDocumentSynchronizer;

// The crew's read confirmations, for the document synchronizer: those made on the device go to
// the document service's "confirmations" address, and the list the service answers with is
// merged into the versions it names (a confirmation still pending here counts as taken once the
// service lists it). The synchronizer makes and owns one; its operations of the same names call
// these, and these call back into its own steps that a subclass may take over
// (readConfirmations, applyConfirmations).
//
// Any thread starts a request. The answers are handled on the transfer's thread and the merge
// runs on the queue of the synchronizer's child context. Every callback holds the synchronizer
// through its guard while it runs; this part lives exactly as long as the synchronizer, so a
// callback that holds the synchronizer may use the part too.
class OVDocumentReadConfirmationsSync
{
public:
    using ErrorCompletion = std::function<void(const std::optional<OVError> &error)>;

    explicit OVDocumentReadConfirmationsSync(OVDocumentSynchronizer &synchronizer);
    ~OVDocumentReadConfirmationsSync();
    OVDocumentReadConfirmationsSync(const OVDocumentReadConfirmationsSync &) = delete;
    OVDocumentReadConfirmationsSync &operator=(const OVDocumentReadConfirmationsSync &) = delete;

    // The document service's "confirmations" address; none without a usable server address.
    static std::optional<QUrl> confirmationsURL();
    // The post of one version's read confirmation to that address (see
    // OVDocumentSynchronizer::readConfirmationRequest). On the queue of the version's context.
    static std::optional<OVURLRequest> request(DocumentVersion *version, const std::optional<QUrl> &address);

    // Asks the service for its confirmations and merges them; the completion is called once.
    void update(ErrorCompletion completion);
    // Sends every read confirmation made on the device that the service has not yet listed.
    void sendPending(ErrorCompletion completion);
    // The "read" records of a confirmations answer; none (and the parse error in the
    // synchronizer's error()) for a body that is no JSON, none without a "confirmations" key.
    std::optional<QList<QJsonObject>> read(const QByteArray &body, bool *notJSON);
    // Merges the records into the versions of the child context and saves them at once.
    void apply(const QList<QJsonObject> &confirmations, ErrorCompletion completion);

private:
    // The manager of the latest request or batch, kept until the next one or the end.
    void keepManager(const std::shared_ptr<OVDataTransferManager> &manager);
    static void mergeConfirmationDate(DocumentVersion *version, const QDateTime &date);

    OVDocumentSynchronizer &m_synchronizer;
    QMutex m_mutex;
    std::shared_ptr<OVDataTransferManager> m_manager; // under m_mutex
};
