#include "sync/OVSynchronizeController.h"

OVSynchronizeController::OVSynchronizeController(QObject *parent) : OVSynchronizeModule(parent) {}

OVSynchronizeController::~OVSynchronizeController()
{
    for (OVSynchronizeModule *module : synchronizeModules())
        module->stop();
}

QList<OVSynchronizeModule *> OVSynchronizeController::alive(const QList<QPointer<OVSynchronizeModule>> &modules)
{
    QList<OVSynchronizeModule *> result;
    for (const QPointer<OVSynchronizeModule> &module : modules)
        if (module)
            result.append(module);
    return result;
}

QList<OVSynchronizeModule *> OVSynchronizeController::synchronizeModules() const
{
    return alive(m_modules);
}

QList<OVSynchronizeModule *> OVSynchronizeController::activeSynchronizeModules() const
{
    return alive(m_activeModules);
}

bool OVSynchronizeController::addSynchronizeModule(OVSynchronizeModule *module)
{
    if (!module || synchronizeModules().contains(module))
        return false;
    m_modules.append(module);
    return true;
}

bool OVSynchronizeController::removeSynchronizeModule(OVSynchronizeModule *module)
{
    for (qsizetype i = 0; i < m_modules.size(); ++i) {
        if (m_modules.at(i) == module && module) {
            m_modules.removeAt(i);
            return true;
        }
    }
    return false;
}

void OVSynchronizeController::setActiveSynchronizeModules(const QList<OVSynchronizeModule *> &modules)
{
    m_activeModules.clear();
    for (OVSynchronizeModule *module : modules)
        m_activeModules.append(module);
}

void OVSynchronizeController::appendActiveSynchronizeModule(OVSynchronizeModule *module)
{
    m_activeModules.append(module);
}

void OVSynchronizeController::synchronize()
{
    for (OVSynchronizeModule *module : synchronizeModules())
        if (module->canSynchronize())
            module->synchronize();
}

void OVSynchronizeController::resume()
{
    for (OVSynchronizeModule *module : synchronizeModules()) {
        if (module->canResume())
            module->resume();
        else if (module->canSynchronize())
            module->synchronize();
    }
}

void OVSynchronizeController::stop()
{
    for (OVSynchronizeModule *module : synchronizeModules())
        module->stop();
}

bool OVSynchronizeController::canSynchronize() const
{
    for (OVSynchronizeModule *module : synchronizeModules())
        if (module->canSynchronize())
            return true;
    return false;
}

bool OVSynchronizeController::canResume() const
{
    for (OVSynchronizeModule *module : synchronizeModules())
        if (module->canResume())
            return true;
    return false;
}

bool OVSynchronizeController::canStop() const
{
    for (OVSynchronizeModule *module : synchronizeModules())
        if (module->syncState() == OVSyncStateSynchronizing && !module->canStop())
            return false;
    return true;
}
