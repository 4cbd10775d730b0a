#pragma once

#include "epub/highlights/Highlight.h"

#include <QPointer>
#include <QWidget>

class BookReader;
class BookReaderConfig;
class QAction;
class QLabel;
class QScrollArea;
class QTextEdit;

// The note of one highlight: the highlighted text (markup removed, at most 250 characters, no
// line feeds) above a text field for the note, a close button on the left of the bar and Save on
// the right. For a new highlight (isEditHighlight false) Save stores the highlight with its note;
// for a stored one it writes the note only. An empty note writes nothing. A note that could not
// be written keeps the screen open with its text and the crew is told why. Closing the screen of
// a new highlight whose note was never stored takes the highlight off the page again, so no mark
// stays without a record. Main thread only.
class BookReaderAddHighlightNote : public QWidget
{
    Q_OBJECT
public:
    BookReaderAddHighlightNote(const Highlight &highlight, BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent = nullptr);
    ~BookReaderAddHighlightNote() override;

    bool isEditHighlight = false;
    bool highlightSaved() const { return m_highlightSaved; }
    const Highlight &highlight() const { return m_highlight; }

    QTextEdit *textView() const { return m_textView; }
    QLabel *highlightLabel() const { return m_highlightLabel; }
    QAction *saveButton() const { return m_saveButton; }
    QAction *closeButton() const { return m_closeButton; }

    // Writes the note (see above) and closes the screen once it is stored.
    void saveNote();
    // The bar and the screen in the reader's day or night colours.
    void styleNavigationBar();

Q_SIGNALS:
    // The note could not be written; the crew was told with this text.
    void saveFailed(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void viewDidLoad();
    void setUpScrollView();
    void setUpTextView();
    void setUpHighlightLabel();
    bool nightMode() const;
    // The new highlight was not kept: its mark leaves the page shown.
    void removeUnsavedHighlightFromPage();

    Highlight m_highlight;
    QPointer<BookReader> m_bookReader;
    BookReaderConfig *m_readerConfig = nullptr;
    bool m_highlightSaved = false;
    bool m_loaded = false;
    bool m_pageCleared = false;
    QScrollArea *m_scrollView = nullptr;
    QWidget *m_containerView = nullptr;
    QTextEdit *m_textView = nullptr;
    QLabel *m_highlightLabel = nullptr;
    QAction *m_saveButton = nullptr;
    QAction *m_closeButton = nullptr;
};
