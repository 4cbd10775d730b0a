#pragma once

#include "module/OVModule.h"

// The module object of the crew memo tab.
class OVModuleMemo : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleMemo(QObject *parent = nullptr);
};
