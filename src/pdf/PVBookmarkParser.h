#pragma once

#include "pdf/PVBookmark.h"

#include <QList>
#include <QString>
#include <mutex>
#include <optional>

class OVError;

// The bookmarks of one PDF document, kept in a list that is loaded from the bookmark file in the
// document's data folder on first use and written back whole at every change.
class PVBookmarkParser
{
public:
    // The folder that holds "bookmarks.zazuveda"; an empty text keeps the list in memory only.
    explicit PVBookmarkParser(QString dataDirectory);
    virtual ~PVBookmarkParser() = default;

    static constexpr int kErrorBookmarks = 450;
    // Posted (with the parser as value) after every change of the list, whether or not it changed.
    static QString changedNotification() { return QStringLiteral("kPVBookmarksChangedNotification"); }

    QList<PVBookmark> bookmarks();
    // False when the page already has an equal bookmark or is not below pageCount.
    bool addBookmarkForPage(quint64 page, quint64 pageCount);
    bool removeBookmarkForPage(quint64 page);
    std::optional<PVBookmark> bookmarkForPage(quint64 page);
    // Empties the list and deletes the bookmark file; the deletion's outcome.
    bool clearAllBookmarksWithError(OVError *error = nullptr);
    // Replaces the list and saves it; an empty list removes the file.
    void setBookmarks(const QList<PVBookmark> &bookmarks);
    // Writes the list; false (with the error) when the file could not be written.
    bool saveBookmarksWithError(OVError *error = nullptr);
    // The stored list. Without a usable "bookmarks.zazuveda" the older "bookmarks.plist" (an array
    // of page numbers) is read, and kept; nothing when neither gives a list.
    std::optional<QList<PVBookmark>> loadBookmarksWithError(OVError *error = nullptr) const;

    QString bookmarkPath() const;
    QString legacyBookmarkPath() const;

private:
    void postChanged();
    QString m_dataDirectory;
    std::mutex m_lock;
    bool m_loaded = false;
    QList<PVBookmark> m_bookmarks;
};
