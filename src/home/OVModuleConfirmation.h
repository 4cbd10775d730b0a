#pragma once

#include "module/OVModule.h"

// The module object of the read-confirmation tab.
class OVModuleConfirmation : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleConfirmation(QObject *parent = nullptr) : OVModule(parent) {}
};
