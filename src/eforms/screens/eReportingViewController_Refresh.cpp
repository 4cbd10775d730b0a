// Pull-to-refresh of the eForms list: the pull, the login when signed out, the synchronisation
// of the eForms module and the spinner that follows the synchronisation's state.
#include "eforms/screens/eReportingViewController.h"

#include "authentication/screens/OVSynchronizeOnPull.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVSeams.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVRefreshControl.h"

#include <QPointer>

// The static inside the function is created on first use, so the seam can be registered during
// static initialization in any order. The provider is shared by every instance of the list.
std::function<OVSynchronizeModule *()> &eReportingSynchronizationProviderFor()
{
    static std::function<OVSynchronizeModule *()> provider;
    return provider;
}
std::function<void(const QStringList &)> &eReportingSynchronizeStarterFor()
{
    static std::function<void(const QStringList &)> starter;
    return starter;
}

namespace {
// Gives null when no provider is set, and callers treat that as no synchronisation running.
OVSynchronizeModule *eReportingSynchronization()
{
    return OVSeams::filled(eReportingSynchronizationProviderFor(), "eReportingViewController::setSynchronizationProvider")
        ? eReportingSynchronizationProviderFor()()
        : nullptr;
}
} // namespace

void eReportingViewController::setSynchronizationProvider(std::function<OVSynchronizeModule *()> provider)
{
    eReportingSynchronizationProviderFor() = std::move(provider);
}
void eReportingViewController::setSynchronizeModulesStarter(std::function<void(const QStringList &)> starter)
{
    eReportingSynchronizeStarterFor() = std::move(starter);
}

OV_SEAM(eReportingViewController::setSynchronizationProvider, eReportingSynchronizationProviderFor(),
        eReportingViewController::setSynchronizationProvider({}));
OV_SEAM(eReportingViewController::setSynchronizeModulesStarter, eReportingSynchronizeStarterFor(),
        eReportingViewController::setSynchronizeModulesStarter({}));

// Loading happens on the first show only, and before viewWillAppear, which needs the refresh
// control that viewDidLoad creates. Later show events just bring the spinner up to date.
void eReportingViewController::showEvent(QShowEvent *event)
{
    if (!m_viewLoaded) {
        m_viewLoaded = true;
        viewDidLoad();
    }
    viewWillAppear();
    QWidget::showEvent(event);
}

void eReportingViewController::viewDidLoad()
{
    configureRefreshControl();
    observeSynchronization();
}

void eReportingViewController::viewWillAppear() { updateTableSynchStateRestartingRefreshControl(true); }

// Follows the module's state. It is called again before each run because the provider may return
// another object by then: the same object is not connected twice, and a new one replaces the old
// connection.
void eReportingViewController::observeSynchronization()
{
    OVSynchronizeModule *synchronization = eReportingSynchronization();
    if (!synchronization || m_observedSynchronization == synchronization)
        return;
    disconnect(m_syncStateConnection);
    m_observedSynchronization = synchronization;
    m_syncStateConnection = connect(synchronization, &OVSynchronizeModule::syncStateChanged, this, [this](int oldState, int newState) {
        // Only entering or leaving the synchronizing state counts. Going from synchronizing to
        // cancelled ends the spinner, while a change between two other states does nothing.
        if (oldState != OVSyncStateSynchronizing && newState == OVSyncStateSynchronizing)
            setupSynchronizeGUIState();
        else if (oldState == OVSyncStateSynchronizing && newState != OVSyncStateSynchronizing)
            endSynchronize();
    });
}

void eReportingViewController::configureRefreshControl()
{
    if (m_refresh)
        return;
    m_refresh = new OVRefreshControl(m_tableView, m_layout, this);
    m_refresh->setPullHandler([this] { beginSynchronize(); });
}

OVActivityIndicator *eReportingViewController::refreshControl() const { return m_refresh ? m_refresh->indicator() : nullptr; }

bool eReportingViewController::isRefreshing() const { return m_refresh && m_refresh->isRefreshing(); }

// Hands over both outcomes of a pull: one callback starts the synchronisation, the other only puts
// the list back through endSynchronize.
void eReportingViewController::beginSynchronize()
{
    QPointer<eReportingViewController> guard(this);
    ovSynchronizeOnPull(this, eReportingSynchronization(), [guard] { guard->executeSynchronisation(); },
                        [guard] { guard->endSynchronize(); });
}

// Observing comes first so that the state change caused by the starter is not missed. Without a
// starter no such change would arrive, so the spinner is ended directly.
void eReportingViewController::executeSynchronisation()
{
    observeSynchronization();
    if (OVSeams::filled(eReportingSynchronizeStarterFor(), "eReportingViewController::setSynchronizeModulesStarter"))
        eReportingSynchronizeStarterFor()({QStringLiteral("OVSynchronizeEReports")});
    else
        endSynchronize();
}

// After the spinner ends, the module's state is read again, so a synchronisation that is still
// running is still followed. The list is updated even when there is no refresh control.
void eReportingViewController::endSynchronize()
{
    if (m_refresh) {
        m_refresh->endRefreshing();
        updateTableSynchStateRestartingRefreshControl(false);
    }
    updateView();
}

void eReportingViewController::setupSynchronizeGUIState() { updateTableSynchStateRestartingRefreshControl(false); }

// Passes on whether the module is synchronizing right now; a missing module counts as not
// synchronizing. The restart flag is true only when the view appears, and false for state changes.
void eReportingViewController::updateTableSynchStateRestartingRefreshControl(bool restart)
{
    if (!m_refresh)
        return;
    OVSynchronizeModule *synchronization = eReportingSynchronization();
    m_refresh->followSynchronization(synchronization && synchronization->syncState() == OVSyncStateSynchronizing, restart);
}

void eReportingViewController::beginRefreshing()
{
    if (m_refresh)
        m_refresh->beginRefreshing();
}

void eReportingViewController::endRefreshing()
{
    if (m_refresh)
        m_refresh->endRefreshing();
}
