/*
 * Shows a document's outline as a list that can be searched, expanded and tapped, with rows
 * painted by a delegate. The parser's tree is flattened into m_visibleItems, a search fills
 * m_filteredOutline, and rows picks between them. List items carry no data: the row number is the
 * link to the entry, so reloadTable must follow each change of the lists. An outline not yet
 * parsed is fetched on a queue when the screen appears and handed back through outlineDidLoad.
 * Disappearing stores the top row and the search text and drops a running parse.
 */
#include "pdfreader/Controller/PVOutlineViewController.h"

#include "pdf/Model/PVAction.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Helper/PVIconGenerator.h"
#include "pdfreader/PVLabelViews.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <mutex>

namespace {

// This width is taken from the title both when a row is measured and when it is painted; the two
// must agree or titles would wrap differently from their measured height.
constexpr int kOutlinePageLabelWidth = 54;
constexpr int kOutlineRowRole = Qt::UserRole + 7;

// Case and diacritics folded away, for the title filter.
QString outlineFolded(const QString &text)
{
    // Decomposition splits an accented letter into its base letter and a combining mark, and the
    // loop drops the mark. A capital E with an acute accent thus ends as a plain e, and a search
    // for "resume" also finds the accented spelling.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    return folded.toCaseFolded();
}

}

// The screen is the QObject parent as well, so the delegate does not outlive the screen whose rows
// it reads.
PVOutlineCell::PVOutlineCell(PVOutlineViewController *screen) : QStyledItemDelegate(screen), m_screen(screen)
{
}

// setCellClass calls this every time; the once flag makes sure the name is registered a single
// time.
void PVOutlineCell::registerClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PVRegisterClassWithArguments<PVOutlineCell, PVOutlineCell, PVOutlineViewController *>(QStringLiteral("PVOutlineCell"), QString());
    });
}

// A row without an entry, possible while the item count and the lists differ, gets the minimum
// height of 44. Otherwise the height follows from the viewport's width, so it holds only for the
// current width.
QSize PVOutlineCell::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QList<PVOutlineElementRef> rows = m_screen->rows();
    const int row = index.row();
    if (row < 0 || row >= rows.size())
        return QSize(0, 44);
    return QSize(m_screen->tableView()->viewport()->width(), m_screen->heightForElement(*rows.at(row), m_screen->tableView()->viewport()->width()));
}

void PVOutlineCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QList<PVOutlineElementRef> rows = m_screen->rows();
    if (index.row() < 0 || index.row() >= rows.size())
        return;
    const PVOutlineElement &element = *rows.at(index.row());
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.highlight());
    const QPalette palette = m_screen->tableView()->palette();
    // A selected row keeps the palette's highlighted text colour, because the theme colour below
    // is meant for the normal background.
    QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    // The theme's text colour, so rows read in either theme.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme(); theme && !selected)
        if (const QColor themed = theme->colorForName(QStringLiteral("textColor")); themed.isValid())
            text = themed;
    const QRect r = option.rect;
    // Search results form a flat list in which rows cannot be expanded, so the disclosure glyph is
    // left out there.
    if (!element.children().isEmpty() && !m_screen->isSearchActive()) {
        QImage icon = PVIconGenerator::sharedGenerator()->iconForType(PVIconTypeDisclosure);
        // eventFilter tests taps against the same left edge and the same width of 44. Changing one
        // without the other would separate the glyph from its touch area.
        const QRectF button(r.left() + m_screen->outlineIndentMultiplier() * double(element.level()), r.top(), 44, r.height());
        painter->save();
        // With the origin moved to the button's centre, the quarter turn of an expanded entry
        // rotates the glyph in place.
        painter->translate(button.center());
        if (element.isExpanded())
            painter->rotate(90);
        // Pixels divided by the device pixel ratio give the logical size: an icon of 48 pixels at
        // ratio 2 is drawn 24 wide.
        const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
        // The glyph drawn in the row's text colour, readable in either theme.
        QImage tinted(icon.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.setDevicePixelRatio(icon.devicePixelRatio());
        tinted.fill(text);
        QPainter mask(&tinted);
        // The image was filled with the text colour; this mode keeps that fill only where the icon
        // is opaque, so the icon's shape remains in the new colour.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(QPointF(0, 0), icon);
        // Painting on the image must end before the image itself is drawn.
        mask.end();
        painter->drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), tinted);
        painter->restore();
    }
    const double indent = m_screen->indentForElement(element);
    const int pageWidth = m_screen->showPageLabels() ? kOutlinePageLabelWidth : 0;
    const QFont font = PVOutlineViewController::fontForOutlineElement(element);
    painter->setFont(font);
    painter->setPen(text);
    // The margins mirror heightForElement: 13 above and below make its 26, and the 20, the indent
    // and the page column are subtracted there too.
    const QRectF titleRect(r.left() + indent, r.top() + 13, r.width() - 20 - indent - pageWidth, r.height() - 26);
    const QString title = element.title().trimmed();
    const QFontMetrics metrics(font);
    const quint64 lines = m_screen->maximumNumberOfLines();
    QString shown = title;
    // Shortening happens only with a line limit and a wrapped title taller than its space. The
    // text may then use 0.92 of the combined line width, as wrapping at words leaves gaps: 200
    // wide and 3 lines give 552.
    if (lines > 0 && metrics.boundingRect(titleRect.toRect(), Qt::TextWordWrap, title).height() > titleRect.height() + 1)
        shown = metrics.elidedText(title, Qt::ElideRight, int(titleRect.width() * double(lines) * 0.92));
    painter->drawText(titleRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (pageWidth) {
        // QRect::right is one less than left plus width, hence the added 1. The number is
        // right-aligned in 54 - 15 = 39 pixels, which leaves 15 free at the edge.
        const QRectF pageRect(r.right() + 1 - kOutlinePageLabelWidth, r.top(), kOutlinePageLabelWidth - 15, r.height());
        painter->drawText(pageRect, Qt::AlignRight | Qt::AlignVCenter, PVOutlineViewController::pageLabelText(element));
    }
    painter->restore();
}

// Fills the list at once if the outline has already been parsed; otherwise the table stays empty
// until viewWillAppear starts the parse.
PVOutlineViewController::PVOutlineViewController(const std::shared_ptr<PVDocument> &document, PVOutlineViewControllerDelegate *delegate,
                                                 QWidget *parent)
    : PVStatefulTableViewController(parent)
    , m_document(document)
    , m_delegate(delegate)
    , m_queue(std::make_unique<OVOperationQueue>())
{
    setObjectName(QStringLiteral("PVOutlineViewController"));
    setWindowTitle(PVLocalize(QStringLiteral("Outline")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_searchBar = new QLineEdit(this);
    m_searchBar->setObjectName(QStringLiteral("PVOutlineSearchBar"));
    m_searchBar->setPlaceholderText(PVLocalize(QStringLiteral("Search Outline")));
    m_searchBar->setClearButtonEnabled(true);
    m_searchBar->setFixedHeight(44);
    layout->addWidget(m_searchBar);
    m_table = new QListWidget(this);
    m_table->setObjectName(QStringLiteral("PVOutlineTable"));
    // Has to follow the creation of the table, because it replaces the table's item delegate.
    setCellClass(QStringLiteral("PVOutlineCell"));
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Taps and context menu requests are handled in eventFilter, which sees them before the list
    // does.
    m_table->viewport()->installEventFilter(this);
    layout->addWidget(m_table, 1);
    setEmptyView(PVGrayBackgroundLabel::labelWithText(PVLocalize(QStringLiteral("No Outline")), false));
    setLoadingView(PVGrayBackgroundLabel::labelWithText(PVLocalize(QStringLiteral("Loading...")), true));
    connect(m_searchBar, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The filter runs before the reload, since with text in the field the reload already reads
        // m_filteredOutline.
        filterContentForSearchText(text);
        reloadTable();
    });

    if (PVOutlineParser *outlineParser = parser(); outlineParser && outlineParser->isOutlineParsed()) {
        m_outline = outlineParser->outline();
        updateVisibleItems();
        // A short outline opens with its top-level entries expanded.
        if (m_outline && m_visibleItems.size() <= 2) {
            // Applies when at most two rows are visible. Only entries with children are expanded,
            // and one level only; the visible list is then built again because expansion changes
            // it.
            for (const PVOutlineElementRef &top : m_outline->children())
                if (!top->children().isEmpty())
                    top->setExpanded(true);
            updateVisibleItems();
        }
        setControllerState(Finished);
    }
    reloadTable();
    // Both this and the popover size depend on m_visibleItems, so they come after the list is
    // filled.
    updateSearchBarVisibility();
    updatePopoverSize();
}

// An empty name means the standard cell. That one is made directly, while other names go through
// the class registry; a name that yields no cell is logged and replaced by the standard one, so
// the table is not left without a delegate.
void PVOutlineViewController::setCellClass(const QString &cellClass)
{
    PVOutlineCell::registerClass();
    const QString chosen = cellClass.isEmpty() ? QStringLiteral("PVOutlineCell") : cellClass;
    PVOutlineCell *cell = chosen == QStringLiteral("PVOutlineCell")
                              ? nullptr
                              : PVClassRegistry::create<PVOutlineCell, PVOutlineViewController *>(chosen, this);
    if (!cell && chosen != QStringLiteral("PVOutlineCell"))
        PVLogError(QStringLiteral("Error! %1 cannot be made in place of PVOutlineCell. Using default PVOutlineCell instead.").arg(chosen));
    if (!cell)
        cell = new PVOutlineCell(this);
    // setItemDelegate does not take ownership, so the previous delegate is released here, but only
    // if this screen is its parent. The list's built-in delegate belongs to the list and is left
    // alone.
    QAbstractItemDelegate *old = m_table->itemDelegate();
    m_table->setItemDelegate(cell);
    if (old && old->parent() == this)
        old->deleteLater();
    // Another cell class may report other heights, so the rows are laid out again.
    m_table->doItemsLayout();
}

PVOutlineViewController::~PVOutlineViewController()
{
    *m_alive = false;
    // Cancelled parses drop their result instead of handing it to a screen that is going away.
    m_queue->cancelAllOperations();
    delete emptyView();
    delete loadingView();
}

// Asks the first provider only. The result is null without a document or without providers, and
// callers must test for it.
PVOutlineParser *PVOutlineViewController::parser() const
{
    if (!m_document)
        return nullptr;
    const auto providers = m_document->documentProviders();
    return providers.isEmpty() ? nullptr : providers.first()->outlineParser();
}

// Returned by value, so a caller's list stays intact even if a delegate or a reload changes the
// members meanwhile. Qt shares the data, which keeps the copy cheap.
QList<PVOutlineElementRef> PVOutlineViewController::rows() const
{
    return isSearchActive() ? m_filteredOutline : m_visibleItems;
}

bool PVOutlineViewController::isSearchActive() const
{
    // isHidden tells whether the bar was hidden on purpose. isVisible would also be false while
    // the whole screen is not on display, and a search would then seem to have ended.
    return !m_searchBar->isHidden() && !m_searchBar->text().isEmpty();
}

void PVOutlineViewController::setSearchEnabled(bool enabled)
{
    m_searchEnabled = enabled;
    updateSearchBarVisibility();
}

void PVOutlineViewController::updateVisibleItems()
{
    // Without an outline the list simply becomes empty.
    m_visibleItems = m_outline ? m_outline->flattenedChildren() : QList<PVOutlineElementRef>();
    if (m_document && m_document->pageRange() && !m_document->pageRange()->isEmpty()) {
        const QList<quint64> &range = *m_document->pageRange();
        QList<PVOutlineElementRef> kept;
        // With a page range of 4 and 5, an entry for page index 4 stays and one for 7 goes.
        // Entries with a negative page index are dropped too, and the sign test must come first
        // because the range holds unsigned numbers.
        for (const PVOutlineElementRef &element : m_visibleItems)
            if (element->pageIndex() >= 0 && range.contains(quint64(element->pageIndex())))
                kept.append(element);
        m_visibleItems = kept;
    }
    // pageLabelText gives no number for an action that still has a named destination, so the names
    // are resolved before the rows are painted.
    if (m_showPageLabels && m_document) {
        std::shared_ptr<PVDocumentProvider> provider = m_document->documentProviderForPage(0);
        for (const PVOutlineElementRef &element : m_visibleItems)
            if (auto goTo = std::dynamic_pointer_cast<PVActionGoTo>(element->action()); goTo && !goTo->namedDestination().isEmpty() && provider)
                goTo->resolveNamedDestinationWithDocumentProvider(provider.get());
    }
}

void PVOutlineViewController::filterContentForSearchText(const QString &text)
{
    // An empty text leaves the old results in place; rows does not read them while the field is
    // empty.
    if (text.isEmpty())
        return;
    const QString needle = outlineFolded(text);
    m_filteredOutline.clear();
    if (!m_outline)
        return;
    // Searches the outline itself and not m_visibleItems, so a result need not be a row of the
    // unfiltered table. Titles and search text are folded the same way.
    for (const PVOutlineElementRef &element : m_outline->allFlattenedChildren())
        if (outlineFolded(element->title()).contains(needle))
            m_filteredOutline.append(element);
}

// Only the number of items is matched to the list; their content comes from rows when they are
// painted. Going from 10 rows to 7 removes three items at the end, whichever entries disappeared.
void PVOutlineViewController::reloadTable()
{
    const QList<PVOutlineElementRef> shown = rows();
    m_table->setUpdatesEnabled(false);
    // takeItem hands the item over to the caller, so it has to be deleted here. In the loop below,
    // the constructor given the table appends the new item by itself.
    while (m_table->count() > shown.size())
        delete m_table->takeItem(m_table->count() - 1);
    while (m_table->count() < shown.size())
        new QListWidgetItem(m_table);
    // New heights for every row (its entry may have changed).
    m_table->doItemsLayout();
    m_table->setUpdatesEnabled(true);
    m_table->viewport()->update();
}

// The row counts in m_visibleItems, not in search results; selectRow converts it before calling.
void PVOutlineViewController::toggleRow(int row)
{
    if (row < 0 || row >= m_visibleItems.size())
        return;
    const PVOutlineElementRef element = m_visibleItems.at(row);
    if (element->children().isEmpty())
        return;
    qsizetype changed = 0;
    if (element->isExpanded()) {
        // Both branches count the descendants while the element is expanded: before collapsing
        // here, after expanding below.
        changed = element->flattenedChildren().size();
        element->setExpanded(false);
    } else {
        element->setExpanded(true);
        changed = element->flattenedChildren().size();
    }
    updateVisibleItems();
    // The flag is set only for more than 1000 changed rows; exactly 1000 does not count.
    m_lastChangeReloaded = changed > 1000;
    reloadTable();
    updatePopoverSize();
}

// The delegate is asked first. If it handles the tap the screen closes; if not, an entry with
// children is toggled, except during a search, and any other entry just loses its selection.
void PVOutlineViewController::selectRow(int row)
{
    const QList<PVOutlineElementRef> shown = rows();
    if (row < 0 || row >= shown.size())
        return;
    // Holding a reference keeps the entry alive even if the delegate's reaction replaces the
    // outline.
    const PVOutlineElementRef element = shown.at(row);
    PVLogVerbose(QStringLiteral("Touched on outlineElement: %1").arg(element->title()));
    const bool handled = m_delegate && m_delegate->outlineControllerDidTapAtElement(this, element);
    if (!handled && !element->children().isEmpty() && !isSearchActive()) {
        toggleRow(int(m_visibleItems.indexOf(element)));
        return;
    }
    m_table->clearSelection();
    if (handled)
        closeScreen();
}

void PVOutlineViewController::closeScreen()
{
    // Only the nearest enclosing popover is dismissed; a screen shown in any other way stays open.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget())
        if (auto *popover = qobject_cast<PVPopoverController *>(up)) {
            popover->dismissPopoverAnimated(true);
            return;
        }
}

void PVOutlineViewController::copyRow(int row)
{
    const QList<PVOutlineElementRef> shown = rows();
    // Permission and range are checked here again, because the context menu runs its own event
    // loop and the rows may have changed before Copy is chosen.
    if (m_allowCopy && row >= 0 && row < shown.size())
        QApplication::clipboard()->setText(shown.at(row)->title());
}

// Measuring and painting both take their font from here, which keeps the row heights right for the
// drawn text.
QFont PVOutlineViewController::fontForOutlineElement(const PVOutlineElement &element)
{
    QFont font = QApplication::font();
    font.setPixelSize(element.level() == 0 ? 17 : 15);
    font.setBold(true);
    return font;
}

// Shows the page index plus one, so index 0 reads "1". The text is empty for other actions, for
// unresolved named destinations and for negative indexes.
QString PVOutlineViewController::pageLabelText(const PVOutlineElement &element)
{
    const auto goTo = std::dynamic_pointer_cast<PVActionGoTo>(element.action());
    if (!goTo || !goTo->namedDestination().isEmpty() || goTo->pageIndex() < 0)
        return QString();
    return QString::number(goTo->pageIndex() + 1);
}

// With width 320, indent 30 and page numbers shown, the title gets 320 - 20 - 30 - 54 = 216. A
// text 40 high makes a row of 66, while one 15 high would make 41 and is raised to 44.
int PVOutlineViewController::heightForElement(const PVOutlineElement &element, int width) const
{
    const QFont font = fontForOutlineElement(element);
    const QFontMetrics metrics(font);
    const double textWidth = width - 20 - indentForElement(element) - (m_showPageLabels ? kOutlinePageLabelWidth : 0);
    // A maximum of 0 means no limit; 100000 then serves as a height no ordinary title reaches.
    const int limit = m_maximumNumberOfLines ? int(m_maximumNumberOfLines) * metrics.lineSpacing() : 100000;
    // The width is kept at 1 or more, since a deep indent in a narrow table could make it
    // negative.
    const int textHeight = std::min(limit, metrics.boundingRect(QRect(0, 0, std::max(1, int(textWidth)), 100000), Qt::TextWordWrap,
                                                                element.title().trimmed()).height());
    return std::max(textHeight + 26, 44);
}

// Adds up m_visibleItems and not the search results, so typing in the search field does not resize
// the popover. The result is at least 310.
int PVOutlineViewController::popoverHeight() const
{
    int sum = m_searchEnabled ? 44 : 0;
    if (m_firstDisplay && m_visibleItems.size() >= 9)
        sum += 19;
    // The viewport may still be very narrow before the first layout; the lower bound of 100 keeps
    // titles from wrapping into absurd heights.
    const int width = std::max(m_table->viewport()->width(), 100);
    for (const PVOutlineElementRef &element : m_visibleItems)
        sum += heightForElement(*element, width);
    return std::max(sum, 310);
}

void PVOutlineViewController::updatePopoverSize()
{
    // The screen itself or the host that shows it in a popover.
    for (QWidget *up = this; up; up = up->parentWidget())
        if (auto *host = qobject_cast<OVPopoverContentViewController *>(up)) {
            const QSize current = host->preferredContentSize();
            // Only the height is replaced; the width the host already prefers is kept.
            host->setPreferredContentSize(QSize(current.width(), popoverHeight()));
            return;
        }
}

void PVOutlineViewController::updateSearchBarVisibility()
{
    // Hiding the bar also ends a search in effect, because isSearchActive looks at the hidden
    // state.
    m_searchBar->setVisible(m_searchEnabled && !m_visibleItems.isEmpty());
}

// The visible list is rebuilt first, as the state, the search bar, the table and the size all read
// it. Releasing the operation at the end lets a later appearance start a new parse if one is
// needed.
void PVOutlineViewController::outlineDidLoad(const PVOutlineElementRef &outline)
{
    m_outline = outline;
    updateVisibleItems();
    setControllerState(m_visibleItems.isEmpty() ? Empty : Finished);
    updateSearchBarVisibility();
    reloadTable();
    updatePopoverSize();
    m_parseOperation.reset();
}

void PVOutlineViewController::viewWillAppear()
{
    PVOutlineParser *outlineParser = parser();
    if (outlineParser && outlineParser->isOutlineParsed()) {
        // An outline already held is not fetched again, so the list stays as it was when the
        // screen comes back.
        if (!m_outline) {
            m_outline = outlineParser->outline();
            updateVisibleItems();
            reloadTable();
        }
        // Empty also covers an outline whose entries all fall outside the document's page range.
        setControllerState(m_visibleItems.isEmpty() ? Empty : Finished);
    } else if (outlineParser && !m_parseOperation) {
        setControllerState(Loading);
        std::weak_ptr<bool> alive = m_alive;
        QPointer<PVOutlineViewController> self(this);
        std::shared_ptr<PVDocument> document = m_document;
        auto operation = std::make_shared<OVBlockOperation>();
        // The block is stored in the operation, so a strong reference inside it would form a cycle
        // and neither would be freed.
        std::weak_ptr<OVBlockOperation> weakOperation = operation;
        operation->addExecutionBlock([alive, self, document, outlineParser, weakOperation] {
            // The document keeps the parser; the screen is not kept alive by the parse.
            PVOutlineElementRef outline = outlineParser->outline();
            const auto op = weakOperation.lock();
            // Tested only after the outline has been produced: cancelling does not cut the parse
            // short, it discards the result.
            if (!op || op->isCancelled())
                return;
            // The bare pointer serves for comparison with m_parseOperation and is not
            // dereferenced.
            const OVOperation *raw = op.get();
            OVDispatch::async([alive, self, outline, raw] {
                // Only the parse this screen still waits for: a screen that went meanwhile dropped it.
                if (alive.expired() || !self || self->m_parseOperation.get() != raw)
                    return;
                self->outlineDidLoad(outline);
            });
        });
        // Stored before it is queued, because the result is accepted only if it comes from the
        // operation held here.
        m_parseOperation = operation;
        m_queue->addOperation(operation);
    } else if (!outlineParser) {
        setControllerState(Empty);
    }
    updatePopoverSize();
    // Back at the row that was on top when the screen last closed.
    if (outlineParser && outlineParser->firstVisibleElement() < quint64(m_visibleItems.size()) && !isSearchActive())
        if (QListWidgetItem *item = m_table->item(int(outlineParser->firstVisibleElement())))
            m_table->scrollToItem(item, QAbstractItemView::PositionAtTop);
    // Setting the text fires textChanged, which filters and reloads, so a saved search comes back
    // complete with its results.
    if (!m_savedSearchText.isEmpty() && !qobject_cast<PVContainerViewController *>(parentWidget()))
        m_searchBar->setText(m_savedSearchText);
}

void PVOutlineViewController::viewWillDisappear()
{
    if (PVOutlineParser *outlineParser = parser()) {
        quint64 top = 0;
        // Gives -1 when no row lies at the top, for instance in an empty table; the stored
        // position is then 0.
        const int first = m_table->indexAt(QPoint(1, 0)).row();
        if (first >= 0) {
            top = quint64(first);
            const QRect cell = m_table->visualRect(m_table->model()->index(first, 0));
            // More than half of the first row hidden: the next one is the top row.
            const bool severalVisible = m_table->indexAt(QPoint(1, cell.bottom() + 1)).isValid();
            // The hidden part is the negative of the row's top. For a row 44 high, a top of -30
            // hides more than 22 and the next row is stored; a top of -20 keeps this one.
            if (severalVisible && -cell.top() > cell.height() / 2)
                top = quint64(first + 1);
        }
        // During a search the row number counts in the results and would point at a wrong entry in
        // the full list.
        if (!isSearchActive())
            outlineParser->setFirstVisibleElement(top);
    }
    if (isSearchActive()) {
        // The text is saved before clear empties the field. The clearing also reloads the full
        // list, so it has to come after the top row was read.
        m_savedSearchText = m_searchBar->text();
        m_searchBar->clear();
    } else {
        m_savedSearchText.clear();
    }
    // Dropping the operation makes a result that is already on its way fail the comparison in
    // viewWillAppear, and allows a new parse at the next showing.
    m_queue->cancelAllOperations();
    m_parseOperation.reset();
}

void PVOutlineViewController::showEvent(QShowEvent *event)
{
    PVStatefulTableViewController::showEvent(event);
    viewWillAppear();
    // Cleared later and not at once, so the size computed during this showing still counts as the
    // first display. Passing this screen as context ties the call to its lifetime.
    OVDispatch::after(0, [this] { m_firstDisplay = false; }, this);
}

void PVOutlineViewController::hideEvent(QHideEvent *event)
{
    PVStatefulTableViewController::hideEvent(event);
    viewWillDisappear();
}

bool PVOutlineViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex index = m_table->indexAt(mouse->position().toPoint());
            const QList<PVOutlineElementRef> shown = rows();
            if (index.isValid() && index.row() < shown.size()) {
                const PVOutlineElement &element = *shown.at(index.row());
                const double buttonLeft = m_indentMultiplier * double(element.level());
                const double x = mouse->position().x();
                // With an indent step of 15, an entry at level 2 has its glyph area from 30 up to
                // but not including 74. A tap inside it toggles the entry without asking the
                // delegate; a tap elsewhere in the row selects it.
                if (!isSearchActive() && !element.children().isEmpty() && x >= buttonLeft && x < buttonLeft + 44)
                    toggleRow(index.row());
                else
                    selectRow(index.row());
                // The release is consumed, so the list does not handle the same tap once more.
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu && m_allowCopy) {
            auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            const int row = m_table->indexAt(menuEvent->pos()).row();
            // A request below the last row opens no menu and passes on to the base class.
            if (row >= 0) {
                QMenu menu;
                menu.addAction(PVLocalize(QStringLiteral("Copy")), this, [this, row] { copyRow(row); });
                menu.exec(menuEvent->globalPos());
                return true;
            }
        }
    }
    return PVStatefulTableViewController::eventFilter(watched, event);
}
