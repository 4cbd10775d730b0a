#pragma once

#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

// An embedded movie player: plays the movie or sound of a URL inside its own view, which the
// caller places (and may move between parents). The content is prepared on demand; once the
// backend knows the media, loadState() has its playable bit and movieMediaTypes() tells video
// from sound. State changes report through the handlers, on the thread that made the player.
//
// The backend is Qt Multimedia, in the on-demand module; make() gives it, or what a test installed
// with setMaker(). Main thread.
class OVVideoPlayer
{
public:
    enum PlaybackState { PlaybackStateStopped = 0, PlaybackStatePlaying = 1, PlaybackStatePaused = 2 };
    // Stalled: still loading.
    enum LoadState : unsigned { LoadStateUnknown = 0, LoadStatePlayable = 1, LoadStateStalled = 4 };
    enum MediaType : unsigned { MediaTypeNone = 0, MediaTypeVideo = 1, MediaTypeAudio = 2 };
    enum RepeatMode { RepeatModeNone = 0, RepeatModeOne = 1 };
    enum ControlStyle { ControlStyleNone = 0, ControlStyleEmbedded = 1 };

    virtual ~OVVideoPlayer() = default;

    virtual QUrl contentURL() const = 0;
    // An empty URL unloads the content.
    virtual void setContentURL(const QUrl &url) = 0;
    virtual void prepareToPlay() = 0;
    virtual bool isPreparedToPlay() const = 0;
    // Whether preparing starts playback by itself.
    virtual void setShouldAutoplay(bool autoplay) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops and goes back to the start.
    virtual void stop() = 0;
    virtual PlaybackState playbackState() const = 0;
    bool isPlaying() const { return playbackState() == PlaybackStatePlaying; }
    virtual unsigned loadState() const = 0;
    virtual unsigned movieMediaTypes() const = 0;
    // Seconds.
    virtual double currentPlaybackTime() const = 0;
    virtual void setCurrentPlaybackTime(double seconds) = 0;
    // Where playback begins once the content is prepared.
    virtual void setInitialPlaybackTime(double seconds) = 0;
    virtual RepeatMode repeatMode() const = 0;
    virtual void setRepeatMode(RepeatMode mode) = 0;
    virtual ControlStyle controlStyle() const = 0;
    // Embedded: a play/pause button and a position slider along the view's bottom edge.
    virtual void setControlStyle(ControlStyle style) = 0;
    // The player's view, owned by the player; its first child shows the picture.
    virtual QWidget *view() = 0;

    std::function<void()> playbackStateDidChange;
    std::function<void()> preparedToPlayDidChange;
    std::function<void()> mediaTypesAvailable;
    std::function<void()> nowPlayingMovieDidChange;

    using Maker = std::function<std::unique_ptr<OVVideoPlayer>()>;
    // A new player from the installed maker, else from the on-demand module; null when the module
    // cannot give one.
    static std::unique_ptr<OVVideoPlayer> make();
    // Installs a maker (tests); an empty one restores the module's.
    static void setMaker(Maker maker);
};
