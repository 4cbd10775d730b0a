// The audio player over Qt Multimedia, in the on-demand module. The app picks the ffmpeg backend
// before it starts (main); the GStreamer backend crashes where its plug-ins are missing. An audio
// output is attached only when the machine lists one: the backend crashes playing into an output
// without a device, so without one play() refuses and says why.
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/media/OVAudioPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Loading is asynchronous: load() hands over the file, and mediaStatusChanged() or failDecoding()
// later tells how it went. Until m_loaded is set, positions are kept in m_pendingPosition.
class OVMultimediaAudioPlayer : public OVAudioPlayer
{
public:
    OVMultimediaAudioPlayer()
    {
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            m_output = std::make_unique<QAudioOutput>();
            m_player.setAudioOutput(m_output.get());
        }
        // m_player is also the context object of these connections, which lets the destructor cut
        // them with one disconnect().
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [this](QMediaPlayer::MediaStatus status) { mediaStatusChanged(status); });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
                         [this](QMediaPlayer::Error, const QString &text) { failDecoding(text); });
    }

    ~OVMultimediaAudioPlayer() override
    {
        // Cut before stop(), whose signals would otherwise call into an object that is being
        // destroyed.
        QObject::disconnect(&m_player, nullptr, &m_player, nullptr);
        m_player.stop();
    }

    bool load(const QString &path, OVError *error) override
    {
        // Opened just to prove that the file can be read; the handle closes on return. True
        // therefore does not mean the sound can be decoded: that failure arrives through
        // decodeErrorHandler.
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return OVError::fail(error, OVError(errorDomain(), ErrorUnreadable, QStringLiteral("The audio file cannot be read."),
                                                QFileInfo(path).fileName()));
        // The state of the previous clip is reset before setSource(), which may already report a
        // status for the new one.
        m_failed = false;
        m_loaded = false;
        m_pendingPosition = 0;
        m_path = path;
        m_player.setSource(QUrl::fromLocalFile(path));
        return true;
    }

    void play() override
    {
        // After a failure play() stays silent until the next load(), so one fault is told once.
        if (m_failed)
            return;
        if (!m_output) {
            // Told later, as a decoder's failure is: never inside the caller's own call.
            m_failed = true;
            // With m_player as context the call is dropped if the player is destroyed before the
            // event loop gets to it.
            QTimer::singleShot(0, &m_player, [this] {
                if (decodeErrorHandler)
                    decodeErrorHandler(OVError(errorDomain(), ErrorNoOutput, QStringLiteral("There is no audio output to play on."),
                                               QFileInfo(m_path).fileName()));
            });
            return;
        }
        m_player.play();
    }
    void pause() override { m_player.pause(); }
    void stop() override
    {
        // QMediaPlayer::stop goes back to the start; a stopped clip keeps its place.
        if (m_player.playbackState() == QMediaPlayer::PlayingState)
            m_player.pause();
    }
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }
    // The backend counts milliseconds: 2500 is returned as 2.5.
    double duration() const override { return double(m_player.duration()) / 1000.0; }
    double currentTime() const override
    {
        // Before the media is in, the caller reads back the position it asked for rather than the
        // backend's.
        return m_loaded ? double(m_player.position()) / 1000.0 : m_pendingPosition;
    }
    void setCurrentTime(double seconds) override
    {
        // Held back until loading is done: setCurrentTime(1.5) called right after load() becomes
        // setPosition(1500) in mediaStatusChanged().
        if (!m_loaded) {
            m_pendingPosition = seconds;
            return;
        }
        m_player.setPosition(qint64(seconds * 1000.0));
    }
    float rate() const override { return float(m_player.playbackRate()); }
    void setRate(float rate) override { m_player.setPlaybackRate(rate); }

private:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status)
    {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            // Either status may come, and buffering may be reported again during playback. The
            // flag applies the pending position once, so a later report does not throw the clip
            // back.
            if (!m_loaded) {
                m_loaded = true;
                if (m_pendingPosition > 0)
                    m_player.setPosition(qint64(m_pendingPosition * 1000.0));
            }
            break;
        case QMediaPlayer::InvalidMedia:
            failDecoding(m_player.errorString());
            break;
        // Natural end of the clip; stop() and pause() do not pass through here.
        case QMediaPlayer::EndOfMedia:
            if (finishedHandler)
                finishedHandler(true);
            break;
        default:
            break;
        }
    }

    void failDecoding(const QString &text)
    {
        if (m_failed)
            return;
        // One bad file can be reported both by errorOccurred and as InvalidMedia. Setting the flag
        // before stop() lets the first report through and swallows those that follow, including
        // any that stop() causes.
        m_failed = true;
        m_player.stop();
        if (decodeErrorHandler)
            decodeErrorHandler(OVError(errorDomain(), ErrorUndecodable, QStringLiteral("The audio file cannot be played."),
                                       QFileInfo(m_path).fileName() + QStringLiteral(": ") + text));
    }

    // Declared before m_player and so destroyed after it: the player does not outlive the output
    // it plays into.
    std::unique_ptr<QAudioOutput> m_output;
    QMediaPlayer m_player;
    QString m_path;
    // Seconds, meaningful while m_loaded is false.
    double m_pendingPosition = 0;
    bool m_loaded = false;
    bool m_failed = false;
};

}

OV_ONDEMAND_PROVIDE(OVAudioPlayer, OVMultimediaAudioPlayer)
