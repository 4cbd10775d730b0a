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

    QList<PVBookmark> bookmarks();
    // Replaces the list and saves it; an empty list removes the file.
    void setBookmarks(const QList<PVBookmark> &bookmarks);
    // Writes the list; false (with the error) when the file could not be written.
    bool saveBookmarksWithError(OVError *error = nullptr);
    // The stored list, or nothing when the file is missing or unreadable (with the error).
    std::optional<QList<PVBookmark>> loadBookmarksWithError(OVError *error = nullptr) const;

    QString bookmarkPath() const;

private:
    QString m_dataDirectory;
    std::mutex m_lock;
    bool m_loaded = false;
    QList<PVBookmark> m_bookmarks;
};
