/*
 * Shows a book's flattened table of contents in a table and reports the row the user picks. The
 * constructor copies the entries out of the book and makes the list the table's data source and
 * delegate, so the table calls back here for row counts, heights and cells. Row text comes from
 * one function that both measuring and drawing use, which keeps the heights in step with the
 * labels. A width change reloads the table, and the first one also queues the scroll to the
 * current chapter. A pick runs through the delegate, a notification and then a queued dismissal,
 * so that last step guards against objects destroyed meanwhile.
 */
#include "epub/screens/BookReaderChapterList.h"

#include "epub/bookmarks/BookReaderBookmarkManager.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "epub/screens/BRScreenExtensions.h"
#include "epub/screens/BookReaderMenu.h"
#include "epub/util/BRClockValue.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVTableView.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Registration and dequeuing must use the same string: the cast in cellForRowAtIndexPath relies on
// the factory registered under it.
QString chapterListReuseIdentifier()
{
    return BookReaderUserDefaults::keyPrefix() + QStringLiteral(".Cell.ReuseIdentifier");
}

}

BookReaderChapterListCell::BookReaderChapterListCell(const QString &reuseIdentifier, QWidget *parent)
    : OVTableCell(reuseIdentifier, parent)
{
    m_indexLabel = new QLabel(contentView());
    m_indexLabel->setObjectName(QStringLiteral("indexLabel"));
    // Mouse events pass through the label to the widgets beneath it, so a click on the title still
    // lands on the row.
    m_indexLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    textLabel()->hide();
    accessoryView()->hide();
}

// Runs each time a cell is handed out, reused or new, so every step here must be safe to repeat.
void BookReaderChapterListCell::configureLabel(const BookReaderConfig &readerConfig)
{
    m_indexLabel->setWordWrap(true);
    m_indexLabel->setFont(BookReaderMenu::menuFont(17));
    setLabelColor(readerConfig.menuTextColor);
    contentLayout()->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    // indexOf gives -1 until the label is in the layout, so a reused cell does not insert it
    // again.
    if (contentLayout()->indexOf(m_indexLabel) < 0)
        contentLayout()->insertWidget(1, m_indexLabel, 1);
}

void BookReaderChapterListCell::setLabelColor(const QColor &color)
{
    // A style sheet, as the theme's own sheet would win over a palette.
    QPalette palette = m_indexLabel->palette();
    palette.setColor(QPalette::WindowText, color);
    m_indexLabel->setPalette(palette);
    // The name carries the alpha first, so opaque black gives "color: #ff000000;". An invalid
    // colour clears the sheet.
    m_indexLabel->setStyleSheet(color.isValid() ? QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)) : QString());
}

// Must use the same font and insets as configureLabel, or wrapped titles get the wrong height. A
// width of 320 leaves 290 for the text, and an empty title still gets one line plus 32.
int BookReaderChapterListCell::heightFor(const QString &text, int width)
{
    const QFontMetrics metrics(BookReaderMenu::menuFont(17));
    const int textWidth = qMax(1, width - 2 * horizontalInset);
    // The large height leaves the width as the only practical limit, so the text wraps and the
    // result tells how tall it grew.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text);
    return qMax(bounds.height(), metrics.height()) + 2 * verticalInset;
}

BookReaderChapterList::BookReaderChapterList(BookReader *bookReader, BookReaderConfig *readerConfig, const BRBookRef &book,
                                             BookReaderChapterListDelegate *delegate, QWidget *parent)
    : QWidget(parent)
    , m_bookReader(bookReader)
    , m_readerConfig(readerConfig)
    , m_book(book)
    , m_delegate(delegate)
    , m_delegateObject(dynamic_cast<QObject *>(delegate))
{
    setObjectName(QStringLiteral("bookReaderChapterList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("chapterListTable"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_tableView);
    m_tableView->registerCellFactory(chapterListReuseIdentifier(),
                                     [](const QString &identifier) { return new BookReaderChapterListCell(identifier); });
    const bool night = nightMode();
    const QColor background = night && m_readerConfig ? m_readerConfig->nightModeMenuBackground : QColor(Qt::white);
    QPalette palette = m_tableView->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    m_tableView->setPalette(palette);
    m_tableView->viewport()->setAutoFillBackground(true);
    m_tableView->viewport()->setPalette(palette);
    // The list works on its own copy of the entries; without a table of contents it stays empty
    // and shows no rows.
    if (m_book && m_book->flatTableOfContents)
        m_tocItems = *m_book->flatTableOfContents;
    // The entries are in place before this, as the reload below asks for the row count.
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

// The plain pointer is handed out only while the QObject behind it lives. A delegate that is not a
// QObject leaves m_delegateObject null, so it is not told anything.
BookReaderChapterListDelegate *BookReaderChapterList::delegate() const
{
    return m_delegateObject ? m_delegate : nullptr;
}

bool BookReaderChapterList::nightMode() const
{
    return m_bookReader && m_bookReader->nightMode();
}

QString BookReaderChapterList::rowText(int row) const
{
    if (row < 0 || row >= m_tocItems.size() || !m_tocItems.at(row))
        return {};
    const BRTocReferenceRef &entry = m_tocItems.at(row);
    QString text = entry->title.value_or(QString()).trimmed();
    if (m_book && entry->resource && entry->resource->mediaOverlay) {
        if (const std::optional<QString> duration = m_book->duration(*entry->resource)) {
            const double seconds = BRClockValue::secondsFromClockValue(*duration);
            // Minutes do not roll over into hours and fractions are dropped: 3725.6 seconds gives
            // 62 and 5, shown as " - 62:05".
            text += QStringLiteral(" - %1:%2")
                        .arg(int(std::floor(seconds / 60)), 2, 10, QLatin1Char('0'))
                        .arg(int(std::floor(std::fmod(seconds, 60))), 2, 10, QLatin1Char('0'));
        }
    }
    return text;
}

int BookReaderChapterList::currentChapterRow() const
{
    auto *center = m_bookReader ? m_bookReader->readerCenter() : nullptr;
    if (!center || !m_book)
        return -1;
    // Page numbers count from 1 and the spine from 0: page 3 reads spine item 2, and page 0 falls
    // out as -1.
    const qint64 index = center->currentPageNumber() - 1;
    if (index < 0 || index >= m_book->spine.spineReferences.size())
        return -1;
    const BRResourceRef current = m_book->spine.spineReferences.at(index).resource;
    if (!current)
        return -1;
    // The first match wins, so when several entries point into the same resource, the earliest row
    // stands for the chapter.
    for (int row = 0; row < m_tocItems.size(); ++row) {
        const BRTocReferenceRef &entry = m_tocItems.at(row);
        if (entry && entry->resource && entry->resource->isSameResource(*current))
            return row;
    }
    return -1;
}

void BookReaderChapterList::scrollToCurrentChapter()
{
    const int row = currentChapterRow();
    if (row < 0)
        return;
    QListWidgetItem *item = m_tableView->item(row);
    if (item)
        m_tableView->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

int BookReaderChapterList::numberOfRowsInSection(OVTableView *tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return int(m_tocItems.size());
}

int BookReaderChapterList::heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    // Before the viewport has a width, the table's own width stands in; resizeEvent measures again
    // when the viewport's width changes.
    const int width = tableView->viewport()->width() > 0 ? tableView->viewport()->width() : tableView->width();
    return BookReaderChapterListCell::heightFor(rowText(indexPath.row), width);
}

OVTableCell *BookReaderChapterList::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    auto *cell = static_cast<BookReaderChapterListCell *>(tableView->dequeueReusableCellWithIdentifier(chapterListReuseIdentifier()));
    BookReaderConfig fallback{QString()};
    cell->configureLabel(m_readerConfig ? *m_readerConfig : fallback);
    const int row = indexPath.row;
    cell->indexLabel()->setText(rowText(row));
    const bool night = nightMode();
    // Has to follow configureLabel, which sets the configured menu text colour that this replaces.
    cell->setLabelColor(night ? QColor(Qt::white) : QColor(Qt::black));
    const BRTocReferenceRef entry = row < m_tocItems.size() ? m_tocItems.at(row) : BRTocReferenceRef();
    const bool section = entry && entry->children && !entry->children->isEmpty();
    // A white of level 0.7 at a tenth of its opacity over the table's own background.
    const QColor table = night && m_readerConfig ? m_readerConfig->nightModeMenuBackground : QColor(Qt::white);
    QColor tinted = table;
    if (section) {
        const double alpha = 0.1;
        // Each channel moves a tenth of the way to 0.7: white becomes 0.9 + 0.07 = 0.97, black
        // becomes 0.07.
        tinted = QColor::fromRgbF(table.redF() * (1 - alpha) + 0.7 * alpha, table.greenF() * (1 - alpha) + 0.7 * alpha,
                                  table.blueF() * (1 - alpha) + 0.7 * alpha);
    }
    cell->setProperty("sectionEntry", section);
    // Set for plain rows too, since a reused cell could otherwise keep the tint of a section row.
    cell->setBackgroundColor(tinted);
    if (m_readerConfig)
        cell->setSeparatorColor(night ? m_readerConfig->nightModeSeparatorColor : m_readerConfig->menuSeparatorColor);
    return cell;
}

void BookReaderChapterList::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    const int row = indexPath.row;
    if (row < 0 || row >= m_tocItems.size())
        return;
    // Holds its own reference to the entry for the length of the delegate call.
    const BRTocReferenceRef entry = m_tocItems.at(row);
    if (BookReaderChapterListDelegate *told = delegate())
        told->chapterListDidSelectRow(this, indexPath, entry);
    tableView->deselectRowAtIndexPath(indexPath, true);
    OVNotificationCenter::defaultCenter()->postNotification(BookReaderBookmarkManager::bookReaderBookmarkListChangedNotification());
    // The dismissal runs later, when the list or the delegate may be gone. The raw delegate
    // pointer is used only if its QObject still lives; the list is passed as null if it was
    // destroyed first, so a delegate must check it.
    QPointer<BookReaderChapterList> self(this);
    QPointer<QObject> delegateObject = m_delegateObject;
    BookReaderChapterListDelegate *delegatePointer = m_delegate;
    // Closes the sheet that holds the contents pager.
    BRScreenExtensions::dismissOnMainQueue(this, [self, delegateObject, delegatePointer] {
        if (delegateObject)
            delegatePointer->chapterListDidDismiss(self);
    });
}

void BookReaderChapterList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rows are measured at the table's width: a new width measures them again.
    const int width = m_tableView->viewport()->width();
    // The measured width starts at -1, so the first resize gets through; a change of height alone
    // reloads nothing.
    if (width != m_measuredWidth) {
        m_measuredWidth = width;
        m_tableView->reloadData();
        // Once the rows have their heights, the chapter shown comes to the middle.
        if (!m_scrolledToCurrent) {
            // Set before queueing, so further resizes do not queue another scroll or pull the user
            // away from where they have scrolled to.
            m_scrolledToCurrent = true;
            QPointer<BookReaderChapterList> self(this);
            // Queued rather than called here, so it runs after this resize has been handled; the
            // guarded pointer covers a list destroyed before then.
            OVDispatch::async([self] {
                if (self)
                    self->scrollToCurrentChapter();
            });
        }
    }
}

// Goes through the table instead of calling didSelectRowAtIndexPath directly; section 0 is the
// list's single section.
void BookReaderChapterList::selectRow(int row)
{
    m_tableView->tapRowAtIndexPath(OVIndexPath(0, row));
}
