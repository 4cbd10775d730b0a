#include "news/OVSynchronizeHome.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVResponse.h"
#include "news/OVNewsSyncHooks.h"
#include "news/OVNewsSynchronizer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSeams.h"
#include "preferences/OVPreferences.h"

OVSynchronizeHome::OVSynchronizeHome(QObject *parent) : OVSynchronizeModule(parent) {}

OVSynchronizeHome::~OVSynchronizeHome()
{
    m_run.store(0);
    if (m_request)
        m_request->cancelAll();
}

void OVSynchronizeHome::synchronize()
{
    if (syncState() == OVSyncStateSynchronizing)
        return; // the running run reports its own end
    setReport(OVLocalizedString("downloading News"));
    const quint64 run = m_run.fetch_add(1) + 1;
    setError(std::nullopt);
    if (!canSynchronize()) {
        finishSynchronization(run, OVNewsSynchronizer::newsDownloadError().value_or(
                                       OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("Failed to download News"), -1)));
        return;
    }
    setProgress(0);
    setSyncState(OVSyncStateSynchronizing);
    if (OVPreferences::sharedInstance()->isOrvanta20()) {
        // The metadata only: the files belong to the news synchronizer's own runs.
        m_inner = std::make_shared<OVNewsSynchronizer>();
        QPointer<OVSynchronizeHome> guard(this);
        std::shared_ptr<OVNewsSynchronizer> inner = m_inner;
        inner->fetchMetadataWithProgressHandler({}, [guard, run, inner](const std::optional<OVError> &error) {
            const std::optional<OVError> found = error ? error : inner->error();
            OVDispatch::async([guard, run, found] {
                if (guard)
                    guard->finishSynchronization(run, found);
            });
        });
        return;
    }
    const QString backend = OVPreferences::sharedInstance()->backendVersion();
    if (backend.isEmpty()) {
        finishSynchronization(run, OVUtilities::errorWithTitle(OVLocalizedString("Error"),
                                                               OVLocalizedString("The server's version is not known: the news cannot be downloaded"), -1));
        return;
    }
    if (OVUtilities::compareVersion(QStringLiteral("3.4"), backend) > 0) {
        finishSynchronization(run, std::nullopt);
        return;
    }
    requestNews(run);
}

void OVSynchronizeHome::requestNews(quint64 run)
{
    QPointer<OVSynchronizeHome> guard(this);
    m_request = std::make_shared<OVRequestManager>();
    m_request->addWithRequest(OVRequestBuilder().getNewsRequest(), [guard, run](OVResponse response) {
        const std::optional<OVError> error = response.validate();
        const QByteArray answer = response.data().value_or(QByteArray());
        OVDispatch::async([guard, run, error, answer] {
            if (!guard || guard->m_run.load() != run)
                return;
            if (error) {
                guard->setError(error);
                guard->setSyncState(OVSyncStateFailed);
                guard->setProgress(1.0);
                guard->setReport(OVLocalizedString("error sync at News"));
                if (OVSynchronizeModuleDelegate *owner = guard->delegate())
                    owner->synchronizeDidSynchWithError(guard, error);
                Q_EMIT guard->runEnded();
                return;
            }
            OVNewsSynchronizer::storeNewsResult(answer);
            if (OVSynchronizeModuleDelegate *owner = guard->delegate())
                owner->synchronizeDidSynchPreFlightWithError(guard, guard->error());
            guard->finishSynchronization(run, std::nullopt);
        });
    });
}

void OVSynchronizeHome::finishSynchronization(quint64 run, const std::optional<OVError> &error)
{
    if (m_run.load() != run)
        return;
    m_inner.reset();
    m_request.reset();
    if (error)
        setError(error);
    setSyncState(OVSyncStateFinished);
    setProgress(1.0);
    if (const auto &reset = OVNewsSyncHooks::shared().resetNewsTickerNewContent; OVSeams::filled(reset, "OVNewsSyncHooks::resetNewsTickerNewContent"))
        reset();
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, this->error());
    Q_EMIT runEnded();
}
