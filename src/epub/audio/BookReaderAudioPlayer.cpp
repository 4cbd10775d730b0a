#include "epub/audio/BookReaderAudioPlayer.h"

#include "epub/audio/BookReaderAudioCenterHost.h"
#include "epub/reader/BookReader.h"
#include "core/OVLocalized.h"
#include "epub/util/BRClockValue.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/logging/OVLog.h"
#include "platform/media/OVAudioPlayer.h"
#include "platform/media/OVNowPlayingCenter.h"
#include "platform/speech/OVSpeechSynthesizer.h"

#include <QFileInfo>

namespace {

QString hrefWithoutParentSteps(const QString &href)
{
    return QString(href).remove(QStringLiteral("../"));
}

QString textSourceOf(const BRSmilElementRef &par)
{
    const BRSmilElementRef text = par ? par->firstChild(QStringLiteral("text")) : nullptr;
    return text ? text->attribute(QStringLiteral("src")).value_or(QString()) : QString();
}

bool isRateIndex(qint64 index)
{
    return index >= 0 && index < qint64(std::size(BookReaderAudioPlayer::rates));
}

}

QString BookReaderAudioPlayer::rateTitle(int index)
{
    return isRateIndex(index) ? QString::fromUtf8(rates[index].title) : QString();
}

BookReaderAudioPlayer::BookReaderAudioPlayer(BookReader *bookReader, BRBookRef book, QObject *parent)
    : QObject(parent), m_bookReader(bookReader), m_book(std::move(book)), m_autoPlayTimer(new OVClockTimer(this))
{
    m_playingTimer.setInterval(fragmentTimerMilliseconds);
    m_playingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_playingTimer, &QTimer::timeout, this, &BookReaderAudioPlayer::playerTimerObserver);
    connect(m_autoPlayTimer, &OVClockTimer::timeout, this, &BookReaderAudioPlayer::autoPlayNextChapter);
    m_pageWaitTimer.setSingleShot(true);
    m_pageWaitTimer.setInterval(pageWaitMilliseconds);
    // A page that never comes (the crew has turned elsewhere) does not hold the narration.
    connect(&m_pageWaitTimer, &QTimer::timeout, this, &BookReaderAudioPlayer::audioMarkShown);
    // The desktop has no audio session to configure nor interruptions to observe; what plays is
    // published for its media controls.
    publishNowPlayingInfo();
}

BookReaderAudioPlayer::~BookReaderAudioPlayer()
{
    if (registeredCommands) {
        OVNowPlayingCenter *center = OVNowPlayingCenter::defaultCenter();
        for (OVNowPlayingCenter::Command command :
             {OVNowPlayingCenter::Command::previousTrack, OVNowPlayingCenter::Command::nextTrack, OVNowPlayingCenter::Command::pause,
              OVNowPlayingCenter::Command::play, OVNowPlayingCenter::Command::togglePlayPause})
            center->setHandler(command, {});
        center->setNowPlayingInfo(std::nullopt);
    }
}

void BookReaderAudioPlayer::setPlaying(bool value)
{
    if (value)
        m_paused = false;
    if (playing == value)
        return;
    playing = value;
    Q_EMIT playingChanged(playing);
}

BookReaderAudioCenterHost *BookReaderAudioPlayer::audioCenter() const
{
    return m_bookReader ? dynamic_cast<BookReaderAudioCenterHost *>(m_bookReader->readerCenter()) : nullptr;
}

BookReaderWebViewHost *BookReaderAudioPlayer::currentWebView() const
{
    BookReaderCenterHost *center = m_bookReader ? m_bookReader->readerCenter() : nullptr;
    BookReaderPageHost *page = center ? center->currentPage() : nullptr;
    return page ? page->webView() : nullptr;
}

void BookReaderAudioPlayer::applyRate(qint64 index)
{
    if (m_player) {
        if (isRateIndex(index))
            m_player->setRate(rates[index].audioRate);
        publishNowPlayingInfo();
    }
    if (m_synthesizer) {
        if (isRateIndex(index))
            utteranceRate = rates[index].utteranceRate;
        publishNowPlayingInfo();
    }
}

void BookReaderAudioPlayer::stop(bool immediate)
{
    setPlaying(false);
    m_paused = false;
    m_waitingForPage = false;
    m_pageWaitTimer.stop();
    if (isTextToSpeech) {
        if (m_synthesizer)
            m_synthesizer->stopSpeaking(immediate);
    } else if (m_player && m_player->isPlaying()) {
        m_player->stop();
    }
    publishNowPlayingInfo();
}

void BookReaderAudioPlayer::pause()
{
    setPlaying(false);
    m_paused = true;
    // Nothing goes on while paused: neither the clip's end seen by the timer nor a finished
    // report already on its way starts the next clip.
    stopFragmentTimer();
    m_autoPlayTimer->stop();
    if (isTextToSpeech) {
        if (m_synthesizer && m_synthesizer->isSpeaking())
            m_synthesizer->pauseSpeaking();
    } else if (m_player && m_player->isPlaying()) {
        m_player->pause();
    }
    publishNowPlayingInfo();
}

void BookReaderAudioPlayer::play()
{
    if (!m_book || !m_book->hasAudio()) {
        resumeSpeech();
        return;
    }
    // The page knows which fragment was read last and starts again there.
    if (BookReaderWebViewHost *webView = currentWebView())
        webView->runScript(QStringLiteral("playAudio()"));
}

void BookReaderAudioPlayer::togglePlay()
{
    if (playing)
        pause();
    else
        play();
}

std::optional<BRSmilFile> BookReaderAudioPlayer::smilFileForHref(const QString &href) const
{
    if (!m_book || href.isEmpty())
        return std::nullopt;
    const BRResourceRef resource = m_book->resources.resourceWithHref(hrefWithoutParentSteps(href));
    if (!resource)
        return std::nullopt;
    return m_book->smilFile(resource);
}

void BookReaderAudioPlayer::playMediaOverlay(const QString &href, const QString &fragmentID)
{
    // Play after a pause that came once the clip had passed its end, on the clip the page still
    // marks: that clip is over, the one after it is next.
    const bool pausedPastEnd = m_paused && !isTextToSpeech && m_player && currentEndTime && *currentEndTime > 0
                            && m_player->currentTime() >= *currentEndTime;
    if (pausedPastEnd && m_currentPar && currentHref == href && currentFragment && currentFragment->section(QLatin1Char('#'), 1) == fragmentID) {
        setPlaying(true);
        if (playFragment(nextFragment()))
            startFragmentTimer();
        else
            stopFragmentTimer();
        return;
    }
    isTextToSpeech = false;
    stop(false);
    const std::optional<BRSmilFile> file = smilFileForHref(href);
    // The same chapter without an overlay was tried already: it stays stopped.
    if (!file && currentHref == href)
        return;
    currentHref = href;
    // A chosen fragment walks on from there afresh.
    m_playedInChapter.clear();
    currentFragment = QStringLiteral("#") + fragmentID;
    currentSmilFile = file;
    if (!file) {
        setPlaying(true);
        m_autoPlayTimer->start(autoPlayNextChapterMilliseconds);
        return;
    }
    // An element the overlay does not name (the page's first id is often a heading) starts
    // the chapter at its first clip.
    BRSmilElementRef par = file->parContainingFragment(currentFragment);
    if (!par)
        par = file->parContainingFragment(std::nullopt);
    if (!par) {
        failPlayback(OVLocalizedString("This chapter has no narration to play."), QStringLiteral("no clip in the overlay of ") + href);
        return;
    }
    // The walk goes on from the clip that plays, not from the element the page named.
    const BRSmilElementRef text = par->firstChild(QStringLiteral("text"));
    if (const std::optional<QString> source = text ? text->attribute(QStringLiteral("src")) : std::nullopt)
        currentFragment = source;
    setPlaying(true);
    if (playFragment(par))
        startFragmentTimer();
}

void BookReaderAudioPlayer::autoPlayNextChapter()
{
    if (playing)
        playNextChapter();
}

bool BookReaderAudioPlayer::playFragment(const BRSmilElementRef &par)
{
    if (!par) {
        // The end of the book: nothing is read any more, so nothing stays marked.
        stopFragmentTimer();
        stop(false);
        if (BookReaderWebViewHost *webView = currentWebView(); webView && m_book)
            webView->runScript(QStringLiteral("audioMarkID('") + m_book->playbackActiveClass() + QStringLiteral("', '')"));
        return false;
    }
    notePlayedChapter();
    m_playedInChapter.insert(par.get());
    m_currentPar = par;
    const BRSmilElementRef text = par->firstChild(QStringLiteral("text"));
    const BRSmilElementRef audio = par->firstChild(QStringLiteral("audio"));
    const QString textSource = text ? text->attribute(QStringLiteral("src")).value_or(QString()) : QString();
    const std::optional<QString> audioSource = audio ? audio->attribute(QStringLiteral("src")) : std::nullopt;
    currentBeginTime = BRClockValue::secondsFromClockValue(
        audio ? audio->attribute(QStringLiteral("clipBegin"), QString()).value_or(QString()) : QString());
    currentEndTime = BRClockValue::secondsFromClockValue(
        audio ? audio->attribute(QStringLiteral("clipEnd"), QString()).value_or(QString()) : QString());

    if (!m_player || (audioSource && audioSource != currentAudioFile)) {
        currentAudioFile = audioSource;
        const std::optional<QString> basePath =
            currentSmilFile && currentSmilFile->resource ? currentSmilFile->resource->basePath() : std::nullopt;
        OVError error;
        std::unique_ptr<OVAudioPlayer> player;
        if (!basePath || !audioSource || audioSource->isEmpty()) {
            error = OVError(OVAudioPlayer::errorDomain(), OVAudioPlayer::ErrorUnreadable,
                            QStringLiteral("The fragment names no audio file."), textSource);
        } else {
            player = OVAudioPlayer::make(&error);
            if (player && !player->load(*basePath + QStringLiteral("/") + *audioSource, &error))
                player.reset();
        }
        if (!player) {
            // Nothing would play: stop rather than claim to be playing.
            if (m_player) {
                m_player->stop();
                m_player.reset();
            }
            failPlayback(OVLocalizedString("The narration cannot be played.") + QLatin1Char(' ') + error.title(), error.description());
            return false;
        }
        OVAudioPlayer *raw = player.get();
        player->finishedHandler = [this, raw](bool successfully) {
            QMetaObject::invokeMethod(
                this, [this, raw, successfully] {
                    if (m_player.get() == raw)
                        audioPlayerDidFinishPlaying(successfully);
                },
                Qt::QueuedConnection);
        };
        player->decodeErrorHandler = [this, raw](const OVError &decodeError) {
            QMetaObject::invokeMethod(
                this, [this, raw, decodeError] {
                    if (m_player.get() == raw)
                        audioPlayerDecodeError(decodeError);
                },
                Qt::QueuedConnection);
        };
        if (m_player) {
            // The old backend may be inside one of its own calls: let it go on a later turn.
            m_player->stop();
            OVAudioPlayer *old = m_player.release();
            QMetaObject::invokeMethod(this, [old] { delete old; }, Qt::QueuedConnection);
        }
        m_player = std::move(player);
        applyRate(m_bookReader ? m_bookReader->currentAudioRate() : 1);
        publishNowPlayingInfo();
    }

    const double position = m_player->currentTime();
    if (currentBeginTime && position < *currentBeginTime) {
        m_player->setCurrentTime(*currentBeginTime);
        publishNowPlayingInfo();
    } else if (currentEndTime && *currentEndTime > 0 && position > *currentEndTime) {
        m_player->setCurrentTime(currentBeginTime.value_or(0));
        publishNowPlayingInfo();
    }
    const qsizetype hash = textSource.indexOf(QLatin1Char('#'));
    const QString fragmentID = hash >= 0 ? textSource.mid(hash + 1) : QString();
    BookReaderAudioCenterHost *center = audioCenter();
    if (center)
        center->changePage(currentHref.value_or(QString()), fragmentID);
    // A clip whose page is still to come waits for it: heard before it shows, it would never be
    // marked (the next clip's mark would take its place).
    if (center && !center->isAudioMarkShown()) {
        if (m_player->isPlaying())
            m_player->pause();
        m_waitingForPage = true;
        m_pageWaitTimer.start();
    } else {
        m_waitingForPage = false;
        m_pageWaitTimer.stop();
        m_player->play();
    }
    return true;
}

std::optional<QString> BookReaderAudioPlayer::nextSpineHref(const QString &href) const
{
    const QList<Spine> &spine = m_book->spine.spineReferences;
    for (qsizetype i = 0; i < spine.size(); ++i) {
        if (spine[i].resource && spine[i].resource->href == href)
            return i + 1 < spine.size() && spine[i + 1].resource ? spine[i + 1].resource->href : std::nullopt;
    }
    return std::nullopt;
}

BRSmilElementRef BookReaderAudioPlayer::nextFragment()
{
    // Each chapter without a further fragment moves on to the next; a loop, so a long book
    // of short chapters cannot run the stack out.
    while (true) {
        if (!currentHref || !m_book)
            return nullptr;
        const std::optional<BRSmilFile> file = smilFileForHref(*currentHref);
        if (!file)
            return nullptr;
        // On from the clip played last, where the walk has one in this chapter: clips that
        // share a target follow each other. Else on from the first clip of the target.
        BRSmilElementRef candidate;
        bool steppedOn = false;
        if (m_currentPar && currentFragment && textSourceOf(m_currentPar) == *currentFragment)
            candidate = file->elementAfter(m_currentPar, file->data, &steppedOn);
        if (!steppedOn)
            candidate = currentFragment ? file->parAfterFragment(currentFragment) : file->parContainingFragment(std::nullopt);
        // Only a "par" is a clip: a "seq" gives its first one, anything else is passed over.
        while (candidate && candidate->name != QLatin1String("par")) {
            if (candidate->name == QLatin1String("seq")) {
                if (const BRSmilElementRef first = file->parContainingFragment(std::nullopt, candidate->children)) {
                    candidate = first;
                    break;
                }
            }
            candidate = file->elementAfter(candidate);
        }
        // Clips whose targets repeat or say nothing would be handed back again and again: a clip
        // the walk through this chapter has had ends the chapter.
        notePlayedChapter();
        if (candidate && !m_playedInChapter.contains(candidate.get())) {
            m_playedInChapter.insert(candidate.get());
            m_currentPar = candidate;
            const BRSmilElementRef text = candidate->firstChild(QStringLiteral("text"));
            currentFragment = text ? text->attribute(QStringLiteral("src")) : std::nullopt;
            // Audio paths are relative to the overlay that holds the fragment.
            currentSmilFile = file;
            return candidate;
        }
        currentHref = nextSpineHref(*currentHref);
        currentFragment = std::nullopt;
        m_currentPar.reset();
        currentSmilFile = file;
    }
}

void BookReaderAudioPlayer::notePlayedChapter()
{
    if (currentHref == m_playedChapter)
        return;
    m_playedChapter = currentHref;
    m_playedInChapter.clear();
}

void BookReaderAudioPlayer::startFragmentTimer()
{
    m_playingTimer.stop();
    m_playingTimer.start();
}

void BookReaderAudioPlayer::stopFragmentTimer()
{
    m_playingTimer.stop();
}

void BookReaderAudioPlayer::audioMarkShown()
{
    if (!m_waitingForPage)
        return;
    m_waitingForPage = false;
    m_pageWaitTimer.stop();
    if (playing && m_player && !isTextToSpeech) {
        m_player->play();
        startFragmentTimer();
    }
}

void BookReaderAudioPlayer::playerTimerObserver()
{
    if (!playing) {
        stopFragmentTimer();
        return;
    }
    if (m_waitingForPage)
        return;
    if (m_player && currentEndTime && *currentEndTime > 0 && m_player->currentTime() > *currentEndTime) {
        if (!playFragment(nextFragment()))
            stopFragmentTimer();
    }
}

void BookReaderAudioPlayer::audioPlayerDidFinishPlaying(bool)
{
    // A report that was on its way when the crew paused: the clip's end is seen again at Play.
    if (!playing)
        return;
    if (!playFragment(nextFragment()))
        stopFragmentTimer();
}

void BookReaderAudioPlayer::audioPlayerDecodeError(const OVError &error)
{
    // The clip may already have been marked in the page: the player forgets it, so that the
    // next one is made afresh.
    if (m_player) {
        m_player->stop();
        OVAudioPlayer *old = m_player.release();
        QMetaObject::invokeMethod(this, [old] { delete old; }, Qt::QueuedConnection);
    }
    currentAudioFile.reset();
    failPlayback(OVLocalizedString("The narration cannot be played.") + QLatin1Char(' ') + error.title(), error.description());
}

void BookReaderAudioPlayer::failPlayback(const QString &message, const QString &detail)
{
    OVLog::error(QStringLiteral("Reading aloud stopped: ") + message + QStringLiteral(" (") + detail + QLatin1Char(')'));
    stopFragmentTimer();
    m_autoPlayTimer->stop();
    stop(true);
    if (BookReaderWebViewHost *webView = currentWebView()) {
        // Whichever mark the page shows: the narrated fragment's or the spoken sentence's.
        webView->runScript(QStringLiteral("clearSentenceMark()"));
        if (m_book)
            webView->runScript(QStringLiteral("audioMarkID('") + m_book->playbackActiveClass() + QStringLiteral("', '')"));
    }
    Q_EMIT playbackFailed(message);
}

void BookReaderAudioPlayer::playPrevChapter()
{
    stopFragmentTimer();
    BookReaderAudioCenterHost *center = audioCenter();
    if (!center)
        return;
    center->changePageToPrevious([self = QPointer<BookReaderAudioPlayer>(this)] {
        if (!self)
            return;
        if (self->playing)
            self->play();
        else
            self->pause();
    });
}

void BookReaderAudioPlayer::playNextChapter()
{
    stopFragmentTimer();
    BookReaderAudioCenterHost *center = audioCenter();
    if (!center)
        return;
    center->changePageToNext([self = QPointer<BookReaderAudioPlayer>(this)] {
        if (self && self->playing)
            self->play();
    });
}

void BookReaderAudioPlayer::resumeSpeech()
{
    if (!m_synthesizer) {
        requestNextSentence();
        return;
    }
    if (m_synthesizer->isPaused()) {
        setPlaying(true);
        m_synthesizer->continueSpeaking();
        publishNowPlayingInfo();
    } else if (m_synthesizer->isSpeaking()) {
        m_synthesizer->stopSpeaking(false);
        if (BookReaderWebViewHost *webView = currentWebView())
            webView->runScript(QStringLiteral("resetCurrentSentenceIndex()"));
        requestNextSentence();
    } else {
        requestNextSentence();
    }
}

void BookReaderAudioPlayer::requestNextSentence()
{
    BookReaderWebViewHost *webView = currentWebView();
    if (!webView || !audioCenter() || !m_book)
        return;
    const QString script = QStringLiteral("getSentenceWithIndex('") + m_book->playbackActiveClass() + QStringLiteral("')");
    webView->runScript(script, [self = QPointer<BookReaderAudioPlayer>(this)](const QString &sentence) {
        if (!self)
            return;
        BookReaderAudioCenterHost *center = self->audioCenter();
        if (!center)
            return;
        if (!sentence.isNull()) {
            // A chapter that no contents entry names (a book without contents) is read all the
            // same.
            const BRResourceRef resource = center->currentTocResource();
            self->speak(resource && resource->href ? *resource->href : QString(), sentence);
            return;
        }
        if (center->isLastChapter()) {
            self->stop(false);
        } else {
            // The new page asks for its first sentence once it has loaded (resumeSpeech), which
            // it does while reading aloud: a chapter without a sentence (a cover, a title page)
            // read from its start still counts as reading.
            self->setPlaying(true);
            center->changePageToNext();
        }
    });
}

void BookReaderAudioPlayer::speak(const QString &href, const QString &text)
{
    isTextToSpeech = true;
    setPlaying(true);
    currentHref = href;
    if (!m_synthesizer) {
        m_synthesizer = OVSpeechSynthesizer::make();
        if (!m_synthesizer) {
            failPlayback(OVLocalizedString("The book cannot be read aloud: there is no speech engine."), QStringLiteral("no speech engine"));
            return;
        }
        m_synthesizer->didFinishHandler = [this] { speechSynthesizerDidFinishUtterance(); };
        m_synthesizer->didCancelHandler = [this] { speechSynthesizerDidCancelUtterance(); };
        m_synthesizer->didFailHandler = [this](const QString &reason) {
            // Nothing is spoken: stop rather than turn page after page in silence.
            failPlayback(OVLocalizedString("The book cannot be read aloud.") + QLatin1Char(' ')
                             + (reason.isEmpty() ? OVLocalizedString("The speech engine failed.") : reason),
                         reason);
        };
        applyRate(m_bookReader ? m_bookReader->currentAudioRate() : 1);
    }
    OVSpeechUtterance utterance;
    utterance.text = text;
    utterance.rate = utteranceRate;
    utterance.language = m_book ? m_book->metadata.language : QString();
    if (m_synthesizer->isSpeaking())
        m_synthesizer->stopSpeaking(false);
    m_synthesizer->speak(utterance);
    publishNowPlayingInfo();
}

void BookReaderAudioPlayer::speechSynthesizerDidFinishUtterance()
{
    if (playing)
        resumeSpeech();
}

void BookReaderAudioPlayer::speechSynthesizerDidCancelUtterance()
{
    if (completionHandler)
        completionHandler();
}

std::optional<QString> BookReaderAudioPlayer::currentChapterTitle() const
{
    BookReaderAudioCenterHost *center = audioCenter();
    const BRResourceRef resource = center ? center->currentTocResource() : nullptr;
    if (!resource || !resource->href || !m_book || !m_book->flatTableOfContents)
        return std::nullopt;
    for (const BRTocReferenceRef &entry : *m_book->flatTableOfContents) {
        if (entry && entry->resource && entry->resource->href == resource->href)
            return entry->title;
    }
    return std::nullopt;
}

void BookReaderAudioPlayer::publishNowPlayingInfo()
{
    OVNowPlayingInfo info;
    if (m_book) {
        // The cover is read once: information is published at every clip.
        if (!m_artworkLoaded && m_book->coverImage && m_book->coverImage->fullHref)
            m_artwork = QImage(*m_book->coverImage->fullHref);
        m_artworkLoaded = true;
        info.artwork = m_artwork;
        if (!m_book->metadata.titles.isEmpty())
            info.albumTitle = m_book->metadata.titles.first();
        if (!m_book->metadata.creators.isEmpty())
            info.artist = m_book->metadata.creators.first().name;
    }
    info.title = currentChapterTitle();
    if (m_player && !isTextToSpeech) {
        info.playbackDuration = m_player->duration();
        info.playbackRate = m_player->rate();
        info.elapsedPlaybackTime = m_player->currentTime();
    }
    info.playing = playing;
    OVNowPlayingCenter::defaultCenter()->setNowPlayingInfo(info);
    registerRemoteCommands();
}

void BookReaderAudioPlayer::registerRemoteCommands()
{
    if (registeredCommands)
        return;
    OVNowPlayingCenter *center = OVNowPlayingCenter::defaultCenter();
    const QPointer<BookReaderAudioPlayer> self(this);
    center->setHandler(OVNowPlayingCenter::Command::previousTrack, [self] { if (self) self->playPrevChapter(); });
    center->setHandler(OVNowPlayingCenter::Command::nextTrack, [self] { if (self) self->playNextChapter(); });
    center->setHandler(OVNowPlayingCenter::Command::pause, [self] { if (self) self->pause(); });
    center->setHandler(OVNowPlayingCenter::Command::play, [self] { if (self) self->play(); });
    center->setHandler(OVNowPlayingCenter::Command::togglePlayPause, [self] { if (self) self->togglePlay(); });
    registeredCommands = true;
}
