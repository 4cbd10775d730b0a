#pragma once

#include <QObject>
#include <QPointer>

// Asks a module's root screen to open one stored record.
class OVModuleObject
{
public:
    explicit OVModuleObject(QObject *moduleObject) : m_moduleObject(moduleObject) {}
    virtual ~OVModuleObject() = default;
    QObject *moduleObject() const { return m_moduleObject; }
    void setModuleObject(QObject *object) { m_moduleObject = object; }

private:
    QPointer<QObject> m_moduleObject;
};
