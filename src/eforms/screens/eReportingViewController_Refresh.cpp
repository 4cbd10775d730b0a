// Pull-to-refresh of the eForms list: the pull, the login when signed out, the synchronisation
// of the eForms module and the spinner that follows the synchronisation's state.
#include "eforms/screens/eReportingViewController.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVLoginViewController.h"
#include "core/OVLocalized.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVAlertAction.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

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
OVSynchronizeModule *eReportingSynchronization()
{
    return eReportingSynchronizationProviderFor() ? eReportingSynchronizationProviderFor()() : nullptr;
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

void eReportingViewController::observeSynchronization()
{
    OVSynchronizeModule *synchronization = eReportingSynchronization();
    if (!synchronization || m_observedSynchronization == synchronization)
        return;
    disconnect(m_syncStateConnection);
    m_observedSynchronization = synchronization;
    m_syncStateConnection = connect(synchronization, &OVSynchronizeModule::syncStateChanged, this, [this](int oldState, int newState) {
        if (oldState != OVSyncStateSynchronizing && newState == OVSyncStateSynchronizing)
            setupSynchronizeGUIState();
        else if (oldState == OVSyncStateSynchronizing && newState != OVSyncStateSynchronizing)
            endSynchronize();
    });
}

void eReportingViewController::configureRefreshControl()
{
    if (m_refreshControl)
        return;
    m_refreshView = new QWidget(this);
    m_refreshView->setObjectName(QStringLiteral("refreshView"));
    m_refreshView->setFixedHeight(44);
    auto *row = new QHBoxLayout(m_refreshView);
    row->setContentsMargins(0, 0, 0, 0);
    m_refreshControl = new OVActivityIndicator(OVActivityIndicator::Style::Medium, m_refreshView);
    m_refreshControl->setObjectName(QStringLiteral("refreshControl"));
    row->addStretch();
    row->addWidget(m_refreshControl);
    row->addStretch();
    m_refreshView->hide();
    m_layout->insertWidget(m_layout->indexOf(m_tableView), m_refreshView);
    m_tableView->viewport()->installEventFilter(this);
}

bool eReportingViewController::isRefreshing() const { return m_refreshControl && m_refreshing; }

bool eReportingViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (m_refreshControl && watched == m_tableView->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            const bool pulling = m_pullStartY >= 0 && m_pullFired;
            handlePullEvent(event);
            // Once the pull took over, the rows under the pointer see nothing of it.
            if (pulling || m_pullFired)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void eReportingViewController::handlePullEvent(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const int y = int(mouse->position().y());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        QScrollBar *bar = m_tableView->verticalScrollBar();
        // Only a list scrolled to its top can be pulled.
        m_pullStartY = mouse->button() == Qt::LeftButton && (!bar || bar->value() == bar->minimum()) ? y : -1;
        m_pullFired = false;
        break;
    }
    case QEvent::MouseMove:
        if (m_pullStartY < 0 || m_pullFired || y - m_pullStartY < pullToRefreshDistance)
            break;
        m_pullFired = true;
        // A pull is no long press on the row it started on.
        if (OVTableCell *cell = m_tableView->cellForRowAtIndexPath(m_tableView->indexPathForRowAtPoint(QPoint(0, m_pullStartY))))
            cell->cancelTouches();
        if (isRefreshing())
            break;
        // The control is refreshing from the moment the pull passes the mark, as a person sees it.
        m_refreshing = true;
        m_refreshView->show();
        m_refreshControl->startAnimating();
        beginSynchronize();
        break;
    case QEvent::MouseButtonRelease:
        m_pullStartY = -1;
        // The release still belongs to the pull; the next press starts afresh.
        QTimer::singleShot(0, this, [this] { m_pullFired = false; });
        break;
    default:
        break;
    }
}

void eReportingViewController::beginSynchronize()
{
    OVAuthenticationController *authentication = OVAuthenticationController::sharedAuthenticationController();
    if (!authentication->hasCredentials()) {
        QPointer<eReportingViewController> guard(this);
        OVLoginViewController::displayLoginWithCompletionHandler([guard](bool success, bool) {
            QTimer::singleShot(0, guard, [guard, success] {
                if (!guard)
                    return;
                if (success)
                    guard->executeSynchronisation();
                else
                    guard->endSynchronize();
            });
        });
        return;
    }
    OVSynchronizeModule *synchronization = eReportingSynchronization();
    if (synchronization && synchronization->canSynchronize()) {
        executeSynchronisation();
        return;
    }
    // The synchronisation says why it cannot run; the list only ends the refresh afterwards.
    const OVSynchronizeModule::AlertTexts texts = synchronization ? synchronization->alertTextsForCurrentCanSyncState()
                                                                  : OVSynchronizeModule::alertTextsForCanSyncState(OVCanSyncStateNotSignedIn);
    QPointer<eReportingViewController> guard(this);
    OVUIUtilities::showAlertWithTitle(texts.title, texts.message,
                                      QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("OK"), OVAlertAction::Style::Default, [guard] {
                                          if (guard)
                                              guard->endSynchronize();
                                      })});
}

void eReportingViewController::executeSynchronisation()
{
    observeSynchronization();
    if (eReportingSynchronizeStarterFor())
        eReportingSynchronizeStarterFor()({QStringLiteral("OVSynchronizeEReports")});
    else
        endSynchronize();
}

void eReportingViewController::endSynchronize()
{
    if (m_refreshControl) {
        endRefreshing();
        updateTableSynchStateRestartingRefreshControl(false);
    }
    updateView();
}

void eReportingViewController::setupSynchronizeGUIState() { updateTableSynchStateRestartingRefreshControl(false); }

void eReportingViewController::updateTableSynchStateRestartingRefreshControl(bool restart)
{
    if (!m_refreshControl)
        return;
    OVSynchronizeModule *synchronization = eReportingSynchronization();
    if (synchronization && synchronization->syncState() == OVSyncStateSynchronizing) {
        if (!isRefreshing()) {
            beginRefreshing();
        } else if (restart) {
            endRefreshing();
            beginRefreshing();
        }
    } else if (isRefreshing()) {
        endRefreshing();
    }
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        m_refreshControl->setColor(theme->colorForName(QStringLiteral("textColor")));
}

void eReportingViewController::beginRefreshing()
{
    QPointer<eReportingViewController> guard(this);
    const int generation = ++m_refreshGeneration;
    QTimer::singleShot(100, this, [guard, generation] {
        // An end in the meantime wins over this late start.
        if (!guard || !guard->m_refreshControl || guard->m_refreshGeneration != generation)
            return;
        guard->m_refreshing = true;
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        guard->m_refreshControl->setColor(themes->isDayMode() ? QColor(Qt::black) : QColor(Qt::white));
        guard->m_refreshView->show();
        guard->m_refreshControl->startAnimating();
        guard->m_tableView->verticalScrollBar()->setValue(guard->m_tableView->verticalScrollBar()->minimum());
    });
}

void eReportingViewController::endRefreshing()
{
    m_refreshing = false;
    ++m_refreshGeneration;
    if (!m_refreshControl)
        return;
    m_refreshControl->stopAnimating();
    m_refreshView->hide();
}
