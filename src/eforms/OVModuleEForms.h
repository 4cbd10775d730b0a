#pragma once

#include "core/module/OVModule.h"

// The module object of the eForms tab.
class OVModuleEForms : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleEForms(QObject *parent = nullptr) : OVModule(parent) {}
};
