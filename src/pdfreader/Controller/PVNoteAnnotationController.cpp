/*
 * Edits the text of one annotation, and for notes also its colour and icon, in a popover with a
 * toolbar. A change stores pending text first, takes the object to modify from editableAnnotation,
 * keeps it as m_annotation, then announces it with the original through postChange and the
 * delegate. The notification comes back through annotationsChanged, which refreshes the text view
 * if it concerns m_annotation. Permission, focus and emptiness together decide whether the text
 * accepts typing, and the event filter switches between reading and typing. Showing the editor
 * arms viewWillDisappear, which saves and tells the delegate once per showing.
 */
#include "pdfreader/Controller/PVNoteAnnotationController.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Helper/PVColor.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"

#include <QAction>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int kNoteEditorButtonSize = 32;
// Six buttons fit a row: x runs 4, 44, 84, 124, 164, 204, and the next value, 244, reaches the
// panel width of 240 and wraps. Twelve icons therefore fill two rows, at y 5 and 42; the second
// ends at 74, just above the colours at 79.
constexpr int kNoteEditorButtonStep = 40;
constexpr int kNoteEditorRowStep = 37;
constexpr int kNoteEditorPanelWidth = 240;

// The gradient behind the text, in the note's colour.
class NoteEditorGradientView : public QWidget
{
public:
    using QWidget::QWidget;
    // Stores both ends of the gradient and schedules a repaint; nothing is drawn until paintEvent
    // runs.
    void setColors(const QColor &top, const QColor &bottom)
    {
        m_top = top;
        m_bottom = bottom;
        update();
    }
    QColor topColor() const { return m_top; }

protected:
    // The gradient spans the widget's current height, so it stretches with the editor instead of
    // keeping a fixed length.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_top);
        gradient.setColorAt(1, m_bottom);
        painter.fillRect(rect(), gradient);
    }

private:
    // These two colours stay in use until updateBackground gets at least two colours to replace
    // them.
    QColor m_top = QColor(255, 240, 160);
    QColor m_bottom = QColor(250, 220, 90);
};

QImage noteEditorIconImage(const QString &name)
{
    // The icon as the page shows it, in white on the dark panel.
    PVNoteAnnotation note;
    // The note is a local object that belongs to no document; it exists just long enough to draw
    // the icon.
    note.setIconName(name);
    note.setColor(Qt::white);
    return note.noteImage(2);
}

// A null annotation gives false, because dynamic_cast of a null pointer yields null.
bool noteEditorIsNote(const PVAnnotationRef &annotation)
{
    return dynamic_cast<const PVNoteAnnotation *>(annotation.get()) != nullptr;
}

}

// The checks run left to right, so a null annotation or one without a document ends the test early
// and opens the editor read-only.
PVNoteAnnotationController::PVNoteAnnotationController(const PVAnnotationRef &annotation, QWidget *parent)
    : PVNoteAnnotationController(annotation,
                                 annotation && annotation->isEditable() && annotation->document()
                                     && annotation->document()->editableAnnotationTypes().contains(annotation->typeString()),
                                 parent)
{
}

// The child widgets must exist before createToolbar, updateTextView and layoutContent run, since
// these use the bar, the background and the text view unchecked. Only the options panel may be
// missing.
PVNoteAnnotationController::PVNoteAnnotationController(const PVAnnotationRef &annotation, bool editable, QWidget *parent)
    : OVPopoverContentViewController(parent), m_annotation(annotation), m_allowEditing(editable)
{
    OV_ASSERT_MAIN_THREAD();
    QString title = noteEditorIsNote(annotation) ? PVLocalize(QStringLiteral("Note"))
                    : dynamic_cast<const PVFreeTextAnnotation *>(annotation.get()) ? PVLocalize(QStringLiteral("Free Text"))
                                                                                    : PVLocalize(QStringLiteral("Text"));
    // A non-empty user name replaces the title chosen from the annotation's kind.
    if (annotation && !annotation->user().isEmpty())
        title = annotation->user();
    setTitleText(title);
    setPreferredContentSize(QSize(300, 300));

    auto *center = OVNotificationCenter::defaultCenter();
    center->addMainQueueObserver(this, kPVAnnotationChangedNotification, [this](const OVNotification &note) {
        annotationsChanged(note.value.value<PVAnnotationRef>(), note.userInfo.value(kPVAnnotationChangedNotificationKeyPathKey).toStringList());
    });
    // Both application events share this handler. Running it twice does no harm, as
    // saveTextChanges returns when the text already matches the annotation.
    const auto save = [this](const OVNotification &) { saveTextChanges(); };
    center->addObserver(this, OVApplication::didEnterBackgroundNotification(), save);
    center->addObserver(this, OVApplication::willTerminateNotification(), save);
    // Only its own document's save: the text goes into the annotation first.
    center->addObserver(this, kPVDocumentWillSaveNotification, [this](const OVNotification &note) {
        // The sender is compared by address and not used in any other way, so a notification from
        // another document is ignored.
        PVDocument *document = m_annotation ? m_annotation->document() : nullptr;
        if (document && note.value.value<void *>() == static_cast<void *>(document))
            saveTextChanges();
    });

    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("noteEditorBar"));
    m_bar->setStyleSheet(QStringLiteral("QToolBar { background: #c0392b; border: none; spacing: 6px; }"
                                  "QToolButton { color: white; background: transparent; border: none; padding: 4px 8px; }"
                                  "QToolButton:pressed { background: rgba(0, 0, 0, 60); }"));
    m_backgroundView = new NoteEditorGradientView(this);
    m_textView = new QPlainTextEdit(this);
    m_textView->setObjectName(QStringLiteral("noteEditorText"));
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(18);
    m_textView->setFont(font);
    m_textView->setFrameShape(QFrame::NoFrame);
    // The viewport must not paint its own background, or it would cover the gradient lying behind
    // the text.
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: #222; }"));
    // Two filters are needed: mouse events of a scrolling text widget arrive at its viewport,
    // while focus events arrive at the widget itself.
    m_textView->viewport()->installEventFilter(this);
    m_textView->installEventFilter(this);
    // For other kinds m_optionsView stays null and the button lists stay empty, which
    // layoutContent, showOptions and markCurrentIcon allow for.
    if (noteEditorIsNote(annotation))
        buildOptionsPanel();
    createToolbar();
    updateTextView();
    resize(preferredContentSize());
    layoutContent();
}

PVNoteAnnotationController::~PVNoteAnnotationController()
{
    // The observers registered in the constructor capture this pointer, so they have to go before
    // the object does.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

QStringList PVNoteAnnotationController::iconNames()
{
    // The position in this list is the button's tag and the index changeIcon takes, and the string
    // itself is written to the note. Reordering moves the buttons; changing a string changes what
    // is stored.
    return {QStringLiteral("Comment"), QStringLiteral("RightPointer"), QStringLiteral("RightArrow"), QStringLiteral("Check"),
            QStringLiteral("Circle"),  QStringLiteral("Cross"),        QStringLiteral("Insert"),     QStringLiteral("NewParagraph"),
            QStringLiteral("Note"),    QStringLiteral("Paragraph"),    QStringLiteral("Help"),       QStringLiteral("Star")};
}

QList<QColor> PVNoteAnnotationController::noteColors()
{
    return {QColor::fromRgbF(1, 0.85, 0.25), QColor::fromRgbF(1, 0.5, 0),   QColor::fromRgbF(1, 0.2, 0),
            QColor::fromRgbF(0.9, 0.2, 1),   QColor::fromRgbF(0, 0.6, 1),   QColor::fromRgbF(0.45, 1, 0)};
}

// ---- Building ----

void PVNoteAnnotationController::buildOptionsPanel()
{
    m_optionsView = new QWidget(this);
    m_optionsView->setObjectName(QStringLiteral("noteEditorOptions"));
    m_optionsView->setAutoFillBackground(true);
    QPalette palette = m_optionsView->palette();
    const QColor base = m_tintColor.isValid() ? m_tintColor.darker(125) : QColor::fromRgbF(0.086, 0.118, 0.196);
    palette.setColor(QPalette::Window, base);
    m_optionsView->setPalette(palette);
    // The panel starts hidden and below the content area; showOptions makes it visible and slides
    // it up.
    m_optionsView->hide();
    const QList<QColor> colors = noteColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto *button = new PVColorButton(m_optionsView);
        button->setDiameter(kNoteEditorButtonSize);
        button->setColor(colors.at(i));
        button->setGeometry(4 + kNoteEditorButtonStep * i, 79, kNoteEditorButtonSize, kNoteEditorButtonSize);
        // The colour is read from the button at the click, so the button's own colour decides what
        // the note gets.
        connect(button, &PVColorButton::clicked, this, [this, button] { changeColor(button->color()); });
        m_colorButtons.append(button);
    }
    int x = 4;
    int y = 5;
    const QStringList names = iconNames();
    for (int i = 0; i < names.size(); ++i) {
        auto *button = new QToolButton(m_optionsView);
        // markCurrentIcon compares this tag with the index of the note's icon name.
        button->setProperty("tag", i);
        button->setToolTip(names.at(i));
        button->setAccessibleName(names.at(i));
        button->setIcon(QIcon(QPixmap::fromImage(noteEditorIconImage(names.at(i)))));
        button->setIconSize(QSize(26, 26));
        button->setAutoRaise(true);
        button->setGeometry(x, y, kNoteEditorButtonSize, kNoteEditorButtonSize);
        connect(button, &QToolButton::clicked, this, [this, i] { changeIcon(i); });
        m_iconButtons.append(button);
        x += kNoteEditorButtonStep;
        if (x >= kNoteEditorPanelWidth) {
            x = 4;
            y += kNoteEditorRowStep;
        }
    }
    markCurrentIcon();
}

// An annotation that is not a note, or an icon name outside iconNames, gives -1. No tag has that
// value, so no button is marked.
void PVNoteAnnotationController::markCurrentIcon()
{
    const auto *note = dynamic_cast<const PVNoteAnnotation *>(m_annotation.get());
    const int current = note ? int(iconNames().indexOf(note->iconName())) : -1;
    for (QToolButton *button : std::as_const(m_iconButtons)) {
        const bool marked = button->property("tag").toInt() == current;
        button->setProperty("marked", marked);
        button->setStyleSheet(marked ? QStringLiteral("QToolButton { border: 2px solid white; border-radius: 5px; }")
                                     : QStringLiteral("QToolButton { border: none; }"));
    }
}

// The actions are kept as plain pointers and added again at each rebuild, so they must stay alive
// while they are set here. createToolbar deletes just the editor's own three actions and leaves
// these alone.
void PVNoteAnnotationController::setPresenterItems(const QList<QAction *> &left, const QList<QAction *> &right)
{
    m_presenterLeft = left;
    m_presenterRight = right;
    createToolbar();
}

// Rebuilds the whole bar from the current permission, annotation kind and options flag. Anything
// that changes the permission, the flag or the presenter's items calls it again.
void PVNoteAnnotationController::createToolbar()
{
    // Deleting a QAction also takes it off the widgets it was added to, so no stale button stays
    // in the bar. The pointers are then cleared, because without permission no new actions replace
    // them.
    delete m_copyItem;
    delete m_optionsItem;
    delete m_trashItem;
    m_copyItem = m_optionsItem = m_trashItem = nullptr;
    QList<QAction *> own;
    if (m_allowEditing) {
        if (noteEditorIsNote(m_annotation)) {
            m_copyItem = new QAction(PVLocalize(QStringLiteral("Copy")), this);
            connect(m_copyItem, &QAction::triggered, this, &PVNoteAnnotationController::copyToClipboard);
            own.append(m_copyItem);
            if (m_showColorAndIconOptions) {
                m_optionsItem = new QAction(PVLocalize(QStringLiteral("Edit")), this);
                connect(m_optionsItem, &QAction::triggered, this, &PVNoteAnnotationController::toggleOptions);
                own.append(m_optionsItem);
            }
        }
        m_trashItem = new QAction(QIcon::fromTheme(QStringLiteral("user-trash")), PVLocalize(QStringLiteral("Delete")), this);
        connect(m_trashItem, &QAction::triggered, this, [this] { deleteAnnotation(); });
        own.append(m_trashItem);
    }
    for (QAction *item : std::as_const(own))
        item->setProperty("tag", kOwnItemTag);
    // One item stands right; of two the last; of three the last two.
    const qsizetype rightCount = own.size() <= 1 ? own.size() : (own.size() == 2 ? 1 : 2);
    // Copy, Edit and Delete give a right count of 2: Copy goes left, Edit and Delete go right.
    // With Copy and Delete the count is 1, and Delete alone goes right. A lone Delete also stands
    // right.
    m_leftItems = m_presenterLeft + own.mid(0, own.size() - rightCount);
    QList<QAction *> right = m_presenterRight + own.mid(own.size() - rightCount);
    // The stored right list begins with the outermost item. A presenter item P with Edit and
    // Delete is kept as Delete, Edit, P, and the reverse loop below adds P, Edit, Delete, so
    // Delete ends at the edge.
    std::reverse(right.begin(), right.end());
    m_rightItems = right;
    m_bar->clear();
    for (QAction *item : std::as_const(m_leftItems))
        m_bar->addAction(item);
    // The expanding empty widget takes up the free width and thereby pushes the items after it to
    // the right edge.
    auto *spacer = new QWidget(m_bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_bar->addWidget(spacer);
    // The outermost item last on the right.
    for (auto it = m_rightItems.crbegin(); it != m_rightItems.crend(); ++it)
        m_bar->addAction(*it);
}

void PVNoteAnnotationController::resizeEvent(QResizeEvent *event)
{
    OVPopoverContentViewController::resizeEvent(event);
    layoutContent();
}

// Places everything by hand from the current size and m_optionsShown. It runs after each resize,
// each showing and each switch of the options panel.
void PVNoteAnnotationController::layoutContent()
{
    const int barHeight = m_bar->sizeHint().height();
    m_bar->setGeometry(0, 0, width(), barHeight);
    const QRect content(0, barHeight, width(), height() - barHeight);
    m_backgroundView->setGeometry(content);
    if (m_optionsView) {
        // QRect::bottom is one less than top plus height, hence the added 1. In an editor 300 high
        // the shown panel starts at 300 - 116 = 184; the hidden one starts at 300, just outside
        // the visible area.
        const int top = m_optionsShown ? content.bottom() + 1 - kOptionsHeight : content.bottom() + 1;
        m_optionsView->setGeometry(0, top, width(), kOptionsHeight);
        m_optionsView->raise();
    }
    const QRect text = content.adjusted(24, 8, -24, -8);
    // While the panel is open the text area gives up the same height, so the last lines are not
    // covered by it.
    m_textView->setGeometry(m_optionsShown ? text.adjusted(0, 0, 0, -kOptionsHeight) : text);
}

// ---- Text state ----

void PVNoteAnnotationController::updateBackground(const QColor &color)
{
    // An invalid colour is passed on as no colour, leaving the choice to PVNoteBackgroundColors.
    // If fewer than two colours come back, the gradient stays as it was.
    const std::optional<PVColor> from = color.isValid() ? std::optional<PVColor>(PVColor::fromQColor(color)) : std::nullopt;
    const QList<PVColor> colors = PVNoteBackgroundColors(from);
    if (colors.size() >= 2)
        static_cast<NoteEditorGradientView *>(m_backgroundView)->setColors(colors.at(0).toQColor(), colors.at(1).toQColor());
}

// The text is replaced only when it differs, because setPlainText resets the cursor and the undo
// history. A notification caused by the editor's own save therefore does not disturb someone who
// is typing.
void PVNoteAnnotationController::updateTextView()
{
    if (!m_annotation)
        return;
    // Plain text both ways: what the file holds is shown as it is written.
    if (m_textView->toPlainText() != m_annotation->contents())
        m_textView->setPlainText(m_annotation->contents());
    // A valid fill colour wins over the annotation's main colour.
    updateBackground(m_annotation->fillColor().isValid() ? m_annotation->fillColor() : m_annotation->color());
    // Read-only with text until a tap; an empty note is typed into at once.
    const bool editable = m_allowEditing && (m_textView->hasFocus() || m_textView->toPlainText().isEmpty());
    m_textView->setReadOnly(!editable);
}

// Setting the same object again does nothing, so the cursor and the editing state survive it.
void PVNoteAnnotationController::setAnnotation(const PVAnnotationRef &annotation)
{
    if (annotation == m_annotation)
        return;
    m_annotation = annotation;
    updateTextView();
    markCurrentIcon();
}

// The bar's own actions and the read-only state both depend on the permission, so both are brought
// up to date.
void PVNoteAnnotationController::setAllowEditing(bool allow)
{
    m_allowEditing = allow;
    createToolbar();
    updateTextView();
}

void PVNoteAnnotationController::setShowColorAndIconOptions(bool show)
{
    m_showColorAndIconOptions = show;
    createToolbar();
}

// Returns the object to change and hands the previous one out through original. m_annotation is
// dereferenced unchecked, so callers test it first; they also store the result in m_annotation.
PVAnnotationRef PVNoteAnnotationController::editableAnnotation(PVAnnotationRef &original)
{
    original = m_annotation;
    return m_annotation->copyAndDeleteOriginalIfNeeded();
}

// The key path travels as a list with one entry, the form annotationsChanged reads back and
// compares.
void PVNoteAnnotationController::postChange(const PVAnnotationRef &annotation, const PVAnnotationRef &original, const QString &keyPath)
{
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(
        kPVAnnotationChangedNotification, QVariant::fromValue(annotation),
        {{kPVAnnotationChangedNotificationKeyPathKey, QStringList{keyPath}},
         {kPVAnnotationChangedNotificationOriginalAnnotationKey, QVariant::fromValue(original)}});
}

// The comparison keeps unchanged text from producing a needless copy and notification, which lets
// the other actions call this freely before they start.
void PVNoteAnnotationController::saveTextChanges()
{
    if (!m_annotation || !m_allowEditing || m_textView->toPlainText() == m_annotation->contents())
        return;
    PVAnnotationRef original;
    const PVAnnotationRef copy = editableAnnotation(original);
    copy->setContents(m_textView->toPlainText());
    // The switch has to precede postChange: annotationsChanged compares with m_annotation and
    // would otherwise take the new copy for a foreign annotation.
    m_annotation = copy;
    postChange(copy, original, QStringLiteral("contents"));
    if (m_delegate)
        m_delegate->noteAnnotationControllerDidChangeAnnotation(this, copy, original);
}

void PVNoteAnnotationController::annotationsChanged(const PVAnnotationRef &annotation, const QStringList &keyPaths)
{
    // A list holding just isDeleted is skipped, since deletion changes nothing the text view
    // shows. A list that names other keys as well still refreshes.
    if (annotation && annotation == m_annotation && keyPaths != QStringList{QStringLiteral("isDeleted")})
        updateTextView();
}

// ---- Actions ----

void PVNoteAnnotationController::changeColor(const QColor &color)
{
    if (!m_annotation || !m_allowEditing)
        return;
    // Pending text goes first, because saving may itself replace m_annotation. The copy made
    // afterwards then carries the new text as well as the new colour.
    saveTextChanges();
    updateBackground(color);
    PVAnnotationRef original;
    m_annotation = editableAnnotation(original);
    m_annotation->setColor(color);
    postChange(m_annotation, original, QStringLiteral("color"));
    if (m_delegate)
        m_delegate->noteAnnotationControllerDidChangeAnnotation(this, m_annotation, original);
}

void PVNoteAnnotationController::changeIcon(int index)
{
    const QStringList names = iconNames();
    // The index is checked against both ends of the list, as it is used directly to pick the name.
    if (!m_annotation || !m_allowEditing || index < 0 || index >= names.size())
        return;
    saveTextChanges();
    PVAnnotationRef original;
    m_annotation = editableAnnotation(original);
    if (auto *note = dynamic_cast<PVNoteAnnotation *>(m_annotation.get()))
        note->setIconName(names.at(index));
    // The mark is moved after the name is set, since it is computed from the annotation and not
    // from the clicked button.
    markCurrentIcon();
    postChange(m_annotation, original, QStringLiteral("iconName"));
    if (m_delegate)
        m_delegate->noteAnnotationControllerDidChangeAnnotation(this, m_annotation, original);
}

void PVNoteAnnotationController::copyToClipboard()
{
    // Without this save the clipboard would get the annotation as it was before the latest typing.
    saveTextChanges();
    if (m_annotation)
        m_annotation->copyToClipboard();
    m_textView->clearFocus();
}

bool PVNoteAnnotationController::areOptionsShown() const
{
    return m_optionsShown;
}

void PVNoteAnnotationController::toggleOptions()
{
    showOptions(!m_optionsShown);
}

// Does nothing without a panel or when the state is already the requested one, so tapped can ask
// for closing without checking first.
void PVNoteAnnotationController::showOptions(bool show)
{
    if (!m_optionsView || show == m_optionsShown)
        return;
    m_optionsShown = show;
    if (show) {
        m_optionsView->show();
        m_textView->clearFocus();
    }
    // layoutContent moves the panel straight to its final place. The positions before and after
    // are recorded so that the animation can replay the move between them.
    const QRect from = m_optionsView->geometry();
    layoutContent();
    const QRect to = m_optionsView->geometry();
    auto *animation = new QPropertyAnimation(m_optionsView, "geometry", m_optionsView);
    animation->setDuration(250);
    animation->setStartValue(from);
    animation->setEndValue(to);
    connect(animation, &QPropertyAnimation::finished, m_optionsView, [this] {
        // The state is read again at the end: if the panel was reopened while it slid out, it must
        // stay visible.
        if (!m_optionsShown)
            m_optionsView->hide();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Focus returns to the text only if it still accepts typing. An empty note does, because
    // losing focus makes read-only just a text with content.
    if (!show && !m_textView->isReadOnly())
        m_textView->setFocus();
}

void PVNoteAnnotationController::tapped()
{
    if (!m_allowEditing || m_textView->hasFocus())
        return;
    // The panel closes first to give the text its full height, and the text becomes writable
    // before it takes the focus.
    showOptions(false);
    m_textView->setReadOnly(false);
    m_textView->setFocus(Qt::MouseFocusReason);
}

// The kinds are tested in turn; an annotation of none of them, or a null one, gets the general
// title.
QString PVNoteAnnotationController::deleteAnnotationActionTitle() const
{
    if (dynamic_cast<const PVHighlightAnnotation *>(m_annotation.get()))
        return PVLocalize(QStringLiteral("Delete Highlight"));
    if (noteEditorIsNote(m_annotation))
        return PVLocalize(QStringLiteral("Delete Note"));
    if (dynamic_cast<const PVFreeTextAnnotation *>(m_annotation.get()))
        return PVLocalize(QStringLiteral("Delete Free Text"));
    return PVLocalize(QStringLiteral("Remove"));
}

// Only asks; the deletion happens in confirmDeleteAnnotation when the destructive button is used.
// The result is null when there is nothing to delete or editing is not allowed.
PVActionSheet *PVNoteAnnotationController::deleteAnnotation()
{
    if (!m_annotation || !m_allowEditing)
        return nullptr;
    auto *sheet = new PVActionSheet(QString(), this);
    // The guarded pointer turns null when the editor is destroyed, so a late button press does
    // nothing.
    const QPointer<PVNoteAnnotationController> self(this);
    sheet->setDestructiveButtonWithTitle(deleteAnnotationActionTitle(), [self] {
        if (self)
            self->confirmDeleteAnnotation();
    });
    sheet->setCancelButtonWithTitle(PVLocalize(QStringLiteral("Cancel")), {});
    // The sheet points at the trash button, or at the whole bar if that action has no widget
    // there.
    QWidget *anchor = m_bar->widgetForAction(m_trashItem);
    sheet->presentActionSheetInViewController(this, anchor ? anchor : m_bar);
    m_deleteSheet = sheet;
    return sheet;
}

void PVNoteAnnotationController::confirmDeleteAnnotation()
{
    if (!m_annotation)
        return;
    // The local reference keeps the object alive and unchanged for the delegate, even if an
    // observer gives the editor another annotation. Unlike an edit, deletion marks the object in
    // place, so it is announced as its own original.
    const PVAnnotationRef annotation = m_annotation;
    annotation->setDeleted(true);
    postChange(annotation, annotation, QStringLiteral("isDeleted"));
    if (m_delegate)
        m_delegate->noteAnnotationControllerDidDeleteAnnotation(this, annotation);
}

// ---- Appearing and leaving ----

namespace {

// The static lives inside the function, so it is created at first use and shared by every editor.
PVNoteAnnotationController::TextViewCustomizationBlock &noteEditorCustomizationBlock()
{
    static PVNoteAnnotationController::TextViewCustomizationBlock block;
    return block;
}

}

void PVNoteAnnotationController::setTextViewCustomizationBlock(TextViewCustomizationBlock block)
{
    OV_ASSERT_MAIN_THREAD();
    // The slot has no lock; the main-thread assertion above is what protects it.
    noteEditorCustomizationBlock() = std::move(block);
}

PVNoteAnnotationController::TextViewCustomizationBlock PVNoteAnnotationController::textViewCustomizationBlock()
{
    return noteEditorCustomizationBlock();
}

void PVNoteAnnotationController::showEvent(QShowEvent *event)
{
    // A copy: the block may replace itself.
    if (const TextViewCustomizationBlock block = noteEditorCustomizationBlock())
        block(this);
    OVPopoverContentViewController::showEvent(event);
    // Arms viewWillDisappear again, so an editor shown a second time also saves and reports when
    // it closes.
    m_dismissed = false;
    layoutContent();
}

void PVNoteAnnotationController::hideEvent(QHideEvent *event)
{
    OVPopoverContentViewController::hideEvent(event);
    viewWillDisappear();
}

void PVNoteAnnotationController::viewWillDisappear()
{
    // A host may call this before the widget is hidden, and hideEvent then calls it again; the
    // flag lets the first call alone do the work.
    if (m_dismissed)
        return;
    // Set before the delegate is told, so a delegate that hides the editor in response does not
    // start the closing a second time.
    m_dismissed = true;
    saveTextChanges();
    m_textView->clearFocus();
    // Leaves the state for the next showing: a text with content read-only, an empty one writable
    // if editing is allowed.
    m_textView->setReadOnly(!m_textView->toPlainText().isEmpty() || !m_allowEditing);
    if (m_delegate)
        m_delegate->noteAnnotationControllerWillDismissWithAnnotation(this, m_annotation);
}

// Both reactions happen beside the normal handling; the event still goes on to the base class.
bool PVNoteAnnotationController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView->viewport() && event->type() == QEvent::MouseButtonRelease)
        tapped();
    // Leaving the text ends its editing: read-only again until the next tap.
    if (watched == m_textView && event->type() == QEvent::FocusOut && !m_textView->toPlainText().isEmpty())
        m_textView->setReadOnly(true);
    return OVPopoverContentViewController::eventFilter(watched, event);
}
