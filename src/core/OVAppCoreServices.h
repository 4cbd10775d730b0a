#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Favorite;
class QUrl;
class OVModule;

// What start-up and the URL handler need of services that live in floors above the core (the
// user session, the passcode gate, the tab shell, the module registry). The app's root and those
// parts install their operation here when they start; an operation nobody installed does
// nothing, so the core runs headless with only what a test gives it. What the core can reach on
// its own floor (the object store, the theme, the provisioning profile) it does itself; this
// platform has no crash reporter, so the core neither starts one nor asks it about the last run.
// Installed on the main thread before start-up; read by the core on the main thread.
class OVAppCoreServices
{
public:
    // Copies the first-generation service credentials into the credential store.
    std::function<void()> configureCredentialsItems;
    // The passcode or biometric gate of the app.
    std::function<void()> authenticateWithBioMetrics;
    // Brings the module's tab to the front.
    std::function<void(OVModule *module)> switchToModuleTab;
    // The module registry's look-ups: the module registered under a name, and the module whose
    // favourites handler claims a favourite or a favourite type; none for no such module.
    std::function<OVModule *(const QString &name)> moduleByName;
    std::function<OVModule *(Favorite *favorite)> moduleForFavorite;
    std::function<OVModule *(const QString &type)> moduleForFavoriteType;
    // Every registered module, enabled or not; the order carries no meaning.
    std::function<QList<OVModule *>()> modules;
    // Whether the last server status asks for a newer app than this one.
    std::function<bool()> isAppUpdateAvailable;

    // Hands a link of the app's own scheme to the app's URL handler, with its confirmations.
    std::function<void(const QUrl &url)> openAppURL;

    // The names of the operations nobody installed, in the order above.
    QStringList missingServices() const;
    // Writes one line to the log naming the operations nobody installed ("App core services not
    // installed: ..."), or nothing when every one is installed. Start-up calls it once, after the
    // app has installed what it has.
    void logMissingServices() const;

    static OVAppCoreServices &current();
    // Back to no operations (tests).
    static void reset();
};
