#pragma once

#include "module/OVSynchronizeModule.h"
#include "module/OVSynchronizeModuleDelegate.h"

#include <QList>
#include <QPointer>

// A synchronisation module that owns a list of modules (registration order, each at most once)
// and the subset that takes part in the current run. Started, resumed and stopped as a whole; as
// the delegate of its modules it ignores their reports (the step machine answers them).
//
// The lists are changed on the GUI thread only.
class OVSynchronizeController : public OVSynchronizeModule, public OVSynchronizeModuleDelegate
{
    Q_OBJECT
public:
    explicit OVSynchronizeController(QObject *parent = nullptr);
    // Stops every module of the list.
    ~OVSynchronizeController() override;

    QList<OVSynchronizeModule *> synchronizeModules() const;
    QList<OVSynchronizeModule *> activeSynchronizeModules() const;

    // True when the module was appended / was present and is removed. Not owned: a module
    // belongs to its subsystem (or to the controller when the controller made it).
    bool addSynchronizeModule(OVSynchronizeModule *module);
    bool removeSynchronizeModule(OVSynchronizeModule *module);

    void synchronize() override;
    void resume() override;
    void stop() override;
    bool canSynchronize() const override;
    bool canResume() const override;
    bool canStop() const override;

    void synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &) override {}
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override {}
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}

protected:
    void setActiveSynchronizeModules(const QList<OVSynchronizeModule *> &modules);
    void appendActiveSynchronizeModule(OVSynchronizeModule *module);

private:
    static QList<OVSynchronizeModule *> alive(const QList<QPointer<OVSynchronizeModule>> &modules);

    QList<QPointer<OVSynchronizeModule>> m_modules;
    QList<QPointer<OVSynchronizeModule>> m_activeModules;
};
