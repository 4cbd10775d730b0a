#pragma once

#include "epub/model/BRBook.h"
#include "epub/reader/BookReaderHosts.h"
#include "platform/foundation/OVError.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class BookReader;
class BookReaderAudioCenterHost;
class OVAudioPlayer;
class OVClockTimer;
class OVSpeechSynthesizer;

// Reads a book aloud. A book with media overlays plays its clips fragment by fragment, marking
// each fragment in the page and running on into the next chapter; a book without them is spoken
// sentence by sentence, the page handing out the sentences. Both publish what plays to the
// desktop's media controls and answer their commands. One per open book, made by the reader
// container; main thread.
class BookReaderAudioPlayer : public QObject, public BookReaderAudioPlayerHost
{
    Q_OBJECT
public:
    struct Rate
    {
        const char *title;
        float audioRate;
        float utteranceRate;
    };
    // Indexed by the reader's currentAudioRate.
    static constexpr Rate rates[4] = {{"½x", 0.5f, 0.42f}, {"1x", 1.0f, 0.5f}, {"1½x", 1.5f, 0.53f}, {"2x", 2.0f, 0.56f}};
    static QString rateTitle(int index);
    // How often the position is checked against the clip's end.
    static constexpr int fragmentTimerMilliseconds = 10;
    // How long a chapter without media overlay waits before the next one is turned to.
    static constexpr int autoPlayNextChapterMilliseconds = 1000;

    BookReaderAudioPlayer(BookReader *bookReader, BRBookRef book, QObject *parent = nullptr);
    ~BookReaderAudioPlayer() override;

    QObject *hostObject() override { return this; }

    bool isTextToSpeech = false;
    bool playing = false;
    std::optional<QString> currentHref;
    std::optional<QString> currentFragment;
    std::optional<BRSmilFile> currentSmilFile;
    std::optional<QString> currentAudioFile;
    std::optional<double> currentBeginTime;
    std::optional<double> currentEndTime;
    bool registeredCommands = false;
    std::function<void()> completionHandler = [] {};
    float utteranceRate = 0;

    OVAudioPlayer *player() const { return m_player.get(); }
    OVSpeechSynthesizer *synthesizer() const { return m_synthesizer.get(); }
    bool isFragmentTimerActive() const { return m_playingTimer.isActive(); }
    const BRBookRef &book() const { return m_book; }

    void applyRate(qint64 index);
    void stop(bool immediate) override;
    void pause();
    void play();
    void togglePlay();
    void playMediaOverlay(const QString &href, const QString &fragmentID);
    void playPrevChapter();
    void playNextChapter();
    bool playFragment(const BRSmilElementRef &par);
    BRSmilElementRef nextFragment();
    void speak(const QString &href, const QString &text);
    void requestNextSentence();
    void resumeSpeech();
    void startFragmentTimer();
    // The centre has marked the clip in its page: a clip held for its page plays now.
    void audioMarkShown();
    bool isWaitingForPage() const { return m_waitingForPage; }
    // How long a clip waits for its chapter's page at most before it plays unmarked.
    static constexpr int pageWaitMilliseconds = 10000;
    void publishNowPlayingInfo();
    std::optional<QString> currentChapterTitle() const;
    void registerRemoteCommands();

Q_SIGNALS:
    // Playback started or stopped on its own (a clip, the book's end, a file that cannot play).
    void playingChanged(bool playing);
    // Nothing could be played or spoken (no audio output, a clip that cannot be read or
    // decoded, no speech engine); playback has stopped and the text tells the crew why.
    void playbackFailed(const QString &message);

private:
    void playerTimerObserver();
    void autoPlayNextChapter();
    void audioPlayerDidFinishPlaying(bool successfully);
    void audioPlayerDecodeError(const OVError &error);
    void speechSynthesizerDidFinishUtterance();
    void speechSynthesizerDidCancelUtterance();
    void setPlaying(bool value);
    // Stops, takes the mark of what was being read off the page and tells why.
    void failPlayback(const QString &message, const QString &detail);
    void stopFragmentTimer();
    std::optional<BRSmilFile> smilFileForHref(const QString &href) const;
    // The clips played or stepped to in the chapter walked (the elements of the book's overlays,
    // which live as long as the book); a new chapter starts the set anew.
    void notePlayedChapter();
    std::optional<QString> m_playedChapter;
    QSet<const BRSmilElement *> m_playedInChapter;
    // The clip played last and the text target it was played for: the walk steps on from it,
    // so that several clips on one target each play once, in order.
    BRSmilElementRef m_currentPar;
    // Paused (not stopped): Play on a clip that had passed its end goes on with the next one.
    bool m_paused = false;
    // The clip is held until its chapter's page shows its mark: each clip is marked while it is
    // heard, a chapter's first one too.
    bool m_waitingForPage = false;
    QTimer m_pageWaitTimer;
    std::optional<QString> nextSpineHref(const QString &href) const;
    BookReaderAudioCenterHost *audioCenter() const;
    BookReaderWebViewHost *currentWebView() const;

    QPointer<BookReader> m_bookReader;
    BRBookRef m_book;
    std::unique_ptr<OVAudioPlayer> m_player;
    std::unique_ptr<OVSpeechSynthesizer> m_synthesizer;
    QTimer m_playingTimer;
    OVClockTimer *m_autoPlayTimer = nullptr;
    QImage m_artwork;
    bool m_artworkLoaded = false;
};
