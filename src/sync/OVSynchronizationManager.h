#pragma once

#include "sync/OVSynchronization.h"

// The one synchronisation controller of the system (shared()): every module registers with it,
// every screen and automated task starts, stops and observes runs through it. Against a
// first-generation server it is the step machine unchanged; when the preference isOrvanta20 is
// on (read as each step starts) the usage log, confirmations, menu and log upload fall away,
// step 3 checks the access token (or logs in with the stored password) and starts the module
// permissions, and a stop goes straight to the cancel step.
//
// GUI thread, like its base.
class OVSynchronizationManager : public OVSynchronization
{
    Q_OBJECT
public:
    static OVSynchronizationManager *shared();
    static void resetShared();

    void executeStartLoggerStep() override;
    void executeRegisterDeviceStep() override;
    void executeStepUploadConfirmations() override;
    void executeStepSynchronizeLogger() override;
    void executeHandleIsStopping() override;
    void loadMetadataInThread() override;

private:
    OVSynchronizationManager() = default;
    friend class OVSynchronization;
    void continueAfterAuthentication(quint64 serial, const std::optional<OVError> &error, bool startPermissions);
};
