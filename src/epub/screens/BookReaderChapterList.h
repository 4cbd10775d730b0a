#pragma once

#include "epub/model/BRBook.h"
#include "platform/store/OVIndexPath.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QPointer>
#include <QWidget>

class BookReader;
class BookReaderChapterList;
class BookReaderConfig;
class OVTableView;
class QLabel;

// Told what the crew chose in the chapter list, and when the contents screen has gone after it.
class BookReaderChapterListDelegate
{
public:
    virtual ~BookReaderChapterListDelegate() = default;
    virtual void chapterListDidSelectRow(BookReaderChapterList *list, const OVIndexPath &indexPath, const BRTocReferenceRef &reference) = 0;
    virtual void chapterListDidDismiss(BookReaderChapterList *list) = 0;
};

// A row of the chapter list: the entry's title in a label that wraps by words, 15 points in from
// the sides and 16 from the top and bottom.
class BookReaderChapterListCell : public OVTableCell
{
    Q_OBJECT
public:
    static constexpr int horizontalInset = 15;
    static constexpr int verticalInset = 16;

    explicit BookReaderChapterListCell(const QString &reuseIdentifier, QWidget *parent = nullptr);
    QLabel *indexLabel() const { return m_indexLabel; }
    void configureLabel(const BookReaderConfig &readerConfig);
    void setLabelColor(const QColor &color);
    // The row's height for the title at the table's width.
    static int heightFor(const QString &text, int width);

private:
    QLabel *m_indexLabel = nullptr;
};

// The book's table of contents, one row per entry of the flattened table (an entry with
// sub-entries on a tinted background, its sub-entries after it). A title shows trimmed, with the
// media-overlay duration the book declares for its chapter (" - 01:15"). When it opens, the row
// of the chapter shown scrolls to the middle. Choosing a row tells the delegate, tells the
// bookmark list to reload, closes the contents screen and then tells the delegate it closed.
// Main thread only.
class BookReaderChapterList : public QWidget, public OVTableViewDataSource, public OVTableViewDelegate
{
    Q_OBJECT
public:
    BookReaderChapterList(BookReader *bookReader, BookReaderConfig *readerConfig, const BRBookRef &book,
                          BookReaderChapterListDelegate *delegate, QWidget *parent = nullptr);

    BookReaderChapterListDelegate *delegate() const;
    const QList<BRTocReferenceRef> &tocItems() const { return m_tocItems; }
    OVTableView *tableView() const { return m_tableView; }
    // The text of a row: the trimmed title and the chapter's declared duration.
    QString rowText(int row) const;
    // The row of the chapter shown, the one the list scrolls to; -1 when none matches.
    int currentChapterRow() const;

    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;

    // Chooses a row as a tap does.
    void selectRow(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scrollToCurrentChapter();
    bool nightMode() const;

    QPointer<BookReader> m_bookReader;
    BookReaderConfig *m_readerConfig = nullptr;
    BRBookRef m_book;
    BookReaderChapterListDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    QList<BRTocReferenceRef> m_tocItems;
    OVTableView *m_tableView = nullptr;
    int m_measuredWidth = -1;
    bool m_scrolledToCurrent = false;
};
