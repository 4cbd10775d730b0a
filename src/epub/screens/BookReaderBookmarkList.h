#pragma once

#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class BookReader;
class BookReaderBookmarkManager;
class BookReaderConfig;
class OVTableView;

// The bookmarks of the open book, read through its bookmark manager and listed by page (a page
// that is not a whole JSON number counts as 0), each row its chapter's title. Choosing a row moves
// the reader to that chapter when the book has it and closes the contents screen either way; a
// row's "Delete" action or the Delete key removes the bookmark through the manager, and the list
// reloads when the manager announces the change. Colours follow the app's theme. Main thread only.
class BookReaderBookmarkList : public QWidget, public OVTableViewDataSource, public OVTableViewDelegate
{
    Q_OBJECT
public:
    BookReaderBookmarkList(BookReader *bookReader, BookReaderConfig *readerConfig, BookReaderBookmarkManager *bookmarkManager,
                           QWidget *parent = nullptr);
    ~BookReaderBookmarkList() override;

    const std::optional<QJsonObject> &bookmarkDictionary() const { return m_bookmarkDictionary; }
    OVTableView *tableView() const { return m_tableView; }
    // The keys of the entries in row order.
    QStringList sortedKeys() const;

    void reloadBookmarks();
    void updateColorScheme();
    // Removes the bookmark of the row; an error of the write is told and the row stays.
    void deleteRow(int row);

    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    bool canEditRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void commitEditingStyle(OVTableView *tableView, int editingStyle, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadEntries();
    static qint64 pageOf(const QJsonValue &value);

    QPointer<BookReader> m_bookReader;
    BookReaderConfig *m_readerConfig = nullptr;
    QPointer<BookReaderBookmarkManager> m_bookmarkManager;
    std::optional<QJsonObject> m_bookmarkDictionary;
    OVTableView *m_tableView = nullptr;
};
