#pragma once

#include "core/module/OVModule.h"
#include "documentation/search/OVIndexerEForms.h"

// The module object of the eForms tab.
class OVModuleEForms : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleEForms(QObject *parent = nullptr) : OVModule(parent) { setModuleIndexer(new OVIndexerEForms()); }
};
