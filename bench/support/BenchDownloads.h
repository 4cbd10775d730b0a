#pragma once

#include "module/OVSynchronizeModuleDelegate.h"
#include "support/LocalHttpServer.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <optional>

namespace benchmark {
class State;
}

// What a download benchmark sets up once: an app home, the loopback server the app and curl both
// reach as their HTTP proxy (so they name the same per-tenant host), the files it serves and a
// folder curl writes into.
struct BenchDownloadSetup
{
    QTemporaryDir home;
    QTemporaryDir curlTarget;
    std::unique_ptr<LocalHttpServer> server;
    QHash<QString, QByteArray> files;

    BenchDownloadSetup();

    // Makes the server the app's HTTP proxy; routes are added before.
    void useServerAsProxy();

    // The benchmark round of the outside tool: curl fetches each address into its output in one
    // process over one reused connection (plus extraArguments), then md5sum reads the outputs
    // unless outputs is empty. Each round starts with an empty target folder.
    void runCurl(benchmark::State &state, const QString &configName, const QList<QPair<QString, QString>> &fetches,
                 const QStringList &outputs, const QStringList &extraArguments = {});
};

// The owner of a synchronisation module under measurement: notes the run's end (finished or
// stopped) and its error.
class BenchRunEnd : public OVSynchronizeModuleDelegate
{
public:
    std::atomic<bool> done{false};
    std::optional<OVError> error;

    void synchronizeDidSynchWithError(OVSynchronizeModule *, const std::optional<OVError> &runError) override
    {
        error = runError;
        done = true;
    }
    void synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &) override { done = true; }
    void synchronizeWillSynchItem(OVSynchronizeModule *, const QVariant &) override {}
    void synchronizeDidSynchItem(OVSynchronizeModule *, const QVariant &, const std::optional<OVError> &) override {}
};
