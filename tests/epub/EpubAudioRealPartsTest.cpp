/*
 * Runs the audio parts of the reader against the platform itself: two tests load files through
 * OVAudioPlayer, one speaks through the system's speech engine, and one sends media keys over
 * D-Bus. The first three wait on handlers, since decoding and speech report their outcome after
 * the call has returned. The last starts this same program again on a private bus and puts a fake
 * audio backend behind the real BookReaderAudioPlayer, so that only the bus and the control path
 * are real. That backend comes from a maker shared by the whole process, so the test has to put it
 * back at its end.
 */
#include "EpubAudioFakes.h"

#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/reader/BookReader.h"
#include "platform/media/OVAudioPlayer.h"
#include "platform/media/OVNowPlayingCenter.h"
#include "platform/speech/OVSpeechSynthesizer.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

QString realPartsFixture(const QString &relative)
{
    return TestPaths::sourceRoot() + QStringLiteral("/tests/epub/audiobook/OEBPS/") + relative;
}

// The narration of the fixture through Qt Multimedia's ffmpeg backend. Without an audio device
// the position does not advance, so only what a decode gives is checked: the duration and a seek.
TEST(EpubAudioRealParts, TheOggNarrationDecodesWithItsDurationAndSeeks)
{
    OVError error;
    std::unique_ptr<OVAudioPlayer> player = OVAudioPlayer::make(&error);
    ASSERT_TRUE(player) << error.description().toStdString();
    std::optional<OVError> decodeError;
    // Set before load, so that an error raised early in decoding is not missed.
    player->decodeErrorHandler = [&](const OVError &e) { decodeError = e; };
    ASSERT_TRUE(player->load(realPartsFixture(QStringLiteral("audio/ch1.ogg")), &error)) << error.description().toStdString();
    // Waiting for either outcome ends the wait as soon as decoding fails, and the next check then
    // prints the reason instead of a bare timeout after 30 seconds.
    ASSERT_TRUE(TestWait::until([&] { return player->duration() > 0 || decodeError; }, 30000));
    ASSERT_FALSE(decodeError) << decodeError->description().toStdString();
    // The tolerance accepts 4.719 to 4.819 seconds, as the length comes from the decoder.
    EXPECT_NEAR(player->duration(), 4.769, 0.05);
    player->setCurrentTime(3.1);
    // The position is polled because a seek may settle later than the call; 3.1 lies well inside
    // the 4.769 seconds, so the end of the file plays no part.
    EXPECT_TRUE(TestWait::until([&] { return qAbs(player->currentTime() - 3.1) < 0.05; }, 10000)) << player->currentTime();
    player->setRate(1.5f);
    EXPECT_FLOAT_EQ(player->rate(), 1.5f);
    // Only the state after the pair is checked, since without a device nothing can be said about
    // progress between the two calls.
    player->play();
    player->pause();
    EXPECT_FALSE(player->isPlaying());
}

TEST(EpubAudioRealParts, AMissingOrBrokenAudioFileFailsClearly)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    OVError error;
    std::unique_ptr<OVAudioPlayer> player = OVAudioPlayer::make(&error);
    ASSERT_TRUE(player);
    // A file that cannot be read fails in load itself, with the error filled in before it returns,
    // so no handler is needed here.
    EXPECT_FALSE(player->load(work.filePath(QStringLiteral("missing.ogg")), &error));
    EXPECT_EQ(error.code(), OVAudioPlayer::ErrorUnreadable);

    // An Ogg capture pattern followed by noise: readable, not decodable.
    QFile broken(work.filePath(QStringLiteral("broken.ogg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("OggS") + QByteArray(4000, '\x5a'));
    broken.close();
    std::optional<OVError> decodeError;
    player->decodeErrorHandler = [&](const OVError &e) { decodeError = e; };
    // Load succeeds because the file can be read; that its content is no audio comes out later,
    // through decodeErrorHandler. A caller therefore has to watch both the result of load and the
    // handler.
    ASSERT_TRUE(player->load(broken.fileName(), &error));
    player->play();
    ASSERT_TRUE(TestWait::until([&] { return bool(decodeError); }, 30000));
    EXPECT_EQ(decodeError->code(), OVAudioPlayer::ErrorUndecodable);
    // Play was asked for before the error came, so this holds the rule that a decode error also
    // ends the playing state.
    EXPECT_FALSE(player->isPlaying());
}

// The speech engine of the system (flite through Qt TextToSpeech): a sentence always gets an
// answer, spoken to its end or failed, never silence; without an audio device either may come.
TEST(EpubAudioRealParts, TheSystemSpeechEngineAnswersEverySentence)
{
    std::unique_ptr<OVSpeechSynthesizer> synthesizer = OVSpeechSynthesizer::make();
    ASSERT_TRUE(synthesizer);
    int finished = 0;
    QStringList failures;
    synthesizer->didFinishHandler = [&] { ++finished; };
    synthesizer->didFailHandler = [&](const QString &reason) { failures << reason; };
    synthesizer->speak({QStringLiteral("Descent begins."), 0.56f, QStringLiteral("en-GB")});
    // Either counter ends the wait. A synthesizer that called neither handler would run into the
    // 60 second limit and fail here.
    ASSERT_TRUE(TestWait::until([&] { return finished + failures.size() > 0; }, 60000));
    EXPECT_FALSE(synthesizer->isSpeaking());
    // Both outcomes pass, so the log is the one place that tells which of them this machine gave.
    std::cout << "speech engine: " << (finished ? "spoke the sentence" : failures.join(QStringLiteral("; ")).toStdString()) << std::endl;
}

// The desktop's media keys as a second process sends them: dbus-send on a private session bus.
// The test runs itself again under dbus-run-session; the inner run does the work.
TEST(EpubAudioRealParts, MediaKeysOverTheSessionBusMoveThePlayerAndSeeWhatPlays)
{
    if (qEnvironmentVariable("ORVANTA_MPRIS_INNER") != QStringLiteral("1")) {
        QProcess outer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The mark is what ends the recursion: without it the inner run would take this branch too
        // and start yet another run.
        environment.insert(QStringLiteral("ORVANTA_MPRIS_INNER"), QStringLiteral("1"));
        outer.setProcessEnvironment(environment);
        outer.setProcessChannelMode(QProcess::MergedChannels);
        // The words after the double dash are the command to run on the private bus. The filter
        // keeps the inner run to this one test, which the count in the output check below relies
        // on.
        outer.start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=EpubAudioRealParts.MediaKeysOverTheSessionBusMoveThePlayerAndSeeWhatPlays")});
        ASSERT_TRUE(outer.waitForFinished(120000));
        const QString output = QString::fromUtf8(outer.readAll());
        EXPECT_EQ(outer.exitCode(), 0) << output.toStdString();
        // The exit code alone is not enough, as a run whose filter matches no test exits with 0 by
        // default. If the test is renamed, the filter has to follow, and this line notices when it
        // does not.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());

    // The player of the fixture book on the test clock, in a reader whose centre turns chapters.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const BRBookRef book = epubAudioFixtureBook(work.path());
    ASSERT_TRUE(book);
    EpubAudioClock clock;
    EpubFakeAudioBackend::Shared audio;
    audio.durations = {{QStringLiteral("ch1.ogg"), 4.769}, {QStringLiteral("ch2.ogg"), 3.017}};
    // The maker applies to every player made from here on and holds a reference to the local
    // audio, so it must not outlive this test.
    OVAudioPlayer::setMaker([&] { return std::make_unique<EpubFakeAudioBackend>(&audio); });
    EpubFakeCenter center(book);
    // The smallest host the reader accepts here: it hands out the book and the fake centre and
    // owns neither the centre nor a configuration, which is null. Both fields are filled before
    // the reader is given the container.
    class Container : public QObject, public BookReaderContainerHost
    {
    public:
        QObject *hostObject() override { return this; }
        BookReaderConfig *readerConfig() const override { return nullptr; }
        BRBookRef book() const override { return bookRef; }
        BookReaderCenterHost *centerViewController() const override { return center; }
        BRBookRef bookRef;
        BookReaderCenterHost *center = nullptr;
    } container;
    container.bookRef = book;
    container.center = &center;
    BookReader reader;
    reader.setReaderContainer(&container);
    auto player = std::make_unique<BookReaderAudioPlayer>(&reader, book);
    // The reader gets a plain pointer, while the unique_ptr keeps the ownership and ends the
    // player before the reader goes.
    reader.setReaderAudioPlayer(player.get());
    // The page starts its chapter's overlay at the first sentence (the page script's playAudio).
    center.view.onPlayAudio = [&] {
        const QString href = *center.currentTocResource()->href;
        // The start is put off to the next turn of the event loop, so it does not run inside the
        // call that turned the chapter. The href is copied because the local one is gone by then,
        // and with the player as context the timer is dropped if the player is deleted first.
        QTimer::singleShot(0, player.get(), [&, href] {
            player->playMediaOverlay(href, href == QStringLiteral("ch1.xhtml") ? QStringLiteral("c1s1") : QStringLiteral("c2s1"));
        });
    };
    player->playMediaOverlay(QStringLiteral("ch1.xhtml"), QStringLiteral("c1s1"));
    ASSERT_TRUE(player->playing);
    OVNowPlayingCenter *nowPlaying = OVNowPlayingCenter::defaultCenter();
    // Each dbus-send below addresses this name, so without it all of them would fail for a less
    // obvious reason.
    ASSERT_EQ(nowPlaying->busName(), QStringLiteral("org.mpris.MediaPlayer2.orvanta"));

    // dbus-send runs beside this process's event loop, which answers it.
    auto send = [](const QStringList &arguments, QString *output) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("dbus-send"),
                      QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                  QStringLiteral("--dest=org.mpris.MediaPlayer2.orvanta"), QStringLiteral("/org/mpris/MediaPlayer2")}
                          + arguments);
        // A blocking waitForFinished would stop this event loop, and dbus-send would then wait for
        // an answer that this same process could not give.
        const bool finished = TestWait::until([&] { return process.state() == QProcess::NotRunning; }, 30000);
        if (output)
            *output = QString::fromUtf8(process.readAll());
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    QString metadata;
    EXPECT_TRUE(send({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
                      QStringLiteral("string:Metadata")},
                     &metadata));
    // The reply is dbus-send's printed form of the whole property, so the checks look for the
    // texts and not for their keys or order.
    EXPECT_TRUE(metadata.contains(QStringLiteral("Approach Briefing"))) << metadata.toStdString();
    EXPECT_TRUE(metadata.contains(QStringLiteral("Before Departure"))) << metadata.toStdString();
    EXPECT_TRUE(metadata.contains(QStringLiteral("Flight Operations"))) << metadata.toStdString();
    QString status;
    EXPECT_TRUE(send({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
                      QStringLiteral("string:PlaybackStatus")},
                     &status));
    EXPECT_TRUE(status.contains(QStringLiteral("Playing"))) << status.toStdString();

    // Next turns the chapter and playing goes on there; PlayPause pauses.
    EXPECT_TRUE(send({QStringLiteral("org.mpris.MediaPlayer2.Player.Next")}, nullptr));
    // The mark needs the whole chain: the key reaches the player, the centre turns to the second
    // chapter, and onPlayAudio starts the overlay at c2s1. The index counts from 0, so 1 is that
    // chapter.
    ASSERT_TRUE(TestWait::until([&] { return center.marks.contains(QStringLiteral("ch2.xhtml#c2s1")); }));
    EXPECT_EQ(center.index, 1);
    EXPECT_TRUE(player->playing);
    EXPECT_TRUE(send({QStringLiteral("org.mpris.MediaPlayer2.Player.PlayPause")}, nullptr));
    // Read without a further wait: the pause has to be in effect by the time dbus-send has its
    // reply. The newest backend is asked as well, so a player that changed just its own flag would
    // fail.
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(audio.made.last()->isPlaying());
    EXPECT_TRUE(send({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
                      QStringLiteral("string:Metadata")},
                     &metadata));
    EXPECT_TRUE(metadata.contains(QStringLiteral("Arrival"))) << metadata.toStdString();
    EXPECT_TRUE(send({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
                      QStringLiteral("string:PlaybackStatus")},
                     &status));
    EXPECT_TRUE(status.contains(QStringLiteral("Paused"))) << status.toStdString();
    player.reset();
    // An empty maker takes the fake one out again before audio, which it refers to, goes out of
    // scope.
    OVAudioPlayer::setMaker({});
}

}
