#pragma once

#include <QString>
#include <functional>
#include <optional>

class OVModule;
class OVSynchronizeModule;

// What the confirmation, notices and memo tabs share: their badge (in the theme's "errorColor";
// "WARNING" while a deadline has passed, else the number still to confirm, else the server's
// count of new items, else none) and the documents synchronisation whose runs refresh it.
namespace OVHomeDocumentBadge {

// The badge for the counts; a count below 1 counts as none.
std::optional<QString> badgeValue(qint64 expired, qint64 toConfirm, std::optional<qint64> newOnServer = std::nullopt);
// Sets the badge colour and the value.
void apply(OVModule *module, const std::optional<QString> &value);
// The documents synchronisation module of the one synchronisation controller; none without one.
OVSynchronizeModule *documentsModule();
// Calls changed(old, new) on the module's thread at each state change of the documents module,
// for as long as the module lives; false when there is no documents module.
bool followDocumentsRuns(OVModule *module, std::function<void(int oldState, int newState)> changed);
// Whether a module of that registry name exists and is enabled.
bool isModuleEnabled(const QString &name);
OVModule *moduleByName(const QString &name);

} // namespace OVHomeDocumentBadge
