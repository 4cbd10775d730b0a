/*
 * Keeps the bookmarks of a book on disk and holds no entries in memory. A change reads the file,
 * edits the members and hands the whole text to write(), which saves it and posts the
 * notification; a query reads the file and compares entries by book and page. Because a change
 * writes back the full set it has read, two changes must not interleave or the later write drops
 * the earlier one.
 */
#include "epub/bookmarks/BookReaderBookmarkManager.h"

#include "core/OVJsonText.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <nlohmann/json.hpp>

namespace {

using BookmarkJson = nlohmann::json;

// The file as a JSON value: nothing when it is missing, empty or does not parse.
std::optional<BookmarkJson> readBookmarkFile(const QString &path, bool *unparsable = nullptr)
{
    if (unparsable)
        *unparsable = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return std::nullopt;
    // The false argument turns parse exceptions off: bad JSON comes back as a discarded value. The
    // flag is set for that case alone, so write() does not move a missing or empty file aside.
    BookmarkJson value = BookmarkJson::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (value.is_discarded()) {
        if (unparsable)
            *unparsable = true;
        return std::nullopt;
    }
    return value;
}

// The members of the file's top-level object; none for anything else.
BookmarkJson bookmarkMembers(const std::optional<BookmarkJson> &value)
{
    if (value && value->is_object())
        return *value;
    return BookmarkJson::object();
}

// Reads a number leniently: true gives 1, 3.9 gives 3 and the text " 12.7 " gives 12. An absent
// name or a member that is not an object gives 0.
qint64 bookmarkInteger(const BookmarkJson &member, const char *name)
{
    const auto it = member.find(name);
    if (it == member.end())
        return 0;
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_unsigned())
        return qint64(it->get<quint64>());
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // Converting a double outside the integer's range is undefined in C++. The limit lies just
        // below the largest qint64, about 9.223e18; anything beyond it, an infinity or NaN gives
        // 0.
        return std::isfinite(value) && std::abs(value) < 9.2e18 ? qint64(value) : 0;
    }
    if (it->is_string()) {
        bool ok = false;
        const double value = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(value) && std::abs(value) < 9.2e18 ? qint64(value) : 0;
    }
    return 0;
}

// "a.b.epub" gives "a.b". A dot in first place is kept, so ".epub" stays whole instead of becoming
// empty.
QString withoutLastExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

}

BookReaderBookmarkManager::BookReaderBookmarkManager(const QString &directory, BookReader *bookReader,
                                                     const QString &bookName, QObject *parent)
    : QObject(parent)
    , m_bookReader(bookReader)
{
    const QString name = bookmarkFileName(bookName);
    m_filePath = OVSafePath::childPath(directory, name);
    // The hash depends on the book name alone, so the same book finds its file again the next time
    // it is opened.
    if (m_filePath.isEmpty()) {
        const QByteArray hash = QCryptographicHash::hash(withoutLastExtension(bookName).toUtf8(), QCryptographicHash::Md5);
        m_filePath = QDir(directory).filePath(QString::fromLatin1(hash.toHex()) + QStringLiteral("-bookmark.json"));
    }
    createFileIfNeeded();
}

QString BookReaderBookmarkManager::bookmarkFileName(const QString &bookName)
{
    return withoutLastExtension(bookName) + QStringLiteral("-bookmark.json");
}

// A failure to create the file is not reported; readers treat a missing file like an empty one.
void BookReaderBookmarkManager::createFileIfNeeded()
{
    if (QFile::exists(m_filePath))
        return;
    QFile file(m_filePath);
    if (file.open(QIODevice::WriteOnly))
        file.close();
}

std::optional<OVError> BookReaderBookmarkManager::write(const QByteArray &data)
{
    bool unparsable = false;
    readBookmarkFile(m_filePath, &unparsable);
    if (unparsable) {
        // What a person or another version wrote is not thrown away on the next change.
        const QString aside = m_filePath + unreadableSuffix();
        QFile::remove(aside);
        QFile::rename(m_filePath, aside);
    }
    QSaveFile file(m_filePath);
    // The order matters: commit() is what replaces the old file, so a failed open or a short write
    // returns before it and leaves the old bookmarks in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        return OVError(OVError::appDomain(), 1, QStringLiteral("The bookmarks cannot be saved."),
                       file.errorString());
    }
    OVNotificationCenter::defaultCenter()->postNotification(bookReaderBookmarkListChangedNotification());
    return std::nullopt;
}

std::optional<OVError> BookReaderBookmarkManager::addBookmark(const BookReaderBookmark &bookmark)
{
    BookmarkJson members = bookmarkMembers(readBookmarkFile(m_filePath));
    // An entry with the same id is replaced. A second bookmark of the same page has its own id and
    // is added beside the first.
    members[bookmark.id.toStdString()] = {
        {"id", bookmark.id.toStdString()},
        {"bookID", bookmark.bookID.toStdString()},
        {"title", bookmark.title.toStdString()},
        {"page", bookmark.page},
    };
    // Invalid UTF-8 is replaced during the dump, where the default handler would throw.
    const std::string text = members.dump(-1, ' ', false, BookmarkJson::error_handler_t::replace);
    return write(QByteArray::fromStdString(text));
}

std::optional<OVError> BookReaderBookmarkManager::removeBookmarkWithKey(const QString &key)
{
    BookmarkJson members = bookmarkMembers(readBookmarkFile(m_filePath));
    members.erase(key.toStdString());
    // Removing the last entry writes zero bytes, the form a new file has, rather than "{}".
    if (members.empty())
        return write({});
    return write(QByteArray::fromStdString(members.dump(-1, ' ', false, BookmarkJson::error_handler_t::replace)));
}

std::optional<OVError> BookReaderBookmarkManager::removeBookmark(const QString &bookID, qint64 page)
{
    const std::optional<BookReaderBookmark> found = getBookmark(bookID, page);
    return removeBookmarkWithKey(found ? found->id : QString());
}

std::optional<OVError> BookReaderBookmarkManager::removeBookmark(const BookReaderBookmark &bookmark)
{
    return removeBookmarkWithKey(bookmark.id);
}

QJsonObject BookReaderBookmarkManager::bookmarkEntries() const
{
    const BookmarkJson members = bookmarkMembers(readBookmarkFile(m_filePath));
    // The entries pass through text because the two JSON libraries share no types.
    const std::string text = members.dump();
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

bool BookReaderBookmarkManager::hasBookmark(const QString &bookID, qint64 page) const
{
    const BookmarkJson members = bookmarkMembers(readBookmarkFile(m_filePath));
    for (const auto &[key, member] : members.items()) {
        if (OVJsonText::text(member, "bookID") == bookID && bookmarkInteger(member, "page") == page)
            return true;
    }
    return false;
}

std::optional<BookReaderBookmark> BookReaderBookmarkManager::getBookmark(const QString &bookID, qint64 page) const
{
    const BookmarkJson members = bookmarkMembers(readBookmarkFile(m_filePath));
    // The loop runs on after a match, so the last one wins. Members are sorted by key, which makes
    // that the greatest id and not the newest bookmark.
    std::optional<BookReaderBookmark> found;
    for (const auto &[key, member] : members.items()) {
        if (OVJsonText::text(member, "bookID") != bookID || bookmarkInteger(member, "page") != page)
            continue;
        BookReaderBookmark bookmark(bookID, OVJsonText::text(member, "title"), page);
        // The constructor has just drawn a new id; the stored one must replace it, or removal by
        // id would miss the entry.
        bookmark.id = OVJsonText::text(member, "id");
        found = bookmark;
    }
    return found;
}
