#pragma once

#include <QString>

class OVModule;

// The registered modules as the home tab's screens see them (through the app core services,
// as the registry stands on a higher floor). Main thread only.
namespace OVHomeModules {

// The registered module of exactly that class, enabled or not; none without one.
OVModule *moduleOfClass(const QString &className);
// True when an enabled module of exactly that class is registered.
bool isModuleEnabled(const QString &className);
// The tab title of the module registered under that name; empty without module, tab or title.
QString tabTitleOfModule(const QString &moduleName);

}
