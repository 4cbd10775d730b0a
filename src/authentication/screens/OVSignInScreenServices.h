#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// What the sign-in screens need of the floors above them: the synchronisation controller's
// state and whether a run may start, and the module data a sign-out would lose. The app's shell
// installs these when it starts and forwards the controller's state changes here; left unset,
// a synchronisation counts as possible and no data as at risk. Main thread.
class OVSignInScreenServices : public QObject
{
    Q_OBJECT
public:
    static OVSignInScreenServices *shared();

    std::function<bool()> canSynchronize;
    std::function<std::optional<QString>()> moduleDataWarningBeforeSignOut;

    bool canSynchronizeNow() const { return canSynchronize ? canSynchronize() : true; }
    std::optional<QString> dataWarningBeforeSignOut() const
    {
        return moduleDataWarningBeforeSignOut ? moduleDataWarningBeforeSignOut() : std::nullopt;
    }

Q_SIGNALS:
    // The synchronisation controller's syncState changed (forwarded by the shell).
    void syncStateChanged(int oldState, int newState);

private:
    OVSignInScreenServices() = default;
};
