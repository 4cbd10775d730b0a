/*
 * Wraps one chapter's web view in a widget and turns choices in a selection menu into page scripts
 * and stored highlights. Calls into the page go through runScript, whose answers come back later
 * as text, so the completions hold a QPointer to the view and look up the container's objects
 * again. Scripts are kept in m_scripts as well as in the engine, which lets a change of scroll
 * direction swap its layout rules without losing the others. Offsets along x are turned round for
 * chapters that go on leftwards, so callers count from the chapter's start. The menu works from
 * shared state: rebuildMenu chooses the current menu, setMenuShown and showMenuAt put it up, and
 * m_menuRect remembers where.
 */
#include "epub/screens/BookReaderWebView.h"

#include "epub/highlights/Highlight.h"
#include "epub/reader/BookReader.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "core/OVLocalized.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "ui/OVAlertController.h"

#include <QAction>
#include <cmath>
#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>

namespace {

// Gives script values one text form. A string passes through as it is, while a list or map becomes
// compact JSON, so bookReaderFirstObject can read a highlight answer whether the page returned
// JSON text or a real array.
QString bookReaderAnswerText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    // Seventeen significant digits are enough to read the same double back from the text, and the
    // 'g' form drops trailing zeros.
    if (type == QMetaType::Double) {
        // 3.0 reads "3", as the page's own String(3) would.
        return QString::number(value.toDouble(), 'g', 17);
    }
    return value.toString();
}

// The first object of a JSON array answer, as the page's highlight calls give it.
QJsonObject bookReaderFirstObject(const QString &answer)
{
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8());
    // Text that is not JSON, another kind of document and an empty array all end here. A first
    // element that is no object gives an empty object below, so callers test the fields they need
    // instead of a separate error.
    if (!document.isArray() || document.array().isEmpty())
        return {};
    return document.array().first().toObject();
}

}

// The menu and its actions are made before the web view, because the constructor returns early
// when the web module fails. Such a view still has a valid m_menu and actions, which visibleMenu
// and setMenuShown use without a null check.
BookReaderWebView::BookReaderWebView(BookReaderContainer *container, const QString &bookFolder, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_bookFolder(bookFolder)
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("bookReaderSelectionMenu"));
    // Supplies the menu titles when there is no container or configuration. Titles are read once,
    // here; a configuration changed later does not rename the actions.
    BookReaderConfig fallback{QString()};
    const BookReaderConfig &config = m_container && m_container->readerConfig() ? *m_container->readerConfig() : fallback;
    m_playAudioItem = makeItem(QStringLiteral("playAudioItem"), config.localizedPlayMenu, [this] { play(); });
    m_highlightItem = makeItem(QStringLiteral("highlightItem"), config.localizedHighlightMenu, [this] { highlight(); });
    m_highlightNoteItem = makeItem(QStringLiteral("highlightNoteItem"), config.localizedHighlightNote, [this] { highlightWithNote(); });
    m_editNoteItem = makeItem(QStringLiteral("editNoteItem"), config.localizedHighlightNote, [this] { updateHighlightNote(); });
    // isColors has to be set before rebuildMenu, which reads it to choose the colour menu. The
    // popup has closed by the time its item acts, so the menu is shown again explicitly, at the
    // rectangle it was last shown for.
    m_colorsItem = makeItem(QStringLiteral("colorsItem"), OVLocalizedString("Colours"), [this] {
        isColors = true;
        rebuildMenu(false);
        showMenuAt(m_menuRect);
    });
    m_shareItem = makeItem(QStringLiteral("shareItem"), config.localizedShare, [this] { share(); });
    m_removeItem = makeItem(QStringLiteral("removeItem"), OVLocalizedString("Remove"), [this] { removeHighlight(); });
    const QString styleNames[] = {QStringLiteral("yellowItem"), QStringLiteral("greenItem"), QStringLiteral("blueItem"),
                                  QStringLiteral("pinkItem"), QStringLiteral("underlineItem")};
    // The style number indexes styleNames, so the constants from yellow to underline must stay
    // within 0 to 4 and in the array's order. The captured number is what applyHighlightStyle
    // later gives to the page and the store.
    for (int style = HighlightStyle::yellow; style <= HighlightStyle::underline; ++style)
        m_styleItems << makeItem(styleNames[style], QString(), [this, style] { applyHighlightStyle(style); }, HighlightStyle::color(style, false));

    OVError error;
    m_view = OVOnDemandModule::create<OVWebView>(&error);
    // From here on m_view may stay null for the object's whole life, so every method that uses it
    // has to check it first.
    if (!m_view) {
        qWarning("The chapter's web view could not be made: %s", qPrintable(error.text()));
        return;
    }
    QWidget *shown = m_view->widget();
    shown->setParent(this);
    shown->setGeometry(rect());
    m_view->setBookFolder(m_bookFolder);
    m_view->addScriptMessageHandler(this, navigationHandlerName());
    install(BookReaderScript::styleScript());
    install(BookReaderScript::bridgeScript());
    // No scroll indicators over the chapter: its overflow rule would otherwise show both bars.
    install(BookReaderScript{BookReaderScript::styleInjectionSource(QStringLiteral("::-webkit-scrollbar{display:none}")),
                             BookReaderScript::InjectionTime::atDocumentEnd, true});
    // The lambda looks at loadFinishedHandler when a load ends, not now, so the owner can set or
    // replace it after construction.
    m_view->setLoadFinishedHandler([this](bool ok) {
        if (loadFinishedHandler)
            loadFinishedHandler(ok);
    });
    m_view->setScrollPositionChangedHandler([this](const QPointF &position) { Q_EMIT contentOffsetChanged(position); });
    m_view->setContentsSizeChangedHandler([this](const QSizeF &size) { Q_EMIT contentSizeChanged(size); });
}

BookReaderWebView::~BookReaderWebView()
{
    // m_view is a member and outlives this body. Its handlers capture this, so they are taken off
    // first; otherwise a call during the engine's teardown could reach a view that is already
    // being destroyed.
    if (m_view) {
        m_view->removeScriptMessageHandler(navigationHandlerName());
        m_view->setLoadFinishedHandler(nullptr);
        m_view->setScrollPositionChangedHandler(nullptr);
        m_view->setContentsSizeChangedHandler(nullptr);
    }
}

void BookReaderWebView::runScript(const QString &script, std::function<void(const QString &answer)> completion)
{
    // Without a web view the completion is dropped, not called with an empty answer. Callers must
    // not leave work in it that has to happen in any case.
    if (!m_view)
        return;
    // The web view calls nothing after it is gone, and it goes with this view.
    m_view->evaluateJavaScript(script, [completion = std::move(completion)](const QVariant &value) {
        if (!completion)
            return;
        const QString text = bookReaderAnswerText(value);
        // An empty text becomes a null one, so isNull and isEmpty mean the same to a completion.
        completion(text.isEmpty() ? QString() : text);
    });
}

bool BookReaderWebView::isMirrored() const
{
    BookReader *reader = m_container ? m_container->bookReader() : nullptr;
    return reader && scrollDirection() == BookReaderScrollDirection::horizontal && reader->isRightToLeft();
}

BookReaderWebView::LineFlow BookReaderWebView::lineFlow() const
{
    // Sideways paging overrides the flow the page reported: m_lineFlow keeps its value but counts
    // only in the other directions.
    return scrollDirection() == BookReaderScrollDirection::horizontal ? LineFlow::downwards : m_lineFlow;
}

bool BookReaderWebView::readsAlongX() const
{
    return scrollDirection() == BookReaderScrollDirection::horizontal || lineFlow() != LineFlow::downwards;
}

bool BookReaderWebView::goesOnLeftwards() const
{
    // The two cases exclude each other: isMirrored needs horizontal paging, and under horizontal
    // paging lineFlow answers downwards.
    return isMirrored() || lineFlow() == LineFlow::leftwards;
}

QPointF BookReaderWebView::contentOffset() const
{
    return contentOffset(true);
}

// Converts the engine's position into one counted from the chapter's start. With contents 3000
// wide in a view of 1000, a leftward chapter starts at engine x 2000, which gives 3000 - 1000 -
// 2000 = 0; engine x 1000 gives 1000, one page on. Chapters that go on downwards or rightwards
// keep the engine's position.
QPointF BookReaderWebView::contentOffset(bool snapped) const
{
    if (!m_view)
        return {};
    const QPointF position = m_view->scrollPosition();
    if (!goesOnLeftwards())
        return position;
    // The engine tells the position from the left edge; the chapter starts at the right. Its
    // width may lag a relayout by a few pixels: paged, an offset that close to a whole page is
    // that page.
    qreal x = qMax(0.0, m_view->contentsSize().width() - width() - position.x());
    // Only mirrored pages snap, since a chapter scrolled freely along x may rest anywhere. In a
    // view of 1000, an x of 995 is 5 from page 1000 and becomes 1000; an x of 850 is 150 away,
    // beyond the tenth of a width allowed, and stays 850.
    if (snapped && isMirrored() && width() > 0) {
        const qreal page = std::round(x / width()) * width();
        if (std::abs(x - page) < width() * 0.1)
            x = page;
    }
    return QPointF(x, position.y());
}

QSizeF BookReaderWebView::contentSize() const
{
    return m_view ? m_view->contentsSize() : QSizeF();
}

void BookReaderWebView::setContentOffset(const QPointF &offset)
{
    // A page's script counts the x of a page that goes on leftwards from its start, below 0.
    const qreal x = goesOnLeftwards() ? -offset.x() : offset.x();
    // Through the page's script where it has one, which notes the passage the move shows.
    runScript(QStringLiteral("(window.scrollPageTo || window.scrollTo)(%1, %2)").arg(x).arg(offset.y()));
}

BookReaderScrollDirection BookReaderWebView::scrollDirection() const
{
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    // Without a configuration the chapter is laid out in the default vertical direction.
    return config ? config->scrollDirection : BookReaderScrollDirection::defaultVertical;
}

void BookReaderWebView::applyScrollDirection()
{
    const BookReaderScrollDirection direction = scrollDirection();
    m_pagingEnabled = BookReaderScrollDirections::pagingEnabled(direction);
    m_cssOverflowProperty = BookReaderScrollDirections::pageOverflow(direction);
    QList<BookReaderScript> rules{BookReaderScript::overflowScript(m_cssOverflowProperty)};
    // The pages of a right-to-left book follow each other from right to left, whatever
    // direction its chapters' own markup gives.
    if (isMirrored())
        rules << BookReaderScript{BookReaderScript::styleInjectionSource(QStringLiteral("html{direction:rtl}")), BookReaderScript::InjectionTime::atDocumentEnd, true};
    // Comparing the finished rules, not the direction alone, also catches a change in isMirrored,
    // which depends on the book. When nothing changed, the installed scripts are left untouched.
    if (rules == m_layoutRules)
        return;
    // The rules of one layout at a time: kept after a switch, the columns of sideways paging
    // would hold on in a book switched back to reading downwards.
    if (!m_layoutRules.isEmpty()) {
        // The old rules leave m_scripts first, because that list is then the source for refilling
        // the view: all of the view's scripts are dropped and the remaining ones, such as the
        // style sheet and the bridge, are added again in their order.
        for (const BookReaderScript &rule : std::as_const(m_layoutRules))
            m_scripts.removeAll(rule);
        if (m_view) {
            m_view->removeAllUserScripts();
            for (const BookReaderScript &script : std::as_const(m_scripts))
                m_view->addUserScript(script.source);
        }
    }
    // Remembered so that the next switch knows which entries of m_scripts belong to the layout.
    // The rules themselves go in through install, which updates both the list and the view.
    m_layoutRules = rules;
    for (const BookReaderScript &rule : rules)
        install(rule);
}

void BookReaderWebView::install(const BookReaderScript &script)
{
    // The list is updated first, and also without a web view; the view gets the source only when
    // the list reports the script as installed.
    if (script.install(m_scripts) && m_view)
        m_view->addUserScript(script.source);
}

bool BookReaderWebView::loadChapterMarkup(const QString &chapterFilePath, const QString &html, int pageNumber)
{
    // Reset before the load begins, so that the flow of the previous chapter does not turn the
    // offsets of the new one round. setLineFlow marks the flow as known again.
    m_lineFlow = LineFlow::downwards;
    m_lineFlowKnown = false;
    return m_view && m_view->loadBookPage(chapterFilePath, html, pageNumber);
}

void BookReaderWebView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the engine's widget, so it has to be fitted to this view by hand at each
    // resize.
    if (m_view)
        m_view->widget()->setGeometry(rect());
}

void BookReaderWebView::didReceiveScriptMessage(const OVScriptMessage &message)
{
    // Messages under another name are ignored, as are all of them while no navigationHandler is
    // set; nothing is queued for later.
    if (message.name != navigationHandlerName() || !navigationHandler)
        return;
    const QString url = message.body.toString();
    if (!url.isEmpty())
        navigationHandler(url);
}

// ---- The selection menu

QAction *BookReaderWebView::makeItem(const QString &name, const QString &title, std::function<void()> action, const QColor &swatch)
{
    // The action belongs to the view, not to m_menu. QMenu::clear deletes actions the menu itself
    // owns, and showMenuAt clears the menu each time, so an action parented to the menu would not
    // survive its first rebuild.
    auto *item = new QAction(title, this);
    item->setObjectName(name);
    if (swatch.isValid()) {
        QPixmap image(20, 20);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
        painter.setBrush(swatch);
        painter.drawEllipse(QRectF(1.5, 1.5, 17, 17));
        item->setIcon(QIcon(image));
        // Uses the number of style items made so far as the style, because the item joins
        // m_styleItems only after this call returns. That holds as long as the items are made in
        // style order from 0.
        item->setToolTip(HighlightStyle::cssClass(m_styleItems.size()));
    }
    QPointer<BookReaderWebView> guarded(this);
    connect(item, &QAction::triggered, this, [guarded, action = std::move(action)] {
        if (guarded)
            action();
    });
    return item;
}

BookReaderCenter *BookReaderWebView::readerCenter() const
{
    return m_container ? m_container->center() : nullptr;
}

BookReader *BookReaderWebView::bookReader() const
{
    return m_container ? m_container->bookReader() : nullptr;
}

QList<QAction *> BookReaderWebView::menuItems(Menu menu) const
{
    // The list is put together at each call from the current book and configuration, so Play and
    // Share follow a changed setting the next time a menu shows.
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    const BRBookRef book = m_container ? m_container->book() : BRBookRef();
    switch (menu) {
    case Menu::selection: {
        QList<QAction *> items{m_highlightItem, m_highlightNoteItem};
        if ((book && book->hasAudio()) || (config && config->enableTTS))
            items << m_playAudioItem;
        return items;
    }
    case Menu::highlightOptions: {
        QList<QAction *> items{m_colorsItem, m_editNoteItem, m_removeItem};
        if (config && config->allowSharing)
            items << m_shareItem;
        return items;
    }
    case Menu::colors:
        return m_styleItems;
    case Menu::none:
        break;
    }
    return {};
}

QMenu *BookReaderWebView::visibleMenu() const
{
    return m_menu->isVisible() ? m_menu : nullptr;
}

void BookReaderWebView::rebuildMenu(bool forHighlight)
{
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    // A configuration that turns the reader's menu off leaves the current menu as it was. With no
    // configuration at all, the choice below still takes place.
    if (config && !config->useReaderMenuController)
        return;
    isShare = forHighlight;
    // A tapped highlight takes precedence over the colour state: with forHighlight true, isColors
    // is not looked at.
    const Menu menu = forHighlight ? Menu::highlightOptions : isColors ? Menu::colors : Menu::selection;
    if (forHighlight)
        isShare = false;
    const Menu before = m_currentMenu;
    m_currentMenu = menu;
    // Another menu was up: the new one takes its place.
    if (before != Menu::none && before != menu && m_menu->isVisible()) {
        showMenuAt(m_menuRect);
        m_isFirstCall = false;
    }
}

void BookReaderWebView::installDefaultMenu()
{
    // Works once at most, and not at all after rebuildMenu has replaced a visible menu, so a menu
    // chosen there is not overwritten by the default.
    if (!m_isFirstCall)
        return;
    m_currentMenu = isColors ? Menu::colors : Menu::selection;
    m_isFirstCall = false;
}

void BookReaderWebView::setMenuShown(bool shown, const QRect &rect)
{
    // Hidden in both cases, so a menu still up from an earlier selection cannot stay at its old
    // place. m_currentMenu is kept, which is why callers run rebuildMenu first when they want
    // another menu.
    m_menu->hide();
    if (!shown) {
        isShare = false;
        isColors = false;
        return;
    }
    // An empty rectangle is refused only at the origin, which is what QRect() and a text
    // rectFromString cannot read give. A zero-sized rectangle at 40,120 still has a place, and the
    // menu shows there.
    if (rect.isEmpty() && rect.topLeft().isNull())
        return;
    showMenuAt(rect);
}

void BookReaderWebView::showMenuAt(const QRect &rect)
{
    // Kept for later steps that have no rectangle of their own: the colour menu reopens here and
    // share takes it as its anchor.
    m_menuRect = rect;
    m_menu->hide();
    m_menu->clear();
    m_menu->addActions(menuItems(m_currentMenu));
    if (m_menu->actions().isEmpty())
        return;
    // Below the selection, centred on it, inside the page.
    const QSize size = m_menu->sizeHint();
    const QRect inside = this->rect();
    // In a view 400 wide, a menu 160 wide for a selection centred at 369 would start at 289, but
    // the upper bound 399 - 160 = 239 moves it left. The inner qMax keeps that bound from falling
    // below the lower one when the menu is wider than the view; the menu then starts at the left
    // edge.
    const int x = qBound(inside.left(), rect.center().x() - size.width() / 2, qMax(inside.left(), inside.right() - size.width()));
    // Goes above the selection when there is no room below. In a view 600 high, a selection from
    // 500 to 519 and a menu 200 high would need 519 + 6 + 200 = 725, past 599, so y becomes 500 -
    // 6 - 200 = 294.
    const int y = rect.bottom() + 6 + size.height() <= inside.bottom() ? rect.bottom() + 6 : qMax(inside.top(), rect.top() - 6 - size.height());
    m_menu->popup(mapToGlobal(QPoint(x, y)));
}

QString BookReaderWebView::scriptString(const QString &text)
{
    // The text is wrapped in an array because a JSON document holds an array or object at its top;
    // the brackets are then cut off. The result keeps its own quotation marks, so callers insert
    // it into a script without adding any.
    const QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return json.mid(1, json.size() - 2);
}

QRect BookReaderWebView::rectFromString(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\{\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\}$)"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    bool ok[4] = {};
    const double x = match.captured(1).toDouble(&ok[0]);
    const double y = match.captured(2).toDouble(&ok[1]);
    const double w = match.captured(3).toDouble(&ok[2]);
    const double h = match.captured(4).toDouble(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || !std::isfinite(x + y + w + h) || w < 0 || h < 0)
        return {};
    // Rounds outwards, so the whole selection stays covered: {{10.2,20},{30,5}} spans x from 10.2
    // to 40.2 and becomes x 10, width 31.
    return QRectF(x, y, w, h).toAlignedRect();
}

void BookReaderWebView::storeFailed(const QString &message)
{
    qWarning("%s", qPrintable(message));
    Q_EMIT highlightStoreFailed(message);
    auto *alert = new OVAlertController(OVLocalizedString("Error"), message);
    alert->setObjectName(QStringLiteral("bookReaderHighlightAlert"));
    alert->setEscapeButton(alert->addButton(OVLocalizedString("OK"), QMessageBox::AcceptRole));
    alert->show(true);
}

// Runs in steps that each need the answer of the one before: the page marks the selection, the
// options menu opens at the mark, the page's HTML is fetched, and a record made from it is stored.
// The style is the one last chosen through applyHighlightStyle, or 0 without a reader.
void BookReaderWebView::highlight()
{
    BookReader *reader = bookReader();
    const QString cssClass = HighlightStyle::cssClass(reader ? reader->currentHighlightStyle() : 0);
    QPointer<BookReaderWebView> guarded(this);
    runScript(QStringLiteral("highlightString(%1)").arg(scriptString(cssClass)), [guarded](const QString &answer) {
        if (!guarded)
            return;
        const QJsonObject made = bookReaderFirstObject(answer);
        // Both offsets must be strings; a number is refused too. This is also where an answer
        // without a highlight ends, since bookReaderFirstObject gives an empty object for it.
        if (!made.value(QStringLiteral("startOffset")).isString() || !made.value(QStringLiteral("endOffset")).isString())
            return;
        // The menu is chosen before it is shown, because setMenuShown puts up whichever menu is
        // current.
        guarded->rebuildMenu(true);
        guarded->setMenuShown(true, rectFromString(made.value(QStringLiteral("rect")).toString()));
        const QString id = made.value(QStringLiteral("id")).toString();
        // Asked for after the page has made the mark, so that the HTML contains the highlight
        // whose id is passed along with it.
        guarded->runScript(QStringLiteral("getHTML()"), [guarded, made, id](const QString &html) {
            if (!guarded || html.isEmpty() || id.isEmpty())
                return;
            BookReaderConfig *config = guarded->m_container ? guarded->m_container->readerConfig() : nullptr;
            const BRBookRef book = guarded->m_container ? guarded->m_container->book() : BRBookRef();
            if (!config || !book || !book->name)
                return;
            BookReaderCenter *center = guarded->readerCenter();
            const std::optional<Highlight> record = Highlight::fromPageHTML(
                {html, id, made.value(QStringLiteral("startOffset")).toString(), made.value(QStringLiteral("endOffset")).toString(),
                 QFileInfo(*book->name).completeBaseName(), center ? center->currentPageNumber() : 0});
            if (!record)
                return;
            record->persist(*config, [guarded, id](const std::optional<OVError> &error) {
                if (!guarded || !error)
                    return;
                // Not stored: the page does not keep a highlight that would be gone at the next
                // opening.
                guarded->setMenuShown(false);
                // Removed by its id, as the crew may have selected or tapped something else before
                // the store answers.
                guarded->runScript(QStringLiteral("removeHighlightById(%1)").arg(scriptString(id)));
                guarded->storeFailed(OVLocalizedString("The highlight could not be saved: %1").arg(error->text()));
            });
        });
    });
}

// Differs from highlight in what follows the mark: no options menu opens, and the record goes to
// the centre's note editor. A centre is therefore required here, while highlight falls back to
// page 0 without one.
void BookReaderWebView::highlightWithNote()
{
    BookReader *reader = bookReader();
    const QString cssClass = HighlightStyle::cssClass(reader ? reader->currentHighlightStyle() : 0);
    QPointer<BookReaderWebView> guarded(this);
    runScript(QStringLiteral("highlightStringWithNote(%1)").arg(scriptString(cssClass)), [guarded](const QString &answer) {
        if (!guarded)
            return;
        const QJsonObject made = bookReaderFirstObject(answer);
        if (!made.value(QStringLiteral("startOffset")).isString() || !made.value(QStringLiteral("endOffset")).isString())
            return;
        guarded->setMenuShown(false);
        const QString id = made.value(QStringLiteral("id")).toString();
        guarded->runScript(QStringLiteral("getHTML()"), [guarded, made, id](const QString &html) {
            if (!guarded || html.isEmpty() || id.isEmpty())
                return;
            const BRBookRef book = guarded->m_container ? guarded->m_container->book() : BRBookRef();
            BookReaderCenter *center = guarded->readerCenter();
            if (!book || !book->name || !center)
                return;
            const std::optional<Highlight> record = Highlight::fromPageHTML(
                {html, id, made.value(QStringLiteral("startOffset")).toString(), made.value(QStringLiteral("endOffset")).toString(),
                 QFileInfo(*book->name).completeBaseName(), center->currentPageNumber()});
            // Stored by the note editor, not here.
            if (record)
                center->presentAddHighlightNote(*record, false);
        });
    });
}

void BookReaderWebView::updateHighlightNote()
{
    setMenuShown(false);
    QPointer<BookReaderWebView> guarded(this);
    // The page knows which highlight was tapped and the store holds its record, so the id links
    // the two. An id the store does not know opens no editor.
    runScript(QStringLiteral("getHighlightId()"), [guarded](const QString &id) {
        BookReaderConfig *config = guarded && guarded->m_container ? guarded->m_container->readerConfig() : nullptr;
        BookReaderCenter *center = guarded ? guarded->readerCenter() : nullptr;
        if (id.isEmpty() || !config || !center)
            return;
        if (const std::optional<Highlight> record = Highlight::findById(*config, id))
            center->presentAddHighlightNote(*record, true);
    });
}

void BookReaderWebView::play()
{
    setMenuShown(false);
    if (BookReaderCenter *center = readerCenter())
        center->playSelection();
}

void BookReaderWebView::share()
{
    // Copied because the sheet is answered later, when m_menuRect may already belong to another
    // menu.
    const QRect anchor = m_menuRect;
    setMenuShown(false);
    BookReaderCenter *center = readerCenter();
    BookReaderConfig *config = m_container ? m_container->readerConfig() : nullptr;
    if (!center || !config)
        return;
    auto *sheet = new QMenu(this);
    sheet->setObjectName(QStringLiteral("bookReaderShareSheet"));
    // popup returns at once, so the sheet cannot be a local object; it deletes itself when it
    // closes.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BookReaderWebView> guarded(this);
    // Shared by both kinds of quote: fetches the passage when an item is chosen and hands it on
    // with the centre looked up afresh. If the text is empty or the view or centre has gone,
    // nothing is shared.
    const auto selected = [guarded](std::function<void(BookReaderCenter *, const QString &)> then) {
        if (!guarded)
            return;
        // A tapped highlight has no selection left: its own text is the passage.
        guarded->runScript(QStringLiteral("getSelectedText() || ((document.getElementById(getHighlightId()) || {}).textContent || '')"), [guarded, then](const QString &text) {
            BookReaderCenter *current = guarded ? guarded->readerCenter() : nullptr;
            if (current && !text.isEmpty())
                then(current, text);
        });
    };
    QAction *image = sheet->addAction(config->localizedShareImageQuote);
    image->setObjectName(QStringLiteral("shareImageQuote"));
    connect(image, &QAction::triggered, this, [selected] { selected([](BookReaderCenter *shown, const QString &text) { shown->presentQuoteShare(text); }); });
    QAction *text = sheet->addAction(config->localizedShareTextQuote);
    text->setObjectName(QStringLiteral("shareTextQuote"));
    connect(text, &QAction::triggered, this, [selected, anchor] {
        selected([anchor](BookReaderCenter *shown, const QString &quote) { shown->shareHighlight(quote, anchor); });
    });
    sheet->addSeparator();
    sheet->addAction(config->localizedCancel)->setObjectName(QStringLiteral("shareCancel"));
    sheet->popup(mapToGlobal(anchor.isEmpty() ? rect().center() : anchor.bottomLeft()));
}

void BookReaderWebView::removeHighlight()
{
    setMenuShown(false);
    QPointer<BookReaderWebView> guarded(this);
    // The page takes the mark away and answers with its id, which the store then needs to delete
    // the record. An empty id leaves the store untouched.
    runScript(QStringLiteral("removeThisHighlight()"), [guarded](const QString &id) {
        BookReaderConfig *config = guarded && guarded->m_container ? guarded->m_container->readerConfig() : nullptr;
        if (id.isEmpty() || !config)
            return;
        if (const std::optional<OVError> error = Highlight::deleteById(*config, id))
            guarded->storeFailed(OVLocalizedString("The highlight could not be removed: %1").arg(error->text()));
    });
}

void BookReaderWebView::applyHighlightStyle(int style)
{
    // Noted before the page is asked, so later highlights use this style even when no tapped
    // highlight is there to recolour.
    if (BookReader *reader = bookReader())
        reader->setCurrentHighlightStyle(style);
    // Also clears isColors; otherwise the next selection would open the colour menu again instead
    // of the selection menu.
    setMenuShown(false);
    QPointer<BookReaderWebView> guarded(this);
    runScript(QStringLiteral("setHighlightStyle(%1)").arg(scriptString(HighlightStyle::cssClass(style))), [guarded, style](const QString &id) {
        BookReaderConfig *config = guarded && guarded->m_container ? guarded->m_container->readerConfig() : nullptr;
        if (id.isEmpty() || !config)
            return;
        if (const std::optional<OVError> error = Highlight::setStyleById(*config, id, style))
            guarded->storeFailed(OVLocalizedString("The highlight's colour could not be saved: %1").arg(error->text()));
    });
}
