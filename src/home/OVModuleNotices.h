#pragma once

#include "module/OVModule.h"

// The module object of the notices tab.
class OVModuleNotices : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleNotices(QObject *parent = nullptr);
};
