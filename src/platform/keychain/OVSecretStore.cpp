/*
 * Picks the secret backend when the shared instance is made: the Secret Service if it answers,
 * otherwise encrypted files. The choice stays until resetSharedInstance() drops the instance.
 */
#include "platform/keychain/OVSecretStore.h"

#include "platform/keychain/OVFileSecretStore.h"
#include "platform/keychain/OVSecretServiceStore.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"

#include <QStandardPaths>

namespace {

// With XDG_DATA_HOME set to /tmp/x this is /tmp/x/orvanta/Library/Keychain.
QString fileStoreFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/orvanta/Library/Keychain");
}

} // namespace

OVSecretStore *OVSecretStore::sharedInstance()
{
    return OVSharedInstance<OVSecretStore>::get([]() -> OVSecretStore * {
        const bool forceFile = qEnvironmentVariable("ORVANTA_SECRET_BACKEND") == QLatin1String("file");
        // The forced file backend is tested first, which spares it the blocking ping and the
        // library load.
        if (!forceFile && OVSecretServiceStore::isAvailable()) {
            OVLog::info(QStringLiteral("Secrets are kept in the desktop Secret Service."));
            return new OVSecretServiceStore;
        }
        OVLog::info(QStringLiteral("Secrets are kept in the app's encrypted secret files."));
        // The maker returns a raw pointer, so the unique_ptr gives up ownership here.
        return createFileStore(fileStoreFolder()).release();
    });
}

void OVSecretStore::resetSharedInstance()
{
    OVSharedInstance<OVSecretStore>::reset();
}

std::unique_ptr<OVSecretStore> OVSecretStore::createFileStore(const QString &folder)
{
    return std::make_unique<OVFileSecretStore>(folder);
}
