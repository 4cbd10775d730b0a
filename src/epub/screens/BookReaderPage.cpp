#include "epub/screens/BookReaderPage.h"

#include "epub/highlights/Highlight.h"
#include "epub/page/BookReaderChapterMarkup.h"
#include "epub/reader/BookReader.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderWebView.h"
#include "epub/util/BRColorHex.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QResizeEvent>
#include <QUrlQuery>

namespace {

// A text as a script string literal: nothing in it can end the literal or the call.
QString pageScriptString(const QString &text)
{
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return json.mid(1, json.size() - 2);
}

}

BookReaderPage::BookReaderPage(QWidget *parent)
    : OVCollectionViewCell(parent)
{
    setObjectName(QStringLiteral("bookReaderPage"));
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
    m_container = container;
    if (!container || m_webView)
        return;
    m_webView = new BookReaderWebView(container, container->bookFolder(), this);
    m_webView->setGeometry(rect());
    m_webView->loadFinishedHandler = [this](bool ok) { loadFinished(ok); };
    m_webView->navigationHandler = [this](const QString &url) { pageNavigation(url); };
}

void BookReaderPage::pageNavigation(const QString &url)
{
    // The reader's menus: a selection that ended (or a right click on one), and a tap on a
    // stored highlight.
    const QString scheme = url.section(QStringLiteral("://"), 0, 0);
    const QString rest = QUrl::fromPercentEncoding(url.section(QStringLiteral("://"), 1).toUtf8());
    if (scheme == QLatin1String("selection")) {
        m_webView->isColors = false;
        m_webView->rebuildMenu(false);
        m_webView->setMenuShown(true, BookReaderWebView::rectFromString(rest));
        return;
    }
    if (scheme == QLatin1String("highlight") || scheme == QLatin1String("highlight-with-note")) {
        shouldShowBar = false;
        m_webView->rebuildMenu(true);
        m_webView->setMenuShown(true, BookReaderWebView::rectFromString(rest));
        menuIsVisible = true;
        return;
    }
    if (delegate)
        delegate->pageNavigation(this, url);
}

BookReaderWebViewHost *BookReaderPage::webView() const
{
    return m_webView;
}

QString BookReaderPage::insertingHighlights(const QString &html) const
{
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    if (!book || !book->name || !m_container->readerConfig())
        return html;
    const QString bookId = QFileInfo(*book->name).completeBaseName();
    const QList<Highlight> highlights = Highlight::allByBookId(*m_container->readerConfig(), bookId, pageNumber ? std::optional<qint64>(*pageNumber) : std::nullopt);
    return BookReaderChapterMarkup::insertingHighlights(html, highlights);
}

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
    installClickListeners();
    refreshPageMode();
    if (BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr) {
        const BRBookRef book = m_container->book();
        if (config->enableTTS && book && !book->hasAudio())
            m_webView->runScript(QStringLiteral("wrappingSentencesWithinPTags()"));
        m_webView->runScript(QStringLiteral("setMediaOverlayStyleColors(%1, %2)")
                                 .arg(pageScriptString(BRColorHex::hexString(config->mediaOverlayColor(), false)),
                                      pageScriptString(BRColorHex::hexString(BRColorHex::highlightTint(config->mediaOverlayColor()), false))));
    }
    const int generation = m_loadGeneration;
    m_webView->runScript(QStringLiteral("document.readyState"), [this, generation](const QString &) {
        // A later chapter given to this cell meanwhile has its own load.
        if (generation == m_loadGeneration && delegate)
            delegate->pageDidLoad(this);
    });
}

void BookReaderPage::installClickListeners()
{
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    if (!config || !m_webView)
        return;
    for (const ClassBasedOnClickListener &listener : config->classBasedOnClickListeners) {
        m_webView->runScript(QStringLiteral("addClassBasedOnClickListener(%1, %2, %3, %4)")
                                 .arg(pageScriptString(listener.schemeName), pageScriptString(listener.querySelector),
                                      pageScriptString(listener.attributeName),
                                      pageScriptString(listener.selectAll ? QStringLiteral("true") : QStringLiteral("false"))));
    }
}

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
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    const bool horizontal = config && config->scrollDirection == BookReaderScrollDirection::horizontal;
    m_webView->setContentOffset(horizontal ? QPointF(offset, 0) : QPointF(0, offset));
}

void BookReaderPage::scrollToEnd()
{
    if (!m_webView)
        return;
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    const bool sideways = config && BookReaderScrollDirections::collectionScrollsHorizontally(config->scrollDirection);
    const QSizeF content = m_webView->contentSize();
    const QSizeF bounds = m_webView->size();
    const qreal along = sideways ? content.width() - bounds.width() : content.height() - bounds.height();
    if (along < 0)
        return;
    m_webView->setContentOffset(sideways ? QPointF(along, 0) : QPointF(0, along));
}

void BookReaderPage::prepareForReuse()
{
    ++m_loadGeneration;
    m_loaded = false;
    pageNumber.reset();
}

void BookReaderPage::resizeEvent(QResizeEvent *event)
{
    OVCollectionViewCell::resizeEvent(event);
    if (m_webView) {
        m_webView->applyScrollDirection();
        m_webView->setGeometry(rect());
    }
}
