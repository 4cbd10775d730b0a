#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class OVMprisService;

// What is being played, as the desktop's media controls show it.
struct OVNowPlayingInfo
{
    QImage artwork;
    std::optional<QString> albumTitle;
    std::optional<QString> title;
    std::optional<QString> artist;
    // Seconds; the rate 0 while paused.
    std::optional<double> playbackDuration;
    std::optional<double> playbackRate;
    std::optional<double> elapsedPlaybackTime;
    bool playing = false;
};

// The process's now-playing information and the remote commands that reach it: the desktop's
// media keys, panels and headsets. On Linux it is published over MPRIS (org.mpris.MediaPlayer2)
// on the session bus, once a player publishes something and where a session bus runs; without
// one the information is only kept. A command with no handler is not offered. Main thread.
class OVNowPlayingCenter : public QObject
{
    Q_OBJECT
public:
    enum class Command { previousTrack, nextTrack, pause, play, togglePlayPause };

    static OVNowPlayingCenter *defaultCenter();

    // Nothing clears it: the controls then show nothing playing.
    void setNowPlayingInfo(const std::optional<OVNowPlayingInfo> &info);
    const std::optional<OVNowPlayingInfo> &nowPlayingInfo() const { return m_info; }

    void setHandler(Command command, std::function<void()> handler);
    bool hasHandler(Command command) const;
    // Runs a command's handler as a remote control does; false without one.
    bool performCommand(Command command);

    // The bus name taken on the session bus ("org.mpris.MediaPlayer2.orvanta" and, when another
    // instance holds it, that name with ".instance" and the process id); empty when not published.
    QString busName() const;

Q_SIGNALS:
    void nowPlayingInfoChanged();

private:
    explicit OVNowPlayingCenter(QObject *parent = nullptr);
    ~OVNowPlayingCenter() override;
    void publish();

    std::optional<OVNowPlayingInfo> m_info;
    std::function<void()> m_handlers[5];
    OVMprisService *m_mpris = nullptr;
    bool m_triedBus = false;
};
