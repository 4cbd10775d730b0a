/*
 * Lists the bookmark entries of a manager as table rows and turns clicks, row actions and key
 * presses into chapter changes or deletions. The entries are one JSON object, copied by
 * loadEntries into m_bookmarkDictionary, and its keys are the bookmark ids. Row numbers have
 * meaning only through sortedKeys, which drawing, choosing and deleting all use, so row 2 is the
 * same bookmark for each of them. For that to hold, a new load has to be followed by reloadData on
 * the table. A deletion does not touch the copy: the manager removes the entry, and its
 * notification leads back to reloadBookmarks.
 */
#include "epub/screens/BookReaderBookmarkList.h"

#include "core/OVLocalized.h"
#include "epub/bookmarks/BookReaderBookmark.h"
#include "epub/bookmarks/BookReaderBookmarkManager.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "epub/screens/BRScreenExtensions.h"
#include "epub/screens/BookReaderCenter.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Registering the cell factory and dequeuing a cell must use the same identifier, so both take it
// from here.
QString bookmarkListReuseIdentifier()
{
    return BookReaderUserDefaults::keyPrefix() + QStringLiteral(".Cell.ReuseIdentifier");
}

}

BookReaderBookmarkList::BookReaderBookmarkList(BookReader *bookReader, BookReaderConfig *readerConfig,
                                               BookReaderBookmarkManager *bookmarkManager, QWidget *parent)
    : QWidget(parent)
    , m_bookReader(bookReader)
    , m_readerConfig(readerConfig)
    , m_bookmarkManager(bookmarkManager)
{
    setObjectName(QStringLiteral("bookReaderBookmarkList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("bookmarkListTable"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    // Key presses go to the table while it has the focus, so this widget sees Delete and Backspace
    // only through the filter.
    m_tableView->installEventFilter(this);
    layout->addWidget(m_tableView);
    m_tableView->registerCellFactory(bookmarkListReuseIdentifier(), [](const QString &identifier) { return new OVTableCell(identifier); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The entries are loaded before the table asks for its row count, and the colours come last
    // because updateColorScheme reaches only cells that already exist.
    loadEntries();
    m_tableView->reloadData();
    updateColorScheme();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    center->addObserver(this, BookReaderBookmarkManager::bookReaderBookmarkListChangedNotification(),
                        [this](const OVNotification &) { reloadBookmarks(); });
}

BookReaderBookmarkList::~BookReaderBookmarkList()
{
    // The observers registered in the constructor capture this, so they must not outlive the
    // widget.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void BookReaderBookmarkList::loadEntries()
{
    // The manager is held by a QPointer: once it is destroyed the list becomes empty instead of
    // reading through a dangling pointer.
    m_bookmarkDictionary = m_bookmarkManager ? m_bookmarkManager->bookmarkEntries() : QJsonObject();
}

// Gives the page of an entry, or 0 when there is no whole number: 12 gives 12, while 12.5, the
// string "12", a missing page or an entry that is no object give 0. Negative whole numbers pass
// through, so callers check the range themselves.
qint64 BookReaderBookmarkList::pageOf(const QJsonValue &value)
{
    const QJsonValue page = value.toObject().value(QStringLiteral("page"));
    if (!page.isDouble())
        return 0;
    const double number = page.toDouble();
    // A number past what a page index holds is no page (and converting it would be undefined).
    if (!(std::abs(number) < 0x1p63))
        return 0;
    // The cast drops the fraction and the comparison notices it: 12.5 becomes 12, which differs
    // from 12.5, so the result is 0.
    const qint64 whole = qint64(number);
    return double(whole) == number ? whole : 0;
}

QStringList BookReaderBookmarkList::sortedKeys() const
{
    if (!m_bookmarkDictionary)
        return {};
    QStringList keys = m_bookmarkDictionary->keys();
    const QJsonObject &entries = *m_bookmarkDictionary;
    // QJsonObject gives its keys in ascending order and the stable sort keeps that order among
    // equal pages, so the rows do not change places between calls. With a on page 7, b on page 2
    // and c without a page, the order is c, b, a.
    std::stable_sort(keys.begin(), keys.end(),
                     [&entries](const QString &a, const QString &b) { return pageOf(entries.value(a)) < pageOf(entries.value(b)); });
    return keys;
}

void BookReaderBookmarkList::reloadBookmarks()
{
    loadEntries();
    m_tableView->reloadData();
    updateColorScheme();
}

void BookReaderBookmarkList::updateColorScheme()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        // The list may stand outside a navigation controller, and then there is no bar to colour.
        if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this))
            theme->customizeNavigationBar(navigation->navigationBar());
        theme->customizeView(m_tableView);
        const QColor background = theme->colorForName(QStringLiteral("backgroundColor"));
        const QColor text = theme->colorForName(QStringLiteral("textColor"));
        if (background.isValid()) {
            // The rows' viewport too, where the list ends before the page does.
            m_tableView->setStyleSheet(QStringLiteral("QListWidget { background: %1; }").arg(background.name(QColor::HexArgb)));
            QPalette palette = m_tableView->viewport()->palette();
            palette.setColor(QPalette::Base, background);
            palette.setColor(QPalette::Window, background);
            m_tableView->viewport()->setPalette(palette);
        }
        // Only the cells on screen are recoloured here; the others get their colours in
        // cellForRowAtIndexPath when they are next asked for.
        for (OVTableCell *cell : m_tableView->visibleCells()) {
            if (background.isValid())
                cell->setBackgroundColor(background);
            if (text.isValid())
                cell->textLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(text.name(QColor::HexArgb)));
            cell->setSeparatorColor(QColor(Qt::lightGray));
        }
    }
    m_tableView->setProperty("separatorColor", QColor(Qt::lightGray));
}

int BookReaderBookmarkList::numberOfRowsInSection(OVTableView *tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return m_bookmarkDictionary ? int(m_bookmarkDictionary->size()) : 0;
}

OVTableCell *BookReaderBookmarkList::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    OVTableCell *cell = tableView->dequeueReusableCellWithIdentifier(bookmarkListReuseIdentifier());
    const QStringList keys = sortedKeys();
    if (indexPath.row >= 0 && indexPath.row < keys.size()) {
        const QJsonValue title = m_bookmarkDictionary->value(keys.at(indexPath.row)).toObject().value(QStringLiteral("title"));
        if (title.isString())
            cell->setText(title.toString());
    }
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor background = theme ? theme->colorForName(QStringLiteral("backgroundColor")) : QColor();
    // Without a theme, or with one that lacks the colour, the cell takes the table's own base
    // colour.
    cell->setBackgroundColor(background.isValid() ? background : tableView->palette().color(QPalette::Base));
    if (const QColor text = theme ? theme->colorForName(QStringLiteral("textColor")) : QColor(); text.isValid())
        cell->textLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(text.name(QColor::HexArgb)));
    cell->setSeparatorColor(QColor(Qt::lightGray));
    return cell;
}

bool BookReaderBookmarkList::canEditRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    Q_UNUSED(tableView);
    Q_UNUSED(indexPath);
    return true;
}

void BookReaderBookmarkList::commitEditingStyle(OVTableView *tableView, int editingStyle, const OVIndexPath &indexPath)
{
    Q_UNUSED(tableView);
    if (editingStyle == OVTableView::editingStyleDelete)
        deleteRow(indexPath.row);
}

void BookReaderBookmarkList::deleteRow(int row)
{
    const QStringList keys = sortedKeys();
    // Callers pass rows unchecked, so a row outside the list, or a manager already gone, ends here
    // without a message.
    if (row < 0 || row >= keys.size() || !m_bookmarkManager)
        return;
    BookReaderBookmark bookmark(QString(), QString(), 0);
    // The entry's key is the bookmark's id; the other values stay blank.
    bookmark.id = keys.at(row);
    // The list reloads when the manager announces the change; a failed write changes nothing on
    // disk, so the row stays, and the crew is told.
    if (const std::optional<OVError> error = m_bookmarkManager->removeBookmark(bookmark)) {
        auto *alert = new OVAlertController(OVLocalizedString("Error"),
                                            OVLocalizedString("The bookmark could not be deleted: %1").arg(error->text()));
        alert->setObjectName(QStringLiteral("bookReaderBookmarkAlert"));
        // Escape closes the alert as OK does.
        alert->setEscapeButton(alert->addButton(OVLocalizedString("OK"), QMessageBox::AcceptRole));
        alert->show(true);
    }
}

void BookReaderBookmarkList::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    Q_UNUSED(tableView);
    const QStringList keys = sortedKeys();
    if (indexPath.row >= 0 && indexPath.row < keys.size()) {
        const qint64 page = pageOf(m_bookmarkDictionary->value(keys.at(indexPath.row)));
        auto *center = m_bookReader ? dynamic_cast<BookReaderCenter *>(m_bookReader->readerCenter()) : nullptr;
        // Pages count from 1. In a book of 12 chapters a stored 0 (no readable page) or 13 leaves
        // the reader where it is. The upper bound also keeps the conversion to int below within
        // range.
        if (center && page >= 1 && page <= center->totalPages()) {
            // The callback runs after changePage has returned, once the row has been laid out, and
            // the center may have been destroyed by then.
            QPointer<BookReaderCenter> guarded(center);
            center->changePage(int(page), false, [guarded] {
                if (guarded)
                    guarded->updateCurrentPage(nullptr);
            });
        }
    }
    OVNotificationCenter::defaultCenter()->postNotification(BookReaderBookmarkManager::bookReaderBookmarkListChangedNotification());
    BRScreenExtensions::dismiss(this);
}

bool BookReaderBookmarkList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tableView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            const QList<OVIndexPath> selected = m_tableView->indexPathsForSelectedRows();
            // The first selected row wins; with no selection the current row is used, and
            // deleteRow turns away an index outside the list.
            const int row = !selected.isEmpty() ? selected.first().row : m_tableView->currentRow();
            deleteRow(row);
            // The key counts as handled even when no row was deleted, so the table does not act on
            // it as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
