/*
 * Runs the document search screen, from a typed term to painted result rows. A change in the field
 * reaches filterContentForSearchText, which starts the screen's own PVTextSearch; its reports come
 * back through the delegate methods and gather in m_searchResults. The rows show
 * m_visibleSearchResults, a snapshot taken by reloadTableViewAnimated, which timers delay so that
 * several batches share one rebuild. A report whose term differs from the field's text is dropped,
 * so late answers of an earlier search cannot mix in. The last text lives in process-wide memory,
 * written on hiding and read on showing.
 */
#include "pdfreader/Controller/PVSearchViewController.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/Helper/PVUtilities.h"
#include "pdf/Model/PVOutlineParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Views/PVAttributedLabel.h"
#include "platform/foundation/OVClockTimer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Result rows, the status row and updateContentSize all count in this height, so the popover's
// height stays a whole number of rows.
constexpr int kSearchRowHeight = 56;
constexpr int kSearchResultRole = Qt::UserRole + 1;
// Asks the cache for its answer from memory, else a load or render in the background reported later.
constexpr quint64 kSearchThumbnailOptions = 8;

// The text to restore and the UID of the document it was typed for. An empty documentUID matches
// whichever document opens next.
struct SearchProcessMemory
{
    QString text;
    QString documentUID;
};

// A function-local static, so it is created on first use, outlives the screens and is shared by
// all of them.
SearchProcessMemory &searchProcessMemory()
{
    static SearchProcessMemory memory;
    return memory;
}

}

// Paints a result row: the page thumbnail from the cache's tiny size (a transparent placeholder
// until it arrives), the bold title line and the excerpt with the match in bold.
class PVSearchResultCell : public QStyledItemDelegate
{
public:
    // The screen is parent of both the delegate and the label. A view does not own its item
    // delegate, so this parentage is what frees them.
    PVSearchResultCell(PVSearchViewController *screen) : QStyledItemDelegate(screen), m_screen(screen)
    {
        // The excerpt is drawn by an attributed label of its own, never shown by itself.
        m_previewLabel = new PVAttributedLabel(screen);
        m_previewLabel->setObjectName(QStringLiteral("PVSearchPreviewLabel"));
        m_previewLabel->setAttribute(Qt::WA_DontShowOnScreen);
        m_previewLabel->setAttribute(Qt::WA_TranslucentBackground);
        m_previewLabel->setAutoFillBackground(false);
        m_previewLabel->hide();
    }

    PVAttributedLabel *previewLabel() const { return m_previewLabel; }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(300, kSearchRowHeight); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The status row's item carries no result under this role, so the value comes out null and
        // its row is left to the widget placed on it.
        const auto result = index.data(kSearchResultRole).value<PVSearchResultRef>();
        if (!result)
            return;
        painter->save();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        // Content: the bounds inset by 2, then 6 narrower.
        QRectF content = QRectF(option.rect).adjusted(2, 2, -2, -2);
        // A 300 by 56 row gives a content rectangle of 296 by 52 starting at (2, 2), cut here to
        // 290 wide.
        content.setWidth(content.width() - 6);
        // A 3 to 4 portrait shape stands in when the result has no document or the page has no
        // info, so the text column still starts at a sensible place.
        QSizeF pageSize(3, 4);
        if (result->document)
            if (auto info = result->document->pageInfoForPage(result->pageIndex))
                pageSize = info->rotatedPageRect().size();
        const double scale = PVScaleForSizeWithinSize(pageSize, QSizeF(80, option.rect.height()));
        const double thumbWidth = std::round(pageSize.width() * scale);
        const QRectF thumbRect(content.left(), content.top(), thumbWidth, content.height());
        // The cache may have nothing yet and return a null image; the space stays reserved and the
        // row is drawn without it. didCacheImage later repaints the viewport, which brings the
        // paint back here to ask again.
        const QImage image = m_screen->document()
            ? PVCache::sharedCache()->imageFromDocument(m_screen->document(), result->pageIndex, PVCache::sharedCache()->tinySize(),
                                                        kSearchThumbnailOptions)
            : QImage();
        if (!image.isNull()) {
            // The scale above used the full row height, but the rectangle is 4 pixels lower than
            // that, so the image is fitted once more with its proportions kept and then centred.
            const QSizeF fitted = image.size().scaled(thumbRect.size().toSize(), Qt::KeepAspectRatio);
            QRectF target(QPointF(), fitted);
            target.moveCenter(thumbRect.center());
            painter->drawImage(target, image);
        }
        QRectF rest = content.adjusted(thumbWidth + 8, 0, 0, 0);
        const QColor text = option.palette.color(QPalette::Text);
        QFont bold = option.font;
        bold.setPixelSize(14);
        bold.setBold(true);
        QFont plain = bold;
        plain.setBold(false);
        const QRectF titleRect(rest.left(), rest.top(), rest.width(), rest.height() / 2);
        QColor titleColor = text;
        titleColor.setAlphaF(0.75);
        painter->setPen(titleColor);
        painter->setFont(bold);
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(bold).elidedText(m_screen->titleForSearchResult(result), Qt::ElideRight, int(titleRect.width())));
        // With a content height of 52 the title takes 26, a gap of 2 follows and 24 remain for the
        // excerpt.
        const QRectF previewRect(rest.left(), titleRect.bottom() + 2, rest.width(), rest.height() - titleRect.height() - 2);
        paintExcerpt(painter, previewRect, *result, text, option.state & QStyle::State_Selected);
        painter->restore();
    }

private:
    // Draws the excerpt through the one label that all rows share. Colour, highlight and text must
    // therefore be set again for each row before rendering, or the row would show what the
    // previous one left behind.
    void paintExcerpt(QPainter *painter, const QRectF &rect, const PVSearchResult &result, const QColor &color, bool selected) const
    {
        const PVAttributedString excerpt = PVSearchViewController::previewTextForSearchResult(result);
        if (excerpt.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
            return;
        m_previewLabel->setTextColor(color);
        m_previewLabel->setHighlighted(selected);
        m_previewLabel->setAttributedText(excerpt);
        // The match stays in sight: a line wider than the row moves left up to the match.
        const double full = m_previewLabel->sizeThatFits(QSizeF(1e6, rect.height())).width();
        m_previewLabel->resize(int(std::ceil(std::max(full, rect.width()))), int(rect.height()));
        double offset = 0;
        // A second format exists only when previewTextForSearchResult found a match to mark, and
        // it is the last one. Without it there is nothing to scroll to and the line starts at its
        // beginning.
        if (full > rect.width() && excerpt.formats.size() > 1) {
            const QTextLayout::FormatRange &match = excerpt.formats.last();
            // The label gives only its total width, so the same string and formats are laid out
            // again on one unwrapped line to find the x positions of the match's two ends.
            QTextLayout measure(excerpt.string, m_previewLabel->font());
            measure.setFormats(excerpt.formats);
            QTextOption noWrap;
            noWrap.setWrapMode(QTextOption::NoWrap);
            measure.setTextOption(noWrap);
            measure.beginLayout();
            QTextLine line = measure.createLine();
            measure.endLayout();
            const double matchEnd = line.isValid() ? line.cursorToX(match.start + match.length) : 0;
            // Take a row 200 wide and a match from 300 to 340: the offset is min(292, 148) = 148,
            // which puts the match's end at 192, 8 short of the right edge. If the match runs from
            // 300 to 600, min(292, 408) = 292 puts its start at 8 instead, so a match wider than
            // the row shows from its beginning.
            if (matchEnd > rect.width())
                offset = std::min(line.cursorToX(match.start) - 8, matchEnd - rect.width() + 8);
        }
        painter->save();
        // The label can be far wider than the row and is shifted left, so without the clip it
        // would paint over the thumbnail.
        painter->setClipRect(rect);
        painter->translate(rect.left() - offset, rect.top());
        // DrawChildren alone leaves out the window background, which would otherwise cover the
        // selection colour already filled in.
        m_previewLabel->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter->restore();
    }

    PVSearchViewController *m_screen;
    PVAttributedLabel *m_previewLabel = nullptr;
};

PVAttributedString PVSearchViewController::previewTextForSearchResult(const PVSearchResult &result)
{
    PVAttributedString excerpt;
    if (result.previewText.isEmpty())
        return excerpt;
    excerpt.string = result.previewText;
    // One character replaces one character, so the offsets in rangeInPreviewText still point at
    // the match.
    excerpt.string.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QFont plain = QApplication::font();
    plain.setPixelSize(14);
    QFont bold = plain;
    bold.setBold(true);
    QTextLayout::FormatRange whole;
    whole.start = 0;
    whole.length = int(excerpt.string.size());
    whole.format.setFont(plain);
    QTextLayout::FormatRange match;
    // Both ends are clamped to the string. For 20 characters, a range at 15 of length 10 becomes
    // 15 and 5; a range at 30 becomes 20 and 0, and no bold run is added.
    match.start = int(std::min<quint64>(result.rangeInPreviewText.location, quint64(excerpt.string.size())));
    match.length = int(std::min<quint64>(result.rangeInPreviewText.length, quint64(excerpt.string.size() - match.start)));
    match.format.setFont(bold);
    // The match last, over the plain run.
    excerpt.formats = {whole};
    if (match.length > 0)
        excerpt.formats.append(match);
    return excerpt;
}

PVAttributedLabel *PVSearchViewController::searchPreviewLabel() const
{
    // PVSearchResultCell has no Q_OBJECT macro, so qobject_cast cannot identify it and
    // dynamic_cast is used. A table without such a delegate gives null.
    const auto *cell = dynamic_cast<PVSearchResultCell *>(m_table ? m_table->itemDelegate() : nullptr);
    return cell ? cell->previewLabel() : nullptr;
}

Q_DECLARE_METATYPE(PVSearchResultRef)

// ---- Status cell ----

PVSearchStatusCell::PVSearchStatusCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PVSearchStatusCell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(2);
    m_textLabel = new QLabel(this);
    m_textLabel->setTextFormat(Qt::PlainText);
    m_textLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_textLabel->font();
    font.setPixelSize(14);
    font.setBold(true);
    m_textLabel->setFont(font);
    m_detailLabel = new QLabel(this);
    m_detailLabel->setTextFormat(Qt::PlainText);
    m_detailLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_textLabel);
    layout->addWidget(m_detailLabel);
    m_spinTimer = new OVClockTimer(this);
    // Each tick moves one of twelve steps and arms the next tick only while the spinner is shown.
    // At 80 milliseconds a step, a full turn takes about 960.
    connect(m_spinTimer, &OVClockTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % 12;
        update();
        if (m_spinnerShown)
            m_spinTimer->start(80);
    });
}

QString PVSearchStatusCell::text() const
{
    return m_textLabel->text();
}

QString PVSearchStatusCell::detailText() const
{
    return m_detailLabel->text();
}

// Rewrites both lines from the arguments alone, so it can be called again for each page report.
// The match count is used only for a finished search, and an idle status leaves both lines empty.
void PVSearchStatusCell::updateCellWithSearchStatus(qint64 status, qsizetype results, quint64 page, quint64 pageCount)
{
    QString text;
    QString detail;
    switch (status) {
    case PVSearchStatusSearching:
        text = PVLocalize(QStringLiteral("Searching Page %1 of %2...")).arg(page).arg(pageCount);
        break;
    case PVSearchStatusFinished:
        text = PVLocalize(QStringLiteral("Search Completed"));
        if (results == 0)
            detail = PVLocalize(QStringLiteral("No matches found"));
        else if (results == 1)
            detail = PVLocalize(QStringLiteral("One match found"));
        else
            detail = PVLocalize(QStringLiteral("%1 matches found")).arg(results);
        break;
    case PVSearchStatusCancelled:
        text = PVLocalize(QStringLiteral("Search Cancelled"));
        break;
    default:
        break;
    }
    m_textLabel->setText(text);
    m_detailLabel->setText(detail);
    const bool spin = status == PVSearchStatusSearching;
    // The timer is touched only when the spinner appears or goes, so page reports during one
    // search do not disturb its rhythm.
    if (spin != m_spinnerShown) {
        m_spinnerShown = spin;
        if (spin)
            m_spinTimer->start(80);
        else
            m_spinTimer->stop();
    }
    m_lastSearchStatus = status;
    update();
}

void PVSearchStatusCell::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_spinnerShown)
        return;
    // Twelve spokes, the brightest turning, 25 points left of the main line.
    const QFontMetrics metrics(m_textLabel->font());
    const int textWidth = metrics.horizontalAdvance(m_textLabel->text());
    // The text is centred in its label, so half its width leads to its left edge. The spinner's
    // centre lies 15 further left and its spokes reach out 8, which keeps them clear of the first
    // letter.
    const QPointF centre(m_textLabel->geometry().center().x() - textWidth / 2.0 - 15, m_textLabel->geometry().center().y());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::Text);
    for (int i = 0; i < 12; ++i) {
        colour.setAlphaF(0.2 + 0.8 * double((i + 12 - m_spinStep) % 12 == 0 ? 1 : (12 - (i + 12 - m_spinStep) % 12)) / 12.0);
        painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        // Twelve turns of 30 degrees make the full circle. Saving and restoring around each spoke
        // keeps one rotation from adding to the next.
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30);
        painter.drawLine(QPointF(0, -4), QPointF(0, -8));
        painter.restore();
    }
}

// ---- Screen ----

PVSearchViewController::PVSearchViewController(const std::shared_ptr<PVDocument> &document, PVSearchViewControllerDelegate *delegate,
                                               QWidget *parent)
    : OVPopoverContentViewController(parent)
    , m_document(document)
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("PVSearchViewController"));
    setWindowTitle(PVLocalize(QStringLiteral("Search")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_searchBar = new QLineEdit(this);
    m_searchBar->setObjectName(QStringLiteral("PVSearchBar"));
    m_searchBar->setPlaceholderText(PVLocalize(QStringLiteral("Search Document")));
    m_searchBar->setClearButtonEnabled(true);
    m_searchBar->setMinimumHeight(m_searchBar->sizeHint().height() + 12);
    layout->addWidget(m_searchBar);
    m_table = new QListWidget(this);
    m_table->setObjectName(QStringLiteral("PVSearchTable"));
    m_table->setItemDelegate(new PVSearchResultCell(this));
    m_table->setUniformItemSizes(false);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_table, 1);

    m_reloadTimer = new OVClockTimer(this);
    connect(m_reloadTimer, &OVClockTimer::timeout, this, [this] { reloadTableViewAnimated(false); });
    m_contentSizeTimer = new OVClockTimer(this);
    connect(m_contentSizeTimer, &OVClockTimer::timeout, this, &PVSearchViewController::updateContentSize);

    connect(m_searchBar, &QLineEdit::textChanged, this, &PVSearchViewController::filterContentForSearchText);
    connect(m_table, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { selectRow(m_table->row(item)); });

    // A shared search is copied so that the delegate and result limit set below belong to this
    // screen alone. The other branch hands over a raw document pointer; m_document is declared
    // before m_textSearch and so is destroyed after it. Without a document there is no search
    // object, which is why the other methods test for it.
    if (m_document) {
        if (const std::shared_ptr<PVTextSearch> shared = m_document->textSearch())
            m_textSearch = shared->copy();
        else
            m_textSearch = std::make_unique<PVTextSearch>(m_document.get());
        m_textSearch->maximumNumberOfSearchResults = m_maximumResults;
        m_textSearch->delegate = this;
    }
    updateContentSize();
}

// Cuts off everything that could call back into the screen before its members go. A screen
// destroyed without being hidden first is still registered with the cache, so that is undone here
// too.
PVSearchViewController::~PVSearchViewController()
{
    m_reloadTimer->stop();
    m_contentSizeTimer->stop();
    if (m_cacheDelegate)
        PVCache::sharedCache()->removeDelegate(this);
    if (m_textSearch) {
        // Cleared before the wait, so operations that end during it find no delegate to report to.
        m_textSearch->delegate = nullptr;
        // Each page checks for cancellation, so this waits at most for the page being read.
        m_textSearch->cancelAllOperationsAndWait();
    }
}

QString PVSearchViewController::lastSearchText()
{
    return searchProcessMemory().text;
}

void PVSearchViewController::resetLastSearch()
{
    searchProcessMemory() = SearchProcessMemory();
}

QString PVSearchViewController::searchText() const
{
    return m_searchBar->text();
}

// QLineEdit emits textChanged only for a real change. Setting the same text again would therefore
// start nothing, and the filter is called directly in that case.
void PVSearchViewController::setSearchText(const QString &text)
{
    searchProcessMemory().text = text;
    if (m_searchBar->text() != text)
        m_searchBar->setText(text);
    else
        filterContentForSearchText(text);
}

void PVSearchViewController::setMaximumNumberOfSearchResultsDisplayed(quint64 maximum)
{
    m_maximumResults = maximum;
    if (m_textSearch)
        m_textSearch->maximumNumberOfSearchResults = maximum;
}

// An invalid colour is remembered but leaves the field's present style sheet as it is.
void PVSearchViewController::setTintColor(const QColor &color)
{
    m_tintColor = color;
    if (color.isValid())
        m_searchBar->setStyleSheet(QStringLiteral("QLineEdit { selection-background-color: %1; }").arg(color.name()));
}

// A timer already running is left alone, so a steady stream of batches cannot push the reload
// back. Batches at 0, 20 and 40 milliseconds with a delay of 50 all appear in the one reload at
// 50.
void PVSearchViewController::scheduleReload(int milliseconds)
{
    m_tableViewNeedsReload = true;
    if (!m_reloadTimer->isActive())
        m_reloadTimer->start(milliseconds);
}

void PVSearchViewController::filterContentForSearchText(const QString &text)
{
    // Null, unlike an empty list, means that no search has started for the present text. Old rows
    // may stay visible for a moment, and selectRow ignores taps on them while this is null.
    m_searchResults.reset();
    if (text.size() < kMinimumSearchLength) {
        // Stops what the previous text started; its reports no longer match the text anyway.
        if (m_textSearch)
            m_textSearch->searchForString(QStringLiteral("#-CACHE-#"));
        // This reload drops the result rows, but while the status is not yet idle it keeps the
        // status row; the change to idle below reloads again and removes it. Both are needed,
        // because setSearchStatus returns early if the status was idle already.
        reloadTableViewAnimated(true);
        setSearchStatus(PVSearchStatusIdle, true);
        if (m_delegate)
            m_delegate->searchViewControllerDidClearAllSearchResults(this);
    } else {
        m_tableViewNeedsReload = true;
        // The old rows stay until the timer fires, so first results that arrive quickly replace
        // them without an empty list in between.
        m_reloadTimer->start(100);
        std::set<quint64> pages;
        if (m_searchVisiblePagesFirst && m_delegate)
            if (const auto visible = m_delegate->searchViewControllerGetVisiblePages(this))
                pages = std::set<quint64>(visible->begin(), visible->end());
        if (m_textSearch)
            m_textSearch->searchForString(text, pages, false);
    }
    m_contentSizeTimer->start(100);
}

// Does nothing for an unchanged status. The search reports pass false for updateTable and arrange
// their own reload; clearing the flag at the end does not stop a pending m_reloadTimer, which
// still rebuilds the rows.
void PVSearchViewController::setSearchStatus(qint64 status, bool updateTable)
{
    if (status == m_searchStatus)
        return;
    const qint64 previous = m_searchStatus;
    m_searchStatus = status;
    if (status == PVSearchStatusSearching)
        m_lastSearchedPage = 1;
    if (updateTable) {
        if (m_tableViewNeedsReload || previous == PVSearchStatusIdle || status == PVSearchStatusIdle)
            reloadTableViewAnimated(false);
        if (status == PVSearchStatusIdle)
            m_table->scrollToTop();
    }
    updateSearchCellIfVisible();
    m_tableViewNeedsReload = false;
}

// Counts the rows on show, not the results gathered so far. Idle without results gives 0,
// searching without results gives 1 for the status row, and five results give 6.
int PVSearchViewController::numberOfRows() const
{
    const int results = int(m_visibleSearchResults.size());
    return results + ((results > 0 || m_searchStatus != PVSearchStatusIdle) ? 1 : 0);
}

// Takes the snapshot the rows are built from; null results become an empty list. Stopping the
// timer cancels a scheduled reload that this one has just made needless.
void PVSearchViewController::reloadTableViewAnimated(bool animated)
{
    Q_UNUSED(animated);
    m_visibleSearchResults = m_searchResults.value_or(QList<PVSearchResultRef>());
    fillRows();
    m_tableViewNeedsReload = false;
    m_reloadTimer->stop();
}

// Brings the table in line with the snapshot by reusing items, adding or removing only the
// difference, and puts the scroll position back afterwards. Going from 5 results to 8 refills five
// items and appends three.
void PVSearchViewController::fillRows()
{
    const int wanted = numberOfRows();
    const bool withStatus = wanted > m_visibleSearchResults.size();
    const int scroll = m_table->verticalScrollBar() ? m_table->verticalScrollBar()->value() : 0;
    m_table->setUpdatesEnabled(false);
    // The status row goes first and comes back last, so rows already shown keep their items.
    if (m_statusCell) {
        // A live m_statusCell means that the last item is the status row, so it must go before the
        // result items are counted and trimmed.
        delete m_table->takeItem(m_table->count() - 1);
        m_statusCell = nullptr;
    }
    while (m_table->count() > m_visibleSearchResults.size())
        delete m_table->takeItem(m_table->count() - 1);
    for (int row = 0; row < m_visibleSearchResults.size(); ++row) {
        QListWidgetItem *item = row < m_table->count() ? m_table->item(row) : new QListWidgetItem(m_table);
        item->setData(kSearchResultRole, QVariant::fromValue(m_visibleSearchResults.at(row)));
    }
    if (withStatus) {
        auto *item = new QListWidgetItem(m_table);
        // Enabled but not selectable, so the status row never takes the selection colour. A click
        // on it still arrives and is turned away in selectRow.
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(QSize(300, kSearchRowHeight));
        m_statusCell = new PVSearchStatusCell;
        // The table takes ownership of the widget and deletes it with the item, which is why the
        // screen holds it only through a QPointer.
        m_table->setItemWidget(item, m_statusCell);
        updateSearchCellIfVisible();
    }
    m_table->verticalScrollBar()->setValue(scroll);
    m_table->setUpdatesEnabled(true);
    // Nothing to scroll while only the bar shows.
    m_table->setVerticalScrollBarPolicy(m_searchStatus == PVSearchStatusIdle ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void PVSearchViewController::updateSearchCellIfVisible()
{
    if (m_statusCell)
        m_statusCell->updateCellWithSearchStatus(m_searchStatus, m_visibleSearchResults.size(), m_lastSearchedPage,
                                                 m_document ? m_document->pageCount() : 0);
}

// Looks the outline title up once per result and stores it in the shared result, so repeated
// painting does not search the outline again. An outline with fewer than two top-level entries is
// passed over, and the title is cut to 25 characters.
QString PVSearchViewController::titleForSearchResult(const PVSearchResultRef &result) const
{
    if (!result)
        return QString();
    if (result->cachedOutlineTitle.isNull() && m_document) {
        QString title;
        const auto providers = m_document->documentProviders();
        if (!providers.isEmpty())
            if (PVOutlineParser *parser = providers.first()->outlineParser())
                if (const auto root = parser->outline(); root && root->children().size() >= 2)
                    if (const auto element = parser->outlineElementForPage(qint64(result->pageIndex), false))
                        title = element->title().left(25);
        // Empty, not null: the lookup is not repeated.
        result->cachedOutlineTitle = title.isNull() ? QStringLiteral("") : title;
    }
    // Page indexes count from 0, so index 0 reads as page 1. The two-argument form of arg below
    // fills both places in one pass, so a title that itself contains %2 is not filled in by
    // mistake.
    const QString page = PVLocalize(QStringLiteral("Page %1")).arg(result->pageIndex + 1);
    return result->cachedOutlineTitle.isEmpty() ? page : QStringLiteral("%1, %2").arg(result->cachedOutlineTitle, page);
}

void PVSearchViewController::selectRow(int row)
{
    // Both bounds matter, because m_searchResults can be ahead of the rows. With 5 rows on show
    // and 8 results gathered, the status row has index 5; only the second check keeps a tap on it
    // from opening the sixth result.
    if (!m_searchResults || row < 0 || row >= m_searchResults->size() || row >= m_visibleSearchResults.size())
        return;
    if (m_delegate)
        m_delegate->searchViewControllerDidTapSearchResult(this, m_searchResults->at(row));
}

// Asks for one row height for the field plus one for each row: no rows give 56, five results with
// the status row give 7 * 56 = 392.
void PVSearchViewController::updateContentSize()
{
    const QSize proposed(300, (numberOfRows() + 1) * kSearchRowHeight);
    // Past 2000 the popover is no longer told about growth. 36 * 56 = 2016 is the first such
    // height, reached at 35 rows; that step is still applied, later ones are not, and shrinking
    // below 2000 is applied again.
    if (!(preferredContentSize().height() > 2000 && proposed.height() > 2000) && proposed != preferredContentSize()) {
        setPreferredContentSize(proposed);
        for (QWidget *up = parentWidget(); up; up = up->parentWidget())
            if (auto *popover = qobject_cast<PVPopoverController *>(up)) {
                popover->contentSizeDidChange();
                break;
            }
    }
    if (searchText().size() < kMinimumSearchLength)
        m_table->scrollToTop();
}

// ---- Reports ----

void PVSearchViewController::willStartSearch(PVTextSearch *search, const QString &term, bool isFullSearch)
{
    if (term != searchText())
        return;
    PVLog(QStringLiteral("Starting search for %1.").arg(term));
    // An empty list, no longer null, lets didUpdateSearch accept batches for this term.
    m_searchResults = QList<PVSearchResultRef>();
    if (m_delegate)
        m_delegate->willStartSearch(search, term, isFullSearch);
}

void PVSearchViewController::didUpdateSearch(PVTextSearch *search, const QString &term, const QList<PVSearchResultRef> &results,
                                             quint64 page)
{
    if (term != searchText())
        return;
    PVLogVerbose(QStringLiteral("Updated search status for %1, page %2, results:%3").arg(term).arg(page).arg(results.size()));
    setSearchStatus(PVSearchStatusSearching, false);
    // Must follow setSearchStatus, which resets the page to 1 when the search state is entered.
    // Reported pages count from 0, shown ones from 1.
    m_lastSearchedPage = page + 1;
    if (!m_searchResults) {
        PVLogVerbose(QStringLiteral("skipping search update..."));
        updateSearchCellIfVisible();
        return;
    }
    // The size is checked before appending, so the limit is soft. With a limit of 600, a list of
    // 595 takes a batch of 10 and ends at 605; later batches are dropped and not passed to the
    // delegate, while the page count goes on.
    if (quint64(m_searchResults->size()) > m_maximumResults) {
        PVLogVerbose(QStringLiteral("Skipping further search results."));
    } else if (!results.isEmpty()) {
        m_searchResults->append(results);
        scheduleReload(50);
        if (!m_contentSizeTimer->isActive())
            m_contentSizeTimer->start(100);
        if (m_delegate)
            m_delegate->didUpdateSearch(search, term, results, page);
    }
    // A status row that is not there yet comes with the next reload.
    if (!m_statusCell && !m_reloadTimer->isActive())
        scheduleReload(50);
    updateSearchCellIfVisible();
}

// The rows come from the batches gathered in m_searchResults; the results passed here only go on
// to the delegate. The status is set first because the reload reads it for the status row and the
// scroll bar, and the reload is immediate so that the last batch does not wait for the timer.
void PVSearchViewController::didFinishSearch(PVTextSearch *search, const QString &term, const QList<PVSearchResultRef> &results,
                                             bool isFullSearch)
{
    if (term != searchText())
        return;
    setSearchStatus(PVSearchStatusFinished, false);
    reloadTableViewAnimated(false);
    updateContentSize();
    if (m_delegate)
        m_delegate->didFinishSearch(search, term, results, isFullSearch);
}

// Results gathered before the cancellation stay listed, followed by the cancelled status row.
void PVSearchViewController::didCancelSearch(PVTextSearch *search, const QString &term, bool isFullSearch)
{
    if (term != searchText())
        return;
    PVLog(QStringLiteral("Search for %1 cancelled.").arg(term));
    setSearchStatus(PVSearchStatusCancelled, false);
    reloadTableViewAnimated(false);
    if (m_delegate)
        m_delegate->didCancelSearch(search, term, isFullSearch);
}

// Only images up to four times the tiny size in each direction matter to the thumbnails; larger
// ones for this document are ignored to spare repaints. The whole viewport is repainted, and each
// visible row asks the cache again.
void PVSearchViewController::didCacheImage(const QImage &, const PVDocumentRef &document, quint64, const QSizeF &size)
{
    const QSizeF tiny = PVCache::sharedCache()->tinySize();
    if (document != m_document || size.width() > tiny.width() * 4 || size.height() > tiny.height() * 4)
        return;
    m_table->viewport()->update();
}

// ---- Appearance ----

void PVSearchViewController::showEvent(QShowEvent *event)
{
    OVPopoverContentViewController::showEvent(event);
    viewWillAppear();
}

void PVSearchViewController::hideEvent(QHideEvent *event)
{
    OVPopoverContentViewController::hideEvent(event);
    viewWillDisappear();
}

// Picks one of three starts: restoring the remembered text, warming up for an empty field, or
// searching again for text whose results are missing. If the field already has its text and
// results, the list is left as it was.
void PVSearchViewController::viewWillAppear()
{
    setSearchStatus(PVSearchStatusIdle, false);
    const SearchProcessMemory &memory = searchProcessMemory();
    const QString uid = m_document ? m_document->UID() : QString();
    const bool hadResults = m_searchResults && !m_searchResults->isEmpty();
    if (!memory.text.isEmpty() && (memory.documentUID.isEmpty() || memory.documentUID == uid) && m_searchBar->text() != memory.text) {
        // Typed in, as the user left it: this starts the search.
        m_searchBar->setText(memory.text);
    } else if (m_searchBar->text().isEmpty()) {
        // Only brings the pages' text extraction ahead; its reports match no text.
        if (m_textSearch)
            m_textSearch->searchForString(QStringLiteral("#-CACHE-#"));
    } else if (!hadResults) {
        filterContentForSearchText(m_searchBar->text());
    }
    if (m_searchBar->text().isEmpty())
        m_searchBar->setFocus(Qt::PopupFocusReason);
    // The flag pairs each registration with one removal, so showing the screen again does not
    // register it twice.
    if (!m_cacheDelegate) {
        PVCache::sharedCache()->addDelegate(this);
        m_cacheDelegate = true;
    }
}

// Records the text together with the document's UID, which viewWillAppear compares so that the
// text returns only for the same document. An emptied field is stored as well, and then nothing is
// restored.
void PVSearchViewController::viewWillDisappear()
{
    searchProcessMemory().text = m_searchBar->text();
    searchProcessMemory().documentUID = m_document ? m_document->UID() : QString();
    if (m_cacheDelegate) {
        PVCache::sharedCache()->removeDelegate(this);
        m_cacheDelegate = false;
    }
    m_searchBar->clearFocus();
    if (m_clearHighlightsWhenClosed && m_delegate)
        m_delegate->searchViewControllerDidClearAllSearchResults(this);
}
