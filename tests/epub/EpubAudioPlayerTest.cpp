/*
 * Runs BookReaderAudioPlayer against a small two-chapter book, with fake audio and speech engines
 * in place of real ones and a clock that moves only when a test advances it. The fixture wires
 * book, center, container, reader and player together, and each test calls open() once the book is
 * in the state it needs. Playback is then started on the player or through a now-playing command,
 * and its effects are read back from what the fakes recorded: marks, page scripts, page turns,
 * seeks, play calls and utterances. Timers and deferred calls take effect only while events are
 * processed, so tests advance the clock and then run the event loop. The last two tests step
 * through hand-built overlays with nextFragment() instead of playing them.
 */
#include "EpubAudioFakes.h"

#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "platform/media/OVNowPlayingCenter.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The least a BookReader needs from its host: a config, a book and a center. It owns only the
// config. The center is a raw pointer to the fixture's object and stays null until open() sets it.
class AudioPlayerContainer : public QObject, public BookReaderContainerHost
{
public:
    QObject *hostObject() override { return this; }
    BookReaderConfig *readerConfig() const override { return config.get(); }
    BRBookRef book() const override { return bookRef; }
    BookReaderCenterHost *centerViewController() const override { return center; }
    std::unique_ptr<BookReaderConfig> config = std::make_unique<BookReaderConfig>();
    BRBookRef bookRef;
    EpubFakeCenter *center = nullptr;
};

// Shared set-up for the player tests. The player is declared last and so destroyed first, before
// the reader, center, container and fake engine state it was built on.
class EpubAudioPlayer : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // A fatal assertion in SetUp keeps the test body from running, so tests may use the book
        // without checking it again.
        ASSERT_TRUE(work.isValid());
        book = epubAudioFixtureBook(work.path(), &bookFolder);
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->hasAudio());
        // Lengths in seconds, keyed by bare file name. The tests lean on both: 4.769 is also the
        // end of the first chapter's last clip, and 3.017 is where playback of the whole book must
        // stop.
        audio.durations = {{QStringLiteral("ch1.ogg"), 4.769}, {QStringLiteral("ch2.ogg"), 3.017}};
        // The makers are global and capture this fixture, so they have to be in place before a
        // player asks for an engine and must be cleared again in TearDown.
        OVAudioPlayer::setMaker([this] { return std::make_unique<EpubFakeAudioBackend>(&audio); });
        OVSpeechSynthesizer::setMaker([this] { return std::make_unique<EpubFakeSpeechEngine>(&speech); });
    }
    void TearDown() override
    {
        // The player goes before the makers are cleared, so nothing is left that could still ask
        // them for an engine.
        player.reset();
        // An empty function replaces each lambda. Otherwise the global maker would keep a pointer
        // to a destroyed fixture into the next test.
        OVAudioPlayer::setMaker({});
        OVSpeechSynthesizer::setMaker({});
        TestAppHomeFixture::TearDown();
    }
    // The reader open on the book with the player the container would make.
    void open()
    {
        // Kept out of SetUp because several tests change the book first, for instance by clearing
        // its overlays or deleting an audio file. The container is filled before the reader
        // receives it, and the player is built last, on a reader that already has its container
        // and default rate.
        center = std::make_unique<EpubFakeCenter>(book);
        container.bookRef = book;
        container.center = center.get();
        reader.setReaderContainer(&container);
        // What the container registers when it opens a book.
        reader.registerDefaults({{BookReaderUserDefaults::key(BookReader::currentAudioRateKey()), 1}});
        player = std::make_unique<BookReaderAudioPlayer>(&reader, book);
        reader.setReaderAudioPlayer(player.get());
        // The page starts the overlay again where it was marked (the page script's playAudio).
        center->view.onPlayAudio = [this] {
            // Chapter and mark are read when the page is asked, not when the timer fires. With no
            // earlier mark the chapter's first id is used, or an empty string if the page has no
            // sentences.
            const QString href = *center->currentTocResource()->href;
            const QString mark = center->lastMark.isEmpty() ? center->view.sentences.isEmpty() ? QString() : firstId() : center->lastMark;
            // Deferred to the event loop, so playback does not restart from inside the call that
            // ran the page script. With the player as context object, the call is dropped if the
            // player is destroyed first.
            QTimer::singleShot(0, player.get(), [this, href, mark] { player->playMediaOverlay(href, mark); });
        };
    }
    // The media overlay of the first chapter (the one that holds "#c1s1").
    BRSmilFile *firstChaptersOverlay()
    {
        // The pointer returned leads into the book's own list, so a test can rewrite the overlay
        // in place. It holds as long as that list is neither resized nor replaced.
        for (BRSmilFile &file : book->smils.smils)
            if (file.parContainingFragment(QStringLiteral("#c1s1")))
                return &file;
        return nullptr;
    }
    QString firstId() const { return center->index == 0 ? QStringLiteral("c1s1") : QStringLiteral("c2s1"); }
    // The engine made most recently, or null if none has been made yet. It is only borrowed: the
    // maker hands ownership to its caller, so a test must not keep it beyond the player's use of
    // it.
    EpubFakeAudioBackend *backend() const { return audio.made.isEmpty() ? nullptr : audio.made.last(); }
    // Moves the clock on in small steps, as playback would pass, until the condition holds.
    bool playUntil(const std::function<bool()> &condition, qint64 limitMs = 20000)
    {
        // The condition is tested before each step, so one that already holds moves no time. The
        // default limit allows 401 steps of 50 ms, 20050 ms on the fake clock, with a last look
        // after the final step.
        for (qint64 passed = 0; passed <= limitMs; passed += 50) {
            if (condition())
                return true;
            clock.advance(50);
            TestWait::processEventsFor(2);
        }
        return condition();
    }

    QTemporaryDir work;
    QString bookFolder;
    BRBookRef book;
    EpubAudioClock clock;
    EpubFakeAudioBackend::Shared audio;
    EpubFakeSpeechEngine::Shared speech;
    AudioPlayerContainer container;
    std::unique_ptr<EpubFakeCenter> center;
    BookReader reader;
    std::unique_ptr<BookReaderAudioPlayer> player;
};

TEST_F(EpubAudioPlayer, OverlayPlaysEveryClipInOrderAcrossChaptersAndStopsAtTheBooksEnd)
{
    open();
    // This call must begin playback before it returns: the checks that follow run without any
    // event being processed.
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    ASSERT_TRUE(player->playing);
    ASSERT_TRUE(backend());
    EXPECT_EQ(QFileInfo(backend()->path_).fileName(), QStringLiteral("ch1.ogg"));
    EXPECT_TRUE(player->isFragmentTimerActive());
    EXPECT_EQ(center->marks, QStringList{QStringLiteral("ch1.xhtml#c1s1")});
    EpubFakeAudioBackend *first = backend();

    // Every clock form of the fixture's clips: full, partial, "s", "ms", "h", "min", a bare count.
    ASSERT_TRUE(playUntil([&] { return center->marks.size() == 3; }));
    EXPECT_EQ(center->marks, (QStringList{"ch1.xhtml#c1s1", "ch1.xhtml#c1s2", "ch1.xhtml#c1s3"}));
    // Comparing the pointers shows that three clips were played by one engine, with no new one
    // made at a clip boundary.
    EXPECT_EQ(backend(), first) << "clips of one file reuse its player";
    EXPECT_DOUBLE_EQ(*player->currentBeginTime, 3.1);
    EXPECT_DOUBLE_EQ(*player->currentEndTime, 4.769);

    ASSERT_TRUE(playUntil([&] { return center->marks.size() == 4; }));
    // One further mark is enough to show the whole chapter change: page turned, second audio file
    // loaded and its first clip started, all without a call from the test.
    EXPECT_EQ(center->marks.last(), QStringLiteral("ch2.xhtml#c2s1"));
    EXPECT_EQ(center->index, 1);
    EXPECT_EQ(QFileInfo(backend()->path_).fileName(), QStringLiteral("ch2.ogg"));
    EXPECT_DOUBLE_EQ(*player->currentEndTime, 1.2);

    // The last clip has no clipEnd: it plays to the end of its file, whose end is the book's.
    ASSERT_TRUE(playUntil([&] { return center->marks.size() == 5; }));
    // A missing end is held as the value 0, not as an empty optional, so 0 must not be read as a
    // clip that is already over.
    EXPECT_DOUBLE_EQ(*player->currentEndTime, 0);
    ASSERT_TRUE(playUntil([&] { return !player->playing; }));
    EXPECT_DOUBLE_EQ(backend()->currentTime(), 3.017) << "played on to the file's end";
    EXPECT_FALSE(player->isFragmentTimerActive());
    EXPECT_FALSE(backend()->isPlaying());
    // Still five marks: reaching the end of the book neither marks a further sentence nor goes
    // round to the first.
    EXPECT_EQ(center->marks.size(), 5);
}

TEST_F(EpubAudioPlayer, ClipsOfOneFileOnlySeekForwardToTheirBeginOrBackFromPastTheirEnd)
{
    open();
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    EpubFakeAudioBackend *file = backend();
    ASSERT_TRUE(file);
    // Forward: the third clip starts at 3100 ms.
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s3"));
    EXPECT_EQ(backend(), file);
    // Guards the last() calls below, which must not be made on an empty list.
    ASSERT_FALSE(file->seeks.isEmpty());
    EXPECT_DOUBLE_EQ(file->seeks.last(), 3.1);
    clock.advance(400);
    // Back: at 3.5 s the first clip (ending at 1.5 s) starts again at its begin.
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    EXPECT_EQ(backend(), file);
    EXPECT_DOUBLE_EQ(file->seeks.last(), 0);
    // Both jumps stayed within ch1.ogg, so exactly one engine may exist. A second would mean the
    // file had been loaded again.
    EXPECT_EQ(audio.alive, 1);
    EXPECT_TRUE(file->isPlaying());
}

TEST_F(EpubAudioPlayer, AChapterWithoutOverlayIsSkippedAfterASecondAndAskedAgainStaysStopped)
{
    // The chapter keeps its page and loses only the link to its overlay. This has to happen before
    // open().
    book->resources.resourceWithHref(QStringLiteral("ch1.xhtml"))->mediaOverlay.reset();
    open();
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    // The player counts as playing during the wait even though no engine exists, so playing alone
    // does not mean that sound is coming out.
    EXPECT_TRUE(player->playing);
    EXPECT_FALSE(backend());
    // 999 ms and then 1 ms pin the wait to exactly one second. Events are processed in between, so
    // a timer that was due too early would show up as a page turn.
    clock.advance(999);
    TestWait::processEventsFor(20);
    EXPECT_TRUE(center->turns.isEmpty());
    clock.advance(1);
    // The next chapter is turned to and the page starts its overlay.
    ASSERT_TRUE(TestWait::until([&] { return !center->marks.isEmpty(); }));
    EXPECT_EQ(center->turns, QStringList{QStringLiteral("ch2.xhtml")});
    EXPECT_EQ(center->marks, QStringList{QStringLiteral("ch2.xhtml#c2s1")});
    EXPECT_TRUE(player->playing);

    // The same chapter without overlay asked for twice: the second time stays stopped.
    center->turns.clear();
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    // No time passes between the two requests, so the second meets the first one's wait still
    // pending and has to end it.
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    EXPECT_FALSE(player->playing);
    // Twice the length of the wait: the turn scheduled by the first request must have been
    // cancelled as well, not merely left out by the second.
    clock.advance(2000);
    TestWait::processEventsFor(20);
    EXPECT_TRUE(center->turns.isEmpty());
}

TEST_F(EpubAudioPlayer, PlayAfterPauseAsksThePageAndTheRateAppliesAtOnce)
{
    open();
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    EpubFakeAudioBackend *file = backend();
    ASSERT_TRUE(file);
    EXPECT_FLOAT_EQ(file->rate(), 1.0f) << "the stored rate (registered default 1)";
    // The argument is an index into the rate table, not a speed: index 1 gave 1.0 above and index
    // 3 gives 2.0. The engine already playing changes without a restart.
    player->applyRate(3);
    EXPECT_FLOAT_EQ(file->rate(), 2.0f);
    player->applyRate(7);
    EXPECT_FLOAT_EQ(file->rate(), 2.0f) << "an index outside the table changes nothing";
    // Read after the rejected index 7, so the rate shown to the system also stays at the last
    // valid one.
    EXPECT_EQ(OVNowPlayingCenter::defaultCenter()->nowPlayingInfo()->playbackRate, 2.0);

    player->pause();
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(file->isPlaying());
    const int plays = file->plays;
    // With the page's answer cut off, only what play() does by itself can be seen: it runs the
    // page script and leaves starting to the page.
    center->view.onPlayAudio = nullptr;
    player->play();
    EXPECT_EQ(center->view.scripts.last(), QStringLiteral("playAudio()"));
    EXPECT_EQ(file->plays, plays) << "the paused player is not resumed by itself";
    EXPECT_FALSE(player->playing);
}

// Paused once the clip has passed its end and before the player has looked (the main thread was
// busy): neither the timer's next look nor the backend's finished report starts the next clip;
// Play goes on with it.
TEST_F(EpubAudioPlayer, PauseAfterAClipsEndHoldsUntilPlay)
{
    open();
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    EpubFakeAudioBackend *file = backend();
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->isPlaying());
    // The first clip ends at 1.5 s; the clock passes it with no event handled.
    clock.advance(1600);
    // Confirms that the situation was really reached: position 1.6 s, clip end 1.5 s, and the
    // first clip still current.
    ASSERT_GT(file->currentTime(), *player->currentEndTime);
    player->pause();
    const int plays = file->plays;
    const QStringList marks = center->marks;
    TestWait::processEventsFor(60);
    ASSERT_TRUE(file->finishedHandler);
    // Called by hand to stand for a report that was already on its way when the user paused. The
    // play count and marks saved above must survive it.
    file->finishedHandler(true);
    clock.advance(500);
    TestWait::processEventsFor(60);
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(file->isPlaying());
    EXPECT_EQ(file->plays, plays) << "the backend was told to play while paused";
    EXPECT_EQ(center->marks, marks);
    EXPECT_FALSE(player->isFragmentTimerActive());

    // The page hook asks again for the last marked fragment, yet playback must land on the second
    // clip, because the first had already run past its end. The hook is deferred, hence the wait.
    player->play();
    ASSERT_TRUE(TestWait::until([&] { return player->playing; }));
    ASSERT_FALSE(center->marks.isEmpty());
    EXPECT_EQ(center->marks.last(), QStringLiteral("ch1.xhtml#c1s2")) << center->marks.join(u' ').toStdString();
    EXPECT_TRUE(file->isPlaying());
    EXPECT_TRUE(player->isFragmentTimerActive());
}

TEST_F(EpubAudioPlayer, ChapterStepsPlayOnWhilePlayingAndPauseOrStayStoppedOtherwise)
{
    open();
    // The hook is removed so that a playAudio() request is only recorded. Otherwise the page would
    // start playback itself and blur what the chapter step did.
    center->view.onPlayAudio = nullptr;
    player->playNextChapter();
    ASSERT_TRUE(TestWait::until([&] { return center->index == 1; }));
    // Leaves time for a late request to arrive, since the next line checks that something did not
    // happen.
    TestWait::processEventsFor(20);
    EXPECT_FALSE(center->view.scripts.contains(QStringLiteral("playAudio()")));
    player->playPrevChapter();
    ASSERT_TRUE(TestWait::until([&] { return center->index == 0; }));
    EXPECT_FALSE(player->playing);

    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    player->playNextChapter();
    // The timer stops as soon as the step is asked for, before the page has turned, so the old
    // chapter's clips cannot move on meanwhile.
    EXPECT_FALSE(player->isFragmentTimerActive());
    ASSERT_TRUE(TestWait::until([&] { return center->view.scripts.contains(QStringLiteral("playAudio()")); }));
}

TEST_F(EpubAudioPlayer, AnAudioFileThatCannotBeReadOrDecodedStopsPlayback)
{
    TestLogCapture log;
    // Two kinds of failure are prepared: ch1.ogg is missing from the disk, while ch2.ogg is there
    // but is reported as undecodable by the fake.
    ASSERT_TRUE(QFile::remove(bookFolder + QStringLiteral("/audio/ch1.ogg")));
    audio.undecodable << QStringLiteral("ch2.ogg");
    open();
    QStringList told;
    QList<bool> playingWhenTold;
    QObject::connect(player.get(), &BookReaderAudioPlayer::playbackFailed, player.get(), [&](const QString &message) {
        told << message;
        // Records the state at the moment of the signal. A listener that reads playing must
        // already find it false, which a check made afterwards could not show.
        playingWhenTold << player->playing;
    });
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    // A missing file is noticed within the call itself, so nothing is awaited and no sentence is
    // ever marked.
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(player->isFragmentTimerActive());
    EXPECT_TRUE(center->marks.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Reading aloud stopped")));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("The narration cannot be played."))) << told.first().toStdString();

    // One that loads but does not decode stops once the decoder says so, and its mark goes.
    player->playMediaOverlay(QStringLiteral("ch2.xhtml"), QStringLiteral("c2s1"));
    // Here the failure comes later: the player has started and marked its sentence, so stopping
    // must also take that mark away. The script with an empty id does this.
    EXPECT_TRUE(player->playing);
    ASSERT_TRUE(TestWait::until([&] { return !player->playing; }));
    EXPECT_FALSE(player->isFragmentTimerActive());
    EXPECT_EQ(told.size(), 2);
    EXPECT_EQ(playingWhenTold, (QList<bool>{false, false}));
    EXPECT_TRUE(center->view.scripts.contains(QStringLiteral("audioMarkID('epub-media-overlay-playing', '')")));
    // Play again after a failure tries afresh (and fails afresh): no stale player claims to play.
    player->playMediaOverlay(QStringLiteral("ch2.xhtml"), QStringLiteral("c2s1"));
    // A third message shows that the file was tried again. If the failed engine had been kept and
    // reused, playback might seem to start with nothing reported.
    ASSERT_TRUE(TestWait::until([&] { return told.size() == 3; }));
    EXPECT_FALSE(player->playing);
}

// The page's Play sends the first element with an id, often a heading the overlay does not
// name: the chapter's narration starts at its first clip; a chapter whose overlay has no clip
// at all is refused, not claimed to be playing.
TEST_F(EpubAudioPlayer, AFragmentTheOverlayDoesNotNameStartsAtTheFirstClipAndNoClipIsRefused)
{
    open();
    QStringList told;
    QObject::connect(player.get(), &BookReaderAudioPlayer::playbackFailed, player.get(), [&](const QString &message) { told << message; });
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("chapter-heading"));
    EXPECT_TRUE(player->playing);
    EXPECT_TRUE(player->isFragmentTimerActive());
    EXPECT_EQ(center->marks, QStringList{QStringLiteral("ch1.xhtml#c1s1")});
    ASSERT_NE(backend(), nullptr);
    EXPECT_TRUE(backend()->isPlaying());
    // Playback ends before the overlay is replaced, so the second request starts from a stopped
    // player and not from the clip just played.
    player->stop(true);

    // Leaves the chapter with an overlay holding a single childless seq. That differs from having
    // no overlay at all, which is skipped after a second instead of refused.
    for (BRSmilFile &file : book->smils.smils)
        if (file.parContainingFragment(QStringLiteral("#c1s1")))
            file.data = {std::make_shared<BRSmilElement>(QStringLiteral("seq"), std::nullopt)};
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("chapter-heading"));
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(player->isFragmentTimerActive());
    // One message in all, so the earlier request with an unknown fragment was accepted without a
    // complaint.
    EXPECT_EQ(told, QStringList{QStringLiteral("This chapter has no narration to play.")});
}

TEST_F(EpubAudioPlayer, SpeechReadsEverySentenceAcrossChaptersInTheBooksLanguageAndStopsAtTheEnd)
{
    // A book without overlays has no audio, and that is what makes play() choose speech.
    book->smils.smils.clear();
    ASSERT_FALSE(book->hasAudio());
    open();
    // Takes the part of the loaded page, which lets reading go on after a turn. The check on
    // playing keeps a page loaded while stopped from starting speech.
    center->onPageLoaded = [this] {
        if (player->playing)
            player->resumeSpeech();
    };
    // An empty sentence is spoken too (in no time), and reading goes on after it.
    center->view.sentences.insert(1, QStringLiteral(""));
    // A rate index stored before playback. The first utterance must carry the value for index 2,
    // 0.53, and after applyRate(0) the last must carry 0.42.
    reader.setCurrentAudioRate(2);
    player->play();
    ASSERT_TRUE(TestWait::until([&] { return speech.spoken.size() == 1; }));
    EXPECT_TRUE(player->isTextToSpeech);
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(center->view.scripts.first(), QStringLiteral("getSentenceWithIndex('epub-media-overlay-playing')"))
        << "the book's active class is the overlay's, not the page's";

    // Paused halfway through a sentence, it goes on from there.
    clock.advance(500);
    player->pause();
    EXPECT_TRUE(speech.engine->isPaused());
    // Five seconds pass while paused. The count of one utterance shows that the sentence neither
    // finished nor gave way to the next.
    clock.advance(5000);
    TestWait::processEventsFor(20);
    EXPECT_EQ(speech.spoken.size(), 1);
    player->play();
    EXPECT_TRUE(player->playing);
    EXPECT_FALSE(speech.engine->isPaused());
    player->applyRate(0);

    ASSERT_TRUE(playUntil([&] { return !player->playing; }, 30000));
    QStringList texts;
    for (const OVSpeechUtterance &utterance : speech.spoken)
        texts << utterance.text;
    // The list has six entries with the inserted empty one second. The sentence that was paused
    // appears once, so it was continued and not spoken again from its start.
    EXPECT_EQ(texts, (QStringList{"The crew checks the fuel.", "", "The crew checks the flaps.", "The crew reads the weather.",
                                  "Descent begins.", "Landing checklist complete."}));
    EXPECT_EQ(speech.spoken.first().language, QStringLiteral("en-GB"));
    EXPECT_FLOAT_EQ(speech.spoken.first().rate, 0.53f) << "the stored rate";
    EXPECT_FLOAT_EQ(speech.spoken.last().rate, 0.42f) << "a later rate reaches every later utterance";
    // A single turn for the whole book: reading stops after the last chapter without trying to
    // turn further.
    EXPECT_EQ(center->turns, QStringList{QStringLiteral("ch2.xhtml")});
    EXPECT_TRUE(center->isLastChapter());
}

TEST_F(EpubAudioPlayer, AnEngineThatCannotSpeakStopsReadingAloud)
{
    TestLogCapture log;
    book->smils.smils.clear();
    speech.broken = true;
    open();
    QStringList told;
    QObject::connect(player.get(), &BookReaderAudioPlayer::playbackFailed, player.get(), [&](const QString &message) { told << message; });
    center->onPageLoaded = [this] {
        if (player->playing)
            player->resumeSpeech();
    };
    player->play();
    // playing is false before reading starts as well, so waiting for speech mode first keeps the
    // next wait from passing too early.
    ASSERT_TRUE(TestWait::until([&] { return player->isTextToSpeech; }));
    ASSERT_TRUE(TestWait::until([&] { return !player->playing; }));
    // Leaves time for a wrong page turn to show itself. If the failure were taken for the end of a
    // sentence, reading would run on through the book in silence.
    TestWait::processEventsFor(20);
    EXPECT_TRUE(center->turns.isEmpty()) << "no page is turned in silence";
    EXPECT_TRUE(log.contains(QStringLiteral("Reading aloud stopped: The book cannot be read aloud. no voice")));
    // The sentence marked for reading is unmarked, and it is the one a later Play starts with.
    const qsizetype asked = center->view.scripts.indexOf(QStringLiteral("getSentenceWithIndex('epub-media-overlay-playing')"));
    const qsizetype cleared = center->view.scripts.indexOf(QStringLiteral("clearSentenceMark()"));
    // indexOf gives -1 for a script that never ran. With asked known to be 0 or more, cleared
    // being greater proves both that the mark was removed and that this came after it was set.
    ASSERT_GE(asked, 0);
    EXPECT_GT(cleared, asked);
    EXPECT_EQ(center->view.sentenceIndex, -1);
    EXPECT_EQ(told, QStringList{QStringLiteral("The book cannot be read aloud. no voice")});
}

TEST_F(EpubAudioPlayer, NowPlayingShowsTheBookAndChapterAndRemoteCommandsReachThePlayer)
{
    open();
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    OVNowPlayingCenter *nowPlaying = OVNowPlayingCenter::defaultCenter();
    ASSERT_TRUE(nowPlaying->nowPlayingInfo());
    EXPECT_EQ(nowPlaying->nowPlayingInfo()->albumTitle, QStringLiteral("Approach Briefing"));
    EXPECT_EQ(nowPlaying->nowPlayingInfo()->title, QStringLiteral("Before Departure"));
    EXPECT_EQ(nowPlaying->nowPlayingInfo()->artist, QStringLiteral("Flight Operations"));
    // The duration is that of the whole file, 4.769 s, not of the current clip, which ends at 1.5
    // s.
    EXPECT_DOUBLE_EQ(*nowPlaying->nowPlayingInfo()->playbackDuration, 4.769);

    EXPECT_TRUE(nowPlaying->performCommand(OVNowPlayingCenter::Command::togglePlayPause));
    EXPECT_FALSE(player->playing);
    // Sent while paused: the chapter still turns.
    EXPECT_TRUE(nowPlaying->performCommand(OVNowPlayingCenter::Command::nextTrack));
    ASSERT_TRUE(TestWait::until([&] { return center->index == 1; }));
    // Destroyed here and not in TearDown so the now-playing center, which outlives it, can be
    // checked for leftover handlers. The later reset then does nothing.
    player.reset();
    EXPECT_FALSE(nowPlaying->hasHandler(OVNowPlayingCenter::Command::play)) << "a closed reader answers no command";
}

}

namespace {

// Builds a clip with a text target and an audio source but no begin or end. The walk tests look
// only at order and identity, so every clip may name the same file.
BRSmilElementRef epubAudioPar(const QString &textSource)
{
    auto par = std::make_shared<BRSmilElement>(QStringLiteral("par"), std::nullopt);
    par->children << std::make_shared<BRSmilElement>(QStringLiteral("text"), QMap<QString, QString>{{QStringLiteral("src"), textSource}})
                  << std::make_shared<BRSmilElement>(QStringLiteral("audio"), QMap<QString, QString>{{QStringLiteral("src"), QStringLiteral("audio/ch1.ogg")}});
    return par;
}

// Steps through the first chapter's overlay and tells each clip's text target, until the step
// leaves the chapter.
QStringList epubAudioWalk(BookReaderAudioPlayer &player)
{
    QStringList targets;
    // Chapter set and fragment cleared: from this state nextFragment() begins at the chapter's
    // first clip.
    player.currentHref = QStringLiteral("ch1.xhtml");
    player.currentFragment.reset();
    // The longest list walked has five clips. The cap turns a walk that never ends into a failed
    // comparison instead of a hanging test.
    for (int step = 0; step < 20; ++step) {
        const BRSmilElementRef par = player.nextFragment();
        // A step past the last clip shows itself in one of two ways: no clip is returned, or the
        // player has moved currentHref to another chapter.
        if (!par || player.currentHref != QStringLiteral("ch1.xhtml"))
            break;
        targets << par->firstChild(QStringLiteral("text"))->attribute(QStringLiteral("src")).value_or(QString());
    }
    return targets;
}

}

// A target that only holds another ("#c1s1" in "#c1s10") or two clips of one target walked the
// chapter for ever; each step now moves on, and a step that would not ends the chapter.
TEST_F(EpubAudioPlayer, EveryStepMovesOnThroughIdsThatHoldEachOtherAndRepeatedTargets)
{
    open();
    BRSmilFile *overlay = firstChaptersOverlay();
    ASSERT_NE(overlay, nullptr);
    const struct
    {
        QStringList targets;
        QStringList walked;
    } cases[] = {
        {{"ch1.xhtml#c1s10", "ch1.xhtml#c1s1", "ch1.xhtml#c1s2"}, {"ch1.xhtml#c1s10", "ch1.xhtml#c1s1", "ch1.xhtml#c1s2"}},
        {{"ch1.xhtml#c1s1", "ch1.xhtml#c1s1", "ch1.xhtml#c1s2"}, {"ch1.xhtml#c1s1", "ch1.xhtml#c1s1", "ch1.xhtml#c1s2"}},
        // A paragraph narrated in two clips, then two more paragraphs.
        {{"ch1.xhtml#s1_1", "ch1.xhtml#s1_2", "ch1.xhtml#s1_2", "ch1.xhtml#s1_3", "ch1.xhtml#s1_4"},
         {"ch1.xhtml#s1_1", "ch1.xhtml#s1_2", "ch1.xhtml#s1_2", "ch1.xhtml#s1_3", "ch1.xhtml#s1_4"}},
        {{"ch1.xhtml#c1s1", "ch1.xhtml#c1s1", "ch1.xhtml#c1s1"}, {"ch1.xhtml#c1s1", "ch1.xhtml#c1s1", "ch1.xhtml#c1s1"}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.targets.join(u' ').toStdString());
        overlay->data.clear();
        for (const QString &target : entry.targets)
            overlay->data << epubAudioPar(target);
        // Comparing whole lists catches both faults. A walk that found its place by target text
        // would come back to the first "#c1s1" again and again and fill all 20 steps.
        EXPECT_EQ(epubAudioWalk(*player), entry.walked);
    }
    // A tapped sentence narrated in two clips starts at its first, and goes on to its second.
    overlay->data = {epubAudioPar(QStringLiteral("ch1.xhtml#c1s1")), epubAudioPar(QStringLiteral("ch1.xhtml#c1s2")),
                     epubAudioPar(QStringLiteral("ch1.xhtml#c1s2")), epubAudioPar(QStringLiteral("ch1.xhtml#c1s3"))};
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s2"));
    ASSERT_FALSE(center->marks.isEmpty());
    EXPECT_EQ(center->marks.last(), QStringLiteral("ch1.xhtml#c1s2"));
    // Elements are compared here, not targets, because entries 1 and 2 share "#c1s2". Getting
    // entry 2 proves that playback had started at entry 1.
    EXPECT_EQ(player->nextFragment(), overlay->data.at(2));
    EXPECT_EQ(player->nextFragment(), overlay->data.at(3));
    player->stop(true);
    // A tapped id plays its own clip, not one whose id starts with it.
    EXPECT_EQ(overlay->parContainingFragment(QStringLiteral("#c1s1")), overlay->data.at(0));
    // "#c1s10" is put first on purpose: a search for mere containment would stop there and return
    // entry 0 for "#c1s1".
    overlay->data = {epubAudioPar(QStringLiteral("ch1.xhtml#c1s10")), epubAudioPar(QStringLiteral("ch1.xhtml#c1s1"))};
    EXPECT_EQ(overlay->parContainingFragment(QStringLiteral("#c1s1")), overlay->data.at(1));
    EXPECT_EQ(overlay->parContainingFragment(QStringLiteral("c1s1")), overlay->data.at(1));
    // "1s1" is no complete id, so the exact match finds nothing and the first target containing it
    // wins, here "#c1s10".
    EXPECT_EQ(overlay->parContainingFragment(QStringLiteral("1s1")), overlay->data.at(0)) << "a part of an id still finds a clip";
}

// Anything after a clip that is not a "par" (a loose text, an audio, an empty or nested "seq")
// is never handed out as a clip: a "seq" gives its first "par", anything else is passed over.
TEST_F(EpubAudioPlayer, TheWalkHandsOutOnlyClips)
{
    open();
    BRSmilFile *overlay = firstChaptersOverlay();
    ASSERT_NE(overlay, nullptr);
    // Makes the elements that must not be handed out, or a seq around others. Each has a src like
    // a real clip's text, so a missing attribute cannot be the reason it is passed over.
    const auto element = [](const QString &name, QList<BRSmilElementRef> children = {}) {
        auto made = std::make_shared<BRSmilElement>(name, QMap<QString, QString>{{QStringLiteral("src"), QStringLiteral("ch1.xhtml#loose")}});
        made->children = std::move(children);
        return made;
    };
    const auto par = [](const char *id) { return epubAudioPar(QStringLiteral("ch1.xhtml#") + QLatin1String(id)); };
    const struct
    {
        // Names the case in a failure message, as the nested data would be hard to recognise
        // there.
        const char *layout;
        QList<BRSmilElementRef> data;
        QStringList walked;
    } cases[] = {
        {"a loose text after the clips", {par("a"), element("text")}, {"ch1.xhtml#a"}},
        {"a loose text between clips", {par("a"), element("text"), par("b")}, {"ch1.xhtml#a", "ch1.xhtml#b"}},
        {"a seq after a clip", {par("a"), element("seq", {par("b"), par("c")})}, {"ch1.xhtml#a", "ch1.xhtml#b", "ch1.xhtml#c"}},
        {"an empty seq between clips", {par("a"), element("seq"), par("b")}, {"ch1.xhtml#a", "ch1.xhtml#b"}},
        {"a seq of an audio and a clip", {par("a"), element("seq", {element("audio"), par("b")})}, {"ch1.xhtml#a", "ch1.xhtml#b"}},
        {"a text last in a seq", {element("seq", {par("a"), element("text")}), par("b")}, {"ch1.xhtml#a", "ch1.xhtml#b"}},
        {"a clip last in a nested seq, then a loose text",
         {par("a"), element("seq", {par("b")}), element("text"), par("d")},
         {"ch1.xhtml#a", "ch1.xhtml#b", "ch1.xhtml#d"}},
        {"a nested seq in the middle", {par("a"), element("seq", {par("b"), par("c")}), par("d")},
         {"ch1.xhtml#a", "ch1.xhtml#b", "ch1.xhtml#c", "ch1.xhtml#d"}},
        {"a seq holding only a seq", {element("seq", {element("seq", {par("a"), par("b")})}), par("c")},
         {"ch1.xhtml#a", "ch1.xhtml#b", "ch1.xhtml#c"}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.layout);
        overlay->data = entry.data;
        QStringList walked;
        // The same start as in epubAudioWalk, but that helper reads the text child unchecked. This
        // loop has to cope with whatever element comes back.
        player->currentHref = QStringLiteral("ch1.xhtml");
        player->currentFragment.reset();
        for (int step = 0; step < 20; ++step) {
            const BRSmilElementRef clip = player->nextFragment();
            if (!clip || player->currentHref != QStringLiteral("ch1.xhtml"))
                break;
            const BRSmilElementRef text = clip->firstChild(QStringLiteral("text"));
            // A wrong element is recorded by its name, for example "<text>", so the failed
            // comparison shows what slipped through and at which step. A par without a text child
            // would appear as "<par>".
            walked << (clip->name == QLatin1String("par") && text ? text->attribute(QStringLiteral("src")).value_or(QString())
                                                                  : QStringLiteral("<%1>").arg(clip->name));
        }
        EXPECT_EQ(walked, entry.walked);
    }
}
