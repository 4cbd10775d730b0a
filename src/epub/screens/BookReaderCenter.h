#pragma once

#include "epub/audio/BookReaderAudioCenterHost.h"
#include "epub/highlights/Highlight.h"
#include "epub/reader/BookReaderHosts.h"
#include "epub/screens/BookReaderChapterList.h"
#include "epub/screens/BookReaderMenuCenterHost.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/PageViewController.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVPopoverMenuViewControllerDelegate.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class BookReader;
class BookReaderAddHighlightNote;
class BookReaderContainer;
class BookReaderBookmarkManager;
class BookReaderHighlightList;
class BookReaderPageIndicator;
class BookReaderQuoteShare;
class OVNavigationController;

class QAction;
class QDialog;
class ScrollScrubber;
class OVActivityIndicator;
class OVCollectionView;

// Told when a chapter becomes current and when the screen page inside it changes; every
// operation is optional.
class BookReaderCenterDelegate
{
public:
    virtual ~BookReaderCenterDelegate() = default;
    virtual void pageDidAppear(BookReaderPage *page) { Q_UNUSED(page); }
    virtual void pageItemChanged(int pageItem) { Q_UNUSED(pageItem); }
};

// The reading screen: the book's chapters one per viewport in a snapped collection, the current
// chapter and screen page, the navigation between them, and the reading position, restored from
// the book's saved position when the chapters load and saved through the reader object whenever
// it settles. It is what the font and player menus and the audio player find on the reader
// object. Chapters are counted from 1. Main thread only.
class BookReaderCenter : public QWidget,
                         public BookReaderCenterHost,
                         public BookReaderAudioCenterHost,
                         public BookReaderMenuCenterHost,
                         public BookReaderPageDelegate,
                         public BookReaderChapterListDelegate,
                         public OVPopoverMenuViewControllerDelegate
{
    Q_OBJECT
public:
    // How long the collection rests before it snaps to the nearest chapter, and how long the
    // page's offset rests before the position is saved.
    static constexpr int snapDelayMs = 100;
    static constexpr int saveDelayMs = 300;
    static QString reuseIdentifier();

    explicit BookReaderCenter(BookReaderContainer *container, QWidget *parent = nullptr);
    ~BookReaderCenter() override;

    BookReaderCenterDelegate *delegate = nullptr;

    // The book is parsed: the chapters show, at the saved position when there is one.
    void reloadChapters();
    int totalPages() const { return m_totalPages; }
    qint64 currentPageNumber() const override { return m_currentPageNumber; }
    // From the parse until the stored chapter is back at its stored offset (or the reader has
    // moved it): nothing is saved meanwhile.
    bool isRestoringPosition() const override;
    QVariantMap placeDetails() const override;
    int nextPageNumber() const { return m_nextPageNumber; }
    int previousPageNumber() const { return m_previousPageNumber; }
    BookReaderPageHost *currentPage() const override { return m_currentPage; }
    BookReaderPage *currentReaderPage() const { return m_currentPage; }
    // Minutes of reading the current chapter's page script reckons.
    int currentChapterMinutes() const { return m_totalMinutes; }
    bool isLoading() const;
    OVCollectionView *collectionView() const { return m_collectionView; }
    // The bar of minutes and pages left along the bottom; none with hidePageIndicator.
    BookReaderPageIndicator *pageIndicatorView() const { return m_pageIndicator; }
    int pageIndicatorHeight() const { return m_pageIndicatorHeight; }
    // The side slider of a vertically scrolled chapter; none without a container.
    ScrollScrubber *scrollScrubber() const { return m_scrubber; }
    QRect scrubberFrame() const;
    // The indicator's counts from the page's web view, and its texts for the screen page.
    void updatePageIndicator(BookReaderPage *page);
    qreal pageHeight() const;

    void setScrollDirection(BookReaderScrollDirection direction) override;
    void applyNightMode(bool nightMode, const QColor &collectionBackground, std::function<void()> done) override;

    // Navigation. A completion runs once, after the chapter shown has become current; a chapter
    // outside the book changes nothing and runs no completion.
    void changePage(int number, bool animated = false, std::function<void()> completion = {});
    // To the chapter and, once its page has loaded, to the element of the fragment id there (at
    // once when the chapter is the one shown).
    void changePage(int number, const QString &fragment, bool animated = false, std::function<void()> completion = {});
    void changePageToNext(std::function<void()> completion = {}) override;
    void changePageToPrevious(std::function<void()> completion = {}) override;
    bool isLastChapter() const override { return m_currentPageNumber == m_nextPageNumber; }
    // Reading aloud: the chapter of the href is shown and the fragment with that id marked in
    // it once its page has loaded (at once when it has). An href outside the spine changes
    // nothing.
    void changePage(const QString &href, const QString &audioMarkID) override;
    bool isAudioMarkShown() const override { return !m_pendingAudioMark; }
    // The resource of the first contents entry of the current chapter; none without one.
    BRResourceRef currentTocResource() const override;
    // A screen page forward or back along the chapter's width, else the next or previous chapter.
    void nextPageItem(std::function<void()> completion = {});
    void previousPageItem(std::function<void()> completion = {});
    // Right or Left: on or back, the way the chapter's pages go on the screen.
    void arrowPageItem(Qt::Key key);
    // The screen page inside the current chapter, from 1; 0 without a page.
    int currentPageItemNumber() const;
    // The reading progress inside the chapter and in the book, in percent.
    double currentPageProgress() const;
    double bookProgress() const;

    // Makes the chapter of the page (or, without one, the one in view) current.
    void updateCurrentPage(BookReaderPage *page, std::function<void()> completion = {});

    // What the page menus hand on to screens of their own: the note editor for a new (not yet
    // stored) or a stored highlight, the quote card, the text share of a passage at its
    // rectangle, and reading aloud from the selection. Each is told through its signal.
    void presentAddHighlightNote(const Highlight &highlight, bool edit);
    BookReaderAddHighlightNote *highlightNoteEditor() const;
    void presentQuoteShare(const QString &text);
    BookReaderQuoteShare *quoteShare() const;
    void shareHighlight(const QString &text, const QRect &rect);
    void playSelection();

    // ---- Bars and actions
    // The navigation controller the reader stands in, if any.
    OVNavigationController *navigationController() const;
    // The bar's look: shown, in the day or night bar colour and the reader's tint.
    void configureNavBar() override;
    // The bar items on the container's navigation item: the contents button on the left; on
    // the right the actions button and the bookmark on a newer tablet layout, else share (when
    // allowed), audio (with media overlays or speech), bookmark and font.
    void buildNavBarButtons();
    void setBarsHidden(bool hidden) override;
    bool areBarsHidden() const;
    QAction *tocBarButton() const { return m_tocBarButton; }
    QAction *groupButton() const { return m_groupButton; }
    QAction *bookmarkButton() const { return m_bookmarkButton; }
    BookReaderBookmarkManager *bookmarkManager();
    // Adds or removes the bookmark of the current chapter; a failed write is told.
    void bookmarkButtonAction();
    // The font and player menus over the reader, as their bar items open them.
    void presentFontsMenu();
    void presentPlayerMenu();
    // The group button's menu ("Toolbar") as a popover from it: Share, Font and Audio on the
    // newer tablet layout (where the bar holds only it and the bookmark), empty otherwise.
    OVPopoverMenuViewController *groupButtonAction();
    OVPopoverMenuViewController *groupMenu() const { return m_groupMenu; }
    void menuViewController(OVPopoverMenuViewController *menuViewController, const std::shared_ptr<OVMenuItem> &menuItem) override;
    // The title of the first contents entry of the current chapter that has one.
    std::optional<QString> currentChapterName() const;
    // A chapter's or a highlight's share: the subject, the plain text and the HTML (every text
    // of the book or the page in it escaped).
    struct ShareTexts
    {
        QString subject;
        QString text;
        QString html;
    };
    ShareTexts shareTexts(const QString &text, bool highlight) const;
    void shareChapter();
    void shareChapterText(const QString &text);

    // The contents screen (chapters and bookmarks) in a sheet over the reader, made anew for
    // each opening after the reading position is saved; the tab button opens it.
    PageViewController *presentChapterList();
    PageViewController *contentsPager() const { return m_contentsPager; }
    // The highlight list in a sheet over the reader (the contents screen closed first), opened
    // from the contents screen's "Highlights" item.
    BookReaderHighlightList *presentHighlightList();
    BookReaderHighlightList *highlightList() const;
    // A chosen entry opens its chapter; once the contents screen has gone, the page scrolls to
    // the entry's anchor.
    void chapterListDidSelectRow(BookReaderChapterList *list, const OVIndexPath &indexPath, const BRTocReferenceRef &reference) override;
    void chapterListDidDismiss(BookReaderChapterList *list) override;
    // A reader screen in a sheet of its own over the reader, its bar in the reader's tint over
    // the colour given; with its own bar items the sheet's Done stays away.
    QDialog *presentReaderSheet(QWidget *screen, const QColor &barBackground, const QString &sheetName, bool ownBarItems = false,
                                const QSize &size = QSize(540, 620));

    void pageDidLoad(BookReaderPage *page) override;
    void pageWillLoad(BookReaderPage *page) override;

Q_SIGNALS:
    // A chapter became current (after its reading time came back).
    void currentPageChanged(int pageNumber);
    void chapterLoaded(int pageNumber);
    void addHighlightNoteRequested(const Highlight &highlight, bool edit);
    void quoteShareRequested(const QString &text);
    void highlightShareRequested(const QString &text, const QRect &rect);
    void playSelectionRequested();
    // What later screens open: the contents pager, the fonts menu, the player menu, and the
    // share sheet of a chapter (at the actions button) or of a highlight (at its rectangle).
    void chapterListRequested();
    void fontsMenuRequested();
    void playerMenuRequested();
    void shareRequested(const BookReaderCenter::ShareTexts &texts, const QRect &anchor);
    // A bookmark could not be written; the crew was told with this text.
    void bookmarkWriteFailed(const QString &message);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void stepPageItem(bool forward, std::function<void()> completion);
    void stepPageItem(BookReaderPage *page, qreal contentWidth, qreal offset, bool forward, std::function<void()> completion);
    OVCollectionViewCell *prepareCell(int row);
    void changeRow(int row, std::function<void()> completion);
    int rowInView() const;
    void snapToChapter();
    void scheduleSave();
    void applyBackground(const QColor &background);
    void applyNavBarColors();
    BookReader *bookReader() const;
    BookReaderConfig *readerConfig() const;
    qreal contentAxisLength(BookReaderWebView *view) const;
    qreal contentAxisOffset(BookReaderWebView *view, bool snapped = true) const;
    qreal contentAxisExtent() const;

    QPointer<BookReaderContainer> m_container;
    OVCollectionView *m_collectionView = nullptr;
    OVActivityIndicator *m_loadingView = nullptr;
    BookReaderPageIndicator *m_pageIndicator = nullptr;
    int m_pageIndicatorHeight = 20;
    ScrollScrubber *m_scrubber = nullptr;
    QAction *m_tocBarButton = nullptr;
    QPointer<QAction> m_groupButton;
    QPointer<QAction> m_bookmarkButton;
    QList<QPointer<QAction>> m_rightItems;
    BookReaderBookmarkManager *m_bookmarkManager = nullptr;
    QPointer<PageViewController> m_contentsPager;
    QPointer<BookReaderHighlightList> m_highlightList;
    QPointer<BookReaderAddHighlightNote> m_noteEditor;
    QPointer<BookReaderQuoteShare> m_quoteShare;
    QPointer<OVPopoverMenuViewController> m_groupMenu;
    BRTocReferenceRef m_tempReference;
    // The chapter's scroll at rest this long counts as the end of its fling.
    QTimer m_scrollRestTimer;
    QPointer<BookReaderPage> m_currentPage;
    int m_totalPages = 0;
    int m_currentPageNumber = 0;
    int m_nextPageNumber = 0;
    int m_previousPageNumber = 0;
    int m_totalMinutes = 0;
    int m_rowHeight = 0;
    bool m_isFirstLoad = true;
    bool m_programmaticScroll = false;
    qreal m_pageOffsetRate = 0;
    // Notes the current chapter's offset as its share of the chapter and holds the page there
    // while it lays out anew.
    void keepPageOffsetRate();
    void focusCurrentPage();
    // The chapter's reading time, asked of its page once loaded, for the minutes left.
    void askReadingTime(BookReaderPage *page);
    void takeReadingTime(const QString &answer);
    // The saved offset of the chapter being opened: the page goes there again as its content
    // grows (its images and styles come in after the document is ready), and nothing is saved
    // until it is there.
    struct PendingRestore
    {
        int pageNumber = 0;
        qreal offset = 0;
        // Instead of the offset: a share of the chapter's length, after a direction switch.
        std::optional<qreal> rate;
        // Read downwards, the stored offset along x: the offset of a chapter whose lines follow
        // each other sideways (known once its page has loaded).
        std::optional<qreal> offsetAlongX;
        // The chapter's length at the last tick of the restore timer: a share is reached only
        // once the length has stayed the same for a tick.
        qreal lengthAtTick = -1;
        // Saving goes on only once the restore has ended: the chapter settled at the offset,
        // the reader moved (a page key, a wheel, key, press or touch in the reader, a jump to
        // an anchor), another chapter came, or the deadline passed.
        bool reached = false;
        QElapsedTimer since;
        // Ticks the chapter has stayed settled without reaching the offset.
        int settledTicks = 0;
        // After a change of the page's height: the load of the page the share was taken on. The
        // page itself keeps its passage at the top through the change while that load lasts;
        // the share is set only on a page that has loaded anew.
        const BookReaderPage *keptPage = nullptr;
        std::optional<int> keptOnLoad;
        // A stored place: the page size it was taken at, its share of the chapter and its
        // passage. At another size the passage is found again (or, without one, the share);
        // a place stored without its size opens paged sideways on a whole screen page.
        std::optional<QSizeF> storedSize;
        std::optional<qreal> storedRate;
        std::optional<qint64> storedPassage;
        bool placeDecided = false;
        bool bySameSize = false;
        QSizeF decidedAt;
        bool byPassage = false;
        // The chapter's length the passage's offset was last found at, and whether the page
        // is being asked: the offset is found again whenever the chapter's layout changes.
        qreal passageLength = -1;
        bool askingPassage = false;
        bool passageAnswered = false;
    };
    std::optional<PendingRestore> m_pendingRestore;
    // The fragment reading aloud marks, kept until the page of its chapter has loaded.
    struct PendingAudioMark
    {
        int pageNumber = 0;
        QString fragmentID;
    };
    std::optional<PendingAudioMark> m_pendingAudioMark;
    void applyAudioMark();
    // The element a chosen highlight or anchor scrolls to, kept the same way.
    std::optional<PendingAudioMark> m_pendingFragment;
    void applyPendingFragment();
    // The book's stored position: its chapter (0 when missing, not an integer or below 1) and
    // its offset along the content axis (0 when missing or not a number).
    struct SavedPosition
    {
        qint64 pageNumber = 0;
        qreal offset = 0;
        qreal offsetX = 0;
        std::optional<QSizeF> size;
        std::optional<qreal> rate;
        std::optional<qint64> passage;
    };
    // The passage at the top of the current page, as the page last told it, with the place it
    // was told at: saved only while the page is still there.
    struct ToldPassage
    {
        const BookReaderPage *page = nullptr;
        int load = 0;
        QPointF offset;
        qint64 passage = 0;
    };
    std::optional<ToldPassage> m_toldPassage;
    std::optional<SavedPosition> savedPosition() const;
    static constexpr int restoreDeadlineMs = 30000;
    static constexpr int restoreSettledTicks = 5;
    void continueRestore(BookReaderPage *page, bool tick = false);
    // Asks the page where the stored passage shows now, then goes on with the restore.
    void askPassageOffset(BookReaderPage *page, qreal length, bool tick);
    void startRestore(int pageNumber, qreal offset, std::optional<qreal> rate);
    void endRestore();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Goes on with the restore while the page settles (the engine reports no change for a
    // scroll it dropped during layout).
    QTimer m_restoreTimer;
    QTimer m_snapTimer;
    // The row changeRow moved to, until the centre has made it current.
    std::optional<int> m_pendingRow;
    QTimer m_saveTimer;
};
