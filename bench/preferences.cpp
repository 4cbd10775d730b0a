// Cost of the preference reads every subsystem makes on its hot paths (a plain switch, the bearer
// token kept in the secret store), of a setter (which writes the settings file), and of applying
// a managed configuration at start-up.
#include "platform/foundation/OVUserDefaults.h"
#include "platform/keychain/OVSecretStore.h"
#include "preferences/OVPreferences.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Every benchmark here takes the shared preferences object, prepares its values before the loop
// and times a single call on it. The entry point sets the environment and the managed
// configuration's path before any benchmark first asks for that object, so new code that uses the
// preferences must come after those lines. The shared objects are dropped again once the
// benchmarks have run.
static void BM_PlainBoolean(benchmark::State &state)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setCheckServerStatusEnabled(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(preferences->checkServerStatusEnabled());
}
BENCHMARK(BM_PlainBoolean);

static void BM_SecretToken(benchmark::State &state)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setAccessToken(QStringLiteral("eyJhbGciOiJSUzI1NiJ9.payload.signature"));
    for (auto _ : state)
        benchmark::DoNotOptimize(preferences->accessToken());
}
BENCHMARK(BM_SecretToken);

static void BM_TextSetter(benchmark::State &state)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // The counter makes each address differ from the one before: ops1, ops2 up to ops7, then ops0
    // and ops1 again. The setter is thus never handed the value it was given last.
    int n = 0;
    for (auto _ : state)
        preferences->setLastValidServerUrl(QStringLiteral("https://ops%1.example.com").arg(++n % 8));
}
BENCHMARK(BM_TextSetter);

static void BM_ImportConfiguration(benchmark::State &state)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    QVariantMap configuration;
    // The switches are given as the text YES and not as booleans, so the import has text to
    // interpret for all eleven entries.
    for (const char *key : {"TcpModeEnabled", "FTSEnabled", "SleepModeEnabled", "CheckServerStatusEnabled",
                            "UploadEFormsImmediately", "PeerStoreEnabled", "PushNotificationsEnabled", "CanChangeUser"})
        configuration.insert(QString::fromLatin1(key), QStringLiteral("YES"));
    configuration.insert(QStringLiteral("DefaultServerUrl"), QStringLiteral("https://ops.example.com"));
    configuration.insert(QStringLiteral("MaxLocalDocumentRevisionCount"), QStringLiteral("3"));
    configuration.insert(QStringLiteral("DayThemeName"), QStringLiteral("day"));
    for (auto _ : state)
        preferences->importConfigurationDictionary(configuration);
}
BENCHMARK(BM_ImportConfiguration);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("ORVANTA_SECRET_BACKEND", "file");
    qputenv("ORVANTA_LOG_QUIET", "1");
    // Nothing creates this file in the new, empty directory, so no managed configuration is found
    // there.
    OVUserDefaults::setManagedConfigurationPath(home.filePath(QStringLiteral("none.plist")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Done by hand while the application object and the temporary home still exist; both go when
    // main returns.
    OVPreferences::resetSharedInstance();
    OVSecretStore::resetSharedInstance();
    return 0;
}
