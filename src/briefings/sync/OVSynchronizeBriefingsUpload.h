#pragma once

#include "module/OVSynchronizeModule.h"
#include "model/Briefing.h"
#include "network/OVUploadObject.h"
#include "platform/store/OVStoredObjectRef.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class OVBriefingSynchronizerUpload;
class OVManagedObjectContext;
class OVOperationQueue;
class OVRequestManager;

// One finalised briefing as the first-generation upload sends it: its packed working folder
// (workingDir.zip in the briefing's temporary folder) under its server path with the update
// letter U made F, optionally prefixed by the TLC (or the signed-in user) and "_".
//
// Made on the main thread. The briefing is held by its identity (null once it is gone, main
// thread only); its file's name and path are taken as it is made, for the upload's worker.
class OVBriefingUploadObject : public OVUploadObject
{
public:
    explicit OVBriefingUploadObject(Briefing *briefing);
    Briefing *briefing() const { return m_briefing.get(); }
    QString fileName() const override;
    QString filePath() const override;
    int type() const override { return BriefingFinalized; }

private:
    OVStoredObjectRef<Briefing> m_briefing;
    QString m_uploadFileName;
    QString m_filePath;
};

// The upload step of the briefing synchronisation: sends every finalised briefing (Finalized) to
// the server and archives it (Archived) once the server took it. First generation: a PUT of the package
// to /OrvantaDownload/PutData, then the SOAP action FinalizeBriefing; a refused or failed upload
// (any HTTP status but 200, the server's codes 901, 902, 905, 906, 908 included, or a wrong check
// sum) sends no FinalizeBriefing, and a failed FinalizeBriefing archives nothing: the briefing
// stays finalised with its edits and is sent again by the next run. Second generation: the
// briefings go to OVBriefingSynchronizerUpload.
//
// The first error of a run is kept; the run ends in state Finished without one, Failed with one,
// and the delegate hears synchronizeDidSynchWithError. Runs on the main thread.
class OVSynchronizeBriefingsUpload : public OVSynchronizeModule
{
    Q_OBJECT
public:
    explicit OVSynchronizeBriefingsUpload(QObject *parent = nullptr);
    ~OVSynchronizeBriefingsUpload() override;

    QString name() const override { return QStringLiteral("OVSynchronizeBriefingsUpload"); }
    OVManagedObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(OVManagedObjectContext *context) { m_context = context; }

    void synchronize() override;

    // The finalised briefings, oldest state change first.
    QList<Briefing *> briefingsToSend() const;
    // Packs the briefing; none when the package cannot be made.
    std::shared_ptr<OVBriefingUploadObject> createUploadObjectFromBriefing(Briefing *briefing) const;
    static OVError packingError();
    // First generation: every object is put and then finalised; the completion runs after the
    // step ended. An empty list completes at once.
    void uploadWithObjects(const QList<std::shared_ptr<OVBriefingUploadObject>> &objects, std::function<void()> completion = {});
    // Second generation.
    void uploadWithObjects20(const QList<std::shared_ptr<OVBriefingUploadObject>> &objects, std::function<void()> completion);

    static OVError uploadErrorObject();

    // One finalised briefing sent at once, as the screens do on finalisation: packed off the main
    // thread, then uploaded and finalised the way of the server's generation. The completion runs
    // on the main thread with the first error, none when the server took it (then it is Archived); a
    // briefing the server did not take stays Finalized for the next run. Keep the object alive until
    // then.
    void uploadBriefingNow(Briefing *briefing, std::function<void(const std::optional<OVError> &error)> completion);

private:
    void takeError(const std::optional<OVError> &error);
    void finalizeBriefing(const std::shared_ptr<OVBriefingUploadObject> &object, std::function<void()> done);
    static void changeBriefingStateToArchived(Briefing *briefing);
    void finalizeSynchronization();

    QPointer<OVManagedObjectContext> m_context;
    std::unique_ptr<OVOperationQueue> m_uploadQueue;
    std::shared_ptr<OVRequestManager> m_requestManager;
    std::unique_ptr<OVBriefingSynchronizerUpload> m_uploader;
    std::optional<OVError> m_runError;
};
