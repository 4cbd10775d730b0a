#pragma once

#include <QString>

// What the floors below the module registry ask of one module by its name: its title, its tab's
// title (read and set), the name of its synchronisation and a new indexing of its contents.
// A name no module has gives an empty text and changes nothing. Main thread.
namespace OVModuleByName {

QString title(const QString &moduleName);
QString tabTitle(const QString &moduleName);
void setTabTitle(const QString &moduleName, const QString &title);
QString synchronizeModuleName(const QString &moduleName);
// Starts the module's indexer unless it indexes already.
void reindex(const QString &moduleName);

}
