#pragma once

#include "core/module/OVSynchronizeModule.h"

// The synchronisation module of the news ticker, held by the Home module.
class OVNewsSynchronizer : public OVSynchronizeModule
{
    Q_OBJECT
public:
    explicit OVNewsSynchronizer(QObject *parent = nullptr) : OVSynchronizeModule(parent) {}
};
