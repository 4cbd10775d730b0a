/*
 * Keeps the process's now-playing information and command handlers, and passes changes on to the
 * bus service. That service is made on the first publication that carries information, and is kept
 * only if it registers.
 */
#include "platform/media/OVNowPlayingCenter.h"

#include "platform/foundation/OVMainThread.h"
#include "platform/media/OVMprisService.h"

#include <QCoreApplication>

OVNowPlayingCenter *OVNowPlayingCenter::defaultCenter()
{
    OV_ASSERT_MAIN_THREAD();
    // Owned by the application object, which must therefore exist before the first call.
    static OVNowPlayingCenter *center = new OVNowPlayingCenter(QCoreApplication::instance());
    return center;
}

OVNowPlayingCenter::OVNowPlayingCenter(QObject *parent) : QObject(parent) {}

OVNowPlayingCenter::~OVNowPlayingCenter() = default;

void OVNowPlayingCenter::setNowPlayingInfo(const std::optional<OVNowPlayingInfo> &info)
{
    // Stored first, because publish() and the signal's receivers read it back from the centre.
    m_info = info;
    publish();
    Q_EMIT nowPlayingInfoChanged();
}

void OVNowPlayingCenter::setHandler(Command command, std::function<void()> handler)
{
    // The command's number is the array index, so a new command needs a larger m_handlers. An
    // empty function removes the handler.
    m_handlers[int(command)] = std::move(handler);
}

bool OVNowPlayingCenter::hasHandler(Command command) const
{
    return bool(m_handlers[int(command)]);
}

bool OVNowPlayingCenter::performCommand(Command command)
{
    // A copy: the handler may replace itself.
    const std::function<void()> handler = m_handlers[int(command)];
    if (!handler)
        return false;
    handler();
    return true;
}

QString OVNowPlayingCenter::busName() const
{
    return m_mpris ? m_mpris->busName() : QString();
}

void OVNowPlayingCenter::publish()
{
    // The bus is first asked when something is published, never at start-up.
    if (!m_triedBus && m_info) {
        // Set before the attempt, so a failure is not retried at each update.
        m_triedBus = true;
        auto *mpris = new OVMprisService(this);
        if (mpris->registerOnSessionBus())
            m_mpris = mpris;
        else
            delete mpris;
    }
    if (m_mpris)
        m_mpris->announceChanges();
}
