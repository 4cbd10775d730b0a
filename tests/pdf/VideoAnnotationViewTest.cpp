/*
 * Exercises the view that plays a video link on a PDF page: covers, link options, the single
 * shared player, pausing with the page, folder limits and the whole-window mode. The fixture
 * writes a two-page PDF and a generated AVI into one folder, and videoLink() puts links on page 0
 * that a view then receives directly or through a PVViewController. After useFakePlayers(), views
 * get a scripted player whose callbacks run inside the call that causes them, so expectations can
 * follow at once. The real-clip test leaves the maker alone and has to poll with TestWait instead.
 * TearDown takes the maker back and drains the shared render queue before the base fixture is torn
 * down.
 */
#include "pdfreader/Annotations/PVVideoAnnotationView.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/media/OVVideoPlayer.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QGestureEvent>
#include <QPinchGesture>
#include <QPushButton>
#include <QThreadPool>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A player that does what it is told at once; media becomes known when the test says.
class VideoViewFakePlayer : public OVVideoPlayer
{
public:
    // Enters itself in the fixture's list and the destructor takes it out again, so the list's
    // size is the number of players alive at that moment.
    explicit VideoViewFakePlayer(QList<VideoViewFakePlayer *> *alive) : m_alive(alive), m_view(new QWidget)
    {
        // The child stands for the picture surface: tests find it as the direct child of view()
        // and send it mouse and pinch events.
        new QWidget(m_view.data());
        alive->append(this);
    }
    ~VideoViewFakePlayer() override
    {
        m_alive->removeAll(this);
        // The view may have been reparented into an annotation view or a window and deleted with
        // it; the QPointer is then null and the delete does nothing.
        delete m_view.data();
    }
    QUrl contentURL() const override { return url; }
    void setContentURL(const QUrl &value) override { url = value; }
    void prepareToPlay() override { prepareCalls++; }
    // Stays false until becomePrepared(), whatever prepareToPlay() is asked, so a test can look at
    // the time before the media is known.
    bool isPreparedToPlay() const override { return prepared; }
    void setShouldAutoplay(bool) override {}
    void play() override { setState(PlaybackStatePlaying); }
    void pause() override { setState(PlaybackStatePaused); }
    void stop() override { setState(PlaybackStateStopped); }
    PlaybackState playbackState() const override { return state; }
    unsigned loadState() const override { return prepared ? LoadStatePlayable : LoadStateUnknown; }
    unsigned movieMediaTypes() const override { return mediaTypes; }
    double currentPlaybackTime() const override { return time; }
    void setCurrentPlaybackTime(double seconds) override { time = seconds; }
    // Counts its calls besides storing the value, so a test can tell an offset applied once from
    // one applied again with the same number.
    void setInitialPlaybackTime(double seconds) override
    {
        initialTime = seconds;
        initialTimeCalls++;
    }
    RepeatMode repeatMode() const override { return repeat; }
    void setRepeatMode(RepeatMode mode) override { repeat = mode; }
    ControlStyle controlStyle() const override { return controls; }
    void setControlStyle(ControlStyle style) override { controls = style; }
    QWidget *view() override { return m_view.data(); }

    // The backend has read the media.
    void becomePrepared(unsigned types)
    {
        // Both values are set before either callback runs, because a handler may ask the player
        // for them from inside the callback.
        prepared = true;
        mediaTypes = types;
        // A callback may be unset, so each is tested before the call. Media types are announced
        // first, readiness second.
        if (mediaTypesAvailable)
            mediaTypesAvailable();
        if (preparedToPlayDidChange)
            preparedToPlayDidChange();
    }

    // The fields below are public so that tests can read through fake() what a view has set on its
    // player.
    QUrl url;
    bool prepared = false;
    int prepareCalls = 0;
    PlaybackState state = PlaybackStateStopped;
    unsigned mediaTypes = MediaTypeNone;
    double time = 0;
    double initialTime = 0;
    int initialTimeCalls = 0;
    RepeatMode repeat = RepeatModeNone;
    ControlStyle controls = ControlStyleNone;

private:
    void setState(PlaybackState value)
    {
        // The state is stored before it is reported, so a handler sees the new one and may call
        // pause() from inside play(). An unchanged state is reported too.
        state = value;
        if (playbackStateDidChange)
            playbackStateDidChange();
    }

    // Belongs to the fixture and has to outlive the player, whose destructor still writes to it.
    QList<VideoViewFakePlayer *> *m_alive;
    QPointer<QWidget> m_view;
};

// An uncompressed AVI of frames × 32 × 24 pixels at 5 frames a second, each frame a grey level.
QByteArray videoViewAVI(int frames)
{
    // Three bytes a pixel: 32 × 3 × 24 = 2304 bytes a frame. A row is 96 bytes, already a multiple
    // of four, so the rows need no padding.
    const int width = 32, height = 24, frameBytes = width * 3 * height;
    // RIFF numbers are little-endian, so they are converted explicitly rather than copied in the
    // order of the host.
    auto u32 = [](quint32 value) {
        QByteArray bytes(4, 0);
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    auto u16 = [](quint16 value) {
        QByteArray bytes(2, 0);
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    // The size counts the data without the 8 bytes of id and size. RIFF pads odd chunks to an even
    // length; every chunk built here is even already, so no padding is written.
    auto chunk = [&](const QByteArray &id, const QByteArray &data) { return id + u32(quint32(data.size())) + data; };
    // A list is a chunk whose data begins with its four-letter type, so that type counts in the
    // size.
    auto list = [&](const QByteArray &type, const QByteArray &data) { return chunk("LIST", type + data); };
    // 200000 microseconds a frame makes 5 frames a second, and 2304 × 5 = 11520 bytes a second.
    const QByteArray avih = u32(200000) + u32(frameBytes * 5) + u32(0) + u32(0x10) + u32(frames) + u32(0) + u32(1) + u32(frameBytes)
                            + u32(width) + u32(height) + QByteArray(16, 0);
    // The stream gives its rate as a fraction, 5 over 1, which has to agree with the microseconds
    // in the main header.
    const QByteArray strh = QByteArray("vids") + QByteArray("DIB ") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) + u32(5) + u32(0)
                            + u32(frames) + u32(frameBytes) + u32(0xFFFFFFFF) + u32(0) + u16(0) + u16(0) + u16(width) + u16(height);
    // A 40-byte bitmap header with one plane of 24 bits. Rows run bottom-up in such a bitmap,
    // which makes no difference here as each frame is one even grey.
    const QByteArray strf = u32(40) + u32(width) + u32(height) + u16(1) + u16(24) + u32(0) + u32(frameBytes) + u32(0) + u32(0)
                            + u32(0) + u32(0);
    QByteArray movi;
    QByteArray index;
    for (int i = 0; i < frames; ++i) {
        // Offsets count from the list's type word, so the first frame lies at 4 and the second at
        // 4 + 2312 = 2316, a frame chunk being 8 + 2304 bytes. The entry must be written before
        // movi grows, or it would point past its frame.
        index += QByteArray("00db") + u32(0x10) + u32(quint32(4 + movi.size())) + u32(frameBytes);
        // Levels run from 0 to 255: with 50 frames the second is 255 / 49 = 5 and the last 255.
        // The max() keeps a single frame from dividing by zero.
        movi += chunk("00db", QByteArray(frameBytes, char(i * 255 / std::max(1, frames - 1))));
    }
    const QByteArray body = QByteArray("AVI ") + list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)))
                            + list("movi", movi) + chunk("idx1", index);
    return chunk("RIFF", body);
}

// What the toolkit makes of two fingers on the widget: one pinch through the spreads (1 the
// first spread, above 1 apart).
void videoViewPinchThrough(QWidget *widget, const QList<double> &totals)
{
    // One gesture object serves the whole series, since each step is worked out from the total
    // that the step before left in it.
    QPinchGesture pinch;
    for (const double total : totals) {
        // The step's own factor is the new total over the old one, so it must be set before the
        // total is replaced. From 1.6 to 1.55 it is about 0.97, a step inwards although the
        // fingers are still apart.
        pinch.setScaleFactor(total / pinch.totalScaleFactor());
        pinch.setTotalScaleFactor(total);
        QGestureEvent event({&pinch});
        QApplication::sendEvent(widget, &event);
    }
}

// Fingers apart (factor above 1) or together, in even steps.
void videoViewPinch(QWidget *widget, double factor)
{
    // Five totals, starting at 1: a factor of 2 gives 1, 1.25, 1.5, 1.75 and 2, a factor of 0.5
    // gives 1, 0.875, 0.75, 0.625 and 0.5.
    QList<double> totals;
    for (int step = 0; step <= 4; ++step)
        totals << 1 + (factor - 1) * step / 4.0;
    videoViewPinchThrough(widget, totals);
}

// A touchpad's pinch: begin, zoom steps adding up to the change, end.
void videoViewTouchpadPinch(QWidget *widget, double change)
{
    // One point serves as local and as scene position; the global one is mapped from it.
    const QPointF at = QRectF(widget->rect()).center();
    const QPointingDevice *pad = QPointingDevice::primaryPointingDevice();
    QNativeGestureEvent begin(Qt::BeginNativeGesture, pad, 2, at, at, widget->mapToGlobal(at), 0, QPointF());
    QApplication::sendEvent(widget, &begin);
    for (int step = 0; step < 4; ++step) {
        // Each zoom event carries a change and no total, so a receiver has to add them up: 0.3
        // arrives as four steps of 0.075.
        QNativeGestureEvent zoom(Qt::ZoomNativeGesture, pad, 2, at, at, widget->mapToGlobal(at), change / 4, QPointF());
        QApplication::sendEvent(widget, &zoom);
    }
    QNativeGestureEvent end(Qt::EndNativeGesture, pad, 2, at, at, widget->mapToGlobal(at), 0, QPointF());
    QApplication::sendEvent(widget, &end);
}

// Gives each test a folder of its own with chart.pdf and taxi.avi side by side, the folder that
// links of the document may read from.
class VideoAnnotationViewTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The theme manager is shared by the whole process, so it is configured only if no earlier
        // test has done so.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
        folder = QDir(appHome().rootPath()).filePath(QStringLiteral("flight"));
        QDir().mkpath(folder);
        QFile pdf(QDir(folder).filePath(QStringLiteral("chart.pdf")));
        // A failed assertion here keeps the test body from running, so no test works with a
        // document that was not made.
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        // The references count on the objects being numbered from 1 in the order of the list:
        // catalog 1, page tree 2, pages 3 and 4.
        pdf.write(PDFFixtureBuilder::classicPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>",
                                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"}));
        pdf.close();
        QFile clip(QDir(folder).filePath(QStringLiteral("taxi.avi")));
        ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
        // 50 frames at 5 a second make a clip of 10 seconds.
        clip.write(videoViewAVI(50));
        clip.close();
        document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(QDir(folder).filePath("chart.pdf"))));
    }
    void TearDown() override
    {
        // The maker captures this fixture, so it must be gone before the fixture is.
        OVVideoPlayer::setMaker({});
        // The environment belongs to the process; left set, the folder would reach the tests that
        // run later.
        qunsetenv("ORVANTA_RESOURCES_DIR");
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        // Jobs still running may be working on this test's document, so queued ones are cancelled
        // and running ones get up to 60 s to end before the base is torn down.
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        // Delivers what the finished work has posted while the fixture's members still exist.
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }

    void useFakePlayers()
    {
        // The maker passes ownership on with the unique_ptr; the list keeps bare pointers that the
        // player's destructor removes.
        OVVideoPlayer::setMaker([this] { return std::make_unique<VideoViewFakePlayer>(&players); });
    }

    // A video link of the document on page 0; options go on its URL action.
    std::shared_ptr<PVLinkAnnotation> videoLink(const QUrl &url, const QVariantMap &options = {})
    {
        auto link = PVLinkAnnotation::createWithURLString(url.toString());
        link->setURL(url);
        // Each link starts in the same place, so a test that shows two of them on a page has to
        // move one.
        link->setBoundingBox(QRectF(50, 400, 320, 180));
        auto action = std::make_shared<PVActionURL>(url);
        QVariantMap video = options;
        // Inserted after the caller's options, so the type is Video even if these name another.
        video.insert(QStringLiteral("type"), QStringLiteral("Video"));
        action->setOptions(video);
        link->setValueForKey(QVariant::fromValue(std::shared_ptr<PVAction>(action)), QStringLiteral("action"));
        // The link type is derived from the action, so this comes after the action is set and
        // before the document gets the link.
        link->updateLinkTypeForCurrentAction();
        document->addAnnotations({link}, 0);
        return link;
    }

    QUrl clipURL() const { return QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("taxi.avi"))); }

    // The cast holds only in tests that called useFakePlayers() first. A view without a player
    // gives null.
    static VideoViewFakePlayer *fake(PVVideoAnnotationView &view) { return static_cast<VideoViewFakePlayer *>(view.player()); }

    QString folder;
    std::shared_ptr<PVDocument> document;
    // The players alive now, oldest first; empty once each view that owned one is gone.
    QList<VideoViewFakePlayer *> players;
};

TEST_F(VideoAnnotationViewTest, ACoverWaitsForItsPlayButtonAndThePlayerPausesWithItsPageAndResumesWithIt)
{
    useFakePlayers();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    ASSERT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("cover.png"))));
    QList<std::shared_ptr<PVLinkAnnotation>> links;
    // A cover is either plain true, which has no picture, or a path; the localhost part stands for
    // the document's folder, where cover.png was just saved.
    for (const QVariant &cover : {QVariant(true), QVariant(QStringLiteral("localhost/cover.png"))}) {
        SCOPED_TRACE(cover.toString().toStdString());
        PVVideoAnnotationView view;
        view.resize(320, 180);
        links << videoLink(clipURL(), {{"cover", cover}});
        view.setAnnotation(links.last());
        // With a cover the annotation alone makes nothing: the cover comes when the page is shown,
        // the player when its button is clicked.
        EXPECT_EQ(view.player(), nullptr);
        view.didShowPage(0);
        ASSERT_NE(view.coverView(), nullptr);
        EXPECT_EQ(view.player(), nullptr);
        // Expects an empty picture for the cover given as true and a loaded one for the path.
        EXPECT_EQ(view.coverView()->coverImage().isNull(), cover.typeId() == QMetaType::Bool);
        view.coverView()->playButton()->click();
        ASSERT_NE(view.player(), nullptr);
        // The player exists as soon as the click returns, while the cover may take a few turns of
        // the event loop to go.
        EXPECT_TRUE(TestWait::until([&] { return view.coverView() == nullptr; }));
        EXPECT_TRUE(view.player()->isPlaying());
        EXPECT_EQ(view.player()->contentURL(), clipURL());
        EXPECT_EQ(view.player()->view()->parentWidget(), &view);

        // Its page leaves and comes back: paused, then playing again.
        view.willHidePage(0);
        // The announcement that the page will hide is enough to pause; didHidePage() has not been
        // called yet.
        EXPECT_FALSE(view.player()->isPlaying());
        view.didShowPage(0);
        EXPECT_TRUE(view.player()->isPlaying());
        // Paused by the crew, it stays paused across a hide and a show.
        view.player()->pause();
        // The view has to remember whether it was playing when the page left, and resume only
        // then.
        view.didHidePage(0);
        view.didShowPage(0);
        EXPECT_FALSE(view.player()->isPlaying());
        // Playing while its page is hidden is not allowed.
        view.didHidePage(0);
        view.player()->play();
        // The fake reports play() from inside the call, and the view answers that report with a
        // pause, so the player has stopped again when play() returns.
        EXPECT_FALSE(view.player()->isPlaying());
    }
    // Each view died at the end of its pass and took its player along.
    EXPECT_TRUE(players.isEmpty());

    // On the reader's page both covers wait for their play buttons, by day and at night.
    links.first()->setBoundingBox(QRectF(50, 150, 320, 180));
    PVViewController reader(document);
    reader.resize(768, 1024);
    reader.show();
    ASSERT_TRUE(TestWait::until([&] { return reader.viewDidAppearCalled() && reader.pageViewForPage(0); }));
    PVPageView *page = reader.pageViewForPage(0);
    ASSERT_TRUE(TestWait::until([&] {
        int covered = 0;
        for (PVLinkAnnotationBaseView *each : page->visibleAnnotationViews())
            if (auto *video = qobject_cast<PVVideoAnnotationView *>(each); video && video->coverView() && !video->player())
                ++covered;
        // The pictures below need the page's background too, so the wait covers rendering as well
        // as the two covers.
        return covered == 2 && !page->isRendering() && !page->backgroundImage().isNull();
    }, 30000));
    const QString png = qEnvironmentVariable("PDF_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(png);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        // The file is named after the mode in force, so it does not matter which theme the test
        // starts in.
        EXPECT_TRUE(reader.grab().toImage().save(QStringLiteral("%1/video-covers-%2.png").arg(png, themes->isDayMode() ? "day" : "night")));
        themes->nextTheme();
        QApplication::processEvents();
    }
}

TEST_F(VideoAnnotationViewTest, ThereIsOnePlayerAtATimeAndTheLinksOptionsSetItUp)
{
    useFakePlayers();
    PVVideoAnnotationView first;
    first.resize(320, 180);
    // Options may come as text: "yes" has to count as true and "0" as false, like the real
    // booleans used further down.
    first.setAnnotation(videoLink(clipURL(), {{"loop", "yes"}, {"controls", "0"}}));
    // Without a cover the player is made by setAnnotation() already, before any page is shown.
    ASSERT_EQ(players.size(), 1);
    EXPECT_EQ(fake(first)->repeat, OVVideoPlayer::RepeatModeOne);
    EXPECT_EQ(fake(first)->controls, OVVideoPlayer::ControlStyleNone);
    // The same URL again makes no new player.
    VideoViewFakePlayer *made = fake(first);
    first.setURL(clipURL());
    EXPECT_EQ(fake(first), made);

    PVVideoAnnotationView second;
    second.resize(320, 180);
    second.setAnnotation(videoLink(clipURL(), {{"autoplay", true}, {"offset", 12}}));
    EXPECT_EQ(second.linkAnnotation()->linkType(), 3);
    EXPECT_TRUE(second.isAutoplayEnabled());
    // The second view's player replaces the first one's: the list still holds one, and the first
    // view is left with none.
    ASSERT_EQ(players.size(), 1);
    EXPECT_EQ(first.player(), nullptr);
    // Without the options the defaults apply: embedded controls and no repeat.
    EXPECT_EQ(fake(second)->controls, OVVideoPlayer::ControlStyleEmbedded);
    EXPECT_EQ(fake(second)->repeat, OVVideoPlayer::RepeatModeNone);

    // Autoplay with an offset: from 12 s once playable, handled once per annotation.
    second.didShowPage(0);
    // The page is shown but the media is not known yet, so autoplay has to wait.
    EXPECT_FALSE(second.player()->isPlaying());
    fake(second)->becomePrepared(OVVideoPlayer::MediaTypeVideo | OVVideoPlayer::MediaTypeAudio);
    EXPECT_TRUE(second.player()->isPlaying());
    EXPECT_EQ(fake(second)->initialTime, 12);
    fake(second)->becomePrepared(OVVideoPlayer::MediaTypeVideo);
    // Becoming playable a second time must not apply the offset again, or playback would jump back
    // to 12 s.
    EXPECT_EQ(fake(second)->initialTimeCalls, 1);
    EXPECT_TRUE(second.clipsToBounds());

    // Sound only: the player's view is clear and the view does not clip.
    PVVideoAnnotationView sound;
    sound.resize(320, 60);
    sound.setAnnotation(videoLink(clipURL()));
    fake(sound)->becomePrepared(OVVideoPlayer::MediaTypeAudio);
    EXPECT_FALSE(sound.clipsToBounds());
    EXPECT_TRUE(sound.player()->view()->styleSheet().contains(QStringLiteral("transparent")));

    // Without controls a click on the picture plays and pauses; a double click while playing
    // takes it to the whole window and back.
    QWidget window;
    window.resize(800, 600);
    PVVideoAnnotationView bare(&window);
    bare.setGeometry(10, 10, 320, 180);
    bare.setAnnotation(videoLink(clipURL(), {{"controls", false}}));
    bare.didShowPage(0);
    QWidget *picture = bare.player()->view()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(picture, nullptr);
    // A release alone counts as the click; no press is sent before it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &release);
    EXPECT_TRUE(bare.player()->isPlaying());
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // No release follows this double click, so nothing but the double click itself acts on the
    // player.
    QApplication::sendEvent(picture, &twice);
    EXPECT_TRUE(bare.isFullscreen());
    // The player's view moves out of the annotation view into the window and fills it, 800 × 600
    // here.
    EXPECT_EQ(bare.player()->view()->parentWidget(), &window);
    EXPECT_EQ(bare.player()->view()->size(), window.size());
    // A hidden page leaves a player in the whole window playing.
    bare.didHidePage(0);
    EXPECT_TRUE(bare.player()->isPlaying());
    QApplication::sendEvent(picture, &twice);
    EXPECT_FALSE(bare.isFullscreen());
    EXPECT_EQ(bare.player()->view()->parentWidget(), &bare);
    QApplication::sendEvent(picture, &release);
    EXPECT_FALSE(bare.player()->isPlaying());
}

TEST_F(VideoAnnotationViewTest, OnlyTheDocumentsFolderIsReadAndAMissingFileIsLookedForInTheAppsResources)
{
    useFakePlayers();
    const QString resources = QDir(appHome().rootPath()).filePath(QStringLiteral("resources"));
    QDir().mkpath(resources);
    // Copied under a name the document's folder lacks, so it can be found only by looking into the
    // resources.
    QFile::copy(QDir(folder).filePath("taxi.avi"), QDir(resources).filePath("shipped.avi"));
    qputenv("ORVANTA_RESOURCES_DIR", resources.toUtf8());
    // The link's own path lies inside the folder and its target outside, so a check of the path
    // text alone would let it through.
    QFile::link(QStringLiteral("/etc/hostname"), QDir(folder).filePath(QStringLiteral("linked.avi")));
    // Each case pairs the link's address with the one expected in both view and player; an empty
    // one means the address was refused.
    const struct
    {
        QUrl url;
        QUrl played;
    } cases[] = {
        {clipURL(), clipURL()},
        {QUrl::fromLocalFile(QDir(folder).filePath("../../../../etc/hostname")), {}},
        {QUrl::fromLocalFile(QStringLiteral("/etc/hostname")), {}},
        {QUrl::fromLocalFile(QDir(folder).filePath("linked.avi")), {}},
        {QUrl(QStringLiteral("data:video/avi;base64,AAAA")), {}},
        // Missing, but shipped under that name.
        {QUrl::fromLocalFile(QDir(folder).filePath("media/shipped.avi")), QUrl::fromLocalFile(QDir(resources).filePath("shipped.avi"))},
        // Missing and not shipped: kept, and nothing plays.
        {QUrl::fromLocalFile(QDir(folder).filePath("gone.avi")), QUrl::fromLocalFile(QDir(folder).filePath("gone.avi"))},
        // A name that is no file name reaches no resource.
        {QUrl::fromLocalFile(QDir(folder).filePath("nowhere/..")), {}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.url.toString().toStdString());
        PVVideoAnnotationView view;
        view.resize(320, 180);
        view.setAnnotation(videoLink(each.url));
        EXPECT_EQ(view.URL(), each.played);
        // No player counts as an empty address. For gone.avi, therefore, a player must exist and
        // hold that address.
        EXPECT_EQ(view.player() ? view.player()->contentURL() : QUrl(), each.played);
    }
    // A cover outside the folder shows no picture.
    PVVideoAnnotationView covered;
    covered.resize(320, 180);
    covered.setAnnotation(videoLink(clipURL(), {{"cover", QStringLiteral("localhost/../../../../etc/hostname")}}));
    covered.didShowPage(0);
    // The cover itself still appears and waits for its button; only its picture is missing.
    ASSERT_NE(covered.coverView(), nullptr);
    EXPECT_TRUE(covered.coverView()->coverImage().isNull());
}

TEST_F(VideoAnnotationViewTest, ARealClipOnTheReadersPagePlaysPausesWhenThePageLeavesAndResumesOnReturn)
{
    // No fake is installed here, so the player comes from the real backend and everything that
    // depends on it is polled.
    auto link = videoLink(clipURL(), {{"autoplay", true}, {"controls", false}});
    PVViewController reader(document);
    reader.resize(768, 1024);
    reader.show();
    ASSERT_TRUE(TestWait::until([&] { return reader.viewDidAppearCalled() && reader.pageViewForPage(0); }));
    PVVideoAnnotationView *view = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        for (PVLinkAnnotationBaseView *each : reader.pageViewForPage(0)->visibleAnnotationViews())
            if (auto *video = qobject_cast<PVVideoAnnotationView *>(each))
                view = video;
        return view != nullptr;
    }, 30000));
    ASSERT_NE(view->player(), nullptr) << "no movie player from the on-demand module";
    // A time beyond 0.3 s shows that the clip really advances; the playing state alone would not.
    ASSERT_TRUE(TestWait::until([&] { return view->player()->isPlaying() && view->player()->currentPlaybackTime() > 0.3; }, 60000));
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_EQ(view->player()->movieMediaTypes() & OVVideoPlayer::MediaTypeVideo, unsigned(OVVideoPlayer::MediaTypeVideo));

    const QString png = qEnvironmentVariable("PDF_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(png);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        EXPECT_TRUE(reader.grab().toImage().save(QStringLiteral("%1/video-link-%2.png").arg(png, themes->isDayMode() ? "day" : "night")));
        themes->nextTheme();
        QApplication::processEvents();
    }

    // A click at the right end of the page turns to page 2: paused, and its place holds.
    QWidget *viewport = reader.pageViewForPage(0)->scrollView()->viewport();
    // The viewport is captured by reference, because the way back needs that of the other page.
    // Points are given in the reader and mapped into whichever viewport is current.
    const auto clickAt = [&](QPointF inReader) {
        const QPointF at = viewport->mapFrom(&reader, inReader.toPoint());
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // As with a real mouse, the button is still held in the press and no longer in the
            // release.
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    };
    clickAt(QPointF(reader.width() - 20, reader.height() / 2));
    // Pages count from zero, so 1 is the second page.
    ASSERT_TRUE(TestWait::until([&] { return reader.page() == 1; }, 30000));
    ASSERT_TRUE(TestWait::until([&] { return !view->player()->isPlaying(); }, 30000));
    // Read after the pause has taken hold, so it is the place from which playback has to go on.
    const double held = view->player()->currentPlaybackTime();
    EXPECT_GT(held, 0.3);
    // Back on its page by a click at the left end, it plays on from there.
    viewport = reader.pageViewForPage(1)->scrollView()->viewport();
    clickAt(QPointF(20, reader.height() / 2));
    ASSERT_TRUE(TestWait::until([&] { return reader.page() == 0; }, 30000));
    ASSERT_TRUE(TestWait::until([&] { return view->player()->isPlaying() && view->player()->currentPlaybackTime() > held + 0.2; }, 60000));
    EXPECT_LT(view->player()->currentPlaybackTime(), held + 30);
}


TEST_F(VideoAnnotationViewTest, APinchTakesAPlayerWithoutControlsToTheWholeWindowAndTheReaderHidesItsBars)
{
    useFakePlayers();
    auto bare = videoLink(clipURL(), {{"controls", false}});
    PVViewController reader(document);
    reader.resize(768, 1024);
    reader.show();
    ASSERT_TRUE(TestWait::until([&] { return reader.viewDidAppearCalled() && reader.pageViewForPage(0); }));
    PVVideoAnnotationView *view = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        for (PVLinkAnnotationBaseView *each : reader.pageViewForPage(0)->visibleAnnotationViews())
            if (auto *video = qobject_cast<PVVideoAnnotationView *>(each))
                view = video;
        return view && view->player();
    }, 30000));
    QWidget *picture = view->player()->view()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(picture, nullptr);
    // The bars are shown first, without animation, so that their absence later can only come from
    // the whole-window mode.
    reader.hud()->showControlsAnimated(false);
    ASSERT_TRUE(reader.hud()->isHUDVisible());

    // Playable but not started, as the link asks for no autoplay.
    fake(*view)->becomePrepared(OVVideoPlayer::MediaTypeVideo);
    // Paused, a pinch does nothing.
    videoViewPinch(picture, 2);
    EXPECT_FALSE(view->isFullscreen());
    view->player()->play();

    // Fingers apart, shaking a little on the way: the whole window, the reader's bars gone;
    // together: back in its place.
    int leavings = 0;
    QObject owner;
    OVNotificationCenter::defaultCenter()->addObserver(&owner, PVVideoAnnotationView::fixNavigationBarFrameNotification(),
                                                       [&](const OVNotification &) { ++leavings; });
    // The totals dip twice, from 1.6 to 1.55 and from 1.7 to 1.65, but stay above 1. A view that
    // went by single steps would leave the whole window again, which the counter would show.
    videoViewPinchThrough(picture, {1, 1.3, 1.6, 1.55, 1.7, 1.65});
    ASSERT_TRUE(view->isFullscreen());
    EXPECT_EQ(leavings, 0);
    EXPECT_EQ(view->player()->view()->parentWidget(), reader.window());
    EXPECT_EQ(view->player()->view()->size(), reader.window()->size());
    EXPECT_FALSE(reader.hud()->isHUDVisible());
    EXPECT_TRUE(view->player()->isPlaying());
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // These pictures are optional: nothing is saved unless the variable names a folder.
    if (const QString png = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !png.isEmpty())
        for (int theme = 0; theme < 2; ++theme) {
            reader.grab().toImage().save(QStringLiteral("%1/video-fullscreen-%2.png").arg(png, themes->isDayMode() ? "day" : "night"));
            themes->nextTheme();
            QApplication::processEvents();
        }
    // Outwards again changes nothing; inwards brings it back.
    videoViewPinch(picture, 1.5);
    EXPECT_TRUE(view->isFullscreen());
    // The totals fall from 1 to 0.5, and inwards is what ends the whole window.
    videoViewPinch(picture, 0.5);
    EXPECT_FALSE(view->isFullscreen());
    EXPECT_EQ(view->player()->view()->parentWidget(), view);

    // A touchpad's pinch does the same.
    videoViewTouchpadPinch(picture, 0.3);
    EXPECT_TRUE(view->isFullscreen());
    videoViewTouchpadPinch(picture, -0.3);
    EXPECT_FALSE(view->isFullscreen());
    // A small wobble is no pinch.
    videoViewTouchpadPinch(picture, 0.02);
    EXPECT_FALSE(view->isFullscreen());

    // With controls, pinches are the player's own.
    QWidget window;
    window.resize(800, 600);
    PVVideoAnnotationView controlled(&window);
    controlled.setGeometry(10, 10, 320, 180);
    // This view takes over the one player, so the reader's view loses its own and the picture
    // widget used above is deleted with it.
    controlled.setAnnotation(videoLink(clipURL()));
    controlled.didShowPage(0);
    controlled.player()->play();
    videoViewPinch(controlled.player()->view()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly), 2);
    EXPECT_FALSE(controlled.isFullscreen());
    // Calling the handler directly must be refused too, so the check for controls cannot lie in
    // the event handling alone.
    controlled.fullscreenGesture(1);
    EXPECT_FALSE(controlled.isFullscreen());
}

}
