#pragma once

#include "platform/foundation/OVError.h"

#include <QVariant>
#include <optional>

class OVSynchronizeModule;

// What a synchronisation module tells its owner. The first four are the contract every owner
// answers; the last three have empty defaults. Called on the thread where the module's work
// happens; an owner that touches the screen or the run moves to the main thread itself.
class OVSynchronizeModuleDelegate
{
public:
    virtual ~OVSynchronizeModuleDelegate() = default;
    // The module ended its work; no error means success.
    virtual void synchronizeDidSynchWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) = 0;
    // The module ended after stop(); an error only when the stop itself failed.
    virtual void synchronizeDidStopWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) = 0;
    // One item (the module's own item value) is about to be synchronised, or is done.
    virtual void synchronizeWillSynchItem(OVSynchronizeModule *module, const QVariant &item) = 0;
    virtual void synchronizeDidSynchItem(OVSynchronizeModule *module, const QVariant &item,
                                         const std::optional<OVError> &error) = 0;

    virtual void synchronizeDidStartResumeWithProgress(OVSynchronizeModule *, double) {}
    virtual void synchronizeDidSynchPreFlightWithError(OVSynchronizeModule *, const std::optional<OVError> &) {}
    virtual void synchronizeReportProgress(OVSynchronizeModule *, const QVariant &) {}
};
