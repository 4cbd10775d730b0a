// The embedded movie player over Qt Multimedia, in the on-demand module. The app picks the ffmpeg
// backend before it starts (main); an audio output is made only when the machine lists one (the
// backend fails on a sound track without).
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/media/OVVideoPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWidget>

#include <memory>

namespace {

// Joins three things: the wanted URL (m_url), the wish to load or play it (m_prepareAsked,
// m_playWhenPrepared, m_autoplay) and what the backend has reached (m_prepared). Wishes made early
// are kept and carried out in mediaStatusChanged() when the media is in.
class OVMultimediaVideoPlayer : public OVVideoPlayer
{
public:
    OVMultimediaVideoPlayer() : m_view(new QWidget)
    {
        m_view->setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(m_view.data());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Made before the control bar, so that it is the view's first child widget, as the
        // interface promises.
        m_video = new QVideoWidget(m_view.data());
        layout->addWidget(m_video, 1);
        m_controls = new QWidget(m_view.data());
        auto *bar = new QHBoxLayout(m_controls);
        bar->setContentsMargins(4, 2, 4, 2);
        m_playButton = new QToolButton(m_controls);
        m_playButton->setAutoRaise(true);
        m_slider = new QSlider(Qt::Horizontal, m_controls);
        bar->addWidget(m_playButton);
        bar->addWidget(m_slider, 1);
        layout->addWidget(m_controls);
        // Matches the initial ControlStyleNone.
        m_controls->hide();
        // isPlaying() also counts a play still waiting for the media, so a click during loading
        // withdraws it.
        QObject::connect(m_playButton, &QToolButton::clicked, m_view.data(), [this] { isPlaying() ? pause() : play(); });
        // sliderMoved comes from the user's dragging and not from setValue(), so following the
        // playback position below does not cause seeks. The slider counts in milliseconds.
        QObject::connect(m_slider, &QSlider::sliderMoved, m_view.data(), [this](int value) { m_player.setPosition(value); });

        if (!QMediaDevices::audioOutputs().isEmpty()) {
            m_output = std::make_unique<QAudioOutput>();
            m_player.setAudioOutput(m_output.get());
        }
        m_player.setVideoOutput(m_video);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [this](QMediaPlayer::MediaStatus status) { mediaStatusChanged(status); });
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &m_player, [this] {
            // The button is brought up to date before the owner's handler runs.
            updateControls();
            if (playbackStateDidChange)
                playbackStateDidChange();
        });
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, &m_player, [this](qint64 duration) { m_slider->setRange(0, int(duration)); });
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, &m_player, [this](qint64 position) {
            // While the user holds the handle, playback must not pull it away.
            if (!m_slider->isSliderDown())
                m_slider->setValue(int(position));
        });
        updateControls();
    }

    ~OVMultimediaVideoPlayer() override
    {
        // Cut first, so that stop() does not run handlers or touch controls during destruction.
        QObject::disconnect(&m_player, nullptr, &m_player, nullptr);
        m_player.stop();
        // The view may have gone with a parent it was placed in.
        if (m_view) {
            // The player lets go of the video widget before the view, its parent, deletes it.
            m_player.setVideoOutput(nullptr);
            delete m_view.data();
        }
    }

    QUrl contentURL() const override { return m_url; }
    void setContentURL(const QUrl &url) override
    {
        m_url = url;
        // What was learned or wished for the old content is dropped. m_prepareAsked, the autoplay
        // flag and the initial time stay and apply to the new content too.
        m_prepared = false;
        m_playWhenPrepared = false;
        m_mediaTypes = MediaTypeNone;
        m_player.setSource(QUrl());
        // Loads at once if preparing was asked for earlier: prepareToPlay() without a URL followed
        // by setContentURL(url) starts loading here.
        if (!url.isEmpty() && m_prepareAsked)
            m_player.setSource(url);
        if (nowPlayingMovieDidChange)
            nowPlayingMovieDidChange();
    }
    void prepareToPlay() override
    {
        m_prepareAsked = true;
        // The comparison keeps a second call, such as the one from play(), from setting the source
        // again while it loads or plays.
        if (!m_url.isEmpty() && m_player.source() != m_url)
            m_player.setSource(m_url);
    }
    bool isPreparedToPlay() const override { return m_prepared; }
    void setShouldAutoplay(bool autoplay) override { m_autoplay = autoplay; }
    void play() override
    {
        prepareToPlay();
        // Asked to play while it loads, the backend stays still: it starts once the media is in.
        if (m_prepared) {
            m_player.play();
        } else {
            // From here playbackState() says playing although the backend has not moved and sends
            // no signal, so the handler is called by hand.
            m_playWhenPrepared = true;
            if (playbackStateDidChange)
                playbackStateDidChange();
        }
    }
    void pause() override
    {
        // Cleared before the backend call, so that a handler run by its signal reads the backend's
        // state and not the withdrawn wish.
        m_playWhenPrepared = false;
        m_player.pause();
    }
    void stop() override
    {
        m_playWhenPrepared = false;
        m_player.stop();
    }
    PlaybackState playbackState() const override
    {
        // A waiting play is shown as playing: play() on media still loading gives
        // PlaybackStatePlaying while QMediaPlayer is stopped.
        if (m_playWhenPrepared)
            return PlaybackStatePlaying;
        switch (m_player.playbackState()) {
        case QMediaPlayer::PlayingState: return PlaybackStatePlaying;
        case QMediaPlayer::PausedState: return PlaybackStatePaused;
        default: return PlaybackStateStopped;
        }
    }
    unsigned loadState() const override
    {
        // Once prepared, the content stays playable here, even if the backend later reports
        // stalling.
        if (m_prepared)
            return LoadStatePlayable;
        return m_player.mediaStatus() == QMediaPlayer::LoadingMedia ? LoadStateStalled : LoadStateUnknown;
    }
    unsigned movieMediaTypes() const override { return m_mediaTypes; }
    double currentPlaybackTime() const override { return double(m_player.position()) / 1000.0; }
    void setCurrentPlaybackTime(double seconds) override { m_player.setPosition(qint64(seconds * 1000.0)); }
    void setInitialPlaybackTime(double seconds) override
    {
        // Kept for the moment of preparation. If the content is ready already, a positive time
        // seeks at once, while 0 leaves the position alone.
        m_initialTime = seconds;
        if (m_prepared && seconds > 0)
            m_player.setPosition(qint64(seconds * 1000.0));
    }
    RepeatMode repeatMode() const override { return m_repeat; }
    void setRepeatMode(RepeatMode mode) override
    {
        m_repeat = mode;
        // The backend counts how often the media is played: 1 is a single run without repeat.
        m_player.setLoops(mode == RepeatModeOne ? QMediaPlayer::Infinite : 1);
    }
    ControlStyle controlStyle() const override { return m_controlStyle; }
    void setControlStyle(ControlStyle style) override
    {
        m_controlStyle = style;
        m_controls->setVisible(style == ControlStyleEmbedded);
    }
    QWidget *view() override { return m_view.data(); }

private:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status)
    {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            if (!m_prepared) {
                // Done once per content, as a status may return during playback. The flag is set
                // before the handlers, so that a play() from one of them goes straight to the
                // backend.
                m_prepared = true;
                // A film with sound gives 1 | 2 = 3, sound alone gives 2. Set before
                // mediaTypesAvailable, whose receiver reads it.
                m_mediaTypes = (m_player.hasVideo() ? MediaTypeVideo : 0u) | (m_player.hasAudio() ? MediaTypeAudio : 0u);
                // The start position is set before playback can begin.
                if (m_initialTime > 0)
                    m_player.setPosition(qint64(m_initialTime * 1000.0));
                if (mediaTypesAvailable)
                    mediaTypesAvailable();
                if (preparedToPlayDidChange)
                    preparedToPlayDidChange();
                // Read after the handlers, so one that calls setShouldAutoplay(false) still has
                // its say.
                if (m_autoplay || m_playWhenPrepared)
                    m_player.play();
                // Cleared after play(), so that playbackState() does not fall back to stopped in
                // between.
                m_playWhenPrepared = false;
            }
            break;
        case QMediaPlayer::InvalidMedia:
            m_prepared = false;
            // Ends a waiting play; without this playbackState() would go on reporting playing for
            // media that cannot load. The handler then tells the owner.
            m_playWhenPrepared = false;
            m_video->hide();
            if (playbackStateDidChange)
                playbackStateDidChange();
            break;
        default:
            break;
        }
    }

    void updateControls()
    {
        m_playButton->setIcon(m_view->style()->standardIcon(isPlaying() ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    }

    // A QPointer because the view can be deleted by a parent it was placed in; it then reads null
    // and the destructor leaves it alone.
    QPointer<QWidget> m_view;
    QVideoWidget *m_video = nullptr;
    QWidget *m_controls = nullptr;
    QToolButton *m_playButton = nullptr;
    QSlider *m_slider = nullptr;
    QMediaPlayer m_player;
    std::unique_ptr<QAudioOutput> m_output;
    QUrl m_url;
    unsigned m_mediaTypes = MediaTypeNone;
    double m_initialTime = 0;
    RepeatMode m_repeat = RepeatModeNone;
    ControlStyle m_controlStyle = ControlStyleNone;
    bool m_prepared = false;
    bool m_playWhenPrepared = false;
    // Stays set after the first prepareToPlay(), so later URLs load without being asked for again.
    bool m_prepareAsked = false;
    bool m_autoplay = true;
};

}

OV_ONDEMAND_PROVIDE(OVVideoPlayer, OVMultimediaVideoPlayer)
