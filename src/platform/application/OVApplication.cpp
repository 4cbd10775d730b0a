/*
 * Keeps the application's life-cycle state, idle timer, badge number, background task records and
 * battery state, and announces changes. Qt's state changes pass through stateFromQt() into
 * setApplicationState(), which posts the notifications that belong to the step. The battery state
 * comes from a replaceable source that is first looked for after the first paint. The idle timer
 * flag is turned into a screen saver inhibition over D-Bus, held by the cookie the service
 * returns.
 */
#include "platform/application/OVApplication.h"

#include "platform/application/OVBatteryStateSource.h"
#include "platform/application/OVSessionBus_p.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>

namespace {

const char *const kScreenSaverService = "org.freedesktop.ScreenSaver";

OVApplication::State stateFromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return OVApplication::State::Active;
    case Qt::ApplicationInactive:
        return OVApplication::State::Inactive;
    // Hidden and suspended both count as background.
    default:
        return OVApplication::State::Background;
    }
}

}

OVApplication *OVApplication::sharedApplication()
{
    // Both lambdas are written inside this member because the constructor and destructor are
    // private.
    return OVSharedInstance<OVApplication>::get([] { return new OVApplication; },
                                                [](OVApplication *application) { delete application; });
}

void OVApplication::resetSharedApplication()
{
    OVSharedInstance<OVApplication>::reset();
}

OVApplication::OVApplication()
{
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Stored directly, so nothing is posted during construction. m_seenFirstState stays false,
        // which lets the first report through even if it repeats this state.
        m_state = stateFromQt(QGuiApplication::applicationState());
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setApplicationState(stateFromQt(state)); });
    }
    if (QCoreApplication *core = QCoreApplication::instance())
        connect(core, &QCoreApplication::aboutToQuit, this, [this] { post(willTerminateNotification()); });
    // Watching the battery means a system bus connection and its thread: not before the first
    // screen has painted. The state stays unknown until then.
    OVFirstPaintGate::runAfterFirstPaint(this, [this] {
        // A source set before the first paint is kept. If create() returns null, the battery state
        // stays as it is.
        if (!m_batterySource)
            setBatteryStateSource(OVUPowerBatteryStateSource::create());
    });
}

OVApplication::~OVApplication()
{
    if (m_inhibitCookie != 0)
        setIdleTimerDisabled(false);
}

void OVApplication::post(const QString &name)
{
    OVNotificationCenter::defaultCenter()->postNotification(name);
}

// Posts what lies between the old and the new state, leaving before entering. Active to Background
// posts will-resign-active, then did-enter-background; Background to Active posts
// will-enter-foreground, then did-become-active. A first report of Active posts did-become-active
// even when the constructor had already read Active.
void OVApplication::setApplicationState(State state)
{
    const State old = m_state;
    if (old == state && m_seenFirstState)
        return;
    m_seenFirstState = true;
    // Stored before posting, so observers that ask applicationState() get the new state.
    m_state = state;
    if (old == State::Active && state != State::Active)
        post(willResignActiveNotification());
    if (old == State::Background && state != State::Background)
        post(willEnterForegroundNotification());
    if (state == State::Background && old != State::Background)
        post(didEnterBackgroundNotification());
    if (state == State::Active)
        post(didBecomeActiveNotification());
    Q_EMIT applicationStateChanged(state);
}

void OVApplication::setIdleTimerDisabled(bool disabled)
{
    if (m_idleTimerDisabled == disabled)
        return;
    m_idleTimerDisabled = disabled;
    updateScreenSaverInhibition();
    Q_EMIT idleTimerDisabledChanged(disabled);
}

void OVApplication::updateScreenSaverInhibition()
{
    if (!ovSessionServiceRuns(QString::fromLatin1(kScreenSaverService)))
        return;
    QDBusInterface screenSaver(QString::fromLatin1(kScreenSaverService), QStringLiteral("/org/freedesktop/ScreenSaver"),
                               QString::fromLatin1(kScreenSaverService), QDBusConnection::sessionBus());
    // Cookie 0 stands for no inhibition held, so a second Inhibit is not sent while one is in
    // force. A refused call leaves it at 0.
    if (m_idleTimerDisabled && m_inhibitCookie == 0) {
        QDBusReply<quint32> reply = screenSaver.call(QStringLiteral("Inhibit"), QStringLiteral("orvanta"),
                                                     QStringLiteral("Keeping the screen on"));
        if (reply.isValid())
            m_inhibitCookie = reply.value();
        else
            OVLog::info(QStringLiteral("Screen saver inhibition refused: ") + reply.error().message());
    } else if (!m_idleTimerDisabled && m_inhibitCookie != 0) {
        screenSaver.call(QStringLiteral("UnInhibit"), m_inhibitCookie);
        m_inhibitCookie = 0;
    }
}

void OVApplication::setApplicationIconBadgeNumber(int number)
{
    if (m_badgeNumber == number)
        return;
    m_badgeNumber = number;
    Q_EMIT applicationIconBadgeNumberChanged(number);
}

OVApplication::BackgroundTaskIdentifier OVApplication::beginBackgroundTask(const QString &name,
                                                                           std::function<void()> expirationHandler)
{
    // Counting starts at 1 and only goes up, so an identifier never equals
    // invalidBackgroundTaskIdentifier, which is 0.
    const BackgroundTaskIdentifier identifier = m_nextTask++;
    m_tasks[identifier] = Task{name, std::move(expirationHandler)};
    return identifier;
}

void OVApplication::endBackgroundTask(BackgroundTaskIdentifier identifier)
{
    m_tasks.erase(identifier);
}

QStringList OVApplication::runningBackgroundTaskNames() const
{
    QStringList names;
    // The map is ordered by identifier, so names come in the order the tasks began; two tasks of
    // one name appear twice.
    for (const auto &[identifier, task] : m_tasks)
        names.append(task.name);
    return names;
}

void OVApplication::expireBackgroundTask(BackgroundTaskIdentifier identifier)
{
    auto it = m_tasks.find(identifier);
    if (it == m_tasks.end())
        return;
    // Copied because the handler may call endBackgroundTask() for this very task, which would
    // destroy the stored function while it runs.
    std::function<void()> handler = it->second.expirationHandler;
    if (handler)
        handler();
    // Erased by identifier, not through the iterator, which is no longer valid if the handler has
    // ended the task. Erasing a missing identifier does nothing.
    m_tasks.erase(identifier);
}

void OVApplication::setBatteryState(BatteryState state)
{
    if (m_batteryState == state)
        return;
    m_batteryState = state;
    post(batteryStateDidChangeNotification());
}

void OVApplication::setBatteryStateSource(std::unique_ptr<OVBatteryStateSource> source)
{
    // Destroys the previous source, and its connection with it. With null the last known battery
    // state stands.
    m_batterySource = std::move(source);
    if (!m_batterySource)
        return;
    connect(m_batterySource.get(), &OVBatteryStateSource::batteryStateChanged, this,
            [this](BatteryState state) { setBatteryState(state); });
    // Picks up what the source knew before the connection was made; setBatteryState() posts
    // nothing if it is the same.
    setBatteryState(m_batterySource->batteryState());
}
