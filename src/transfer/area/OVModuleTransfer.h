#pragma once

#include "module/OVModule.h"

// The module object of the transfer tab; its URL handler takes the files handed to the app.
class OVModuleTransfer : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleTransfer(QObject *parent = nullptr);
};
