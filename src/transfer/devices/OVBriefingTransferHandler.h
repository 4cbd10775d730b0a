#pragma once

#include "OVBriefingBasicCommunication.h"
#include "briefings/OVBriefingWorkflow.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>

class Briefing;
class OVManagedObjectContext;

// The common base of the handlers that move the active briefing from one device to another. It
// owns the one workflow (overlay) of a hand-over, does the receiving side up to the point where a
// received package has become a stored briefing, and leaves the transport three hooks: how a
// briefing is sent, and what the sender is told after a receipt succeeded or failed.
//
// A receipt works off the GUI thread in a child context of the main context; the hooks are called
// there and reach the screen only through the main queue. The handler outlives its receipts: its
// end (on the main thread) waits for those still running, and a subclass that overrides a hook
// waits for them first thing in its own destructor (waitForReceipts()).
class OVBriefingTransferHandler : public QObject, public OVBriefingBasicCommunication, public OVBriefingWorkflowDelegate
{
    Q_OBJECT
public:
    using Descriptor = QMap<QString, QString>;

    explicit OVBriefingTransferHandler(QObject *parent = nullptr);
    ~OVBriefingTransferHandler() override;

    OVBriefingWorkflow *activeBriefingWorkflow() const { return m_activeBriefingWorkflow.get(); }
    void setActiveBriefingWorkflow(std::unique_ptr<OVBriefingWorkflow> workflow);

    // A received package with the sender's descriptor; returns at once (any thread).
    virtual void receiveBriefingData(const QByteArray &data, const Descriptor &customProperties);
    // A received package that lies whole on disk, with the MD5 (hex) of its bytes, taken over
    // by the handler: imported from there, removed when refused. Returns at once (any thread).
    void receiveBriefingFile(const QString &path, const QString &md5, const Descriptor &customProperties);
    // Turns the stored package into a briefing of the context and checks it; null when refused.
    // Runs on the context's queue.
    virtual Briefing *validateReceivedBriefing(const QString &packagePath, const QString &packageHash,
                                               const Descriptor &customProperties, OVManagedObjectContext *context);
    virtual void saveManagedObjectContext(Briefing *briefing);
    virtual void sendBriefing(Briefing *briefing);
    virtual void didReceiveBriefing(const Descriptor &customProperties, Briefing *briefing);
    virtual void didFailReceivingBriefing(const Descriptor &customProperties, const OVError &error, Briefing *briefing);

    // Main thread.
    virtual void sendActiveBriefing();
    virtual void startReceivingBriefing();
    virtual void startBriefingWorkflow(BriefingWorkflowType type);
    // Any thread; always shows the message, in a new overlay when none is running.
    void finishBriefingWorkflow(const QString &message);

    void didFinishWithError(const std::optional<OVError> &error) override;

    static constexpr double closingMessageSeconds = 30.0;
    // The error a refusal hands to the hook: the text as the description (empty domain, code 0).
    static OVError refusalError(const QString &text);

Q_SIGNALS:
    // After a receipt's work in its context has ended, accepted or not (tests wait for it).
    void receiptDidEnd();

protected:
    // Hands the workflow to the caller (no delegate) and leaves the handler without one, for an
    // owner that lets a closing message stay on screen after the hand-over is over.
    std::unique_ptr<OVBriefingWorkflow> takeActiveBriefingWorkflow();
    // Returns once no receipt runs any more; on the main thread its events are served meanwhile
    // (a receipt's save waits for the main context). Main thread or a worker; never a receipt's.
    void waitForReceipts();

private:
    // On a worker; guard was taken on the main thread, where the handler lives.
    // The package comes as bytes, or as a file with its hash.
    struct ReceivedPackage
    {
        QByteArray data;
        QString filePath;
        QString md5;
    };
    void receiveInChildContext(const ReceivedPackage &package, const Descriptor &customProperties,
                               const QPointer<OVBriefingTransferHandler> &guard);
    // Starts a receipt on a worker; counted from here until it has ended.
    void startReceipt(ReceivedPackage package, const Descriptor &customProperties);
    // The backup among the briefings already stored with the received package's hash that takes
    // the editing back, made active again; null when the package is a plain second copy.
    Briefing *backupHandedBack(const QList<Briefing *> &sameHash, const Descriptor &customProperties, OVManagedObjectContext *context);

    std::unique_ptr<OVBriefingWorkflow> m_activeBriefingWorkflow;
    std::atomic<int> m_runningReceipts{0};
};
