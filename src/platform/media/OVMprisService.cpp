/*
 * Puts the now-playing centre on the session bus and turns bus calls into its commands.
 * registerOnSessionBus() exports the object and takes a name; m_busName, filled at that moment, is
 * what announceChanges() and the destructor test before touching the bus. Reads are answered from
 * the centre's current information at the time of the call, so no second copy of the playback
 * state is kept here. Times leave in microseconds, while the centre holds seconds.
 */
#include "platform/media/OVMprisService.h"

#include "platform/logging/OVLog.h"
#include "platform/media/OVNowPlayingCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

const QString mprisObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString mprisBaseName = QStringLiteral("org.mpris.MediaPlayer2.orvanta");

}

OVMprisService::OVMprisService(OVNowPlayingCenter *center) : QObject(center), m_center(center)
{
    // The adaptors are children of this object: ExportAdaptors finds them that way, and QObject
    // ownership deletes them with it.
    new OVMprisRootAdaptor(this);
    new OVMprisPlayerAdaptor(this);
}

OVMprisService::~OVMprisService()
{
    // An empty name means that registration did not succeed or was not tried, and a failed attempt
    // has already withdrawn its object.
    if (m_busName.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(mprisObjectPath);
    bus.unregisterService(m_busName);
}

bool OVMprisService::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object goes up before the name, so a client that reacts to the name appearing finds the
    // player already there.
    if (!bus.registerObject(mprisObjectPath, this, QDBusConnection::ExportAdaptors)) {
        OVLog::warning(QStringLiteral("Media controls: the player object cannot be registered: ") + bus.lastError().message());
        return false;
    }
    // A second instance of the app takes a name of its own, as MPRIS asks.
    for (const QString &name :
         {mprisBaseName, mprisBaseName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid())}) {
        // A name held by another process makes this false and the loop moves on: with process id
        // 4711 the second try ends in ".instance4711".
        if (bus.registerService(name)) {
            m_busName = name;
            return true;
        }
    }
    OVLog::warning(QStringLiteral("Media controls: no bus name: ") + bus.lastError().message());
    // The object is withdrawn here because m_busName stays empty, and with an empty name the
    // destructor cleans nothing up.
    bus.unregisterObject(mprisObjectPath);
    return false;
}

QVariantMap OVMprisService::metadata() const
{
    // With nothing playing the map stays empty; otherwise it holds the track id and just those
    // fields that have a value, so a client can tell an unknown title from an empty one.
    QVariantMap map;
    const std::optional<OVNowPlayingInfo> &info = m_center->nowPlayingInfo();
    if (!info)
        return map;
    // The id must travel as a D-Bus object path, not as a string. It is the same for each track,
    // so a change of track shows in the other entries.
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/orvanta/track/current"))));
    if (info->title)
        map.insert(QStringLiteral("xesam:title"), *info->title);
    if (info->albumTitle)
        map.insert(QStringLiteral("xesam:album"), *info->albumTitle);
    // xesam:artist is a list of strings in the metadata format, hence the one-element list.
    if (info->artist)
        map.insert(QStringLiteral("xesam:artist"), QStringList{*info->artist});
    // Microseconds as a 64-bit integer: 2.5 seconds become 2500000.
    if (info->playbackDuration)
        map.insert(QStringLiteral("mpris:length"), qlonglong(*info->playbackDuration * 1000000.0));
    return map;
}

QString OVMprisService::playbackStatus() const
{
    const std::optional<OVNowPlayingInfo> &info = m_center->nowPlayingInfo();
    if (!info)
        return QStringLiteral("Stopped");
    return info->playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

void OVMprisService::announceChanges()
{
    if (m_busName.isEmpty())
        return;
    // Qt's adaptors do not send PropertiesChanged by themselves, so the signal is built by hand.
    // Its arguments are, in order, the interface, the changed values and the names of invalidated
    // properties, here none.
    QDBusMessage signal = QDBusMessage::createSignal(mprisObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    QVariantMap changed;
    changed.insert(QStringLiteral("Metadata"), metadata());
    changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

double OVMprisPlayerAdaptor::rate() const
{
    const std::optional<OVNowPlayingInfo> &info = m_service->center()->nowPlayingInfo();
    // A missing or zero rate is reported as 1.0, since MPRIS does not allow a rate of 0 and tells
    // a pause through PlaybackStatus. A paused player with rate 0 gives 1.0; one playing at 1.5
    // gives 1.5.
    return info && info->playbackRate && *info->playbackRate > 0 ? *info->playbackRate : 1.0;
}

qlonglong OVMprisPlayerAdaptor::position() const
{
    const std::optional<OVNowPlayingInfo> &info = m_service->center()->nowPlayingInfo();
    // The position last given to the centre, not advanced by a clock here: 12.25 seconds read as
    // 12250000, an unknown time as 0.
    return info && info->elapsedPlaybackTime ? qlonglong(*info->elapsedPlaybackTime * 1000000.0) : 0;
}

// Each of these follows from whether a handler is installed at the moment of reading, so setting
// or removing one changes the answer without further bookkeeping.
bool OVMprisPlayerAdaptor::canGoNext() const { return m_service->center()->hasHandler(OVNowPlayingCenter::Command::nextTrack); }
bool OVMprisPlayerAdaptor::canGoPrevious() const { return m_service->center()->hasHandler(OVNowPlayingCenter::Command::previousTrack); }
bool OVMprisPlayerAdaptor::canPlay() const { return m_service->center()->hasHandler(OVNowPlayingCenter::Command::play); }
bool OVMprisPlayerAdaptor::canPause() const { return m_service->center()->hasHandler(OVNowPlayingCenter::Command::pause); }

// The result of performCommand() is dropped: a call for a command without a handler has no effect
// and the caller gets no error.
void OVMprisPlayerAdaptor::Next() { m_service->center()->performCommand(OVNowPlayingCenter::Command::nextTrack); }
void OVMprisPlayerAdaptor::Previous() { m_service->center()->performCommand(OVNowPlayingCenter::Command::previousTrack); }
void OVMprisPlayerAdaptor::Pause() { m_service->center()->performCommand(OVNowPlayingCenter::Command::pause); }
void OVMprisPlayerAdaptor::PlayPause() { m_service->center()->performCommand(OVNowPlayingCenter::Command::togglePlayPause); }
// The centre's commands include no stop, so Stop runs the pause handler.
void OVMprisPlayerAdaptor::Stop() { m_service->center()->performCommand(OVNowPlayingCenter::Command::pause); }
void OVMprisPlayerAdaptor::Play() { m_service->center()->performCommand(OVNowPlayingCenter::Command::play); }
