/*
 * Shows the book's highlights as table rows with date, marked text and note; choosing a row turns
 * the reading centre to its page and closes the list. The constructor reads the store once into
 * m_highlights, and a row number is an index into that list, so a change to it must be followed by
 * reloadData(). The table asks for row heights and for cells separately; both lay the text out
 * with makeTextDocument() at rowWidth(), which keeps a row as tall as its content. Deleting goes
 * through deleteRow(), which changes the store first, then the page on screen, then the list.
 */
#include "epub/screens/BookReaderHighlightList.h"

#include "core/OVLocalized.h"
#include "epub/model/BRBook.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/reader/BookReaderUserDefaults.h"
#include "epub/screens/BRScreenExtensions.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "ui/OVAlertController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The date takes 20 to 36 and the text starts at 46. The 66 in heightForRowAtIndexPath() depends
// on these numbers and must change with them.
constexpr int highlightDateTop = 20;
constexpr int highlightDateHeight = 16;
constexpr int highlightTextTop = 46;
constexpr int highlightNoteGap = 10;
constexpr int highlightNoteMaxLines = 3;

QString highlightListReuseIdentifier()
{
    return BookReaderUserDefaults::keyPrefix() + QStringLiteral(".Cell.ReuseIdentifier");
}

// Used both as the document's default font and in the character format, so measured and painted
// text agree.
QFont highlightTextFont()
{
    QFont font(QStringLiteral("Lato"));
    font.setPixelSize(16);
    font.setWeight(QFont::Light);
    return font;
}

QFont highlightDateFont()
{
    QFont font(QStringLiteral("Lato"));
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

QFont highlightNoteFont()
{
    QFont font;
    font.setPixelSize(14);
    return font;
}

// The note's height for the width: every line when all are asked for, else at most three.
int highlightNoteHeight(const QString &note, int width, bool allLines)
{
    // The rectangle is 1 << 20 high so that only the width limits the wrapping. With a line
    // spacing of 17, a note of five lines is 85 high in full and 51 when capped.
    const QFontMetrics metrics(highlightNoteFont());
    const int full = metrics.boundingRect(QRect(0, 0, qMax(1, width), 1 << 20), Qt::TextWordWrap, note).height();
    return allLines ? full : qMin(full, highlightNoteMaxLines * metrics.lineSpacing());
}

// A note that is set but empty counts as none. Callers read the optional only after this has
// returned true.
bool highlightHasNote(const Highlight &highlight)
{
    return highlight.noteForHighlight && !highlight.noteForHighlight->isEmpty();
}

// The highlighted text as laid out by its document.
class BookReaderHighlightTextView : public QWidget
{
public:
    explicit BookReaderHighlightTextView(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("highlightText")); }
    // Takes ownership: the document held before is deleted and the new one becomes a child of this
    // view. Each call therefore needs a document of its own, as makeTextDocument() returns, or
    // null to clear the view.
    void setDocument(QTextDocument *document)
    {
        delete m_document;
        m_document = document;
        if (m_document)
            m_document->setParent(this);
        update();
    }
    QTextDocument *document() const { return m_document; }

protected:
    // The document was laid out for a given width beforehand; nothing is wrapped again here, and
    // the view's rectangle only clips.
    void paintEvent(QPaintEvent *) override
    {
        if (!m_document)
            return;
        QPainter painter(this);
        m_document->drawContents(&painter, rect());
    }

private:
    QTextDocument *m_document = nullptr;
};

// One cell serves many rows in turn, so configure() has to set or clear whatever the previous row
// left behind.
class BookReaderHighlightCell : public OVTableCell
{
public:
    explicit BookReaderHighlightCell(const QString &identifier) : OVTableCell(identifier)
    {
        textLabel()->hide();
        m_date = new QLabel(contentView());
        m_date->setObjectName(QStringLiteral("highlightDate"));
        m_date->setFont(highlightDateFont());
        m_text = new BookReaderHighlightTextView(contentView());
        m_note = new QLabel(contentView());
        m_note->setObjectName(QStringLiteral("highlightNote"));
        m_note->setFont(highlightNoteFont());
        m_note->setWordWrap(true);
        // Plain text shows a note just as it was typed; by default a label would read something
        // like <b> as markup.
        m_note->setTextFormat(Qt::PlainText);
        m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    void configure(const Highlight &highlight, const BookReaderConfig *config, bool night, int width)
    {
        // Both side margins come off the row width, and at least 1 is left so that a very narrow
        // table still gives a valid layout width.
        const int inner = qMax(1, width - 2 * BookReaderHighlightList::sideMargin);
        const QString format = config ? config->localizedHighlightsDateFormat : QString();
        // The C locale gives English month and day names whatever the system language; the time is
        // turned into local time first. A highlight without a date leaves the label empty.
        m_date->setText(highlight.date ? QLocale::c().toString(highlight.date->toLocalTime(), format).toUpper() : QString());
        const QColor dateColour = night ? QColor(255, 255, 255, 77) : QColor(Qt::lightGray);
        // The name with alpha keeps the night colour see-through: white at 77 of 255 becomes
        // #4dffffff, about 30 percent.
        m_date->setStyleSheet(QStringLiteral("color: %1;").arg(dateColour.name(QColor::HexArgb)));
        m_date->setGeometry(BookReaderHighlightList::sideMargin, highlightDateTop, inner, highlightDateHeight);

        // No parent is given because setDocument() takes the document over. The height has to be
        // read while the pointer is at hand, and is rounded up so that the last line is not cut.
        QTextDocument *document = BookReaderHighlightList::makeTextDocument(highlight, night, inner, nullptr);
        const int textHeight = qCeil(document->size().height());
        m_text->setDocument(document);
        m_text->setGeometry(BookReaderHighlightList::sideMargin, highlightTextTop, inner, textHeight);

        if (highlightHasNote(highlight)) {
            m_note->setText(*highlight.noteForHighlight);
            m_note->setStyleSheet(QStringLiteral("color: grey;"));
            // The note follows the text: with a text height of 60 it starts at 60 + 46 + 10 = 116.
            // It is cut to three lines here although the row reserves its full height.
            m_note->setGeometry(BookReaderHighlightList::sideMargin, textHeight + highlightTextTop + highlightNoteGap, inner,
                                highlightNoteHeight(*highlight.noteForHighlight, inner, false));
            m_note->show();
        } else {
            // Needed for a reused cell, which would otherwise show the note of an earlier row.
            m_note->clear();
            m_note->hide();
        }
    }
    QLabel *dateLabel() const { return m_date; }
    QLabel *noteLabel() const { return m_note; }
    BookReaderHighlightTextView *textView() const { return m_text; }

private:
    QLabel *m_date = nullptr;
    BookReaderHighlightTextView *m_text = nullptr;
    QLabel *m_note = nullptr;
};

}

// Works without a reader, a configuration or a loaded book; the table is then just empty.
// Highlights added later do not appear, as the store is read only here.
BookReaderHighlightList::BookReaderHighlightList(BookReader *bookReader, BookReaderConfig *readerConfig, QWidget *parent)
    : QWidget(parent)
    , m_bookReader(bookReader)
    , m_readerConfig(readerConfig)
{
    setObjectName(QStringLiteral("bookReaderHighlightList"));
    setWindowTitle(readerConfig ? readerConfig->localizedHighlightsTitle : OVLocalizedString("Highlights"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("highlightListTable"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    // Two filters are needed because key presses go to the table itself while the width of the
    // rows is that of its viewport.
    m_tableView->installEventFilter(this);
    m_tableView->viewport()->installEventFilter(this);
    layout->addWidget(m_tableView);
    // cellForRowAtIndexPath() casts to BookReaderHighlightCell without a check, so this identifier
    // must not be registered for another kind of cell.
    m_tableView->registerCellFactory(highlightListReuseIdentifier(), [](const QString &identifier) { return new BookReaderHighlightCell(identifier); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // Every highlight of the book, in store order; a book without a name has none.
    auto *container = m_bookReader ? dynamic_cast<BookReaderContainer *>(m_bookReader->readerContainer()) : nullptr;
    const BRBookRef book = container ? container->book() : BRBookRef();
    // Highlights are looked up by the file name without its folder and last extension:
    // books/My.Book.epub gives My.Book.
    if (book && book->name && m_readerConfig)
        m_highlights = Highlight::allByBookId(*m_readerConfig, QFileInfo(*book->name).completeBaseName());
    updateColors();
    // The rows are measured once the table has its width (its first resize), not at a width it
    // never shows.
}

// The order counts: tags go first, so they do not use up the limit, and line breaks go last, so
// they do. With a limit of 4, "ab", a line break and "cd" are cut after the c and show as "abc".
QString BookReaderHighlightList::displayText(const QString &content)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    QString text = content;
    text.remove(tags);
    if (text.size() > textLimit)
        text = text.left(textLimit);
    text.remove(QLatin1Char('\n'));
    return text;
}

// Serves both measuring and painting, so whatever affects the height must be decided here. Night
// mode changes only colours. With a null parent the caller owns the result.
QTextDocument *BookReaderHighlightList::makeTextDocument(const Highlight &highlight, bool nightMode, int width, QObject *parent)
{
    auto *document = new QTextDocument(parent);
    document->setDocumentMargin(0);
    document->setDefaultFont(highlightTextFont());
    document->setTextWidth(qMax(1, width));
    // A passage without spaces still wraps at the row's width.
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    QTextCursor cursor(document);
    QTextBlockFormat block;
    // Adds 3 pixels between lines. It is set on the empty block, before the text goes in, so the
    // inserted text takes it on.
    block.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat format;
    format.setFont(highlightTextFont());
    format.setForeground(nightMode ? QColor(Qt::white) : QColor(Qt::black));
    const QColor colour = HighlightStyle::color(highlight.type, nightMode);
    // Type 4 is the underline style: its colour goes to the line, while the other types fill the
    // background behind the text.
    if (highlight.type == 4) {
        format.setFontUnderline(true);
        format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        format.setUnderlineColor(colour);
    } else {
        format.setBackground(colour);
    }
    cursor.insertText(displayText(highlight.content.value_or(QString())), format);
    return document;
}

bool BookReaderHighlightList::nightMode() const
{
    return m_bookReader && m_bookReader->nightMode();
}

// The viewport can still have no width before the first layout; the list's own width then stands
// in. Heights, cells and the resize check must share this value, or text and rows would not match.
int BookReaderHighlightList::rowWidth() const
{
    return m_tableView->viewport()->width() > 0 ? m_tableView->viewport()->width() : width();
}

// Colours the table around the rows; the cells get theirs in cellForRowAtIndexPath(). Without a
// configuration the background is white and the separator colour is left invalid.
void BookReaderHighlightList::updateColors()
{
    const bool night = nightMode();
    const QColor background = night && m_readerConfig ? m_readerConfig->nightModeMenuBackground : QColor(Qt::white);
    const QColor separator = m_readerConfig ? (night ? m_readerConfig->nightModeSeparatorColor : m_readerConfig->menuSeparatorColor) : QColor();
    QPalette palette = m_tableView->viewport()->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    m_tableView->viewport()->setPalette(palette);
    m_tableView->setStyleSheet(QStringLiteral("QListWidget { background: %1; }").arg(background.name(QColor::HexArgb)));
    m_tableView->setProperty("separatorColor", separator);
}

int BookReaderHighlightList::numberOfRowsInSection(OVTableView *tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return int(m_highlights.size());
}

OVTableCell *BookReaderHighlightList::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    auto *cell = static_cast<BookReaderHighlightCell *>(tableView->dequeueReusableCellWithIdentifier(highlightListReuseIdentifier()));
    // Set for each request, since a reused cell still has the colours of its last use.
    cell->setBackgroundColor(nightMode() && m_readerConfig ? m_readerConfig->nightModeMenuBackground : QColor(Qt::white));
    if (m_readerConfig)
        cell->setSeparatorColor(nightMode() ? m_readerConfig->nightModeSeparatorColor : m_readerConfig->menuSeparatorColor);
    if (indexPath.row >= 0 && indexPath.row < m_highlights.size())
        cell->configure(m_highlights.at(indexPath.row), m_readerConfig, nightMode(), rowWidth());
    return cell;
}

int BookReaderHighlightList::heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    Q_UNUSED(tableView);
    // A row outside the list gets a plain fixed height instead of reading past the end.
    if (indexPath.row < 0 || indexPath.row >= m_highlights.size())
        return 44;
    const Highlight &highlight = m_highlights.at(indexPath.row);
    const int inner = qMax(1, rowWidth() - 2 * sideMargin);
    // Only the size is wanted, so the document is dropped on return, and the day colours will do
    // for measuring.
    std::unique_ptr<QTextDocument> measured(makeTextDocument(highlight, false, inner, nullptr));
    // The 66 is the text's top of 46, the gap of 10 before a note and 10 below it. A text of 60
    // with a note of 85 gives 60 + 66 + 85 = 211; without a note it is 126, which leaves 20 under
    // the text.
    int height = qCeil(measured->size().height()) + 66;
    // The row makes room for the whole note; the label shows its first three lines.
    if (highlightHasNote(highlight))
        height += highlightNoteHeight(*highlight.noteForHighlight, inner, true);
    return height;
}

bool BookReaderHighlightList::canEditRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    Q_UNUSED(tableView);
    return indexPath.row >= 0 && indexPath.row < m_highlights.size();
}

void BookReaderHighlightList::commitEditingStyle(OVTableView *tableView, int editingStyle, const OVIndexPath &indexPath)
{
    Q_UNUSED(tableView);
    if (editingStyle == OVTableView::editingStyleDelete)
        deleteRow(indexPath.row);
}

// Shared by the table's delete action and the keyboard. A row outside the list, such as -1 for no
// row, is ignored, and so is a call without a configuration.
void BookReaderHighlightList::deleteRow(int row)
{
    if (row < 0 || row >= m_highlights.size() || !m_readerConfig)
        return;
    // A copy, so the record does not depend on the list that is shortened below.
    const Highlight highlight = m_highlights.at(row);
    // The store first: a record it kept would come back at the next opening, so its row and its
    // mark stay and the crew is told.
    if (const std::optional<OVError> error = highlight.remove(*m_readerConfig)) {
        auto *alert = new OVAlertController(OVLocalizedString("Error"),
                                            OVLocalizedString("The highlight could not be deleted: %1").arg(error->text()));
        alert->setObjectName(QStringLiteral("bookReaderHighlightAlert"));
        alert->setEscapeButton(alert->addButton(OVLocalizedString("OK"), QMessageBox::AcceptRole));
        alert->show(true);
        return;
    }
    auto *center = m_bookReader ? dynamic_cast<BookReaderCenter *>(m_bookReader->readerCenter()) : nullptr;
    // Only the page on screen has a mark to take away at once, and it is found by the highlight's
    // id; for other pages, or without an id, this step is skipped.
    if (center && highlight.page == center->currentPageNumber() && highlight.highlightId)
        Highlight::removeFromPage(center->currentReaderPage(), *highlight.highlightId);
    // The list and the table must change together: until the reload, the table's row numbers still
    // refer to the longer list.
    m_highlights.removeAt(row);
    m_tableView->reloadData();
}

void BookReaderHighlightList::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    Q_UNUSED(tableView);
    if (indexPath.row < 0 || indexPath.row >= m_highlights.size())
        return;
    // A reference into the list, so the page change has to come before the list is dismissed.
    const Highlight &highlight = m_highlights.at(indexPath.row);
    // A highlight without an id passes an empty string. Without a reading centre the list just
    // closes.
    if (auto *center = m_bookReader ? dynamic_cast<BookReaderCenter *>(m_bookReader->readerCenter()) : nullptr)
        center->changePage(int(highlight.page), highlight.highlightId.value_or(QString()));
    BRScreenExtensions::dismiss(this);
}

bool BookReaderHighlightList::eventFilter(QObject *watched, QEvent *event)
{
    // Rows are measured at the rows' width: a new width measures them again.
    if (watched == m_tableView->viewport() && event->type() == QEvent::Resize && rowWidth() != m_laidOutWidth) {
        // Noted before the reload, so a further resize event at this same width does not start
        // another one.
        m_laidOutWidth = rowWidth();
        m_tableView->reloadData();
    }
    if (watched == m_tableView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            const QList<OVIndexPath> selected = m_tableView->indexPathsForSelectedRows();
            // With several rows selected only the first is deleted; with none, the current row is
            // used, and deleteRow() turns down a number outside the list.
            deleteRow(!selected.isEmpty() ? selected.first().row : m_tableView->currentRow());
            // The key counts as handled even if nothing was deleted, so the table does not act on
            // it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
