#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Favorite;
class QUrl;
class OVModule;

// What start-up and the URL handler need of services that live in other parts of the app (the
// object store, the user session, the theme, the tab shell, the crash reporter). Those parts
// install their operation here when they start; an operation nobody installed does nothing (or
// the core's own fallback runs), so the core runs headless with only what a test gives it.
// Installed on the main thread before start-up; read by the core on the main thread.
class OVAppCoreServices
{
public:
    // Opens the object store (its main context).
    std::function<void()> openObjectStore;
    // Saves the main context when it has changes; a failure is the store's to report.
    std::function<void()> saveMainContextIfChanged;
    // Copies the first-generation service credentials into the credential store.
    std::function<void()> configureCredentialsItems;
    // The passcode or biometric gate of the app.
    std::function<void()> authenticateWithBioMetrics;
    // Whether the crash reporter saw the previous run end in a crash.
    std::function<bool()> previousRunCrashed;
    // Starts the crash and usage reporter (only ever called with the user's consent).
    std::function<void()> startCrashReporter;
    // Switches to the alternate app icon named in the preferences.
    std::function<void()> configureAppIcon;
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
    // Deletes every stored object of the named entities from the main context and saves.
    std::function<void(const QStringList &entityNames)> deleteAllObjectsOfEntities;
    // The expiry date text of the app's provisioning profile; empty for none.
    std::function<QString()> profileExpirationDateText;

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
