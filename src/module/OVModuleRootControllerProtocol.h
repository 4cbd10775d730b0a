#pragma once

class OVModuleObject;

// A module's root screen that can open a record handed to it.
class OVModuleRootControllerProtocol
{
public:
    virtual ~OVModuleRootControllerProtocol() = default;
    virtual void openWithModuleObject(const OVModuleObject &moduleObject) = 0;
};
