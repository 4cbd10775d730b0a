/*
 * Lists a document's bookmarks and carries the user's changes back to its bookmark parser.
 * reloadData copies the parser's bookmarks into m_bookmarks and fillRows turns them into table
 * rows. Edits run the other way: a method finds the row's bookmark in a fresh copy of the parser's
 * full list, changes that copy and sets it back whole. Row numbers and parser positions can
 * differ, since bookmarks past the last page get no row but stay in the parser's list. Saving
 * happens when the screen is hidden.
 */
#include "pdfreader/Controller/PVBookmarkViewController.h"

#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/PVLabelViews.h"
#include "ui/OVNavigationItem.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

PVBookmarkViewController::PVBookmarkViewController(const std::shared_ptr<PVDocument> &document, PVBookmarkViewControllerDelegate *delegate,
                                                   QWidget *parent)
    : PVStatefulTableViewController(parent)
    , m_document(document)
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("PVBookmarkViewController"));
    setWindowTitle(PVLocalize(QStringLiteral("Bookmarks")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QListWidget(this);
    m_table->setObjectName(QStringLiteral("PVBookmarkTable"));
    layout->addWidget(m_table);
    setEmptyView(PVGrayBackgroundLabel::labelWithText(PVLocalize(QStringLiteral("No Bookmarks")), false));
    m_addButtonItem = new QAction(PVLocalize(QStringLiteral("Add")), this);
    m_addButtonItem->setObjectName(QStringLiteral("PVBookmarkAdd"));
    connect(m_addButtonItem, &QAction::triggered, this, &PVBookmarkViewController::addBookmarkAction);
    m_editButtonItem = new QAction(PVLocalize(QStringLiteral("Edit")), this);
    m_editButtonItem->setObjectName(QStringLiteral("PVBookmarkEdit"));
    connect(m_editButtonItem, &QAction::triggered, this, [this] { setEditing(!m_editing); });
    OVNavigationItem::navigationItemOf(this)->setRightBarButtonItems({m_addButtonItem, m_editButtonItem});
    // Outside editing mode a click opens the bookmark; in editing mode it must not leave the list.
    connect(m_table, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (!m_editing)
            selectRow(m_table->row(item));
    });
    // Qt also sends this signal when code changes an item, so m_filling tells the user's typing
    // from fillRows at work.
    connect(m_table, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            renameRow(m_table->row(item), item->text());
    });
    // The table and the actions must exist by now. The delegate is asked for the current page
    // during construction, so it has to be able to answer already.
    reloadData();
    updateBookmarkView();
}

PVBookmarkViewController::~PVBookmarkViewController()
{
    delete emptyView();
}

QString PVBookmarkViewController::textForBookmark(const PVBookmark &bookmark)
{
    // Pages count from 0 and are shown from 1: an unnamed bookmark of page 3 reads "Page 4".
    return bookmark.name().isEmpty() ? PVLocalize(QStringLiteral("Page %1")).arg(bookmark.page() + 1) : bookmark.name();
}

QStringList PVBookmarkViewController::rowTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_table->count(); ++i)
        texts.append(m_table->item(i)->text());
    return texts;
}

void PVBookmarkViewController::reloadData()
{
    m_bookmarks.clear();
    if (m_document && m_document->bookmarkParser()) {
        const quint64 count = m_document->pageCount();
        // In a document of 10 pages, bookmarks at page indices 2, 12 and 5 give two rows. Row 1 is
        // then the parser's third entry, so a row number must not be used as an index into the
        // parser's list.
        for (const PVBookmark &bookmark : m_document->bookmarkParser()->bookmarks())
            if (bookmark.page() < count)
                m_bookmarks.append(bookmark);
    }
    fillRows();
}

void PVBookmarkViewController::fillRows()
{
    // Setting an item's flags sends itemChanged. Without this guard each rebuild would call
    // renameRow and write to the parser.
    m_filling = true;
    m_table->clear();
    for (const PVBookmark &bookmark : m_bookmarks) {
        auto *item = new QListWidgetItem(textForBookmark(bookmark), m_table);
        item->setFlags(m_editing ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    }
    m_filling = false;
}

void PVBookmarkViewController::updateBookmarkView()
{
    // Without a delegate the first page stands in for the current one.
    const quint64 page = m_delegate ? m_delegate->currentPageForBookmarkViewController(this) : 0;
    PVBookmarkParser *parser = m_document ? m_document->bookmarkParser() : nullptr;
    m_addButtonItem->setEnabled(parser && !parser->bookmarkForPage(page));
    // The rows decide, not the parser: a list with nothing but bookmarks past the last page shows
    // as empty.
    setControllerState(m_bookmarks.isEmpty() ? Empty : Finished);
}

void PVBookmarkViewController::addBookmarkAction()
{
    PVBookmarkParser *parser = m_document ? m_document->bookmarkParser() : nullptr;
    if (!parser || !m_delegate)
        return;
    if (parser->addBookmarkForPage(m_delegate->currentPageForBookmarkViewController(this), m_document->pageCount()))
        reloadData();
    // Runs whether or not a bookmark was added, so the Add item matches the parser's state
    // afterwards.
    updateBookmarkView();
}

void PVBookmarkViewController::deleteRow(int row)
{
    PVBookmarkParser *parser = m_document ? m_document->bookmarkParser() : nullptr;
    if (!parser || row < 0 || row >= m_bookmarks.size())
        return;
    // The row's own bookmark, by its place in the list: a second bookmark of the same page is not
    // confused with the first.
    QList<PVBookmark> all = parser->bookmarks();
    const PVBookmark target = m_bookmarks.at(row);
    // Counts the equal bookmarks above the row. With rows A, B, A and row 2 to delete, it is 1:
    // the first A in the parser's list uses it up and the second A is removed. The count falls on
    // equal entries alone, because the comparison comes first in the condition.
    int occurrence = 0;
    for (int i = 0; i < row; ++i)
        occurrence += m_bookmarks.at(i) == target;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i) == target && occurrence-- == 0) {
            all.removeAt(i);
            parser->setBookmarks(all);
            break;
        }
    reloadData();
    updateBookmarkView();
}

void PVBookmarkViewController::moveRow(int from, int to)
{
    PVBookmarkParser *parser = m_document ? m_document->bookmarkParser() : nullptr;
    if (!parser || from == to || from < 0 || to < 0 || from >= m_bookmarks.size() || to >= m_bookmarks.size())
        return;
    const PVBookmark moved = m_bookmarks.at(from);
    const PVBookmark destination = m_bookmarks.at(to);
    QList<PVBookmark> all = parser->bookmarks();
    all.removeOne(moved);
    // The destination is looked up after the removal, as that may have shifted it. From A, B, C,
    // D, moving row 0 to 2 leaves B, C, D with C at 1, and A goes in at 2: B, C, A, D. Moving row
    // 3 to 1 finds B at 1 and puts D there: A, D, B, C. A destination not found gives -1, which
    // the clamp turns into 0.
    const qsizetype at = all.indexOf(destination);
    // Down: after the destination's bookmark; up: before it.
    all.insert(std::clamp<qsizetype>(to > from ? at + 1 : at, 0, all.size()), moved);
    parser->setBookmarks(all);
    reloadData();
}

// A bookmark of page index 3 renamed to "Page 4" is stored with an empty name, so it goes on
// showing its page text. The rows are not rebuilt here, because this runs from the table's own
// itemChanged signal and a rebuild would delete the item being reported.
void PVBookmarkViewController::renameRow(int row, const QString &name)
{
    PVBookmarkParser *parser = m_document ? m_document->bookmarkParser() : nullptr;
    if (!parser || row < 0 || row >= m_bookmarks.size())
        return;
    QList<PVBookmark> all = parser->bookmarks();
    const qsizetype at = all.indexOf(m_bookmarks.at(row));
    if (at < 0)
        return;
    // The page's own text is no name.
    const QString kept = name == textForBookmark(PVBookmark(all.at(at).page())) ? QString() : name;
    all[at].setName(kept);
    // The snapshot changes along with the parser's list, since later edits find their bookmark by
    // comparing the two.
    m_bookmarks[row].setName(kept);
    parser->setBookmarks(all);
}

void PVBookmarkViewController::selectRow(int row)
{
    if (m_delegate && row >= 0 && row < m_bookmarks.size())
        m_delegate->bookmarkViewControllerDidSelectBookmark(this, m_bookmarks.at(row));
}

void PVBookmarkViewController::setEditing(bool editing)
{
    // Set before fillRows, which reads it to decide whether rows can be edited. The rows are
    // rebuilt from the snapshot, without asking the parser.
    m_editing = editing;
    m_editButtonItem->setText(PVLocalize(editing ? QStringLiteral("Done") : QStringLiteral("Edit")));
    m_table->setDragDropMode(editing ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    fillRows();
}

int PVBookmarkViewController::popoverHeight() const
{
    // Counts the parser's bookmarks, including those without a row. Seven give 308 and so 310;
    // eight give 352.
    const qsizetype count = m_document && m_document->bookmarkParser() ? m_document->bookmarkParser()->bookmarks().size() : 0;
    return std::max(int(count) * 44, 310);
}

void PVBookmarkViewController::showEvent(QShowEvent *event)
{
    PVStatefulTableViewController::showEvent(event);
    // The parser's list or the current page may have changed while the screen was hidden.
    reloadData();
    updateBookmarkView();
}

void PVBookmarkViewController::hideEvent(QHideEvent *event)
{
    PVStatefulTableViewController::hideEvent(event);
    // Edits until now reached the parser's list in memory; this is where the screen has them
    // saved.
    if (m_document && m_document->bookmarkParser())
        m_document->bookmarkParser()->saveBookmarksWithError();
    if (m_editing)
        setEditing(false);
}

void PVBookmarkViewController::resizeEvent(QResizeEvent *event)
{
    PVStatefulTableViewController::resizeEvent(event);
}
