#pragma once

#include "core/module/OVModule.h"

// The module object of the briefings tab.
class OVModuleBriefing : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleBriefing(QObject *parent = nullptr) : OVModule(parent) {}
};
