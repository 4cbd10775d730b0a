#include "platform/keychain/OVSecretStore.h"

#include "platform/keychain/OVFileSecretStore.h"
#include "platform/keychain/OVSecretServiceStore.h"
#include "platform/logging/OVLog.h"

#include <QMutex>
#include <QStandardPaths>

namespace {

QMutex g_sharedMutex;
std::unique_ptr<OVSecretStore> g_shared;

QString fileStoreFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/orvanta/Library/Keychain");
}

} // namespace

OVSecretStore *OVSecretStore::sharedInstance()
{
    QMutexLocker lock(&g_sharedMutex);
    if (!g_shared) {
        const bool forceFile = qEnvironmentVariable("ORVANTA_SECRET_BACKEND") == QLatin1String("file");
        if (!forceFile && OVSecretServiceStore::isAvailable()) {
            g_shared = std::make_unique<OVSecretServiceStore>();
            OVLog::info(QStringLiteral("Secrets are kept in the desktop Secret Service."));
        } else {
            g_shared = createFileStore(fileStoreFolder());
            OVLog::info(QStringLiteral("Secrets are kept in the app's encrypted secret files."));
        }
    }
    return g_shared.get();
}

void OVSecretStore::resetSharedInstance()
{
    QMutexLocker lock(&g_sharedMutex);
    g_shared.reset();
}

std::unique_ptr<OVSecretStore> OVSecretStore::createFileStore(const QString &folder)
{
    return std::make_unique<OVFileSecretStore>(folder);
}
