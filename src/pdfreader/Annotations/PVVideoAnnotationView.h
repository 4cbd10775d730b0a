#pragma once

#include "pdfreader/Annotations/PVLinkAnnotationView.h"

#include <QImage>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class OVVideoPlayer;
class QLabel;
class QPushButton;

// A picture with a play button over a video link until the crew starts it.
class PVVideoAnnotationCoverView : public QWidget
{
    Q_OBJECT
public:
    explicit PVVideoAnnotationCoverView(QWidget *parent = nullptr);
    QImage coverImage() const { return m_image; }
    void setCoverImage(const QImage &image);
    QPushButton *playButton() const { return m_playButton; }
    // The button image's size at full scale.
    static QSize playButtonImageSize();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePlayButton();

    QImage m_image;
    QPushButton *m_playButton = nullptr;
};

// Plays the movie or sound of a video or audio link inside the link's rectangle. With a "cover"
// option on the link's action the cover shows first (true: a clear cover, a text: the picture of
// that file) and the player is made only when its play button is used. The player pauses when its
// page leaves the screen and plays on when it comes back; there is at most one player in the
// process (making one asks every other view to let its own go). A double click while playing, or
// a pinch on a player without controls, takes the player to the whole window and back. Local movies are read only from the document's
// folder; a missing one is looked for by name at the root of the app's resources. Main thread.
class PVVideoAnnotationView : public PVLinkAnnotationBaseView
{
    Q_OBJECT
public:
    explicit PVVideoAnnotationView(QWidget *parent = nullptr);
    ~PVVideoAnnotationView() override;

    void setAnnotation(const PVAnnotationRef &annotation) override;
    const QUrl &URL() const { return m_url; }
    void setURL(const QUrl &url);
    // The cover's picture file: an empty URL for a cover without picture, none (invalid) for no
    // cover at all.
    std::optional<QUrl> coverURL() const;
    bool isAutoplayEnabled() const { return m_autoplayEnabled; }

    OVVideoPlayer *player() const { return m_player.get(); }
    PVVideoAnnotationCoverView *coverView() const { return m_coverView; }
    void addPlayerController();
    void removeAllPlayerControllers();
    void removePlayerController();
    void addCoverViewAnimated(bool animated);
    void showPlayer();
    // What the cover's play button does.
    void showPlayerAndPlay();
    void videoTapped();
    void videoDoubleTapped();
    bool isFullscreen() const { return m_fullscreen; }
    // Taking the player to the whole window hides the bars of the reader showing the document.
    void setFullscreen(bool fullscreen);
    // A pinch on the picture of a player without controls, while it plays: outwards (velocity 0
    // or more) takes it to the whole window, inwards (0 or less) brings it back.
    void fullscreenGesture(double velocity);
    bool isLocalContentAndFileIsMissing() const;
    void checkIfMoviePlayerViewIsMissing();
    void updatePlayerForMediaType();
    // Whether the view keeps the player inside its rectangle (movies) or lets a sound's controls
    // show past it.
    bool clipsToBounds() const { return m_clipsToBounds; }

    void willShowPage(quint64 page) override;
    void didShowPage(quint64 page) override;
    void willHidePage(quint64 page) override;
    void didHidePage(quint64 page) override;
    void didChangePageFrame(const QRectF &frame) override;

    // The names of the framework's notifications.
    static QString removeAllPlayersNotification() { return QStringLiteral("PVMoviePlayerRemoveAllPlayersNotification"); }
    static QString didChangeActivePlayerNotification() { return QStringLiteral("PVMoviePlayerDidChangeActivePlayerNotification"); }
    static QString fixNavigationBarFrameNotification() { return QStringLiteral("PVFixNavigationBarFrameNotification"); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPlayerAndForceAutoplay(bool force);
    void registerNotificationsForPlayer();
    void deregisterNotificationsForPlayer();
    void didChangePlaybackState();
    void preparedToPlay();
    void pinchEvent(QEvent *event);
    // The file a local URL may be read from; empty (with a warning) outside the document's folder.
    QUrl confinedURL(const QUrl &url) const;

    QUrl m_url;
    std::unique_ptr<OVVideoPlayer> m_player;
    QPointer<QWidget> m_playerView;
    QPointer<PVVideoAnnotationCoverView> m_coverView;
    bool m_autoplayEnabled = false;
    bool m_coverViewPressed = false;
    bool m_isShowing = false;
    bool m_wasPlaying = false;
    bool m_autoPlayEnabledHandled = false;
    bool m_fullscreen = false;
    bool m_clipsToBounds = true;
    bool m_pictureTaps = false;
    // How far the touchpad's pinch under way has scaled, and whether the pinch may still act.
    double m_pinchScale = 0;
    bool m_pinchArmed = true;
    int m_removeAllToken = 0;
    int m_activePlayerToken = 0;
};
