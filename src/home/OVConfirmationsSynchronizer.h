#pragma once

#include "module/OVSynchronizer.h"
#include "platform/store/OVManagedObjectID.h"

#include <QMutex>
#include <functional>
#include <memory>
#include <optional>

class DocumentVersion;
class OVDataTransferManager;
class OVResponse;

// Sends the crew's read confirmations to a second-generation server: every document version
// confirmed on the device and still pending is posted to the document service's "confirmations",
// one after the other. A version stops being pending only when its post is answered with a JSON
// object or list; any other answer leaves it pending for the next upload. Against a
// first-generation server the module ends at once (the synchronisation's confirmation step sends
// them there).
//
// synchronize(), stop() and the end of a run are on the main thread; the versions are read and the
// posts built on the child context's queue, and each answer is taken on that queue too.
class OVConfirmationsSynchronizer : public OVSynchronizer
{
    Q_OBJECT
public:
    using UploadCompletion = std::function<void(const std::optional<OVError> &error)>;

    explicit OVConfirmationsSynchronizer(QObject *parent = nullptr);
    ~OVConfirmationsSynchronizer() override;

    QString recentModuleReleaseIDAttributeName() const override;
    // The module never asks whether anything changed.
    std::optional<OVURLRequest> createCheckChangesRequest() const override { return std::nullopt; }
    void synchronize() override;
    void stop() override;

    // Posts every pending confirmation; the completion runs once on the main thread when every
    // post was answered (none, or the error of the last post that failed), or with the cancellation
    // error after stop(). Called on the child context's queue.
    virtual void uploadReadConfirmations(UploadCompletion completion);
    // One version's post; none when it cannot be made (no token, no document, no server).
    virtual std::optional<OVURLRequest> confirmationRequest(DocumentVersion *version) const;

    // How the answer to one version's post is taken: an error when it does not validate or has no
    // body (the version stays pending and the run reports it); confirmed only for a JSON object or
    // list; any other body leaves the version pending without an error.
    struct ConfirmationAnswer
    {
        bool confirmed = false;
        std::optional<OVError> error;
    };
    static ConfirmationAnswer readConfirmationAnswer(const OVResponse &response, const QString &versionName);

protected:
    virtual void uploadInChildContext();
    virtual void reportCancelled();
    // Ends the run (unless it was cancelled) and tells the delegate.
    virtual void finish();

private:
    void takeAnswer(const OVManagedObjectID &versionID, const QString &versionName, const OVResponse &response);

    QMutex m_managerMutex;
    std::shared_ptr<OVDataTransferManager> m_dataTransferManager;
};
