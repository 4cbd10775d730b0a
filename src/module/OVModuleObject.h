#pragma once

class OVManagedObject;

// Asks a module's root screen to open one stored record. The record belongs to its object
// context; the module object only points at it for the hand-over.
class OVModuleObject
{
public:
    explicit OVModuleObject(OVManagedObject *moduleObject) : m_moduleObject(moduleObject) {}
    virtual ~OVModuleObject() = default;
    OVManagedObject *moduleObject() const { return m_moduleObject; }
    void setModuleObject(OVManagedObject *object) { m_moduleObject = object; }

private:
    OVManagedObject *m_moduleObject = nullptr;
};
