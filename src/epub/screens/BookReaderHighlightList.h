#pragma once

#include "epub/highlights/Highlight.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

#include <QPointer>
#include <QWidget>

class BookReader;
class BookReaderConfig;
class OVTableView;
class QTextDocument;

// Every highlight of the open book in the order the store keeps them, each row its date, the
// highlighted text in the highlight's colour (an underline for the underline style) and its note
// (at most three lines shown; the row is measured for all of it). Choosing a row moves the reader
// to the highlight's chapter and the highlight and closes the list. A row's "Delete" action or the
// Delete key removes the record and, when it lies in the chapter shown, its mark on the page; a
// record the store could not delete keeps its row and its mark, and the crew is told. Reads the
// store once when made. Main thread only.
class BookReaderHighlightList : public QWidget, public OVTableViewDataSource, public OVTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr int textLimit = 250;
    static constexpr int sideMargin = 20;

    BookReaderHighlightList(BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent = nullptr);

    const QList<Highlight> &highlights() const { return m_highlights; }
    OVTableView *tableView() const { return m_tableView; }

    // The text a row shows of a highlight: its markup removed, cut to 250 characters, line feeds
    // removed.
    static QString displayText(const QString &content);
    // The highlighted text laid out for the width, as a row shows it (the night colours when asked).
    static QTextDocument *makeTextDocument(const Highlight &highlight, bool nightMode, int width, QObject *parent);
    bool nightMode() const;
    void deleteRow(int row);
    void updateColors();

    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    bool canEditRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void commitEditingStyle(OVTableView *tableView, int editingStyle, const OVIndexPath &indexPath) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowWidth() const;

    QPointer<BookReader> m_bookReader;
    BookReaderConfig *m_readerConfig = nullptr;
    QList<Highlight> m_highlights;
    OVTableView *m_tableView = nullptr;
    int m_laidOutWidth = 0;
};
