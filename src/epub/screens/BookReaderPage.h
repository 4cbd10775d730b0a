#pragma once

#include "epub/reader/BookReaderHosts.h"
#include "platform/foundation/OVClockTimer.h"
#include "ui/OVCollectionViewCell.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <optional>

struct OVWebNavigationAction;
enum class OVWebNavigationType;

class BookReader;
class BookReaderContainer;
class BookReaderPage;
class BookReaderWebView;

// Told when a chapter page starts and ends loading and when the page script starts a
// navigation; every operation is optional.
class BookReaderPageDelegate
{
public:
    virtual ~BookReaderPageDelegate() = default;
    virtual void pageWillLoad(BookReaderPage *page) { Q_UNUSED(page); }
    virtual void pageDidLoad(BookReaderPage *page) { Q_UNUSED(page); }
    virtual void pageNavigation(BookReaderPage *page, const QString &url)
    {
        Q_UNUSED(page);
        Q_UNUSED(url);
    }
};

// One chapter of the reading centre's collection: its web view shows the chapter's prepared
// markup with the book's stored highlights of that chapter put back, then runs the page's
// set-up (click listeners, night mode, media-overlay colours) and tells its delegate once the
// document is complete. Main thread only.
class BookReaderPage : public OVCollectionViewCell, public BookReaderPageHost
{
    Q_OBJECT
public:
    explicit BookReaderPage(QWidget *parent = nullptr);
    ~BookReaderPage() override;

    BookReaderPageDelegate *delegate = nullptr;
    // A tap on a stored highlight turns the bar toggle of this page off for good; the
    // highlight's menu is up from that tap until a tap hides the bars.
    bool shouldShowBar = true;
    bool menuIsVisible = false;
    // The chapter, counted from 1 (spine row + 1).
    std::optional<int> pageNumber;

    // Links the page to the reader; the first call makes its web view for the container's book.
    void attach(BookReaderContainer *container);
    BookReaderWebViewHost *webView() const override;
    BookReaderWebView *readerWebView() const { return m_webView; }

    // Shows the chapter file's prepared markup (see BookReaderChapterMarkup), with the stored
    // highlights of this page. False when nothing could load (no web view, a file outside the
    // book).
    bool loadChapter(const QString &html, const QString &chapterFilePath);
    QString insertingHighlights(const QString &html) const;
    // The chapter whose markup was loaded last, and whether its load has finished.
    QString chapterFilePath() const { return m_chapterFilePath; }
    bool isLoaded() const { return m_loaded; }
    // Counts the chapters loaded into this page; a new load is a new number.
    int loadGeneration() const { return m_loadGeneration; }

    // Scrolls the chapter along its content axis (x for horizontal, y otherwise).
    void scrollTo(qreal offset, bool animated);
    void scrollToEnd();
    void refreshPageMode();
    void installClickListeners();

    // Whether the web view may follow a navigation the chapter starts (a link click, a script's
    // navigation, a URL the page script posts); the reader acts on the others: a tapped
    // highlight brings its menu, an anchor of this chapter scrolls there, another chapter of
    // the book opens, a web link a person clicked opens in the in-app browser, a click
    // listener's URL reaches its listener, and only a person's click on a link of another
    // kind (mail, a desktop handler) leaves for the desktop. Nothing else loads.
    bool decideNavigation(const OVWebNavigationAction &action);
    // The same for a URL text as the page script posts it (never a person's link click).
    bool decideNavigation(const QString &url, OVWebNavigationType type, bool isMainFrame = true);
    // "/clientX=12&clientY=-7" (every "/clientX=" and "clientY=" dropped, two whole decimal
    // numbers left around one "&") as a point; nothing for anything else or a number that
    // does not fit.
    static std::optional<QPoint> clickPosition(const QString &text);
    // Scrolls to the element with that id (or name) of the chapter.
    void scrollTo(const QString &anchor, bool animated = false);

    // A tap in the chapter: with the bars shown they go at once; with them hidden (and no
    // selection) they come back after barToggleDelayMs.
    static constexpr int barToggleDelayMs = 400;
    void handleTap();

    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadFinished(bool ok);
    void pageNavigation(const QString &url);
    void toggleBars();
    OVClockTimer m_barToggleTimer;
    BookReader *bookReader() const;

    QPointer<BookReaderContainer> m_container;
    BookReaderWebView *m_webView = nullptr;
    QString m_chapterFilePath;
    bool m_loaded = false;
    int m_loadGeneration = 0;
    int m_observerToken = 0;
};
