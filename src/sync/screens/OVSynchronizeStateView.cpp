#include "sync/screens/OVSynchronizeStateView.h"

#include "core/OVLocalized.h"
#include "module/OVSynchronizeModule.h"
#include "module/OVSyncState.h"
#include "platform/foundation/OVMainThread.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <utility>

namespace {

constexpr int kStateViewProgressSteps = 1000;
// The bar follows a running module at most this often.
constexpr int kStateViewProgressIntervalMs = 100;

// Holds one report line, so that a new text repaints the line alone: a label in the grid asks
// the whole window to lay itself out again at every text (its size hint may change with it), and
// a download's percentages change it many times a second. The line is as high as its label's
// text and as wide as the grid makes it.
class OVStateViewLine : public QWidget
{
public:
    OVStateViewLine(QLabel *label, QWidget *parent) : QWidget(parent), m_label(label)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        label->setParent(this);
        fit();
    }

protected:
    bool event(QEvent *event) override
    {
        // The label's new text or font: only a new height concerns the grid.
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        m_label->setGeometry(rect());
        QWidget::resizeEvent(event);
    }

private:
    void fit() { setFixedHeight(m_label->sizeHint().height()); }

    QLabel *m_label;
};

}

OVSynchronizeStateView::OVSynchronizeStateView(QWidget *parent)
    : QWidget(parent), m_view(new QWidget(this)), m_progressLabel(new QLabel(m_view)),
      m_activityIndicator(new OVActivityIndicator(OVActivityIndicator::Style::Medium, m_view)),
      m_cancelButton(new QPushButton(m_view)), m_progressView(new QProgressBar(m_view)),
      m_primaryLogLabel(new QLabel(m_view)), m_secondaryLogLabel(new QLabel(m_view)), m_progressTimer(new QTimer(this)),
      m_secondaryLogTimer(new QTimer(this))
{
    m_progressTimer->setSingleShot(true);
    m_progressTimer->setInterval(kStateViewProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_pendingProgress < 0)
            return;
        updateProgress(std::exchange(m_pendingProgress, -1.0f));
        m_progressTimer->start();
    });
    m_secondaryLogTimer->setSingleShot(true);
    m_secondaryLogTimer->setInterval(kStateViewProgressIntervalMs);
    connect(m_secondaryLogTimer, &QTimer::timeout, this, [this] {
        if (!m_pendingSecondaryLog)
            return;
        showSecondaryLog(*std::exchange(m_pendingSecondaryLog, std::nullopt));
        m_secondaryLogTimer->start();
    });
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVSynchronizeStateView"));
    m_view->setObjectName(QStringLiteral("stateContentView"));
    m_view->setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_view);

    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    QFont titleFont = m_progressLabel->font();
    titleFont.setBold(true);
    m_progressLabel->setFont(titleFont);
    m_activityIndicator->setObjectName(QStringLiteral("activityIndicator"));
    m_activityIndicator->hide();
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setText(OVLocalizedString("Cancel"));
    m_cancelButton->setFlat(true);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    m_cancelButton->hide(); // the panel shows it; the statistics rows leave it hidden
    m_progressView->setObjectName(QStringLiteral("progressView"));
    m_progressView->setRange(0, kStateViewProgressSteps);
    m_progressView->setValue(0);
    m_progressView->setTextVisible(false);
    m_progressView->setFixedHeight(6);
    for (QLabel *label : {m_primaryLogLabel, m_secondaryLogLabel}) {
        // Long server texts must not widen the panel: they are cut at the edge, whole on hover.
        label->setMinimumWidth(1);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_primaryLogLabel->setObjectName(QStringLiteral("primaryLogLabel"));
    m_secondaryLogLabel->setObjectName(QStringLiteral("secondaryLogLabel"));
    QFont small = m_secondaryLogLabel->font();
    small = OVThemeFonts::scaledFont(small, 0.85);
    m_secondaryLogLabel->setFont(small);

    auto *grid = new QGridLayout(m_view);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->addWidget(m_progressLabel, 0, 0);
    grid->addWidget(m_activityIndicator, 0, 1);
    grid->addWidget(m_cancelButton, 0, 2);
    grid->addWidget(m_progressView, 1, 0, 1, 3);
    grid->addWidget(new OVStateViewLine(m_primaryLogLabel, m_view), 2, 0, 1, 3);
    grid->addWidget(new OVStateViewLine(m_secondaryLogLabel, m_view), 3, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(4, 1); // a tall page keeps its lines at the top

    connect(m_cancelButton, &QPushButton::clicked, this, &OVSynchronizeStateView::cancelButtonTapped);
}

OVSynchronizeStateView::~OVSynchronizeStateView()
{
    removeObservers();
    m_synchronizeModule.clear();
}

// A run reports its progress and its lines hundreds of times (every hundredth of each download),
// and the view shows them at most once an interval: one look at the module is on its way per
// signal at a time, and it reads the module's latest value when it arrives (the module keeps
// them), so the last value is never lost and the GUI thread is not woken once per report. The
// look goes through the application object, which outlives the view, and does nothing when the
// view has gone or follows another module by then. Posted in the order of the signals, as the
// queued state changes are: a report and the state change after it arrive in that order.
template <typename Signal>
QMetaObject::Connection OVSynchronizeStateView::followLatest(OVSynchronizeModule *module, Signal signal,
                                                            void (*apply)(OVSynchronizeStateView *, OVSynchronizeModule *))
{
    const auto lookPending = std::make_shared<std::atomic<bool>>(false);
    const QPointer<OVSynchronizeStateView> view(this);
    const QPointer<OVSynchronizeModule> watched(module);
    return QObject::connect(
        module, signal, module,
        [lookPending, view, watched, apply] {
            if (lookPending->exchange(true))
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [lookPending, view, watched, apply] {
                    lookPending->store(false);
                    if (view && watched && view->synchronizeModule() == watched)
                        apply(view, watched);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void OVSynchronizeStateView::bindSynchronizeModule(OVSynchronizeModule *module)
{
    OV_ASSERT_MAIN_THREAD();
    removeObservers();
    m_synchronizeModule = module;
    updateFromSynchronizeModule();
    if (!module)
        return;
    // Queued always: a module on a worker thread never waits for the GUI, and a module on the GUI
    // thread never re-enters the view in the middle of its own change.
    m_connections.append(connect(module, &OVSynchronizeModule::syncStateChanged, this,
                                 [this](int oldState, int newState) {
                                     if (oldState != newState)
                                         updateSyncState(newState);
                                 },
                                 Qt::QueuedConnection));
    m_connections.append(followLatest(module, &OVSynchronizeModule::progressChanged,
                                      [](OVSynchronizeStateView *view, OVSynchronizeModule *watched) {
                                          if (OVSynchronizationManager::shared()->syncState() == OVSyncStateSynchronizing)
                                              view->scheduleProgress(float(watched->progress()));
                                      }));
    m_connections.append(followLatest(module, &OVSynchronizeModule::reportChanged,
                                      [](OVSynchronizeStateView *view, OVSynchronizeModule *watched) {
                                          view->updatePrimaryLog(watched->report());
                                      }));
    m_connections.append(followLatest(module, &OVSynchronizeModule::secondaryReportChanged,
                                      [](OVSynchronizeStateView *view, OVSynchronizeModule *watched) {
                                          view->updateSecondaryLog(watched->secondaryReport());
                                      }));
}

void OVSynchronizeStateView::updateFromSynchronizeModule()
{
    OVSynchronizeModule *module = m_synchronizeModule;
    if (!module)
        return;
    updateSyncState(module->syncState());
    updateProgress(float(module->progress()));
    updatePrimaryLog(module->report());
    updateSecondaryLog(module->secondaryReport());
}

void OVSynchronizeStateView::removeObservers()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void OVSynchronizeStateView::updateSyncState(int state)
{
    switch (state) {
    case OVSyncStateWaiting:
        m_activityIndicator->show();
        m_activityIndicator->startAnimating();
        m_cancelButton->setEnabled(true);
        break;
    case OVSyncStateSynchronizing:
        // A state repeated while the indicator turns keeps a cancel the user already tapped.
        if (m_activityIndicator->isHidden()) {
            m_activityIndicator->show();
            m_activityIndicator->startAnimating();
            m_cancelButton->setEnabled(true);
        }
        break;
    default:
        m_activityIndicator->stopAnimating();
        m_activityIndicator->hide();
        // An ended module shows where it ended at once.
        showPending();
        break;
    }
}

void OVSynchronizeStateView::scheduleProgress(float progress)
{
    if (m_progressTimer->isActive()) {
        m_pendingProgress = progress;
        return;
    }
    updateProgress(progress);
    m_progressTimer->start();
}

void OVSynchronizeStateView::showPending()
{
    if (m_pendingProgress >= 0)
        updateProgress(m_pendingProgress);
    if (m_pendingSecondaryLog)
        showSecondaryLog(*std::exchange(m_pendingSecondaryLog, std::nullopt));
}

void OVSynchronizeStateView::updateProgress(float progress)
{
    m_pendingProgress = -1;
    m_progressView->setValue(qRound(qBound(0.0f, progress, 1.0f) * kStateViewProgressSteps));
}

double OVSynchronizeStateView::shownProgress() const
{
    return double(m_progressView->value()) / kStateViewProgressSteps;
}

bool OVSynchronizeStateView::isSystemInformationRun()
{
    return OVSynchronizationManager::shared()->activeSynchronizeModules().size() < 2;
}

void OVSynchronizeStateView::updatePrimaryLog(const QString &text)
{
    const QString shown = isSystemInformationRun() ? OVLocalizedString("updating system information..") : text;
    m_primaryLogLabel->setText(shown);
    m_primaryLogLabel->setToolTip(shown);
}

void OVSynchronizeStateView::updateSecondaryLog(const QString &text)
{
    if (isSystemInformationRun())
        return;
    // A download's percentage changes the line many times a second: while a module runs, the
    // line follows it as the bar does, at most once an interval, with its last text.
    OVSynchronizeModule *module = m_synchronizeModule;
    if (module && module->syncState() == OVSyncStateSynchronizing && m_secondaryLogTimer->isActive()) {
        m_pendingSecondaryLog = text;
        return;
    }
    m_pendingSecondaryLog.reset();
    showSecondaryLog(text);
    if (module && module->syncState() == OVSyncStateSynchronizing)
        m_secondaryLogTimer->start();
}

void OVSynchronizeStateView::showSecondaryLog(const QString &text)
{
    m_secondaryLogLabel->setText(text);
    m_secondaryLogLabel->setToolTip(text);
}

void OVSynchronizeStateView::cancelButtonTapped()
{
    OVSynchronizeModule *module = m_synchronizeModule;
    if (!module || !module->canStop())
        return;
    module->stop();
    m_cancelButton->setEnabled(false);
}

void OVSynchronizeStateView::updateColorScheme()
{
    // The panel's back face, which holds these views, is seldom on show: its style sheets are not
    // set, and so its widgets not polished again, while nobody sees them.
    if (!isVisible()) {
        m_colorSchemePending = true;
        return;
    }
    applyColorScheme();
}

void OVSynchronizeStateView::showEvent(QShowEvent *event)
{
    if (m_colorSchemePending)
        applyColorScheme();
    QWidget::showEvent(event);
}

void OVSynchronizeStateView::applyColorScheme()
{
    m_colorSchemePending = false;
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    const QColor background = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    theme->customizeView(m_view);
    if (background.isValid()) {
        QPalette palette = m_view->palette();
        palette.setColor(QPalette::Window, background);
        m_view->setPalette(palette);
        m_activityIndicator->setBackgroundColor(background);
    }
    theme->customizeActivityIndicator(m_activityIndicator);
    theme->customizeLabel(m_progressLabel);
    theme->customizeProgressView(m_progressView);
    theme->customizeLabel(m_primaryLogLabel);
    theme->customizeLabel(m_secondaryLogLabel);
    theme->customizeButton(m_cancelButton);
}
