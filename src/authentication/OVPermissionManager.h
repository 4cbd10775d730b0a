#pragma once

#include "network/OVURLRequest.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

// Switches the permission-governed modules on and off from the signed-in user's permissions at the
// second-generation identity service ("permissions"), in the module list of the settings
// ("Modules"), and posts "OVAvailableModulesDidChange" on the main queue when the list changed.
// Holds nothing between checks: the state is the module list and "lastPermissionCheck".
//
// Checks are serialised across the process: a check asked for while one runs starts when that
// one has ended (several such asks make one more check), so no two read-modify-write the module
// list at once and each sends the time stamp its predecessor stored. An answer to a request that
// carried "since" holds only what changed: it switches on the modules it names and leaves the
// others as they are; an answer without "since" is the complete set and switches the unnamed off.
class OVPermissionManager
{
public:
    // Posted when the server's permissions switched a module on or off.
    static QString availableModulesDidChangeNotification() { return QStringLiteral("OVAvailableModulesDidChange"); }
    // The governed module names and the permission word that switches each on
    // ("modules.<word>.show", compared in lower case).
    static const QList<QPair<QString, QString>> &permissionTable();

    // One complete permission check, asynchronous; failures are logged and change nothing.
    void switchModulesOnOrOffViaPermissions();
    // The permission request for the token; nothing when no server address is stored.
    std::optional<OVURLRequest> createSwitchModulesOnOrOffViaPermissionsRequest(const QString &token) const;
    // Applies an answer to the module list. completeSet: the answer lists every permission.
    // Returns whether the list changed.
    bool processPermissionsResponse(const QVariantMap &response, bool completeSet = true);
    // Reads the body of a permission answer and applies it. False (logged, nothing changed) for an
    // empty, oversized or unreadable body or one that is no JSON object; true once it was applied.
    bool processPermissionsAnswer(const std::optional<QByteArray> &data, bool completeSet = true);

private:
    static void startCheck();
    static void checkEnded();
};
