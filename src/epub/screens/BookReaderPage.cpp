/*
 * Shows one chapter of the book in a web view inside a reusable cell, and decides what becomes of
 * the addresses the page asks for. The container comes in through attach, which makes the web view
 * once; loadChapter then adds the highlights to the markup and starts the load, and loadFinished
 * completes it with scripts and tells the delegate. Taps, selections, narration fragments and
 * links come back as addresses with schemes of their own, and meet in decideNavigation. A
 * generation counter, raised by a new load and by reuse, keeps an old chapter from being reported
 * as loaded.
 */
#include "epub/screens/BookReaderPage.h"

#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/highlights/Highlight.h"
#include "epub/page/BookReaderChapterMarkup.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderFont.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderWebView.h"
#include "epub/util/BRColorHex.h"
#include "epub/screens/BookReaderBrowser.h"
#include "epub/screens/BookReaderCenter.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/web/OVWebView.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QResizeEvent>
#include <QRegularExpression>
#include <QUrlQuery>
#include <cmath>
#include <limits>

BookReaderPage::BookReaderPage(QWidget *parent)
    : OVCollectionViewCell(parent)
{
    setObjectName(QStringLiteral("bookReaderPage"));
    // The timer is started by handleTap, once the page has answered that nothing is selected.
    connect(&m_barToggleTimer, &OVClockTimer::timeout, this, &BookReaderPage::toggleBars);
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, BookReader::needRefreshPageModeNotification(), [this](const OVNotification &) { refreshPageMode(); });
}

BookReaderPage::~BookReaderPage() = default;

BookReader *BookReaderPage::bookReader() const
{
    return m_container ? m_container->bookReader() : nullptr;
}

void BookReaderPage::attach(BookReaderContainer *container)
{
    // The container is stored even when a web view already exists, so a second call changes where
    // the book, centre and player are looked up, while the view keeps the container and folder it
    // was made with.
    m_container = container;
    if (!container || m_webView)
        return;
    m_webView = new BookReaderWebView(container, container->bookFolder(), this);
    m_webView->setGeometry(rect());
    m_webView->loadFinishedHandler = [this](bool ok) { loadFinished(ok); };
    m_webView->navigationHandler = [this](const QString &url) { pageNavigation(url); };
    if (OVWebView *view = m_webView->webView())
        view->setNavigationDecider([this](const OVWebNavigationAction &action) { return decideNavigation(action); });
}

void BookReaderPage::pageNavigation(const QString &url)
{
    // What the page script posts goes the same way as a navigation the page starts; it is
    // never a person's link click.
    decideNavigation(url, OVWebNavigationType::Other);
}

bool BookReaderPage::decideNavigation(const OVWebNavigationAction &action)
{
    // The address is handed over still percent-encoded, because the branches that need plain text
    // decode their own part of it.
    return decideNavigation(action.url.toString(QUrl::FullyEncoded), action.type, action.isMainFrame);
}

// Reads a text such as "/clientX=12&clientY=-3": with both labels cut out it is "12&-3", which
// splits into the point 12, -3. Anything but two whole numbers that fit an int gives no position.
std::optional<QPoint> BookReaderPage::clickPosition(const QString &text)
{
    QString rest = text;
    rest.remove(QStringLiteral("/clientX=")).remove(QStringLiteral("clientY="));
    const QStringList parts = rest.split(QLatin1Char('&'));
    if (parts.size() != 2)
        return std::nullopt;
    // The number parser by itself would put up with blanks around the digits, so the pattern turns
    // down " 12". Parsing into the wider type first lets a value such as 99999999999 be refused by
    // the range check.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    int values[2] = {};
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        const qlonglong value = parts.at(i).toLongLong(&ok);
        if (!whole.match(parts.at(i)).hasMatch() || !ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return std::nullopt;
        values[i] = int(value);
    }
    return QPoint(values[0], values[1]);
}

// Returns true when the view may go on with the load, false when the address has been dealt with
// or refused here. The order of the branches is a rule: the page script's own schemes come first,
// then the book's files, then web addresses, then the configured listeners, and last the links for
// the desktop. A listener therefore cannot take over a scheme claimed further up.
bool BookReaderPage::decideNavigation(const QString &text, OVWebNavigationType type, bool isMainFrame)
{
    // The text as it came: a listener's content may be no valid host.
    const QUrl url(text);
    const int colon = text.indexOf(QLatin1Char(':'));
    const QString scheme = colon > 0 ? text.left(colon).toLower() : QString();
    if (!m_webView || text.isEmpty() || scheme.isEmpty())
        return true;
    // A frame inside the chapter: only the book's own files, and nothing done for it.
    if (!isMainFrame)
        return scheme == QLatin1String("orvanta-book");
    if (scheme == QLatin1String("highlight") || scheme == QLatin1String("highlight-with-note")) {
        // Either this flag being false or menuIsVisible being true makes toggleBars return early,
        // so a bar toggle still waiting in the timer does nothing while the highlight's menu is
        // up.
        shouldShowBar = false;
        // The 3 skips "://": "highlight" has 9 letters, so the rectangle's text begins at index
        // 12.
        const QString rest = QUrl::fromPercentEncoding(text.mid(scheme.size() + 3).toUtf8());
        m_webView->rebuildMenu(true);
        m_webView->setMenuShown(true, BookReaderWebView::rectFromString(rest));
        menuIsVisible = true;
        return false;
    }
    if (scheme == QLatin1String("tap")) {
        handleTap();
        return false;
    }
    if (scheme == QLatin1String("selection")) {
        m_webView->isColors = false;
        m_webView->rebuildMenu(false);
        m_webView->setMenuShown(true, BookReaderWebView::rectFromString(QUrl::fromPercentEncoding(text.mid(scheme.size() + 3).toUtf8())));
        return false;
    }
    if (scheme == QLatin1String("play-audio")) {
        // A tap on a fragment of the narration plays from there, in the current chapter. A book
        // without narration has no fragments: a tap on one of its elements plays nothing.
        const QString fragmentID = QUrl::fromPercentEncoding(text.toUtf8()).mid(int(qstrlen("play-audio://")));
        // The delegate hears of the tap for any book; only the playback below depends on the book
        // having narration.
        if (delegate)
            delegate->pageNavigation(this, QUrl::fromPercentEncoding(text.toUtf8()));
        const BRBookRef book = m_container ? m_container->book() : BRBookRef();
        BookReaderCenter *center = m_container ? m_container->center() : nullptr;
        const BRResourceRef resource = center ? center->currentTocResource() : BRResourceRef();
        if (BookReaderAudioPlayer *player = m_container ? m_container->audioPlayer() : nullptr; player && book && book->hasAudio())
            player->playMediaOverlay(resource && resource->href ? *resource->href : QString(), fragmentID);
        return false;
    }
    // The book's own files: an anchor of this chapter scrolls, another chapter of the book
    // opens (at its anchor); the view itself never loads a raw book file into the page.
    if (scheme == QLatin1String("orvanta-book") && url.path().endsWith(QStringLiteral("/orvantaHTMLContent.html"))) {
        // With a fragment the page scrolls and the load is refused. Without one, the load goes on
        // only when the address names this cell's page: on page 4, "page=4" passes and "page=3" is
        // stopped.
        if (url.hasFragment())
            scrollTo(url.fragment());
        return !url.hasFragment() && QUrlQuery(url).queryItemValue(QStringLiteral("page")) == QString::number(pageNumber.value_or(0));
    }
    if (scheme == QLatin1String("orvanta-book")) {
        const BRBookRef book = m_container ? m_container->book() : BRBookRef();
        BookReaderCenter *center = m_container ? m_container->center() : nullptr;
        // The path inside the book, after the view's token.
        const QString inBook = url.path().section(QLatin1Char('/'), 2);
        if (book && center) {
            const QList<Spine> &spine = book->spine.spineReferences;
            for (int i = 0; i < spine.size(); ++i) {
                // The link is matched against the end of the chapter's full path. For
                // "/token/text/ch2.xhtml" that end is "/text/ch2.xhtml"; the slash in front keeps
                // "ch2.xhtml" from matching a file called "branch2.xhtml". Spine entries without a
                // resource or a path are passed over.
                const BRResourceRef resource = spine.at(i).resource;
                if (!resource || !resource->fullHref || !QFileInfo(*resource->fullHref).absoluteFilePath().endsWith(QLatin1Char('/') + inBook))
                    continue;
                const QString fragment = url.fragment();
                // Spine entries count from 0 and pages from 1, so entry 3 is page 4. A link to the
                // chapter already shown, without an anchor, moves nothing.
                if (i + 1 == pageNumber.value_or(0)) {
                    if (!fragment.isEmpty())
                        scrollTo(fragment);
                } else {
                    // The anchor waits until the other chapter's page has loaded.
                    center->changePage(i + 1, fragment, true);
                }
                break;
            }
        }
        // Refused as well when no chapter matched, or when the book or the centre is absent.
        return false;
    }
    const bool byClick = type == OVWebNavigationType::LinkActivated;
    // The test takes in "https" too. A web address is not loaded into the chapter: a click opens
    // it in the browser over the centre, and a navigation the page began by itself is dropped.
    if (scheme.contains(QLatin1String("http")) && text != QLatin1String("about:blank")) {
        if (byClick && m_container && m_container->center())
            BookReaderBrowser::present(url, m_container->readerConfig(), m_container->center());
        return false;
    }
    if (BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr) {
        bool listened = false;
        // The loop does not stop at the first match, so two listeners sharing a scheme both get
        // the click. An address without a readable click position counts as not listened to and
        // goes on to the checks below.
        for (const ClassBasedOnClickListener &listener : config->classBasedOnClickListeners) {
            if (listener.schemeName.toLower() != scheme)
                continue;
            const int at = text.indexOf(QStringLiteral("/clientX="));
            if (at < 0)
                continue;
            const std::optional<QPoint> position = clickPosition(text.mid(at));
            if (!position)
                continue;
            QString content = text.left(at);
            content.remove(text.left(colon) + QStringLiteral("://"));
            if (listener.onClickAction)
                listener.onClickAction(QUrl::fromPercentEncoding(content.toUtf8()), *position);
            // Set even for a listener without an action, so its address is still held back from
            // the desktop.
            listened = true;
        }
        if (listened)
            return false;
    }
    // Only a person's click on a link leaves for the desktop, and never to the app's own
    // pages, a file, or a page made of the link itself.
    static const QStringList neverOut{QStringLiteral("orvanta"), QStringLiteral("file"), QStringLiteral("data"), QStringLiteral("javascript"),
                                      QStringLiteral("about"), QStringLiteral("blob"), QStringLiteral("filesystem")};
    // The scheme is already in lower case, so "FILE:" is caught by the list too. A scheme the
    // desktop cannot open falls through to the view.
    if (byClick && !neverOut.contains(scheme) && OVURLOpener::canOpenURL(url)) {
        OVURLOpener::openURL(url);
        return false;
    }
    // Left to the view, which loads nothing but the book's own files.
    return true;
}

// Visible bars are hidden at once when the configuration allows it. Hidden ones take a longer way:
// the page is asked for its selection, the answer starts the timer, and the timer runs toggleBars.
void BookReaderPage::handleTap()
{
    BookReaderCenter *center = m_container ? m_container->center() : nullptr;
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    if (!center || !m_webView)
        return;
    if (center->areBarsHidden()) {
        // A tap that ends a selection leaves the bars alone.
        QPointer<BookReaderPage> guarded(this);
        // The answer can come after this call has returned and the cell has gone, so the callback
        // holds the page through a guarded pointer.
        m_webView->runScript(QStringLiteral("getSelectedText()"), [guarded](const QString &selected) {
            if (!guarded || !selected.isEmpty())
                return;
            // The wait gives a highlight's address time to arrive and set the flags that
            // toggleBars reads.
            guarded->m_barToggleTimer.start(barToggleDelayMs);
        });
        return;
    }
    if (config && config->shouldHideNavigationOnTap) {
        center->setBarsHidden(true);
        // Cleared along with the bars, or a highlight menu shown earlier would keep the next tap
        // from bringing them back.
        menuIsVisible = false;
    }
}

// Judges everything at the moment the timer fires, not when the tap came: a menu opened in between
// stops it, and the bars are turned round from the state they have now.
void BookReaderPage::toggleBars()
{
    BookReaderCenter *center = m_container ? m_container->center() : nullptr;
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    if (!shouldShowBar || menuIsVisible || !center || !config || !config->shouldHideNavigationOnTap)
        return;
    const bool hidden = center->areBarsHidden();
    if (hidden)
        center->configureNavBar();
    center->setBarsHidden(!hidden);
}

void BookReaderPage::scrollTo(const QString &anchor, bool animated)
{
    if (!m_webView || anchor.isEmpty())
        return;
    const bool horizontal = m_webView->readsAlongX();
    QPointer<BookReaderPage> guarded(this);
    m_webView->runScript(QStringLiteral("String(getAnchorOffset(%1, %2))").arg(BookReaderWebView::scriptString(anchor), horizontal ? QStringLiteral("true") : QStringLiteral("false")),
                         [guarded, animated](const QString &answer) {
                             bool ok = false;
                             double offset = answer.toDouble(&ok);
                             if (!guarded || !ok || !std::isfinite(offset))
                                 return;
                             // The script's x of a page that goes on leftwards runs below 0.
                             if (guarded->m_webView && guarded->m_webView->goesOnLeftwards())
                                 offset = -offset;
                             // On a page that goes on leftwards an x of -800 has become 800 by
                             // now. A value still below 0 is held at 0.
                             guarded->scrollTo(qMax(0.0, offset), animated);
                         });
}

BookReaderWebViewHost *BookReaderPage::webView() const
{
    return m_webView;
}

// The store is asked again for each load, so highlights added or removed since the last one are
// taken into account. The book's id is its file name without the last extension, "vol.1.epub"
// giving "vol.1". Without a book, its name or a configuration the markup goes back unchanged.
QString BookReaderPage::insertingHighlights(const QString &html) const
{
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    if (!book || !book->name || !m_container->readerConfig())
        return html;
    const QString bookId = QFileInfo(*book->name).completeBaseName();
    const QList<Highlight> highlights = Highlight::allByBookId(*m_container->readerConfig(), bookId, pageNumber ? std::optional<qint64>(*pageNumber) : std::nullopt);
    return BookReaderChapterMarkup::insertingHighlights(html, highlights);
}

// The loaded flag and the generation change before the delegate is told and the load begins, so a
// load ending from then on is judged as the new chapter's. The page number must be set before the
// call: the highlights, the view's load and the check in loadFinished all use it. Returns false
// without a web view, otherwise the view's own answer.
bool BookReaderPage::loadChapter(const QString &html, const QString &chapterFilePath)
{
    if (!m_webView)
        return false;
    m_loaded = false;
    ++m_loadGeneration;
    m_chapterFilePath = chapterFilePath;
    if (delegate)
        delegate->pageWillLoad(this);
    return m_webView->loadChapterMarkup(chapterFilePath, insertingHighlights(html), pageNumber.value_or(0));
}

void BookReaderPage::loadFinished(bool ok)
{
    // A navigation the view refused ends as a failed load too; only the chapter's own load
    // counts, and only once.
    if (!ok || m_loaded || m_chapterFilePath.isEmpty() || !m_webView || !m_webView->webView())
        return;
    // An earlier chapter of this cell, still ending, is not the one asked for.
    const QString shownPage = QUrlQuery(m_webView->webView()->url()).queryItemValue(QStringLiteral("page"));
    if (shownPage != QString::number(pageNumber.value_or(0)))
        return;
    m_loaded = true;
    // A load brings a new document without the listeners added to the last one, so they are
    // installed again.
    installClickListeners();
    refreshPageMode();
    // The chapter's markup carries the look chosen when its load began; one chosen since (a text
    // size set in the fonts menu while a new layout loads the chapter again) went to the page this
    // one replaced, and is the one to show.
    if (BookReader *reader = bookReader())
        m_webView->runScript(QStringLiteral("(function (shown) { if (!window.setFontSize) { return; }"
                                            " if (!shown.contains('%1')) { setFontName('%1'); }"
                                            " if (!shown.contains('%2')) { setFontSize('%2'); }"
                                            " if (shown.contains('nightMode') !== %3) { nightMode(%3); } })(document.documentElement.classList)")
                                 .arg(BookReaderFonts::cssClass(reader->currentFont()), BookReaderFonts::cssClass(reader->currentFontSize()),
                                      reader->nightMode() ? QStringLiteral("true") : QStringLiteral("false")));
    if (BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr) {
        const BRBookRef book = m_container->book();
        if (config->enableTTS && book && !book->hasAudio()) {
            // Asked for before resumeSpeech below, so that the sentences are marked in the page
            // when the player goes on. A book with narration of its own skips both.
            m_webView->runScript(QStringLiteral("wrappingSentencesWithinPTags()"));
            // Reading aloud goes on in the chapter that has come (a neighbour loading meanwhile
            // does not interrupt the sentence being read).
            BookReaderCenter *center = m_container->center();
            BookReaderAudioPlayer *player = m_container->audioPlayer();
            if (player && player->playing && center && center->currentPageNumber() == pageNumber.value_or(0))
                player->resumeSpeech();
        }
        m_webView->runScript(QStringLiteral("setMediaOverlayStyleColors(%1, %2)")
                                 .arg(BookReaderWebView::scriptString(BRColorHex::hexString(config->mediaOverlayColor(), false)),
                                      BookReaderWebView::scriptString(BRColorHex::hexString(BRColorHex::highlightTint(config->mediaOverlayColor()), false))));
    }
    // The number is copied now and compared when the answer comes. If this is load 5 and load 6
    // has begun meanwhile, the two differ and pageDidLoad is not sent for load 5.
    const int generation = m_loadGeneration;
    m_webView->runScript(QStringLiteral("getLineFlow()"), [this, generation](const QString &flow) {
        // A later chapter given to this cell meanwhile has its own load.
        if (generation != m_loadGeneration)
            return;
        // The flow is set before the delegate is told, because a scroll made from pageDidLoad asks
        // the view which way it reads. Any answer but "-1" and "1", an empty one included, counts
        // as downwards.
        if (m_webView)
            m_webView->setLineFlow(flow == QLatin1String("-1")  ? BookReaderWebView::LineFlow::leftwards
                                   : flow == QLatin1String("1") ? BookReaderWebView::LineFlow::rightwards
                                                                : BookReaderWebView::LineFlow::downwards);
        if (delegate)
            delegate->pageDidLoad(this);
    });
}

void BookReaderPage::installClickListeners()
{
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    if (!config || !m_webView)
        return;
    for (const ClassBasedOnClickListener &listener : config->classBasedOnClickListeners) {
        // The last argument travels as the text "true" or "false", not as a script boolean.
        m_webView->runScript(QStringLiteral("addClassBasedOnClickListener(%1, %2, %3, %4)")
                                 .arg(BookReaderWebView::scriptString(listener.schemeName), BookReaderWebView::scriptString(listener.querySelector),
                                      BookReaderWebView::scriptString(listener.attributeName),
                                      BookReaderWebView::scriptString(listener.selectAll ? QStringLiteral("true") : QStringLiteral("false"))));
    }
}

// Runs after a finished load and whenever the refresh notification arrives, which may be before
// there is a container or a web view. White stands in by day, and by night when no valid night
// colour is configured. Cell and web view get the same colour, so no other one shows around the
// chapter.
void BookReaderPage::refreshPageMode()
{
    BookReader *reader = bookReader();
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    const bool night = reader && reader->nightMode();
    const QColor background = night && config && config->nightModeBackground.isValid() ? config->nightModeBackground : QColor(Qt::white);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    if (m_webView && m_webView->webView())
        m_webView->webView()->setBackgroundColor(background);
}

void BookReaderPage::scrollTo(qreal offset, bool animated)
{
    Q_UNUSED(animated);
    if (!m_webView)
        return;
    // The single number is an x when the chapter reads along x and a y otherwise; the other
    // coordinate goes to 0.
    m_webView->setContentOffset(m_webView->readsAlongX() ? QPointF(offset, 0) : QPointF(0, offset));
}

void BookReaderPage::scrollToEnd()
{
    if (!m_webView)
        return;
    // A mirrored page's end in the engine's terms is where its chapter starts.
    if (m_webView->isMirrored()) {
        m_webView->setContentOffset(QPointF(0, 0));
        return;
    }
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    // With no configuration the chapter is taken to scroll vertically.
    const bool sideways = config && BookReaderScrollDirections::collectionScrollsHorizontally(config->scrollDirection);
    const QSizeF content = m_webView->contentSize();
    const QSizeF bounds = m_webView->size();
    // The end is the content's length less the visible length: 3000 in a view of 800 gives 2200. A
    // chapter shorter than the view gives a negative value and is left where it is.
    const qreal along = sideways ? content.width() - bounds.width() : content.height() - bounds.height();
    if (along < 0)
        return;
    m_webView->setContentOffset(sideways ? QPointF(along, 0) : QPointF(0, along));
}

void BookReaderPage::prepareForReuse()
{
    // A line flow answer still on its way for the old chapter no longer matches and is ignored.
    // With the page number empty the comparisons fall back to 0, which no chapter has, since pages
    // count from 1.
    ++m_loadGeneration;
    m_loaded = false;
    pageNumber.reset();
}

void BookReaderPage::resizeEvent(QResizeEvent *event)
{
    OVCollectionViewCell::resizeEvent(event);
    // A resize can come before attach has made the web view. Nothing is lost then, as attach gives
    // the new view the cell's rectangle of that moment.
    if (m_webView) {
        m_webView->applyScrollDirection();
        m_webView->setGeometry(rect());
    }
}
