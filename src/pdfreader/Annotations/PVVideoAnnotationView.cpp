/*
 * Shows a link's movie or sound in the link's rectangle, moving between a cover with a play button
 * and a live player. Setting the annotation resolves the media address; the page-life calls then
 * lead to the cover or to the player, and the cover's button leads on to the player. One flag, for
 * being on show, keeps doubled page calls from acting twice and pauses a player that starts off
 * screen. Views holding a player observe shared notifications, through which a new player makes
 * the others go. The player's callbacks and an event filter bring its state changes, taps and
 * pinches back here.
 */
#include "pdfreader/Annotations/PVVideoAnnotationView.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Helper/PVImage.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Annotations/PVImageAnnotationView.h"
#include "pdfreader/Controller/PVViewController.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/media/OVVideoPlayer.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGestureEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QNativeGestureEvent>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kVideoViewPlayButtonSize = 72;
constexpr int kVideoViewCoverFadeMs = 250;
// The delay before checkIfMoviePlayerViewIsMissing looks at the player's state.
constexpr int kVideoViewMissingCheckMs = 1000;

// The play button's image: a dark disc with a white triangle.
QImage videoViewPlayButtonImage()
{
    QImage image(kVideoViewPlayButtonSize, kVideoViewPlayButtonSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this fill the corners around the disc
    // would show garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 3));
    painter.setBrush(QColor(0, 0, 0, 140));
    // The inset of 2 leaves room for the pen: half of its width of 3 lies outside the ellipse, so
    // the rim ends 0.5 inside the image's edge.
    painter.drawEllipse(QRectF(2, 2, kVideoViewPlayButtonSize - 4, kVideoViewPlayButtonSize - 4));
    QPainterPath triangle;
    const double s = kVideoViewPlayButtonSize;
    // The triangle runs from x 28.8 to 53.28. Its bounding box sits right of the middle, but its
    // centroid (about 37) falls near the disc's centre at 36, so it looks centred.
    triangle.moveTo(s * 0.40, s * 0.28);
    triangle.lineTo(s * 0.74, s * 0.50);
    triangle.lineTo(s * 0.40, s * 0.72);
    triangle.closeSubpath();
    painter.fillPath(triangle, Qt::white);
    return image;
}

}

// ---- The cover ----

PVVideoAnnotationCoverView::PVVideoAnnotationCoverView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_playButton = new QPushButton(this);
    m_playButton->setFlat(true);
    m_playButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_playButton->setIcon(QIcon(QPixmap::fromImage(videoViewPlayButtonImage())));
    m_playButton->setAccessibleName(PVLocalize(QStringLiteral("Play")));
    placePlayButton();
}

QSize PVVideoAnnotationCoverView::playButtonImageSize()
{
    return {kVideoViewPlayButtonSize, kVideoViewPlayButtonSize};
}

void PVVideoAnnotationCoverView::setCoverImage(const QImage &image)
{
    m_image = image;
    update();
}

void PVVideoAnnotationCoverView::placePlayButton()
{
    // Shrunk to fit a cover smaller than the image, keeping its aspect, then centred.
    QSizeF size = playButtonImageSize();
    // The larger ratio decides, so both sides fit: a cover of 36 by 100 gives max(2, 0.72) = 2 and
    // a button of 36 by 36. The lower bound of 1 avoids a division by zero while the cover has no
    // size yet.
    const double factor = std::max(size.width() / std::max(1, width()), size.height() / std::max(1, height()));
    if (factor > 1)
        size = QSizeF(std::floor(size.width() / factor), std::floor(size.height() / factor));
    const QRectF frame = PVAlignRectInRect(0, QRectF(QPointF(0, 0), size), QRectF(rect()));
    m_playButton->setGeometry(frame.toRect());
    m_playButton->setIconSize(frame.size().toSize());
}

void PVVideoAnnotationCoverView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePlayButton();
}

void PVVideoAnnotationCoverView::paintEvent(QPaintEvent *)
{
    // Without a picture nothing is painted, which makes the clear cover: only the button shows.
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // Aspect fill.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    const QSizeF image = m_image.deviceIndependentSize();
    // The larger ratio fills both sides and the clip cuts the rest. A picture of 200 by 100 on a
    // cover of 100 by 100 gets scale 1 and starts at x = -50, losing 50 on either side.
    const double scale = std::max(width() / image.width(), height() / image.height());
    const QSizeF size = image * scale;
    painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), m_image);
}

// ---- The video view ----

PVVideoAnnotationView::PVVideoAnnotationView(QWidget *parent) : PVLinkAnnotationBaseView(parent) {}

PVVideoAnnotationView::~PVVideoAnnotationView()
{
    // The callbacks go before the stop, so that stopping cannot call back into a view that is
    // being destroyed. Taking the player's widget out of its parent afterwards keeps Qt's deletion
    // of children away from it, also when it sits in the whole window.
    deregisterNotificationsForPlayer();
    if (m_player) {
        m_player->stop();
        if (m_playerView)
            m_playerView->setParent(nullptr);
    }
}

void PVVideoAnnotationView::setAnnotation(const PVAnnotationRef &annotation)
{
    // The same annotation set again keeps the running player, a used cover and the autoplay
    // already handled.
    if (annotation == this->annotation())
        return;
    // The base must hold the new annotation first: linkAnnotation(), coverURL() and confinedURL()
    // all read it from there. setURL() comes last because it may make a player at once, which
    // needs the reset state.
    PVLinkAnnotationBaseView::setAnnotation(annotation);
    m_coverViewPressed = false;
    m_wasPlaying = false;
    const auto link = linkAnnotation();
    m_autoplayEnabled = link && link->autoplayEnabled();
    m_autoPlayEnabledHandled = false;
    setURL(link ? link->URL() : QUrl());
}

// Web addresses pass unchanged and other non-file schemes are refused. For a local file the
// bundled replacement is tried first, then the file has to lie in the document's folder. An empty
// result makes setURL() drop the player.
QUrl PVVideoAnnotationView::confinedURL(const QUrl &url) const
{
    if (url.isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url;
    if (!url.isLocalFile()) {
        PVLogWarning(QStringLiteral("Media %1 is no file or web address; not played.").arg(url.toString()));
        return {};
    }
    const QString bundled = PVImageAnnotationView::bundleFileForMissingFile(url, annotation() ? annotation()->page() : 0);
    if (!bundled.isEmpty())
        return QUrl::fromLocalFile(bundled);
    const QString folder = documentFolder();
    if (!QFileInfo::exists(url.toLocalFile())) {
        // Missing and not shipped: kept, so the player shows that nothing plays, when it names a
        // place inside the document's folder.
        const QString cleaned = QDir::cleanPath(url.toLocalFile());
        // The added slash stops a sibling folder from matching: with the folder /docs/a, the file
        // /docs/ab/m.mp4 does not start with /docs/a/. Cleaning comes first, so /docs/a/../m.mp4
        // is compared as /docs/m.mp4 and refused.
        if (!folder.isEmpty() && cleaned.startsWith(QDir::cleanPath(folder) + QLatin1Char('/')))
            return url;
    } else if (const QString path = PVImageAnnotationView::confinedLocalPath(url, folder); !path.isEmpty()) {
        return QUrl::fromLocalFile(path);
    }
    PVLogWarning(QStringLiteral("Media %1 lies outside the document's folder; not played.").arg(url.toString()));
    return {};
}

void PVVideoAnnotationView::setURL(const QUrl &url)
{
    const QUrl resolved = confinedURL(url);
    // An unchanged address ends here only if its player exists or there is nothing to play.
    // Without a player the call goes on, so a player given up earlier can be made again.
    if (resolved == m_url && (m_player || resolved.isEmpty()))
        return;
    m_url = resolved;
    if (m_url.isEmpty()) {
        removePlayerController();
        return;
    }
    // With a cover and no player yet, making one waits for the play button. A player that already
    // exists is replaced at once, cover or not.
    if (!coverURL() || m_player)
        addPlayerController();
}

std::optional<QUrl> PVVideoAnnotationView::coverURL() const
{
    const auto link = linkAnnotation();
    if (!link || !link->action())
        return std::nullopt;
    const QVariant cover = link->action()->options().value(QStringLiteral("cover"));
    // Whether the optional holds a value decides if there is a cover; the URL inside decides only
    // about its picture. False therefore has to give nullopt, not an empty URL.
    if (cover.typeId() == QMetaType::Bool)
        return cover.toBool() ? std::optional<QUrl>(QUrl(QString())) : std::nullopt;
    if (cover.typeId() == QMetaType::QString) {
        const auto provider = link->documentProvider();
        if (!provider)
            return std::nullopt;
        return provider->URLForTokenizedPath(cover.toString());
    }
    return std::nullopt;
}

// ---- Players ----

void PVVideoAnnotationView::addPlayerController()
{
    // Keeps the player if it already has this address, otherwise makes a new one. It can return
    // without a player, so callers have to test m_player afterwards.
    if (m_url.isEmpty())
        return;
    const auto link = linkAnnotation();
    if (m_player && m_player->contentURL() == m_url) {
        // A player that has the right address but no known load state gets the address cleared and
        // set again before it is prepared, since setting the address it already holds need not
        // start a new load.
        if (m_player->loadState() == OVVideoPlayer::LoadStateUnknown) {
            m_player->setContentURL(QUrl());
            m_player->setContentURL(m_url);
            if (!m_player->contentURL().isEmpty())
                m_player->prepareToPlay();
        }
    } else {
        // This has to come before the new player is stored and registered: this view's own
        // observer answers the notification too, without looking at the sender, and would drop the
        // new player.
        removeAllPlayerControllers();
        std::unique_ptr<OVVideoPlayer> player = OVVideoPlayer::make();
        if (!player) {
            PVLogWarning(QStringLiteral("No movie player available for %1.").arg(m_url.toString()));
            return;
        }
        player->setContentURL(m_url);
        const bool controls = !link || link->controlsEnabled();
        player->setControlStyle(controls ? OVVideoPlayer::ControlStyleEmbedded : OVVideoPlayer::ControlStyleNone);
        m_player = std::move(player);
        m_playerView = m_player->view();
        // Registration needs m_player to be set, as it returns at once without one.
        registerNotificationsForPlayer();
        if (m_playerView) {
            m_playerView->setParent(this);
            m_playerView->setGeometry(rect());
            m_playerView->installEventFilter(this);
            // Over the picture a single click plays and pauses only without controls; a double
            // click always reaches the whole-window switch.
            m_pictureTaps = !controls;
            // An unnamed search returns the first direct child widget, which is taken as the
            // picture; checkIfMoviePlayerViewIsMissing() finds it in the same way.
            if (QWidget *picture = m_playerView->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                picture->installEventFilter(this);
                // Without controls two fingers take the picture to the whole window and back.
                if (!controls) {
                    picture->setAttribute(Qt::WA_AcceptTouchEvents);
                    picture->grabGesture(Qt::PinchGesture);
                }
            }
            // QWidget::setParent() hides the widget, so it has to be shown again. It also lies on
            // top of its new siblings, hence the raise of an existing cover.
            m_playerView->show();
            if (m_coverView)
                m_coverView->raise();
        }
    }
    // Set for a kept player as well, so a new annotation with the same address gets its own loop
    // setting.
    m_player->setRepeatMode(link && link->isLoopEnabled() ? OVVideoPlayer::RepeatModeOne : OVVideoPlayer::RepeatModeNone);
}

void PVVideoAnnotationView::removeAllPlayerControllers()
{
    // Only views with a player listen, because the observer is added and removed together with the
    // player.
    OVNotificationCenter::defaultCenter()->postNotification(removeAllPlayersNotification(), this);
}

void PVVideoAnnotationView::removePlayerController()
{
    if (!m_player)
        return;
    // Cutting the callbacks first keeps the player's end from reaching this view. The call may
    // come from the remove-all observer itself, which is then removed while it runs.
    deregisterNotificationsForPlayer();
    if (m_playerView) {
        // The filter on the picture stays installed; once m_playerView is null, eventFilter()
        // merely passes its events on.
        m_playerView->removeEventFilter(this);
        m_playerView->hide();
        m_playerView->setParent(nullptr);
    }
    if (m_fullscreen)
        m_fullscreen = false;
    // Not stopped first: letting it go ends it.
    std::unique_ptr<OVVideoPlayer> gone = std::move(m_player);
    m_playerView = nullptr;
    // Cleared so that the next showPlayer() does its full work and makes a new player, instead of
    // taking the old one as still on show.
    m_isShowing = false;
    // The player ends only here, with m_player and m_playerView already null, so code run by its
    // end finds a view without a player.
    gone.reset();
}

void PVVideoAnnotationView::registerNotificationsForPlayer()
{
    if (!m_player)
        return;
    QPointer<PVVideoAnnotationView> self(this);
    m_player->playbackStateDidChange = [self] {
        if (self)
            self->didChangePlaybackState();
    };
    m_player->preparedToPlayDidChange = [self] {
        if (self)
            self->preparedToPlay();
    };
    m_player->mediaTypesAvailable = [self] {
        if (self)
            self->updatePlayerForMediaType();
    };
    // The view names itself as the sender, so the observer below can skip its own notice and only
    // the other views check their pictures.
    m_player->nowPlayingMovieDidChange = [self] {
        if (self)
            OVNotificationCenter::defaultCenter()->postNotification(didChangeActivePlayerNotification(), self.data());
    };
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    m_removeAllToken = center->addObserver(this, removeAllPlayersNotification(), [this](const OVNotification &) { removePlayerController(); });
    m_activePlayerToken = center->addObserver(this, didChangeActivePlayerNotification(), [this](const OVNotification &notification) {
        if (notification.object != this)
            checkIfMoviePlayerViewIsMissing();
    });
}

void PVVideoAnnotationView::deregisterNotificationsForPlayer()
{
    if (m_player) {
        m_player->playbackStateDidChange = nullptr;
        m_player->preparedToPlayDidChange = nullptr;
        m_player->mediaTypesAvailable = nullptr;
        m_player->nowPlayingMovieDidChange = nullptr;
    }
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // A token of 0 means no observer. Both are zeroed below, so a second call, such as the
    // destructor's after removePlayerController(), removes nothing twice.
    if (m_removeAllToken)
        center->removeObserver(m_removeAllToken);
    if (m_activePlayerToken)
        center->removeObserver(m_activePlayerToken);
    m_removeAllToken = m_activePlayerToken = 0;
}

// ---- Cover ----

void PVVideoAnnotationView::addCoverViewAnimated(bool animated)
{
    // An existing cover is reused: it gets no second fade, only its picture is loaded again.
    if (!m_coverView) {
        m_coverView = new PVVideoAnnotationCoverView(this);
        m_coverView->setGeometry(rect());
        connect(m_coverView->playButton(), &QPushButton::clicked, this, &PVVideoAnnotationView::showPlayerAndPlay);
        m_clipsToBounds = true;
        m_coverView->show();
        m_coverView->raise();
        if (animated && PVAnimationsAllowed()) {
            auto *fade = new QGraphicsOpacityEffect(m_coverView);
            // Opacity starts at 0 before the animation runs, so the full cover does not flash up
            // first. The animation belongs to the cover and goes with it if the button is pressed
            // during the fade.
            fade->setOpacity(0);
            m_coverView->setGraphicsEffect(fade);
            auto *animation = new QPropertyAnimation(fade, "opacity", m_coverView);
            animation->setDuration(kVideoViewCoverFadeMs);
            animation->setStartValue(0.0);
            animation->setEndValue(1.0);
            QPointer<PVVideoAnnotationCoverView> cover(m_coverView);
            // Removing the effect deletes it and lets the cover paint directly again, without the
            // detour through the effect.
            connect(animation, &QPropertyAnimation::finished, m_coverView, [cover] {
                if (cover)
                    cover->setGraphicsEffect(nullptr);
            });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    QImage picture;
    // The picture stays null for a cover without a local file, for a file outside the folder and
    // for one that fails to load. The cover then still appears, with its button alone.
    if (const auto cover = coverURL(); cover && cover->isLocalFile()) {
        const QString path = PVImageAnnotationView::confinedLocalPath(*cover, documentFolder());
        if (path.isEmpty())
            PVLogWarning(QStringLiteral("Cover %1 lies outside the document's folder; not shown.").arg(cover->toString()));
        else if (const auto image = PVImage::preloadedImageWithContentsOfFile(path))
            picture = *image;
    }
    m_coverView->setCoverImage(picture);
    // A cover always takes the player's place.
    removePlayerController();
}

// ---- Showing ----

void PVVideoAnnotationView::showPlayer()
{
    showPlayerAndForceAutoplay(false);
}

void PVVideoAnnotationView::showPlayerAndPlay()
{
    // Stays true if another view later takes the player away, so the next showPlayer() starts the
    // replacement without a press.
    m_wasPlaying = true;
    showPlayerAndForceAutoplay(true);
}

void PVVideoAnnotationView::showPlayerAndForceAutoplay(bool force)
{
    // Set on every path to the player, not just by the button. From then on didShowPage() goes to
    // the player and no longer to the cover, until a new annotation clears the flag.
    m_coverViewPressed = true;
    if (m_coverView) {
        // This can run inside the clicked signal of the cover's own button, so the cover must
        // outlive the call: it is hidden now and deleted from the event loop. The pointer is
        // cleared by hand because deleteLater() leaves it set until then.
        m_coverView->hide();
        m_coverView->deleteLater();
        m_coverView = nullptr;
    }
    // willShowPage() and didShowPage() both arrive here; the flag lets only the first prepare and
    // play. It is set before play() because didChangePlaybackState() pauses a player that runs
    // while not on show.
    if (!m_isShowing) {
        m_isShowing = true;
        addPlayerController();
        if (m_player && !m_player->isPreparedToPlay() && !m_player->contentURL().isEmpty()) {
            m_player->prepareToPlay();
            // Starting is left to the play() below and to preparedToPlay(), which heeds the link's
            // autoplay setting.
            m_player->setShouldAutoplay(false);
        }
        if (m_player && (force || m_wasPlaying))
            m_player->play();
    }
    checkIfMoviePlayerViewIsMissing();
}

void PVVideoAnnotationView::willShowPage(quint64 page)
{
    didShowPage(page);
}

void PVVideoAnnotationView::didShowPage(quint64)
{
    // A player in the whole window is independent of its page, so page changes neither restart it
    // nor put a cover in its place.
    if (m_player && m_fullscreen)
        return;
    if (coverURL() && !m_coverViewPressed)
        addCoverViewAnimated(false);
    else
        showPlayer();
}

void PVVideoAnnotationView::willHidePage(quint64 page)
{
    didHidePage(page);
}

void PVVideoAnnotationView::didHidePage(quint64)
{
    // The m_isShowing test matters for the second of the two hide calls. The first pauses a
    // playing movie and notes m_wasPlaying = true; without the test the second would find it
    // paused and overwrite that with false, and the movie would not play on when the page returns.
    if (!m_player || m_fullscreen || !m_isShowing)
        return;
    m_isShowing = false;
    if (m_player->isPlaying()) {
        m_player->pause();
        m_wasPlaying = true;
    } else {
        m_wasPlaying = false;
    }
}

void PVVideoAnnotationView::didChangePageFrame(const QRectF &frame)
{
    // The base goes first because it gives this widget its new place, from which rect() is then
    // read. In the whole window the player has another parent, and this size would be wrong for
    // it.
    PVLinkAnnotationBaseView::didChangePageFrame(frame);
    if (m_playerView && !m_fullscreen)
        m_playerView->setGeometry(rect());
}

void PVVideoAnnotationView::resizeEvent(QResizeEvent *event)
{
    PVLinkAnnotationBaseView::resizeEvent(event);
    if (m_playerView && !m_fullscreen)
        m_playerView->setGeometry(rect());
    if (m_coverView)
        m_coverView->setGeometry(rect());
}

// ---- Player state ----

void PVVideoAnnotationView::didChangePlaybackState()
{
    // Catches playback that begins after the page has left, for example when a player finishes
    // preparing late and autoplay starts it.
    if (m_player && m_player->isPlaying() && !m_isShowing)
        m_player->pause();
    checkIfMoviePlayerViewIsMissing();
}

void PVVideoAnnotationView::preparedToPlay()
{
    // Runs once per annotation, as only setAnnotation() clears the flag. Being prepared again
    // neither applies the start offset nor autoplays a second time.
    if (m_autoPlayEnabledHandled || !m_player)
        return;
    m_autoPlayEnabledHandled = true;
    const auto link = linkAnnotation();
    if (link && link->action() && link->action()->offset() > 0)
        m_player->setInitialPlaybackTime(link->action()->offset());
    if (m_autoplayEnabled && (m_player->loadState() & OVVideoPlayer::LoadStatePlayable))
        m_player->play();
}

bool PVVideoAnnotationView::isLocalContentAndFileIsMissing() const
{
    if (!m_player || !m_player->contentURL().isLocalFile())
        return false;
    return !QFileInfo::exists(m_player->contentURL().toLocalFile());
}

// The state is read when the delay ends, not at the time of the call, so a player that has
// recovered by then is left alone. Each call starts its own timer; the timers end with this view.
void PVVideoAnnotationView::checkIfMoviePlayerViewIsMissing()
{
    QPointer<PVVideoAnnotationView> self(this);
    QTimer::singleShot(kVideoViewMissingCheckMs, this, [self] {
        if (!self || !self->m_player || !self->m_playerView)
            return;
        QWidget *picture = self->m_playerView->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        // isHidden() is true only if the picture itself was hidden, not if an ancestor is out of
        // sight. The cover returns only for an existing local file that is not playing: web media
        // and missing files keep the player. Adding the cover also removes the player.
        if (picture && picture->isHidden() && !self->m_player->isPlaying() && !self->isLocalContentAndFileIsMissing()
            && self->m_player->contentURL().isLocalFile())
            self->addCoverViewAnimated(true);
    });
}

void PVVideoAnnotationView::updatePlayerForMediaType()
{
    if (!m_player || !m_playerView)
        return;
    const unsigned types = m_player->movieMediaTypes();
    // Sound only means the audio bit without the video bit. With no bits known yet the media
    // counts as a movie and gets the black background, unless its file is missing.
    const bool soundOnly = ((types & OVVideoPlayer::MediaTypeAudio) && !(types & OVVideoPlayer::MediaTypeVideo))
                           || isLocalContentAndFileIsMissing();
    m_playerView->setStyleSheet(soundOnly ? QStringLiteral("background: transparent;") : QStringLiteral("background: black;"));
    m_clipsToBounds = !soundOnly;
}

// ---- Taps and the whole window ----

void PVVideoAnnotationView::videoTapped()
{
    if (!m_player)
        return;
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->play();
}

void PVVideoAnnotationView::videoDoubleTapped()
{
    if (m_player && m_player->isPlaying())
        setFullscreen(!m_fullscreen);
}

void PVVideoAnnotationView::fullscreenGesture(double velocity)
{
    const auto link = linkAnnotation();
    if ((link && link->controlsEnabled()) || !m_player || !m_player->isPlaying())
        return;
    // Only the sign of the velocity counts. At 0 both tests can match, so the player switches to
    // whichever state it is not in.
    if (m_fullscreen && velocity <= 0)
        setFullscreen(false);
    else if (!m_fullscreen && velocity >= 0)
        setFullscreen(true);
}

void PVVideoAnnotationView::setFullscreen(bool fullscreen)
{
    if (!m_player || !m_playerView || fullscreen == m_fullscreen)
        return;
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    if (fullscreen) {
        QWidget *root = window();
        // A view that is its own window has no larger place to offer, so nothing changes.
        if (!root || root == this)
            return;
        // The flag is set before the player moves, so a resize of this view in between does not
        // squeeze it back into the link's rectangle.
        m_fullscreen = true;
        m_playerView->setParent(root);
        m_playerView->setGeometry(root->rect());
        m_playerView->show();
        m_playerView->raise();
        // The reader showing the document gives the player its whole window.
        const auto annotation = linkAnnotation();
        const auto provider = annotation ? annotation->documentProvider() : nullptr;
        PVDocument *document = provider ? provider->document() : nullptr;
        // Without a document or a reader of this type the player still fills the window; only the
        // hiding of the bars is skipped.
        if (auto *reader = document ? qobject_cast<PVViewController *>(document->displayingPdfController()) : nullptr)
            reader->hideControlsAndPageElementsAnimated(true);
    } else {
        center->postNotification(fixNavigationBarFrameNotification(), this);
        m_fullscreen = false;
        m_playerView->setParent(this);
        m_playerView->setGeometry(rect());
        m_playerView->show();
        if (m_coverView)
            m_coverView->raise();
        center->postNotification(fixNavigationBarFrameNotification(), this);
    }
}

void PVVideoAnnotationView::pinchEvent(QEvent *event)
{
    // How far the pinch has scaled the picture since it began: 0 unchanged, above 0 apart.
    double scale = 0;
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture));
        if (!pinch)
            return;
        gestures->accept(pinch);
        // Each new pinch may act again, even if the last one ended far from its start size.
        if (pinch->state() == Qt::GestureStarted)
            m_pinchArmed = true;
        // The total factor is 1 at the start, so 1.2 gives 0.2 (apart) and 0.9 gives -0.1
        // (together), the same measure as the touchpad's sum.
        scale = pinch->totalScaleFactor() - 1;
    } else {
        auto *native = static_cast<QNativeGestureEvent *>(event);
        if (native->gestureType() == Qt::BeginNativeGesture || native->gestureType() == Qt::EndNativeGesture) {
            // The sum has to restart with each pinch, or the remainder of the last one would count
            // towards the next.
            m_pinchScale = 0;
            m_pinchArmed = true;
            return;
        }
        if (native->gestureType() != Qt::ZoomNativeGesture)
            return;
        // A touchpad sends the steps; their sum is the pinch's.
        scale = m_pinchScale += native->value();
    }
    // A pinch acts once, when it has scaled the picture by a twentieth either way, in its
    // direction; back near its start size it may act again (the fingers went the other way).
    if (std::abs(scale) < 0.05) {
        m_pinchArmed = true;
        return;
    }
    // Touchpad steps of 0.03 sum to 0.03, which arms, then 0.06, which acts once, then 0.09, which
    // does nothing because the pinch is spent. The scale serves as the velocity, of which only the
    // sign is used.
    if (m_pinchArmed) {
        m_pinchArmed = false;
        fullscreenGesture(scale);
    }
}

bool PVVideoAnnotationView::eventFilter(QObject *watched, QEvent *event)
{
    // Events from elsewhere, and those still arriving from a picture whose player is gone, take
    // the normal way.
    if (!m_playerView || (watched != m_playerView && watched->parent() != m_playerView))
        return PVLinkAnnotationBaseView::eventFilter(watched, event);
    const bool picture = watched != m_playerView;
    // m_pictureTaps is true only for a player without controls, so with controls the picture's
    // gestures are left to the player's own widgets.
    if (picture && m_pictureTaps && (event->type() == QEvent::Gesture || event->type() == QEvent::NativeGesture)) {
        pinchEvent(event);
        return true;
    }
    // A release on the player's view itself toggles playback with or without controls; one on the
    // picture does so only without them. Returning true keeps the release from the player's
    // widgets.
    if (event->type() == QEvent::MouseButtonRelease && (!picture || m_pictureTaps)) {
        videoTapped();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && picture) {
        videoDoubleTapped();
        return true;
    }
    return PVLinkAnnotationBaseView::eventFilter(watched, event);
}
