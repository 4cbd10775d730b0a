#include "sync/OVSynchronizationManager.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/OVFirstGenAuthentication.h"
#include "authentication/OVPermissionManager.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "platform/foundation/OVSharedInstance.h"
#include "preferences/OVPreferences.h"

#include <QPointer>
#include <memory>

namespace {
bool OVSynchronizationManagerIsSecondGeneration()
{
    return OVPreferences::sharedInstance()->isOrvanta20();
}
}

OVSynchronizationManager *OVSynchronizationManager::shared()
{
    return OVSharedInstance<OVSynchronizationManager>::get([] { return new OVSynchronizationManager; });
}

void OVSynchronizationManager::resetShared()
{
    OVSharedInstance<OVSynchronizationManager>::reset();
}

void OVSynchronizationManager::executeStartLoggerStep()
{
    if (!OVSynchronizationManagerIsSecondGeneration()) {
        OVSynchronization::executeStartLoggerStep();
        return;
    }
    setRunProgress(0.02);
    executeNextSyncStep();
}

void OVSynchronizationManager::executeRegisterDeviceStep()
{
    if (!OVSynchronizationManagerIsSecondGeneration()) {
        OVSynchronization::executeRegisterDeviceStep();
        return;
    }
    const quint64 serial = stepSerial();
    armStepTimeout();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVAuthenticationController *session = OVAuthenticationController::sharedAuthenticationController();
    QPointer<OVSynchronizationManager> self = this;
    if (!preferences->signedInUser().isEmpty()) {
        session->acquireTokenWithCompletionHandler([self, serial](const std::optional<QString> &token,
                                                                  const std::optional<OVError> &error) {
            if (self)
                self->continueAfterAuthentication(serial, error, token.has_value() && !token->isEmpty());
        });
        return;
    }
    OVFirstGenAuthentication *store = session->firstGenAuthentication();
    if (!store->user().isEmpty() && !store->password().isEmpty()) {
        session->authenticateWithUser(store->user(), store->password(), session->currentTenant(),
                                      [self, serial](bool, const std::optional<OVError> &error) {
                                          if (self)
                                              self->continueAfterAuthentication(serial, error, false);
                                      });
        return;
    }
    setRunError(OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("Not authorized"), 901));
    executeNextSyncStep();
}

void OVSynchronizationManager::continueAfterAuthentication(quint64 serial, const std::optional<OVError> &error,
                                                           bool startPermissions)
{
    QPointer<OVSynchronizationManager> self = this;
    continueStep(serial, [self, error, startPermissions] {
        self->setRunError(error);
        self->setRunProgress(0.05);
        // After a password login the stored token tells whether it worked.
        if (startPermissions || !OVPreferences::sharedInstance()->accessToken().isEmpty()) {
            auto permissions = std::make_shared<OVPermissionManager>();
            permissions->switchModulesOnOrOffViaPermissions();
        }
        self->executeNextSyncStep();
    });
}

void OVSynchronizationManager::executeStepUploadConfirmations()
{
    if (!OVSynchronizationManagerIsSecondGeneration()) {
        OVSynchronization::executeStepUploadConfirmations();
        return;
    }
    executeNextSyncStep();
}

void OVSynchronizationManager::executeStepSynchronizeLogger()
{
    if (!OVSynchronizationManagerIsSecondGeneration()) {
        OVSynchronization::executeStepSynchronizeLogger();
        return;
    }
    OVSynchronizeModule::setProgress(std::max(progress(), 0.95));
    executeNextSyncStep();
}

void OVSynchronizationManager::executeHandleIsStopping()
{
    if (!OVSynchronizationManagerIsSecondGeneration()) {
        OVSynchronization::executeHandleIsStopping();
        return;
    }
    // Straight to the cancel step: nothing of the first generation's log upload to skip.
    setSyncStepForStop(OVSyncStep::Cancel);
}

void OVSynchronizationManager::loadMetadataInThread()
{
    if (!OVSynchronizationManagerIsSecondGeneration()) {
        OVSynchronization::loadMetadataInThread();
        return;
    }
    executeNextSyncStep();
}
