#pragma once

#include "module/OVModule.h"

// The module object of the applications tab.
class OVModuleApplications : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleApplications(QObject *parent = nullptr) : OVModule(parent) {}
};
