#include "epub/screens/BookReaderCenter.h"

#include "core/OVLocalized.h"
#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/screens/BookReaderAddHighlightNote.h"
#include "epub/screens/BookReaderQuoteShare.h"
#include "epub/page/BookReaderChapterMarkup.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderMenu.h"
#include "epub/screens/BookReaderPageIndicator.h"
#include "epub/screens/BookReaderShareSheet.h"
#include "epub/screens/ScrollScrubber.h"
#include "epub/screens/BookReaderWebView.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVCollectionView.h"
#include "ui/OVCollectionViewLayout.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <cmath>

QString BookReaderCenter::reuseIdentifier()
{
    return BookReaderUserDefaults::keyPrefix() + QStringLiteral(".Cell.ReuseIdentifier");
}

BookReaderCenter::BookReaderCenter(BookReaderContainer *container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("bookReaderCenter"));
    connect(this, &BookReaderCenter::chapterListRequested, this, [this] { presentChapterList(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_collectionView = new OVCollectionView(this);
    m_collectionView->setObjectName(QStringLiteral("bookReaderCollection"));
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_collectionView->setAllowsSelection(false);
    m_collectionView->registerCell(reuseIdentifier(), [] { return new BookReaderPage; });
    m_collectionView->setCellProvider([this](OVCollectionView *, int index, const QString &) { return prepareCell(index); });
    m_collectionView->setCollectionViewLayout(std::make_shared<OVCollectionViewListLayout>(qMax(1, height())));
    layout->addWidget(m_collectionView);

    if (container && container->readerConfig() && container->readerConfig()->hideBars)
        m_pageIndicatorHeight = 0;
    if (!container || !container->readerConfig() || !container->readerConfig()->hidePageIndicator) {
        m_pageIndicator = new BookReaderPageIndicator(container ? container->sharedReaderConfig() : nullptr, container ? container->bookReader() : nullptr, this);
        m_pageIndicator->raise();
    }

    if (container) {
        m_scrubber = new ScrollScrubber(QRect(), container, this);
        m_scrubber->delegate = this;
        m_scrubber->slider()->setParent(this);
        m_scrubber->slider()->show();
        m_scrubber->slider()->raise();
    }
    m_scrollRestTimer.setSingleShot(true);
    m_scrollRestTimer.setInterval(snapDelayMs);
    connect(&m_scrollRestTimer, &QTimer::timeout, this, [this] {
        if (m_scrubber)
            m_scrubber->scrollViewDidEndDecelerating();
    });

    m_loadingView = new OVActivityIndicator(OVActivityIndicator::Style::Medium, this);
    m_loadingView->setObjectName(QStringLiteral("bookReaderLoading"));
    m_loadingView->setHidesWhenStopped(true);
    m_loadingView->startAnimating();

    m_snapTimer.setSingleShot(true);
    m_snapTimer.setInterval(snapDelayMs);
    connect(&m_snapTimer, &QTimer::timeout, this, &BookReaderCenter::snapToChapter);
    m_restoreTimer.setInterval(snapDelayMs);
    connect(&m_restoreTimer, &QTimer::timeout, this, [this] {
        if (!m_pendingRestore)
            return;
        for (OVCollectionViewCell *cell : m_collectionView->visibleCells())
            if (auto *page = qobject_cast<BookReaderPage *>(cell); page && page->isLoaded())
                continueRestore(page, true);
    });
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] {
        // A loaded page tells its offset only once the way its lines run is known: until then a
        // chapter in vertical lines gives the engine's own x, its end.
        if (BookReaderWebView *view = m_currentPage && m_currentPage->isLoaded() ? m_currentPage->readerWebView() : nullptr;
            view && !view->isLineFlowKnown()) {
            m_saveTimer.start();
            return;
        }
        // The passage at the top is asked for first: it finds the place again at another size.
        BookReaderPage *page = m_currentPage;
        BookReaderWebView *shown = page && page->isLoaded() ? page->readerWebView() : nullptr;
        if (!shown) {
            if (BookReader *reader = bookReader())
                reader->saveReaderState();
            return;
        }
        const QPointer<BookReaderPage> guardedPage(page);
        const int load = page->loadGeneration();
        const QPointF offset = shown->contentOffset();
        shown->runScript(QStringLiteral("getPassageAtTop()"), [this, guarded = QPointer<BookReaderCenter>(this), guardedPage, load, offset](const QString &answer) {
            if (!guarded)
                return;
            bool ok = false;
            const qint64 passage = answer.toLongLong(&ok);
            if (ok && guardedPage && guardedPage->loadGeneration() == load && guardedPage->readerWebView()
                && guardedPage->readerWebView()->contentOffset() == offset)
                m_toldPassage = ToldPassage{guardedPage.data(), load, offset, passage};
            if (BookReader *reader = bookReader())
                reader->saveReaderState();
        });
    });
    connect(m_collectionView, &OVCollectionView::didScroll, this, [this] {
        if (!m_programmaticScroll)
            m_snapTimer.start();
    });

    // Keys of the reader: a screen page (or chapter) on, and back; the arrows the way the pages
    // go on the screen.
    const auto addKey = [this](const char *name, QKeySequence key, std::function<void()> action) {
        auto *item = new QAction(this);
        item->setObjectName(QString::fromLatin1(name));
        item->setShortcut(key);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(item, &QAction::triggered, this, std::move(action));
        addAction(item);
    };
    addKey("nextPageItem", QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { nextPageItem(); });
    addKey("previousPageItem", QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { previousPageItem(); });
    addKey("rightPageItem", QKeySequence(Qt::Key_Right), [this] { arrowPageItem(Qt::Key_Right); });
    addKey("leftPageItem", QKeySequence(Qt::Key_Left), [this] { arrowPageItem(Qt::Key_Left); });

    // The engine shows a chapter that comes in a widget of its own and drops the one before,
    // and the keyboard with it: the page shown takes it back.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (!now && old && isAncestorOf(old))
            OVDispatch::async([guarded = QPointer<BookReaderCenter>(this)] {
                if (guarded && !QApplication::focusWidget())
                    guarded->focusCurrentPage();
            });
    });

    BookReader *reader = bookReader();
    BookReaderConfig *config = readerConfig();
    applyBackground(reader && reader->nightMode() && config ? config->nightModeBackground : QColor(Qt::white));
}

BookReaderCenter::~BookReaderCenter()
{
    qApp->removeEventFilter(this);
}

BookReader *BookReaderCenter::bookReader() const
{
    return m_container ? m_container->bookReader() : nullptr;
}

BookReaderConfig *BookReaderCenter::readerConfig() const
{
    return m_container ? m_container->readerConfig() : nullptr;
}

bool BookReaderCenter::isLoading() const
{
    return m_loadingView->isAnimating();
}

qreal BookReaderCenter::pageHeight() const
{
    return m_rowHeight;
}

void BookReaderCenter::applyBackground(const QColor &background)
{
    QPalette colours = m_collectionView->viewport()->palette();
    colours.setColor(QPalette::Window, background.isValid() ? background : QColor(Qt::white));
    colours.setColor(QPalette::Base, background.isValid() ? background : QColor(Qt::white));
    m_collectionView->viewport()->setPalette(colours);
    m_collectionView->viewport()->setAutoFillBackground(true);
}

void BookReaderCenter::keyPressEvent(QKeyEvent *event)
{
    // The same keys as the actions, for key presses that reach the reader itself.
    if ((event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) && event->modifiers() == Qt::NoModifier) {
        arrowPageItem(Qt::Key(event->key()));
        return;
    }
    QWidget::keyPressEvent(event);
}

void BookReaderCenter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_loadingView->move((width() - m_loadingView->width()) / 2, (height() - m_loadingView->height()) / 2);
    if (m_pageIndicator) {
        m_pageIndicator->setGeometry(0, this->height() - m_pageIndicatorHeight, width(), m_pageIndicatorHeight);
        m_pageIndicator->setVisible(m_pageIndicatorHeight > 0);
        m_pageIndicator->reloadView(true);
    }
    if (m_scrubber)
        m_scrubber->setFrame(scrubberFrame());
    // The collection fills the centre without a frame: its viewport is the centre's size (the
    // child has not been laid out yet here).
    const int height = qMax(1, this->height());
    if (height == m_rowHeight)
        return;
    // One chapter per viewport: the rows follow the viewport, and the chapter shown stays.
    // A chapter asked for and not yet current is the one to keep: the bars sliding in or out
    // resize the centre on every step, and the chapter shown would undo the change.
    const int wanted = m_pendingRow ? *m_pendingRow : m_currentPageNumber - 1;
    const int row = wanted >= 0 ? qBound(0, wanted, qMax(0, m_totalPages - 1)) : 0;
    // The place inside the chapter goes along: its share of the chapter, taken before the page
    // takes the new height, is set again as the page lays out (or loads) anew. A share taken
    // while a restore is under way would be the page's interim one: the restore goes on.
    if (!m_pendingRow && !(m_pendingRestore && m_pendingRestore->pageNumber == m_currentPageNumber))
        keepPageOffsetRate();
    m_rowHeight = height;
    m_programmaticScroll = true;
    m_collectionView->setCollectionViewLayout(std::make_shared<OVCollectionViewListLayout>(height), QPoint(0, row * height));
    m_programmaticScroll = false;
    // Read downwards a new height changes neither the chapter's length nor (the page keeping
    // its passage) much of its offset: the pages are counted for the new height now.
    if (!m_pendingRow && m_currentPage)
        updatePageIndicator(m_currentPage);
    // The new layout may show the chapter in another cell: the current page is looked up again
    // once the collection has laid it out.
    if (!m_pendingRow && m_currentPage)
        OVDispatch::async([guarded = QPointer<BookReaderCenter>(this), row] {
            if (guarded && !guarded->m_pendingRow && guarded->rowInView() == row
                && guarded->m_collectionView->cellForItem(row) != guarded->m_currentPage)
                guarded->updateCurrentPage(nullptr);
        });
}

OVCollectionViewCell *BookReaderCenter::prepareCell(int row)
{
    auto *page = qobject_cast<BookReaderPage *>(m_collectionView->dequeueReusableCell(reuseIdentifier()));
    if (!page || !m_container)
        return page;
    page->attach(m_container);
    page->pageNumber = row + 1;
    page->delegate = this;
    BookReaderWebView *webView = page->readerWebView();
    if (webView) {
        webView->applyScrollDirection();
        if (!webView->property("bookReaderCenterObserved").toBool()) {
            webView->setProperty("bookReaderCenterObserved", true);
            connect(webView, &BookReaderWebView::contentOffsetChanged, this, [this, page] {
                continueRestore(page);
                if (page == m_currentPage) {
                    scheduleSave();
                    if (m_scrubber) {
                        m_scrubber->scrollViewDidScroll(contentAxisOffset(page->readerWebView()));
                        m_scrollRestTimer.start();
                    }
                    const int before = m_pageIndicator ? m_pageIndicator->currentPage : 0;
                    updatePageIndicator(page);
                    if (delegate && m_pageIndicator && m_pageIndicator->currentPage != before)
                        delegate->pageItemChanged(currentPageItemNumber());
                }
            });
            connect(webView, &BookReaderWebView::contentSizeChanged, this, [this, page] {
                continueRestore(page);
                if (page == m_currentPage)
                    updatePageIndicator(page);
            });
        }
    }
    const BRBookRef book = m_container->book();
    if (!book || row < 0 || row >= book->spine.spineReferences.size())
        return page;
    BookReader *reader = bookReader();
    const QString classes = reader ? BookReaderChapterMarkup::classList(reader->currentFont(), reader->currentMediaOverlayStyle(),
                                                                         reader->nightMode(), reader->currentFontSize())
                                   : BookReaderChapterMarkup::classList(BookReaderFont::andada, MediaOverlayStyle::defaultStyle, false,
                                                                         BookReaderFontSize::m);
    const BRResourceRef resource = book->spine.spineReferences.at(row).resource;
    QFile file(resource && resource->fullHref ? *resource->fullHref : QString());
    if (!resource || !resource->fullHref || !file.open(QIODevice::ReadOnly)) {
        // A broken book must not look like a slow one: the cell says what is wrong, as a page
        // of the book folder (which holds no file of that name).
        const QString name = resource && resource->href ? *resource->href : QString::number(row + 1);
        const QString reason = resource && resource->fullHref ? OVLocalizedString("This chapter is missing from the book and cannot be shown.")
                                                              : OVLocalizedString("This chapter lies outside the book and cannot be shown.");
        page->loadChapter(BookReaderChapterMarkup::unreadableChapter(classes, reason, name),
                          QDir(m_container->bookFolder()).filePath(QStringLiteral(".orvanta-unreadable-chapter.xhtml")));
        return page;
    }
    QString html = QString::fromUtf8(file.readAll());
    html = BookReaderChapterMarkup::preparedChapter(html, classes);
    page->loadChapter(html, *resource->fullHref);
    return page;
}

void BookReaderCenter::reloadChapters()
{
    m_loadingView->stopAnimating();
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    m_totalPages = book ? int(book->spine.spineReferences.size()) : 0;
    BookReaderConfig *config = readerConfig();
    // The saved chapter comes into view before any chapter loads, so that the first load is
    // that chapter's.
    int row = -1;
    int number = m_currentPageNumber;
    if (config && config->loadSavedPositionForCurrentBook) {
        number = 1;
        if (const std::optional<SavedPosition> saved = savedPosition(); saved && saved->pageNumber >= 1) {
            number = int(qMin<qint64>(saved->pageNumber, std::numeric_limits<int>::max()));
            if (number <= m_totalPages) {
                row = number - 1;
                // Held from now on, not from the chapter's load: the chapter becomes current
                // (and would be saved at its top) before its page has loaded.
                const bool downwards = config->scrollDirection != BookReaderScrollDirection::horizontal;
                if (saved->offset > 0 || (downwards && saved->offsetX > 0)) {
                    startRestore(number, saved->offset, std::nullopt);
                    if (downwards)
                        m_pendingRestore->offsetAlongX = saved->offsetX;
                    m_pendingRestore->storedSize = saved->size;
                    m_pendingRestore->storedRate = saved->rate;
                    m_pendingRestore->storedPassage = saved->passage;
                }
            }
        }
    }
    QList<QString> items;
    items.reserve(m_totalPages);
    for (int i = 1; i <= m_totalPages; ++i)
        items << QString::number(i);
    m_programmaticScroll = true;
    m_collectionView->applySnapshot(OVCollectionViewSnapshot(items));
    if (row >= 0)
        m_collectionView->verticalScrollBar()->setValue(row * qMax(1, m_rowHeight));
    m_programmaticScroll = false;
    if (row >= 0)
        OVDispatch::async([guarded = QPointer<BookReaderCenter>(this)] {
            if (guarded)
                guarded->updateCurrentPage(nullptr);
        });
    m_currentPageNumber = number;
}

int BookReaderCenter::rowInView() const
{
    if (m_rowHeight <= 0 || m_totalPages <= 0)
        return 0;
    const int row = int(std::lround(double(m_collectionView->verticalScrollBar()->value()) / m_rowHeight));
    return qBound(0, row, m_totalPages - 1);
}

void BookReaderCenter::snapToChapter()
{
    if (m_totalPages <= 0)
        return;
    const int row = rowInView();
    m_programmaticScroll = true;
    m_collectionView->verticalScrollBar()->setValue(row * m_rowHeight);
    m_programmaticScroll = false;
    updateCurrentPage(nullptr);
}

void BookReaderCenter::updateCurrentPage(BookReaderPage *page, std::function<void()> completion)
{
    if (page) {
        m_currentPage = page;
        m_currentPageNumber = page->pageNumber.value_or(0);
        m_previousPageNumber = m_currentPageNumber - 1;
    } else {
        const int row = rowInView();
        m_currentPage = qobject_cast<BookReaderPage *>(m_collectionView->cellForItem(row));
        m_previousPageNumber = row;
        m_currentPageNumber = row + 1;
    }
    if (m_pendingRestore && m_pendingRestore->pageNumber != m_currentPageNumber)
        endRestore();
    m_nextPageNumber = m_currentPageNumber + 1 <= m_totalPages ? m_currentPageNumber + 1 : m_currentPageNumber;
    BookReaderPage *current = m_currentPage;
    if (!current || !current->readerWebView()) {
        if (completion)
            completion();
        return;
    }
    QPointer<BookReaderPage> guarded(current);
    // A page still loading (a cell reused for the chapter) answers for what it showed before:
    // its minutes are asked again once it has loaded.
    const std::optional<int> askedOfLoad = current->isLoaded() ? std::optional<int>(current->loadGeneration()) : std::nullopt;
    current->readerWebView()->runScript(QStringLiteral("getReadingTime()"), [this, guarded, completion, askedOfLoad](const QString &answer) {
        if (guarded && guarded == m_currentPage && askedOfLoad && guarded->loadGeneration() == *askedOfLoad)
            takeReadingTime(answer);
        if (guarded && guarded == m_currentPage) {
            updatePageIndicator(guarded);
            if (m_scrubber) {
                const qreal range = m_scrubber->scrollRange();
                m_scrubber->setValue(range > 0 ? m_scrubber->scrollPosition() / range : 0);
                // Distances count from where the chapter became current.
                m_scrubber->resetScrollDelta();
            }
            if (delegate) {
                delegate->pageDidAppear(guarded);
                delegate->pageItemChanged(currentPageItemNumber());
            }
            Q_EMIT currentPageChanged(m_currentPageNumber);
            focusCurrentPage();
            scheduleSave();
            // The bookmark item follows the chapter.
            buildNavBarButtons();
        }
        if (completion)
            completion();
    });
}

void BookReaderCenter::takeReadingTime(const QString &answer)
{
    bool ok = false;
    const int minutes = answer.toInt(&ok);
    m_totalMinutes = ok ? minutes : 0;
    if (m_pageIndicator) {
        m_pageIndicator->totalMinutes = m_totalMinutes;
        m_pageIndicator->reloadPage(m_pageIndicator->currentPage);
    }
}

void BookReaderCenter::askReadingTime(BookReaderPage *page)
{
    if (!page || !page->isLoaded() || !page->readerWebView())
        return;
    const QPointer<BookReaderPage> guarded(page);
    const int load = page->loadGeneration();
    page->readerWebView()->runScript(QStringLiteral("getReadingTime()"), [this, guarded, load](const QString &answer) {
        if (guarded && guarded == m_currentPage && guarded->loadGeneration() == load)
            takeReadingTime(answer);
    });
}

void BookReaderCenter::focusCurrentPage()
{
    // The reader's keys (the page keys and arrows as much as Left and Right) work from the start:
    // the page shown takes the keyboard, unless the crew is typing in a field or using a menu
    // over the reader: a button pressed there and losing the keyboard before it is let go would
    // drop the click (a page that tells its load or becomes current meanwhile comes here).
    BookReaderWebView *view = m_currentPage ? m_currentPage->readerWebView() : nullptr;
    if (!view || !view->webView() || !isVisible())
        return;
    QWidget *focused = QApplication::focusWidget();
    const bool typing = focused && focused->isVisible() && !isAncestorOf(focused)
                     && (focused->inherits("QLineEdit") || focused->inherits("QTextEdit") || focused->inherits("QPlainTextEdit"));
    if (typing)
        return;
    for (QWidget *inMenu = focused; inMenu && inMenu != this; inMenu = inMenu->parentWidget())
        if (qobject_cast<BookReaderMenu *>(inMenu) && inMenu->isVisible())
            return;
    QWidget *page = view->webView()->widget();
    page->setFocus(Qt::OtherFocusReason);
}

void BookReaderCenter::scheduleSave()
{
    m_saveTimer.start();
}

void BookReaderCenter::startRestore(int pageNumber, qreal offset, std::optional<qreal> rate)
{
    if (!m_pendingRestore)
        qApp->installEventFilter(this);
    m_pendingRestore = PendingRestore();
    m_pendingRestore->pageNumber = pageNumber;
    m_pendingRestore->offset = offset;
    m_pendingRestore->rate = rate;
    m_pendingRestore->since.start();
    m_restoreTimer.start();
}

void BookReaderCenter::endRestore()
{
    if (!m_pendingRestore)
        return;
    const bool save = !m_pendingRestore->reached;
    m_pendingRestore.reset();
    m_restoreTimer.stop();
    qApp->removeEventFilter(this);
    if (save)
        scheduleSave();
}

bool BookReaderCenter::isRestoringPosition() const
{
    return m_pendingRestore && !m_pendingRestore->reached;
}

QVariantMap BookReaderCenter::placeDetails() const
{
    BookReaderPage *page = m_currentPage;
    BookReaderWebView *view = page && page->isLoaded() ? page->readerWebView() : nullptr;
    if (!view)
        return {};
    QVariantMap details{{QStringLiteral("pageWidth"), page->width()}, {QStringLiteral("pageHeight"), page->height()}};
    if (const qreal length = contentAxisLength(view); length > 0)
        details.insert(QStringLiteral("pageOffsetRate"), qBound<qreal>(0, contentAxisOffset(view) / length, 1));
    if (m_toldPassage && m_toldPassage->page == page && m_toldPassage->load == page->loadGeneration()
        && m_toldPassage->offset == view->contentOffset())
        details.insert(QStringLiteral("pagePassage"), m_toldPassage->passage);
    return details;
}

bool BookReaderCenter::eventFilter(QObject *watched, QEvent *event)
{
    // The reader moves the page (or the reader) itself: the restore gives way. The engine's
    // own moves while the chapter grows do not count.
    switch (event->type()) {
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && (widget == this || isAncestorOf(widget)))
            endRestore();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void BookReaderCenter::continueRestore(BookReaderPage *page, bool tick)
{
    // A reused cell reports the offsets of the chapter it showed before until the new one loads.
    if (!m_pendingRestore || page->pageNumber != m_pendingRestore->pageNumber || !page->isLoaded() || !page->readerWebView())
        return;
    if (m_pendingRestore->since.elapsed() > restoreDeadlineMs) {
        endRestore();
        return;
    }
    // Whether a stored offset along x is the chapter's own waits for its lines' flow.
    if (m_pendingRestore->offsetAlongX && !page->readerWebView()->isLineFlowKnown())
        return;
    const qreal offset = contentAxisOffset(page->readerWebView());
    const qreal length = contentAxisLength(page->readerWebView());
    const BookReaderConfig *readConfig = readerConfig();
    const bool paged = readConfig && readConfig->scrollDirection == BookReaderScrollDirection::horizontal;
    const QSizeF pageSize(page->width(), page->height());
    // A place going back to its pixels because the page had its stored size: the window may
    // still be taking its size as the book opens, and at another one the place is decided anew.
    if (m_pendingRestore->placeDecided && m_pendingRestore->bySameSize && m_pendingRestore->decidedAt != pageSize)
        m_pendingRestore->placeDecided = false;
    if (!m_pendingRestore->placeDecided) {
        // A stored place taken at this page size goes back to its offset. At another size (or a
        // size not stored) the same passage is looked for, else the same share of the chapter;
        // paged sideways, an offset alone goes to the whole screen page nearest to it.
        m_pendingRestore->placeDecided = true;
        m_pendingRestore->decidedAt = pageSize;
        m_pendingRestore->bySameSize = false;
        const std::optional<QSizeF> stored = m_pendingRestore->storedSize;
        const bool sameSize = stored && std::abs(stored->width() - page->width()) < 1 && std::abs(stored->height() - page->height()) < 1;
        if (!m_pendingRestore->rate) {
            if (sameSize)
                m_pendingRestore->bySameSize = true;
            else if (m_pendingRestore->storedPassage)
                m_pendingRestore->byPassage = true;
            else if (stored && m_pendingRestore->storedRate)
                m_pendingRestore->rate = m_pendingRestore->storedRate;
            else if (paged && page->width() > 0)
                m_pendingRestore->offset = std::round(m_pendingRestore->offset / page->width()) * page->width();
        }
    }
    if (m_pendingRestore->byPassage) {
        // The passage's offset in the layout the page has now, asked again at every tick and
        // whenever the chapter's length changes: a layout still settling (its fonts coming in)
        // moves the passage without changing the length.
        const bool answered = std::exchange(m_pendingRestore->passageAnswered, false);
        if (!answered && (tick || m_pendingRestore->passageLength != length)) {
            askPassageOffset(page, length, tick);
            return;
        }
    }
    if (m_pendingRestore->rate) {
        // The same share of the chapter along the new axis, on a whole screen page when paged.
        const BookReaderConfig *config = readerConfig();
        qreal target = length * *m_pendingRestore->rate;
        if (config && config->scrollDirection == BookReaderScrollDirection::horizontal && page->width() > 0)
            target = std::round(target / page->width()) * page->width();
        m_pendingRestore->offset = target;
    } else if (m_pendingRestore->offsetAlongX && page->readerWebView()->readsAlongX()) {
        m_pendingRestore->offset = *m_pendingRestore->offsetAlongX;
    }
    // Settled: the chapter's length stayed the same over a tick. The offset is set until then
    // (the page grows as its pictures and styles come in), and the restore ends once it is
    // there, or a few ticks later when the chapter is too short for it.
    const bool settled = tick && length > 0 && length == m_pendingRestore->lengthAtTick;
    if (tick)
        m_pendingRestore->lengthAtTick = length;
    // A page shown a few pixels off its place (its first words cut off) is not there yet.
    const qreal exact = contentAxisOffset(page->readerWebView(), false);
    const bool there = std::abs(offset - m_pendingRestore->offset) < 1 && std::abs(exact - m_pendingRestore->offset) < 1;
    const bool keptByPage = m_pendingRestore->keptPage == page && m_pendingRestore->keptOnLoad == page->loadGeneration();
    if (settled && (there || keptByPage || ++m_pendingRestore->settledTicks >= restoreSettledTicks)) {
        endRestore();
        return;
    }
    if (!there && !keptByPage)
        page->scrollTo(m_pendingRestore->offset, false);
}

void BookReaderCenter::askPassageOffset(BookReaderPage *page, qreal length, bool tick)
{
    if (m_pendingRestore->askingPassage)
        return;
    m_pendingRestore->askingPassage = true;
    BookReaderWebView *view = page->readerWebView();
    const QPointer<BookReaderPage> guardedPage(page);
    const int load = page->loadGeneration();
    view->runScript(QStringLiteral("getPassageOffset(%1, %2)")
                        .arg(*m_pendingRestore->storedPassage)
                        .arg(view->readsAlongX() ? QStringLiteral("true") : QStringLiteral("false")),
                    [guarded = QPointer<BookReaderCenter>(this), guardedPage, load, length, tick](const QString &answer) {
                        if (!guarded || !guarded->m_pendingRestore || !guardedPage || guardedPage->loadGeneration() != load
                            || !guardedPage->readerWebView())
                            return;
                        PendingRestore &restore = *guarded->m_pendingRestore;
                        restore.askingPassage = false;
                        // The page's fonts are still coming in: asked again at the next tick.
                        if (answer == QLatin1String("wait")) {
                            restore.passageLength = -1;
                            return;
                        }
                        bool ok = false;
                        const double found = answer.toDouble(&ok);
                        if (ok && std::isfinite(found)) {
                            restore.offset = qMax(0.0, guardedPage->readerWebView()->goesOnLeftwards() ? -found : found);
                        } else {
                            // The chapter's text no longer reaches the passage: its share, or
                            // the stored offset.
                            restore.byPassage = false;
                            if (restore.storedRate)
                                restore.rate = restore.storedRate;
                        }
                        restore.passageLength = length;
                        restore.passageAnswered = true;
                        guarded->continueRestore(guardedPage, tick);
                    });
}

void BookReaderCenter::pageWillLoad(BookReaderPage *page)
{
    Q_UNUSED(page);
}

void BookReaderCenter::pageDidLoad(BookReaderPage *page)
{
    const bool restoresThis = m_pendingRestore && page->pageNumber == m_pendingRestore->pageNumber;
    if (m_isFirstLoad) {
        // The stored chapter is the first to count: a neighbour that happens to finish first
        // neither becomes current nor ends its restore.
        // Nor does a page the reader has left: a page tells its load a while after its document
        // is complete, and a chapter asked for meanwhile (or a neighbour the collection showed
        // in passing as it took a new height) is not the one in view any more.
        const int rowWanted = m_pendingRow ? *m_pendingRow : rowInView();
        if ((m_pendingRestore && !restoresThis) || m_collectionView->cellForItem(rowWanted) != page) {
            Q_EMIT chapterLoaded(page->pageNumber.value_or(0));
            return;
        }
        m_isFirstLoad = false;
        // The page goes to the stored offset before it becomes current, so that the position
        // saved then is the restored one.
        if (restoresThis)
            continueRestore(page);
        updateCurrentPage(page);
    } else if (restoresThis) {
        continueRestore(page);
    }
    // A right-to-left chapter loaded later opens at its start in reading order, the engine's
    // end, without being told: its pages run right to left from where the engine puts them.
    // Told anyway, a chapter shown again (its page reloaded) would be taken back to its start.
    // The page's counts go along the axis its lines are known to follow only now; and a page
    // shown anew takes the keyboard again (the focus went with the content it replaced).
    if (page == m_currentPage) {
        updatePageIndicator(page);
        askReadingTime(page);
        scheduleSave();
        if (!QApplication::focusWidget() || isAncestorOf(QApplication::focusWidget()))
            focusCurrentPage();
    }
    applyAudioMark();
    applyPendingFragment();
    Q_EMIT chapterLoaded(page->pageNumber.value_or(0));
}

std::optional<BookReaderCenter::SavedPosition> BookReaderCenter::savedPosition() const
{
    BookReaderConfig *config = readerConfig();
    BookReader *reader = bookReader();
    const std::optional<QVariantMap> saved = config && config->loadSavedPositionForCurrentBook && reader
                                                 ? reader->savedPositionForCurrentBook()
                                                 : std::nullopt;
    if (!saved)
        return std::nullopt;
    SavedPosition position;
    const QVariant value = saved->value(QStringLiteral("pageNumber"));
    bool isInteger = false;
    const qint64 number = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::QString ? 0 : value.toLongLong(&isInteger);
    position.pageNumber = isInteger ? number : 0;
    const bool horizontal = config->scrollDirection == BookReaderScrollDirection::horizontal;
    bool isNumber = false;
    const double offset = saved->value(horizontal ? QStringLiteral("pageOffsetX") : QStringLiteral("pageOffsetY")).toDouble(&isNumber);
    position.offset = isNumber && std::isfinite(offset) ? offset : 0;
    const double offsetX = saved->value(QStringLiteral("pageOffsetX")).toDouble(&isNumber);
    position.offsetX = isNumber && std::isfinite(offsetX) ? offsetX : 0;
    // Beside the offsets: what finds the place at another size (absent from places stored
    // before them, and ignored where it does not make sense).
    bool widthKnown = false;
    bool heightKnown = false;
    const double width = saved->value(QStringLiteral("pageWidth")).toDouble(&widthKnown);
    const double height = saved->value(QStringLiteral("pageHeight")).toDouble(&heightKnown);
    if (widthKnown && heightKnown && std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0)
        position.size = QSizeF(width, height);
    const double rate = saved->value(QStringLiteral("pageOffsetRate")).toDouble(&isNumber);
    if (isNumber && std::isfinite(rate) && rate >= 0 && rate <= 1)
        position.rate = rate;
    const qint64 passage = saved->value(QStringLiteral("pagePassage")).toLongLong(&isNumber);
    if (isNumber && passage >= 0)
        position.passage = passage;
    return position;
}

void BookReaderCenter::changeRow(int row, std::function<void()> completion)
{
    if (row < 0 || row >= m_totalPages || m_rowHeight <= 0) {
        if (completion)
            completion();
        return;
    }
    m_snapTimer.stop();
    // Another chapter asked for before the stored one is back: the stored one no longer comes
    // in when its page loads.
    if (m_pendingRestore && m_pendingRestore->pageNumber != row + 1) {
        endRestore();
        m_isFirstLoad = false;
    }
    m_programmaticScroll = true;
    m_collectionView->verticalScrollBar()->setValue(row * m_rowHeight);
    m_programmaticScroll = false;
    m_pendingRow = row;
    // The cell of the row is in place once the collection has laid it out.
    OVDispatch::async([guarded = QPointer<BookReaderCenter>(this), row, completion = std::move(completion)] {
        if (!guarded)
            return;
        if (guarded->m_pendingRow == row)
            guarded->m_pendingRow.reset();
        guarded->updateCurrentPage(nullptr, completion);
    });
}

void BookReaderCenter::changePage(int number, bool animated, std::function<void()> completion)
{
    Q_UNUSED(animated);
    if (number < 1 || number > m_totalPages)
        return;
    changeRow(number - 1, std::move(completion));
}

void BookReaderCenter::changePage(int number, const QString &fragment, bool animated, std::function<void()> completion)
{
    if (number < 1 || number > m_totalPages)
        return;
    m_pendingFragment = fragment.isEmpty() ? std::nullopt : std::optional<PendingAudioMark>(PendingAudioMark{number, fragment});
    if (number == m_currentPageNumber) {
        applyPendingFragment();
        if (completion)
            completion();
        return;
    }
    changePage(number, animated, [guarded = QPointer<BookReaderCenter>(this), completion = std::move(completion)] {
        if (guarded)
            guarded->applyPendingFragment();
        if (completion)
            completion();
    });
}

void BookReaderCenter::applyPendingFragment()
{
    BookReaderPage *page = m_currentPage;
    // Scrolled to in the chapter it belongs to once that page has its text; until then it waits.
    if (!m_pendingFragment || !page || !page->isLoaded() || page->pageNumber != m_pendingFragment->pageNumber
        || m_currentPageNumber != m_pendingFragment->pageNumber)
        return;
    const QString id = m_pendingFragment->fragmentID;
    m_pendingFragment.reset();
    endRestore();
    page->scrollTo(id);
}

void BookReaderCenter::changePageToNext(std::function<void()> completion)
{
    if (m_nextPageNumber >= 1 && m_nextPageNumber <= m_totalPages && m_nextPageNumber != m_currentPageNumber)
        changePage(m_nextPageNumber, true, std::move(completion));
}

void BookReaderCenter::changePageToPrevious(std::function<void()> completion)
{
    if (m_previousPageNumber >= 1 && m_previousPageNumber <= m_totalPages)
        changePage(m_previousPageNumber, true, std::move(completion));
}

void BookReaderCenter::changePage(const QString &href, const QString &audioMarkID)
{
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    if (!book || !m_currentPage)
        return;
    const QList<Spine> &spine = book->spine.spineReferences;
    int number = 0;
    for (qsizetype i = 0; i < spine.size() && !number; ++i)
        if (spine[i].resource && spine[i].resource->href == href)
            number = int(i) + 1;
    if (number < 1 || number > m_totalPages)
        return;
    m_pendingAudioMark = PendingAudioMark{number, audioMarkID};
    if (number == m_currentPageNumber) {
        applyAudioMark();
        return;
    }
    changePage(number, true, [guarded = QPointer<BookReaderCenter>(this)] {
        if (guarded)
            guarded->applyAudioMark();
    });
}

void BookReaderCenter::applyAudioMark()
{
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    BookReaderPage *page = m_currentPage;
    // Marked in the chapter it belongs to once that page has its text; until then it waits.
    if (!m_pendingAudioMark || !book || !page || !page->isLoaded() || page->pageNumber != m_pendingAudioMark->pageNumber
        || m_currentPageNumber != m_pendingAudioMark->pageNumber || !page->readerWebView())
        return;
    const QString id = m_pendingAudioMark->fragmentID;
    m_pendingAudioMark.reset();
    page->readerWebView()->runScript(QStringLiteral("audioMarkID(%1, %2)")
                                         .arg(BookReaderWebView::scriptString(book->playbackActiveClass()), BookReaderWebView::scriptString(id)));
    // A clip held for its page is heard from now on, as it shows marked.
    BookReader *reader = bookReader();
    if (auto *player = reader ? dynamic_cast<BookReaderAudioPlayer *>(reader->readerAudioPlayer()) : nullptr)
        player->audioMarkShown();
}

void BookReaderCenter::arrowPageItem(Qt::Key key)
{
    // A chapter that goes on leftwards (a right-to-left book paged sideways, vertical lines that
    // follow each other leftwards) goes on with Left and back with Right.
    auto *page = qobject_cast<BookReaderPage *>(m_collectionView->cellForItem(rowInView()));
    const bool leftwards = page && page->readerWebView() && page->readerWebView()->goesOnLeftwards();
    stepPageItem((key == Qt::Key_Right) != leftwards, {});
}

void BookReaderCenter::nextPageItem(std::function<void()> completion)
{
    stepPageItem(true, std::move(completion));
}

void BookReaderCenter::previousPageItem(std::function<void()> completion)
{
    stepPageItem(false, std::move(completion));
}

// One screen page along x inside the chapter shown; past its end the next or previous chapter,
// nothing past the book's ends. The completion runs once whichever way the step went.
void BookReaderCenter::stepPageItem(bool forward, std::function<void()> completion)
{
    // The reader moves on: a restore still under way gives way at once.
    endRestore();
    auto *page = qobject_cast<BookReaderPage *>(m_collectionView->cellForItem(rowInView()));
    BookReaderWebView *view = page ? page->readerWebView() : nullptr;
    if (!view) {
        if (completion)
            completion();
        return;
    }
    const BookReaderConfig *config = readerConfig();
    if (!config || config->scrollDirection != BookReaderScrollDirection::horizontal || !page->isLoaded()) {
        stepPageItem(page, view->contentSize().width(), view->contentOffset().x(), forward, std::move(completion));
        return;
    }
    // Paged sideways the chapter's width comes from the page itself: the engine reports it a
    // little after a chapter has come, and a key pressed meanwhile would skip the chapter. So
    // does the page's place: the engine reports a move at its next frame, and a key pressed
    // right after a restore or another key would step from the place before (back, even). The
    // step goes from the whole page shown, also where the engine held the page a little short
    // of one while the chapter grew.
    QPointer<BookReaderCenter> guarded(this);
    QPointer<BookReaderPage> guardedPage(page);
    view->runScript(QStringLiteral("(document.scrollingElement ? document.scrollingElement.scrollWidth : 0) + ',' + window.scrollX"),
                    [guarded, guardedPage, forward, completion = std::move(completion)](const QString &answer) mutable {
                        if (!guarded || !guardedPage || !guardedPage->readerWebView()) {
                            if (completion)
                                completion();
                            return;
                        }
                        BookReaderWebView *shown = guardedPage->readerWebView();
                        const QStringList parts = answer.split(QLatin1Char(','));
                        const qreal width = qMax<qreal>(parts.value(0).toDouble(), shown->contentSize().width());
                        bool known = false;
                        const qreal x = parts.value(1).toDouble(&known);
                        // The script's x of a page that goes on leftwards runs below 0.
                        qreal offset = known && std::isfinite(x) ? (shown->goesOnLeftwards() ? -x : x) : shown->contentOffset().x();
                        if (const qreal screen = guardedPage->width(); screen > 0)
                            offset = std::round(offset / screen) * screen;
                        guarded->stepPageItem(guardedPage, width, offset, forward, std::move(completion));
                    });
}

void BookReaderCenter::stepPageItem(BookReaderPage *page, qreal contentWidth, qreal offset, bool forward, std::function<void()> completion)
{
    const qreal target = offset + (forward ? page->width() : -page->width());
    const bool leavesChapter = forward ? contentWidth <= target : target < 0;
    if (leavesChapter) {
        const bool atBookEnd = forward ? isLastChapter() : m_previousPageNumber < 1;
        if (atBookEnd) {
            if (completion)
                completion();
        } else if (forward) {
            changePageToNext(std::move(completion));
        } else {
            changePageToPrevious(std::move(completion));
        }
        return;
    }
    page->scrollTo(target, true);
    if (completion)
        completion();
}

// The chapter's own axis: along x when it is paged sideways or its lines follow each other
// sideways, else down.
qreal BookReaderCenter::contentAxisExtent() const
{
    BookReaderWebView *view = m_currentPage ? m_currentPage->readerWebView() : nullptr;
    if (!view)
        return 0;
    // A chapter is a row as high as the centre: the row's height holds from the moment the
    // centre takes a new one, before the page itself has been laid out at it.
    return view->readsAlongX() ? m_currentPage->width() : (m_rowHeight > 0 ? m_rowHeight : m_currentPage->height());
}

qreal BookReaderCenter::contentAxisOffset(BookReaderWebView *view, bool snapped) const
{
    const QPointF offset = view->contentOffset(snapped);
    return view->readsAlongX() ? offset.x() : offset.y();
}

qreal BookReaderCenter::contentAxisLength(BookReaderWebView *view) const
{
    return view->readsAlongX() ? view->contentSize().width() : view->contentSize().height();
}

int BookReaderCenter::currentPageItemNumber() const
{
    BookReaderWebView *view = m_currentPage ? m_currentPage->readerWebView() : nullptr;
    const qreal extent = contentAxisExtent();
    if (!view || extent <= 0)
        return 0;
    return int(std::ceil(contentAxisOffset(view) / extent)) + 1;
}

double BookReaderCenter::currentPageProgress() const
{
    BookReaderWebView *view = m_currentPage ? m_currentPage->readerWebView() : nullptr;
    const qreal extent = contentAxisExtent();
    if (!view || extent <= 0)
        return 0;
    const int pages = int(std::ceil(contentAxisLength(view) / extent));
    if (pages <= 0)
        return 0;
    return qBound(0, currentPageItemNumber() * 100 / pages, 100);
}

double BookReaderCenter::bookProgress() const
{
    return m_totalPages == 0 ? 0.0 : double(m_currentPageNumber * 100 / m_totalPages);
}

void BookReaderCenter::keepPageOffsetRate()
{
    auto *page = m_currentPageNumber >= 1 ? qobject_cast<BookReaderPage *>(m_collectionView->cellForItem(m_currentPageNumber - 1)) : nullptr;
    BookReaderWebView *view = page ? page->readerWebView() : nullptr;
    if (!view || !page->isLoaded() || page->pageNumber != m_currentPageNumber)
        return;
    const qreal length = contentAxisLength(view);
    const qreal offset = contentAxisOffset(view);
    if (length <= 0 || offset <= 0)
        return;
    m_pageOffsetRate = offset / length;
    // The passage the page told for this place, when it has: found again in a page laid out
    // anew, rather than the share.
    const bool told = m_toldPassage && m_toldPassage->page == page && m_toldPassage->load == page->loadGeneration()
                   && m_toldPassage->offset == view->contentOffset();
    startRestore(m_currentPageNumber, offset, told ? std::nullopt : std::optional<qreal>(m_pageOffsetRate));
    m_pendingRestore->keptPage = page;
    m_pendingRestore->keptOnLoad = page->loadGeneration();
    if (told) {
        m_pendingRestore->storedPassage = m_toldPassage->passage;
        m_pendingRestore->placeDecided = true;
        m_pendingRestore->byPassage = true;
    }
}

void BookReaderCenter::setScrollDirection(BookReaderScrollDirection direction)
{
    BookReaderConfig *config = readerConfig();
    BookReaderWebView *view = m_currentPage ? m_currentPage->readerWebView() : nullptr;
    if (!config || !view)
        return;
    // A direction laid out as the one shown (reading downwards chosen over the configuration's
    // own downward reading, as the fonts menu does when it first opens) leaves the pages as they
    // are: shown anew, the chapter would load again while the crew goes on in the menu, and a
    // text size chosen meanwhile would go with the page being replaced, the place with it.
    if (BookReaderScrollDirections::laysOutAlike(config->scrollDirection, direction)) {
        config->scrollDirection = direction;
        return;
    }
    const qreal length = contentAxisLength(view);
    m_pageOffsetRate = length > 0 ? contentAxisOffset(view) / length : 0;
    config->scrollDirection = direction;
    // Sideways paging has no scrubber: one shown from the last scroll goes.
    if (m_scrubber && direction == BookReaderScrollDirection::horizontal && m_scrubber->visible) {
        m_scrubber->cancelHide();
        m_scrubber->hide();
    }
    // The pages in view take the new overflow rule and show their chapters anew; the current one
    // goes back to the same share of its content as it grows.
    // A stored place still on its way (the book opens in the stored layout) is found again by
    // its passage in the new layout: the share of a page not yet there says nothing of it.
    const std::optional<qint64> storedPassage = m_pendingRestore && m_pendingRestore->pageNumber == m_currentPageNumber
                                                        && !m_pendingRestore->reached
                                                    ? m_pendingRestore->storedPassage
                                                    : std::nullopt;
    startRestore(m_currentPageNumber, 0, storedPassage ? std::nullopt : std::optional<qreal>(m_pageOffsetRate));
    if (storedPassage) {
        m_pendingRestore->storedPassage = storedPassage;
        m_pendingRestore->placeDecided = true;
        m_pendingRestore->byPassage = true;
    }
    m_collectionView->reloadData();
}

void BookReaderCenter::applyNightMode(bool nightMode, const QColor &collectionBackground, std::function<void()> done)
{
    Q_UNUSED(nightMode);
    applyBackground(collectionBackground);
    // The bar follows at once, shown or hidden as it is (a menu over the reader may be up).
    applyNavBarColors();
    if (m_pageIndicator)
        m_pageIndicator->reloadColors();
    if (m_scrubber)
        m_scrubber->updateColors();
    if (done)
        done();
}

void BookReaderCenter::presentAddHighlightNote(const Highlight &highlight, bool edit)
{
    Q_EMIT addHighlightNoteRequested(highlight, edit);
    BookReader *reader = bookReader();
    BookReaderConfig *config = readerConfig();
    if (!reader || !config || m_noteEditor)
        return;
    auto *editor = new BookReaderAddHighlightNote(highlight, reader, config);
    editor->isEditHighlight = edit;
    presentReaderSheet(editor, reader->nightMode() ? config->nightModeBackground : QColor(Qt::white), QStringLiteral("bookReaderNoteSheet"), true);
    m_noteEditor = editor;
}

void BookReaderCenter::presentQuoteShare(const QString &text)
{
    Q_EMIT quoteShareRequested(text);
    BookReader *reader = bookReader();
    BookReaderConfig *config = readerConfig();
    if (!reader || !config || m_quoteShare)
        return;
    auto *quote = new BookReaderQuoteShare(text, config, reader, m_container ? m_container->book() : BRBookRef());
    const QColor bar = reader->nightMode() ? config->nightModeNavBackground : config->daysModeNavBackground;
    presentReaderSheet(quote, bar, QStringLiteral("bookReaderQuoteSheet"), true,
                       QSize(BookReaderQuoteShare::cardWidth + 4, BookReaderQuoteShare::cardWidth + BookReaderQuoteShare::stripHeight + 110));
    m_quoteShare = quote;
}

BookReaderQuoteShare *BookReaderCenter::quoteShare() const { return m_quoteShare; }

void BookReaderCenter::shareHighlight(const QString &text, const QRect &rect)
{
    Q_EMIT highlightShareRequested(text, rect);
    const ShareTexts texts = shareTexts(text, true);
    Q_EMIT shareRequested(texts, rect);
    BookReaderShareSheet::present(texts, m_currentPage ? static_cast<QWidget *>(m_currentPage.data()) : this, rect);
}

void BookReaderCenter::playSelection()
{
    Q_EMIT playSelectionRequested();
    BookReader *reader = bookReader();
    if (auto *player = reader ? dynamic_cast<BookReaderAudioPlayer *>(reader->readerAudioPlayer()) : nullptr)
        player->play();
}

void BookReaderCenter::updatePageIndicator(BookReaderPage *page)
{
    BookReaderWebView *view = page ? page->readerWebView() : nullptr;
    if (!m_pageIndicator || !view)
        return;
    const qreal extent = contentAxisExtent();
    m_pageIndicator->totalPages = extent > 0 ? int(std::ceil(contentAxisLength(view) / extent)) : 0;
    m_pageIndicator->currentPage = extent > 0 ? int(std::ceil(contentAxisOffset(view) / extent)) + 1 : 0;
    m_pageIndicator->reloadPage(m_pageIndicator->currentPage);
}

QRect BookReaderCenter::scrubberFrame() const
{
    BookReaderConfig *config = readerConfig();
    const int top = config && (config->shouldHideNavigationOnTap || config->hideBars) ? 50 : 74;
    // Along the right edge, inside the view.
    return QRect(width() - 40, top, 40, qMax(0, height() - 100));
}
