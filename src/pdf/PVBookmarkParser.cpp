/*
 * Keeps a document's bookmarks in memory and mirrors them to a property list in its data folder.
 * The list is read at the first call to bookmarks(), and m_loaded marks that it must not be read
 * again. Adding and removing first force that load, change the list under m_lock, then save and
 * post with the lock released. The lock is not recursive, so a method that holds it must not call
 * bookmarks() or saveBookmarksWithError().
 */
#include "pdf/PVBookmarkParser.h"

#include "platform/foundation/OVError.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFile>

namespace {
const int kBookmarkModelVersion = 1;
}

PVBookmarkParser::PVBookmarkParser(QString dataDirectory) : m_dataDirectory(std::move(dataDirectory)) {}

QString PVBookmarkParser::bookmarkPath() const
{
    // An empty folder gives an empty path, which saving and loading take as the sign to leave the
    // disk alone.
    if (m_dataDirectory.isEmpty())
        return {};
    return QDir(m_dataDirectory).filePath(QStringLiteral("bookmarks.zazuveda"));
}

QString PVBookmarkParser::legacyBookmarkPath() const
{
    if (m_dataDirectory.isEmpty())
        return {};
    return QDir(m_dataDirectory).filePath(QStringLiteral("bookmarks.plist"));
}

void PVBookmarkParser::postChanged()
{
    // The value is the bare address of the parser as a void pointer, so an observer has to convert
    // it back to that same type.
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(changedNotification(),
                                                                      QVariant::fromValue(static_cast<void *>(this)));
}

bool PVBookmarkParser::addBookmarkForPage(quint64 page, quint64 pageCount)
{
    // Called for its side effect: the stored list must be in memory before the append, or the save
    // below would replace the file with the new bookmark alone.
    bookmarks();
    bool added = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const PVBookmark bookmark(page);
        // Equality covers page and name, and the new bookmark has no name. A bookmark named
        // "Checklist" on page 4 therefore does not stop an unnamed one on page 4. With pageCount
        // 10 the last page accepted is 9.
        if (page < pageCount && !m_bookmarks.contains(bookmark)) {
            m_bookmarks.append(bookmark);
            added = true;
        }
    }
    // The save takes m_lock itself, so it has to wait until the block above has released it.
    if (added)
        saveBookmarksWithError();
    postChanged();
    return added;
}

bool PVBookmarkParser::removeBookmarkForPage(quint64 page)
{
    bookmarks();
    bool removed = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = std::find_if(m_bookmarks.cbegin(), m_bookmarks.cend(), [page](const PVBookmark &b) { return b.page() == page; });
        if (found != m_bookmarks.cend()) {
            const PVBookmark bookmark = *found;
            // Removes the entries equal to the first match in both page and name; a bookmark on
            // the same page under another name stays. The copy above is needed because found
            // points into the list being changed.
            m_bookmarks.removeAll(bookmark);
            removed = true;
        }
    }
    if (removed)
        saveBookmarksWithError();
    postChanged();
    return removed;
}

std::optional<PVBookmark> PVBookmarkParser::bookmarkForPage(quint64 page)
{
    for (const PVBookmark &bookmark : bookmarks()) {
        if (bookmark.page() == page)
            return bookmark;
    }
    return std::nullopt;
}

bool PVBookmarkParser::clearAllBookmarksWithError(OVError *error)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bookmarks.clear();
        // An emptied list counts as loaded; otherwise the next bookmarks() call would read the
        // disk again and could bring back pages from the older file.
        m_loaded = true;
    }
    bool deleted = true;
    QFile file(bookmarkPath());
    if (!bookmarkPath().isEmpty() && !file.remove()) {
        deleted = false;
        OVError::fail(error, OVError(OVError::appDomain(), kErrorBookmarks, QStringLiteral("Failed to delete bookmarks"), file.errorString()));
    }
    postChanged();
    return deleted;
}

QList<PVBookmark> PVBookmarkParser::bookmarks()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_loaded) {
        // Loading runs under the lock, which works because loadBookmarksWithError does not take
        // it. A failed load becomes an empty list and is not tried again by this parser.
        m_bookmarks = loadBookmarksWithError().value_or(QList<PVBookmark>());
        m_loaded = true;
    }
    return m_bookmarks;
}

void PVBookmarkParser::setBookmarks(const QList<PVBookmark> &bookmarks)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bookmarks = bookmarks;
        m_loaded = true;
    }
    saveBookmarksWithError();
}

bool PVBookmarkParser::saveBookmarksWithError(OVError *error)
{
    const QString path = bookmarkPath();
    if (path.isEmpty())
        return true;
    QList<PVBookmark> list;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The copy lets the file be written without holding the lock.
        list = m_bookmarks;
    }
    if (list.isEmpty()) {
        QFile::remove(path);
        return true;
    }
    QVariantList items;
    for (const PVBookmark &bookmark : list) {
        QVariantMap action{{QStringLiteral("type"), QStringLiteral("GoTo")}, {QStringLiteral("pageIndex"), QVariant::fromValue<qint64>(qint64(bookmark.page()))}};
        QVariantMap representation{{QStringLiteral("action"), action}};
        if (!bookmark.name().isEmpty())
            representation.insert(QStringLiteral("name"), bookmark.name());
        // Each entry carries its own version number, which the loader uses to decide where the
        // page is found.
        items.append(QVariantMap{{QStringLiteral("externalRepresentation"), representation},
                                 {QStringLiteral("PVModelVersion"), kBookmarkModelVersion}});
    }
    const QVariantMap root{{QStringLiteral("root"), items}};
    if (!OVPropertyList::writeFile(root, path, OVPropertyList::Format::Binary)) {
        OVLog::error(QStringLiteral("Failed to write bookmarks to %1").arg(path));
        return OVError::fail(error, OVError(OVError::appDomain(), 450, QStringLiteral("Failed to save bookmarks"), path));
    }
    return true;
}

std::optional<QList<PVBookmark>> PVBookmarkParser::loadBookmarksWithError(OVError *error) const
{
    const QString path = bookmarkPath();
    QFile file(path);
    std::optional<QList<PVBookmark>> out;
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        OVError readError;
        const std::optional<QVariant> root = OVPropertyList::read(file.readAll(), &readError);
        const QVariant items = root ? root->toMap().value(QStringLiteral("root")) : QVariant();
        // The type is checked because toList() on another type would give an empty list and pass
        // for a document without bookmarks. Here out stays unset and the older file is tried.
        if (items.typeId() != QMetaType::QVariantList) {
            OVError::fail(error, OVError(OVError::appDomain(), kErrorBookmarks, QStringLiteral("Bookmarks are not of type NSArray"), path));
        } else {
            out = QList<PVBookmark>();
            for (const QVariant &item : items.toList()) {
                const QVariantMap map = item.toMap();
                const QVariantMap representation = map.value(QStringLiteral("externalRepresentation")).toMap();
                // Version 0 kept the page itself instead of an action.
                const quint64 page = map.value(QStringLiteral("PVModelVersion")).toInt() < 1
                                         ? representation.value(QStringLiteral("page")).toULongLong()
                                         : representation.value(QStringLiteral("action")).toMap().value(QStringLiteral("pageIndex")).toULongLong();
                out->append(PVBookmark(page, representation.value(QStringLiteral("name")).toString()));
            }
        }
    }
    if (out)
        return out;
    // The older file: a list of page numbers. It is read, never written or deleted.
    QFile legacy(legacyBookmarkPath());
    // With no older file to read, a missing bookmark file gives no list, while one that exists but
    // could not be used gives an empty list.
    if (legacyBookmarkPath().isEmpty() || !legacy.open(QIODevice::ReadOnly))
        return path.isEmpty() || !QFile::exists(path) ? std::nullopt : std::optional<QList<PVBookmark>>(QList<PVBookmark>());
    QList<PVBookmark> pages;
    if (const std::optional<QVariant> root = OVPropertyList::read(legacy.readAll())) {
        for (const QVariant &page : root->toList())
            pages.append(PVBookmark(page.toULongLong()));
    }
    return pages;
}
