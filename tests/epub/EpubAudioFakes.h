#pragma once

// The reader's audio parts on a test clock: an audio backend and a speech engine whose time is
// OVClock's, and a reading centre with its page that answer the player as the screens do.

#include "epub/audio/BookReaderAudioCenterHost.h"
#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/model/BREpubParser.h"
#include "epub/reader/BookReaderHosts.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/media/OVAudioPlayer.h"
#include "platform/speech/OVSpeechSynthesizer.h"
#include "support/FixtureBuilders.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

// The test's time: it moves only when the test moves it.
class EpubAudioClock
{
public:
    EpubAudioClock()
    {
        OVClock::setTimeSource([this] { return now; });
    }
    ~EpubAudioClock() { OVClock::setTimeSource({}); }
    void advance(qint64 milliseconds)
    {
        now = now.addMSecs(milliseconds);
        OVClock::timeDidChange();
    }
    QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);
};

// An audio file played on the test clock. Its length comes from the table the test gives, by
// file name; a name listed as undecodable loads and then reports a decode error, as a broken
// Ogg file does once the decoder reaches it.
class EpubFakeAudioBackend : public OVAudioPlayer
{
public:
    struct Shared
    {
        QMap<QString, double> durations;
        QStringList undecodable;
        QList<EpubFakeAudioBackend *> made;
        int alive = 0;
    };

    explicit EpubFakeAudioBackend(Shared *shared) : m_shared(shared)
    {
        ++m_shared->alive;
        m_shared->made << this;
        QObject::connect(&m_endTimer, &OVClockTimer::timeout, &m_endTimer, [this] {
            m_position = m_duration;
            m_playing = false;
            if (finishedHandler)
                finishedHandler(true);
        });
    }
    ~EpubFakeAudioBackend() override
    {
        --m_shared->alive;
        m_shared->made.removeAll(this);
    }

    bool load(const QString &path, OVError *error) override
    {
        path_ = path;
        if (!QFileInfo(path).isFile())
            return OVError::fail(error, OVError(errorDomain(), ErrorUnreadable, QStringLiteral("unreadable"), path));
        m_duration = m_shared->durations.value(QFileInfo(path).fileName(), 0);
        if (m_shared->undecodable.contains(QFileInfo(path).fileName())) {
            QTimer::singleShot(0, &m_endTimer, [this] {
                m_failed = true;
                if (decodeErrorHandler)
                    decodeErrorHandler(OVError(errorDomain(), ErrorUndecodable, QStringLiteral("undecodable"), path_));
            });
        }
        return true;
    }
    void play() override
    {
        if (m_failed)
            return;
        m_position = currentTime();
        m_startedAt = OVClock::now();
        m_playing = true;
        ++plays;
        armEnd();
    }
    void pause() override
    {
        m_position = currentTime();
        m_playing = false;
        m_endTimer.stop();
    }
    void stop() override { pause(); }
    bool isPlaying() const override { return m_playing; }
    double duration() const override { return m_duration; }
    double currentTime() const override
    {
        if (!m_playing)
            return m_position;
        return qMin(m_duration, m_position + m_startedAt.msecsTo(OVClock::now()) / 1000.0 * m_rate);
    }
    void setCurrentTime(double seconds) override
    {
        seeks << seconds;
        m_position = seconds;
        m_startedAt = OVClock::now();
        armEnd();
    }
    float rate() const override { return m_rate; }
    void setRate(float rate) override
    {
        m_position = currentTime();
        m_startedAt = OVClock::now();
        m_rate = rate;
        armEnd();
    }

    QString path_;
    QList<double> seeks;
    int plays = 0;

private:
    void armEnd()
    {
        m_endTimer.stop();
        if (m_playing)
            m_endTimer.start(qMax<qint64>(0, qint64((m_duration - m_position) / m_rate * 1000.0)));
    }

    Shared *m_shared;
    OVClockTimer m_endTimer;
    double m_duration = 0;
    double m_position = 0;
    float m_rate = 1;
    bool m_playing = false;
    bool m_failed = false;
    QDateTime m_startedAt;
};

// Speaks each utterance in one second of the test clock.
class EpubFakeSpeechEngine : public OVSpeechSynthesizer
{
public:
    struct Shared
    {
        QList<OVSpeechUtterance> spoken;
        int cancels = 0;
        // As an engine that is missing or broken: nothing is spoken, and the failure gives this
        // reason (none, as an engine that refuses a sentence without a word).
        bool broken = false;
        QString failure = QStringLiteral("no voice");
        EpubFakeSpeechEngine *engine = nullptr;
    };
    static constexpr int utteranceMilliseconds = 1000;

    explicit EpubFakeSpeechEngine(Shared *shared) : m_shared(shared)
    {
        m_shared->engine = this;
        QObject::connect(&m_timer, &OVClockTimer::timeout, &m_timer, [this] {
            m_speaking = false;
            if (didFinishHandler)
                didFinishHandler();
        });
    }
    ~EpubFakeSpeechEngine() override { m_shared->engine = nullptr; }

    void speak(const OVSpeechUtterance &utterance) override
    {
        if (m_speaking)
            stopSpeaking(true);
        if (m_shared->broken) {
            QTimer::singleShot(0, &m_timer, [this] {
                if (didFailHandler)
                    didFailHandler(m_shared->failure);
            });
            return;
        }
        m_shared->spoken << utterance;
        m_speaking = true;
        m_paused = false;
        m_left = utteranceMilliseconds;
        m_timer.start(m_left);
    }
    bool stopSpeaking(bool) override
    {
        if (!m_speaking)
            return false;
        m_speaking = false;
        m_paused = false;
        m_timer.stop();
        ++m_shared->cancels;
        QTimer::singleShot(0, &m_timer, [this] {
            if (didCancelHandler)
                didCancelHandler();
        });
        return true;
    }
    bool pauseSpeaking() override
    {
        if (!m_speaking || m_paused)
            return false;
        m_paused = true;
        m_left = qMax<qint64>(0, OVClock::now().msecsTo(m_timer.deadline()));
        m_timer.stop();
        return true;
    }
    bool continueSpeaking() override
    {
        if (!m_paused)
            return false;
        m_paused = false;
        m_timer.start(m_left);
        return true;
    }
    bool isSpeaking() const override { return m_speaking; }
    bool isPaused() const override { return m_paused; }

private:
    Shared *m_shared;
    OVClockTimer m_timer;
    bool m_speaking = false;
    bool m_paused = false;
    qint64 m_left = 0;
};

// The chapter page's web view: it records the scripts, hands out the chapter's sentences one by
// one (its span texts, as the page script splits them), and answers "playAudio()" as the page
// does, by starting the overlay at the fragment marked last (or the chapter's first).
class EpubFakeWebView : public BookReaderWebViewHost
{
public:
    void runScript(const QString &script, std::function<void(const QString &)> completion) override
    {
        scripts << script;
        QString answer;
        if (script.startsWith(QStringLiteral("getSentenceWithIndex("))) {
            ++sentenceIndex;
            answer = sentenceIndex < sentences.size() ? sentences[sentenceIndex] : QString();
        } else if (script == QStringLiteral("resetCurrentSentenceIndex()")) {
            sentenceIndex = -1;
        } else if (script == QStringLiteral("clearSentenceMark()")) {
            sentenceIndex = qMax(-1, sentenceIndex - 1);
        } else if (script == QStringLiteral("playAudio()") && onPlayAudio) {
            onPlayAudio();
        }
        if (completion)
            QTimer::singleShot(0, &m_context, [completion, answer] { completion(answer); });
    }
    QPointF contentOffset() const override { return {}; }

    QStringList scripts;
    QStringList sentences;
    int sentenceIndex = -1;
    std::function<void()> onPlayAudio;

private:
    // Answers never outlive the view.
    QObject m_context;
};

class EpubFakePage : public BookReaderPageHost
{
public:
    BookReaderWebViewHost *webView() const override { return view; }
    EpubFakeWebView *view = nullptr;
};

// The reading centre over the book's spine: one page, re-filled for each chapter it shows.
class EpubFakeCenter : public BookReaderCenterHost, public BookReaderAudioCenterHost
{
public:
    explicit EpubFakeCenter(BRBookRef book) : m_book(std::move(book))
    {
        page.view = &view;
        showChapter(0);
    }

    BookReaderPageHost *currentPage() const override { return const_cast<EpubFakePage *>(&page); }
    qint64 currentPageNumber() const override { return index + 1; }
    void setScrollDirection(BookReaderScrollDirection) override {}
    void applyNightMode(bool, const QColor &, std::function<void()> done) override { done(); }

    BRResourceRef currentTocResource() const override { return m_book->spine.spineReferences[index].resource; }
    bool isLastChapter() const override { return index == m_book->spine.spineReferences.size() - 1; }
    void changePageToNext(std::function<void()> completion) override { turn(index + 1, std::move(completion)); }
    void changePageToPrevious(std::function<void()> completion) override { turn(index - 1, std::move(completion)); }
    void changePage(const QString &href, const QString &audioMarkID) override
    {
        for (int i = 0; i < m_book->spine.spineReferences.size(); ++i) {
            if (m_book->spine.spineReferences[i].resource->href == href && i != index)
                showChapter(i);
        }
        marks << href + QStringLiteral("#") + audioMarkID;
        lastMark = audioMarkID;
    }

    // The page's own reaction once a chapter has loaded: reading aloud goes on (the page calls
    // resumeSpeech while the player plays in speech mode).
    std::function<void()> onPageLoaded;

    EpubFakeWebView view;
    EpubFakePage page;
    int index = 0;
    QStringList marks;
    QString lastMark;
    QStringList turns;

private:
    void turn(int to, std::function<void()> completion)
    {
        if (to < 0 || to >= m_book->spine.spineReferences.size())
            return;
        turns << *m_book->spine.spineReferences[to].resource->href;
        showChapter(to);
        QTimer::singleShot(0, &m_context, [this, completion] {
            if (completion)
                completion();
            if (onPageLoaded)
                onPageLoaded();
        });
    }
    void showChapter(int to)
    {
        index = to;
        lastMark.clear();
        view.sentenceIndex = -1;
        view.sentences.clear();
        const BRResourceRef resource = m_book->spine.spineReferences[to].resource;
        QFile file(resource->fullHref.value_or(QString()));
        if (file.open(QIODevice::ReadOnly)) {
            static const QRegularExpression span(QStringLiteral("<span id=\"[^\"]+\">([^<]*)</span>"));
            for (const QRegularExpressionMatch &match : span.globalMatch(QString::fromUtf8(file.readAll())))
                view.sentences << match.captured(1);
        }
    }

    BRBookRef m_book;
    QObject m_context;
};

// The hand-made book of tests/epub/audiobook (two chapters, narration made with a speech engine
// and an Ogg encoder), zipped with some of its texts replaced; the path of the book, or an empty
// text.
inline QString epubAudioFixtureZip(const QString &workFolder, const QList<std::pair<QByteArray, QByteArray>> &replacements = {})
{
    const QString source = TestPaths::sourceRoot() + QStringLiteral("/tests/epub/audiobook");
    QList<FixtureBuilders::ZipEntry> entries{FixtureBuilders::ZipEntry::file("mimetype", "application/epub+zip")};
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &path : files) {
        const QString relative = QDir(source).relativeFilePath(path);
        if (relative == QStringLiteral("mimetype"))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray data = file.readAll();
        for (const auto &[from, to] : replacements)
            data.replace(from, to);
        entries << FixtureBuilders::ZipEntry::file(relative.toUtf8(), data);
    }
    const QString epub = QDir(workFolder).filePath(QStringLiteral("Approach Briefing.epub"));
    return FixtureBuilders::writeZip(epub, entries) ? epub : QString();
}

// The same book as it is, read by the reader's own parser.
inline BRBookRef epubAudioFixtureBook(const QString &workFolder, QString *bookFolder = nullptr)
{
    const QString epub = epubAudioFixtureZip(workFolder);
    if (epub.isEmpty())
        return nullptr;
    const QString unzip = QDir(workFolder).filePath(QStringLiteral("unzipped"));
    QDir().mkpath(unzip);
    BREpubParser parser;
    BRBookRef book = parser.readEpub(epub, false, unzip);
    if (bookFolder)
        *bookFolder = parser.resourcesBasePath();
    return book;
}
