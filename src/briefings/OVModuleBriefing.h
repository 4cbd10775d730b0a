#pragma once

#include "core/OVModule.h"

// The module object of the briefings tab.
class OVModuleBriefing : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleBriefing(QObject *parent = nullptr) : OVModule(parent) {}
};
