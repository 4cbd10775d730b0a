/*
 * Shows a highlight's text above an editor for its note and stores the note on saving. The widgets
 * are built at the first show, so isEditHighlight has to be set before then for a stored note to
 * appear. Saving either updates the note of a stored highlight or stores a new highlight together
 * with its note. If a new highlight's screen goes away unsaved, its mark is taken off the page
 * again, with flags making sure this happens at most once.
 */
#include "epub/screens/BookReaderAddHighlightNote.h"

#include "core/OVLocalized.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/reader/BookReaderHosts.h"
#include "epub/screens/BRScreenExtensions.h"
#include "epub/screens/BookReaderHighlightList.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"

#include <QAction>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int noteSideMargin = 20;
constexpr int noteLabelTop = 20;
constexpr int noteLabelHeight = 70;
constexpr int noteTextTop = 100;

}

BookReaderAddHighlightNote::BookReaderAddHighlightNote(const Highlight &highlight, BookReader *bookReader, BookReaderConfig *readerConfig,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_highlight(highlight)
    , m_bookReader(bookReader)
    , m_readerConfig(readerConfig)
{
    setObjectName(QStringLiteral("bookReaderAddHighlightNote"));
    setWindowTitle(readerConfig ? readerConfig->localizedHighlightNote : OVLocalizedString("Note"));
}

// Covers a screen destroyed without having been hidden first; after an earlier removal the call
// does nothing.
BookReaderAddHighlightNote::~BookReaderAddHighlightNote()
{
    removeUnsavedHighlightFromPage();
}

bool BookReaderAddHighlightNote::nightMode() const
{
    // Without a reader the screen uses its day look.
    return m_bookReader && m_bookReader->nightMode();
}

void BookReaderAddHighlightNote::showEvent(QShowEvent *event)
{
    // A widget can be shown many times, but its parts are built once. This has to come before the
    // focus call below, which needs the text view.
    if (!m_loaded)
        viewDidLoad();
    QWidget::showEvent(event);
    // The crew types at once.
    m_textView->setFocus(Qt::OtherFocusReason);
}

void BookReaderAddHighlightNote::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Its sheet closing, not the window being minimised.
    if (!event->spontaneous())
        removeUnsavedHighlightFromPage();
}

// The order matters: the scroll view creates the container that the editor and label are placed
// in, and setUpHighlightLabel builds the layout that takes in the finished editor.
void BookReaderAddHighlightNote::viewDidLoad()
{
    m_loaded = true;
    if (m_readerConfig)
        m_closeButton = BRScreenExtensions::setCloseButton(this, *m_readerConfig);
    setUpScrollView();
    setUpTextView();
    setUpHighlightLabel();
    styleNavigationBar();
}

void BookReaderAddHighlightNote::setUpScrollView()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("noteScrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    // Lets the container follow the scroll area's size, so the editor can stretch over the space
    // left.
    m_scrollView->setWidgetResizable(true);
    // Created without a parent because setWidget takes ownership of it.
    m_containerView = new QWidget;
    m_containerView->setObjectName(QStringLiteral("noteContainerView"));
    m_scrollView->setWidget(m_containerView);
    layout->addWidget(m_scrollView);
}

void BookReaderAddHighlightNote::setUpTextView()
{
    m_textView = new QTextEdit(m_containerView);
    m_textView->setObjectName(QStringLiteral("noteTextView"));
    // A note is plain text: pasted markup stays as written.
    m_textView->setAcceptRichText(false);
    m_textView->setFrameShape(QFrame::NoFrame);
    QFont font = m_textView->font();
    font.setPixelSize(15);
    font.setBold(true);
    m_textView->setFont(font);
    // Only an edited highlight brings its note along; a new one starts with an empty editor.
    if (isEditHighlight && m_highlight.noteForHighlight)
        m_textView->setPlainText(*m_highlight.noteForHighlight);
}

void BookReaderAddHighlightNote::setUpHighlightLabel()
{
    m_highlightLabel = new QLabel(m_containerView);
    m_highlightLabel->setObjectName(QStringLiteral("noteHighlightLabel"));
    // Text taken from the book may contain characters that look like markup; they are shown
    // literally.
    m_highlightLabel->setTextFormat(Qt::PlainText);
    m_highlightLabel->setWordWrap(true);
    m_highlightLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = m_highlightLabel->font();
    font.setPixelSize(15);
    m_highlightLabel->setFont(font);
    // At most three lines of it in the label's height.
    m_highlightLabel->setMaximumHeight(qMin(noteLabelHeight, 3 * QFontMetrics(font).lineSpacing()));
    m_highlightLabel->setText(BookReaderHighlightList::displayText(m_highlight.content.value_or(QString())));

    auto *layout = new QVBoxLayout(m_containerView);
    layout->setContentsMargins(noteSideMargin, noteLabelTop, noteSideMargin, noteSideMargin);
    layout->setSpacing(0);
    layout->addWidget(m_highlightLabel);
    // Fills the gap so that the editor starts 100 pixels down when the label takes its full
    // height. With a line spacing of 18 the label may be 54 high and the gap is 26; at the limit
    // of 70 it is 10, so it cannot turn negative.
    layout->addSpacing(noteTextTop - noteLabelTop - m_highlightLabel->maximumHeight());
    layout->addWidget(m_textView, 1);
}

void BookReaderAddHighlightNote::styleNavigationBar()
{
    const bool night = nightMode();
    // Without a configuration the tint is invalid, and readableBarTint then picks white or black.
    const QColor tint = m_readerConfig ? m_readerConfig->tintColor() : QColor();
    const QColor barBackground = night && m_readerConfig ? m_readerConfig->nightModeBackground : QColor(Qt::white);
    // The screen may be in no navigation controller; the colours and title below go to its
    // navigation item either way.
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this)) {
        navigation->setNavigationBarHidden(false);
        navigation->setTranslucent(false);
    }
    BRScreenExtensions::applyBarColors(this, tint, barBackground, night);
    BRScreenExtensions::applyTitleTextAttributes(this, night);
    // Keeps a repeated call from adding a second save button; the colours are set anew each time.
    if (!m_saveButton) {
        m_saveButton = new QAction(m_readerConfig ? m_readerConfig->localizedSave : OVLocalizedString("Save"), this);
        m_saveButton->setObjectName(QStringLiteral("saveNoteButton"));
        connect(m_saveButton, &QAction::triggered, this, &BookReaderAddHighlightNote::saveNote);
        OVNavigationItem::navigationItemOf(this)->setRightBarButtonItems({m_saveButton});
    }
    // The reader's page colours, by day and by night.
    const QColor background = barBackground;
    const QColor text = night ? QColor(Qt::white) : QColor(Qt::black);
    if (m_containerView) {
        // The object name in the selector limits the background to the container, while the label
        // and editor stay transparent above it.
        m_containerView->setStyleSheet(QStringLiteral("QWidget#noteContainerView { background: %1; } QLabel, QTextEdit { color: %2; background: transparent; }")
                                           .arg(background.name(), text.name()));
        m_scrollView->setStyleSheet(QStringLiteral("QScrollArea { background: %1; }").arg(background.name()));
    }
}

void BookReaderAddHighlightNote::saveNote()
{
    // Only a truly empty text counts as nothing written; spaces are saved as a note. Leaving with
    // an empty text also drops a new highlight, since its mark is removed when the screen hides.
    const QString note = m_textView ? m_textView->toPlainText() : QString();
    if (note.isEmpty()) {
        // Nothing written; a stored note stays as it was.
        BRScreenExtensions::dismiss(this);
        return;
    }
    if (!m_readerConfig)
        return;
    std::optional<OVError> error;
    if (isEditHighlight) {
        error = Highlight::setNoteById(*m_readerConfig, m_highlight.highlightId.value_or(QString()), note);
    } else {
        // Works on a copy, so a failed save leaves m_highlight without the note and a second try
        // starts from the same state.
        Highlight stored = m_highlight;
        stored.noteForHighlight = note;
        // The completion writes into a local variable that is read right below, so persist has to
        // call it before it returns.
        stored.persist(*m_readerConfig, [&error](const std::optional<OVError> &failed) { error = failed; });
    }
    if (error) {
        // The screen stays with the crew's text: closing it now would lose the note and, for a
        // new highlight, leave a mark on the page that no record backs.
        const QString message = OVLocalizedString("The note could not be saved: %1").arg(error->text());
        auto *alert = new OVAlertController(OVLocalizedString("Error"), message);
        alert->setObjectName(QStringLiteral("bookReaderNoteAlert"));
        alert->setEscapeButton(alert->addButton(OVLocalizedString("OK"), QMessageBox::AcceptRole));
        alert->show(true);
        Q_EMIT saveFailed(message);
        return;
    }
    m_highlight.noteForHighlight = note;
    // Set before the dismissal, because hiding the screen runs removeUnsavedHighlightFromPage,
    // which would otherwise take the mark of the stored highlight off the page.
    m_highlightSaved = true;
    BRScreenExtensions::dismiss(this);
}

void BookReaderAddHighlightNote::removeUnsavedHighlightFromPage()
{
    // An edited highlight keeps its mark because it was stored before this screen opened. Without
    // an id there is no mark to look for.
    if (m_highlightSaved || isEditHighlight || m_pageCleared || !m_highlight.highlightId)
        return;
    // Set before the page is looked up, so there is one attempt even if no page is showing;
    // hideEvent and the destructor can both get here.
    m_pageCleared = true;
    BookReaderCenterHost *center = m_bookReader ? m_bookReader->readerCenter() : nullptr;
    if (center && center->currentPage())
        Highlight::removeFromPage(center->currentPage(), *m_highlight.highlightId);
}
