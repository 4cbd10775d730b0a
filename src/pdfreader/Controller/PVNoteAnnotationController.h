#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "ui/OVPopoverContentViewController.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <functional>

class PVActionSheet;
class PVColorButton;
class PVNoteAnnotationController;
class QAction;
class QPlainTextEdit;
class QToolBar;
class QToolButton;

class PVNoteAnnotationControllerDelegate
{
public:
    virtual ~PVNoteAnnotationControllerDelegate() = default;
    virtual void noteAnnotationControllerDidDeleteAnnotation(PVNoteAnnotationController *, const PVAnnotationRef &) {}
    virtual void noteAnnotationControllerDidChangeAnnotation(PVNoteAnnotationController *, const PVAnnotationRef &,
                                                             const PVAnnotationRef & /*original*/) {}
    virtual void noteAnnotationControllerWillDismissWithAnnotation(PVNoteAnnotationController *, const PVAnnotationRef &) {}
};

// The editor of a note's text (also of free text and other annotations with a text): a plain-text
// editor on a gradient in the note's colour, a bar with Copy, the options button and the trash
// for the crew's own items, and for notes a panel of six colours and the twelve icons. A note with
// text opens read-only (a tap starts editing), an empty one ready to type. Every change of text,
// colour or icon goes to the annotation's copy when the annotation is stored in the file (the
// original is marked deleted), so an edit is saved as a new annotation. The text is saved when
// the editor closes, when the app leaves the foreground or quits and when the document is about
// to save. Contents are plain text both ways. Main thread only.
class PVNoteAnnotationController : public OVPopoverContentViewController
{
    Q_OBJECT
public:
    // Own bar items carry this tag; the presenter's items are kept beside them.
    static constexpr int kOwnItemTag = 1001;
    static constexpr int kOptionsHeight = 116;

    // Editable when the annotation is and its document lets the crew edit its kind.
    explicit PVNoteAnnotationController(const PVAnnotationRef &annotation, QWidget *parent = nullptr);
    PVNoteAnnotationController(const PVAnnotationRef &annotation, bool editable, QWidget *parent = nullptr);
    ~PVNoteAnnotationController() override;

    // Class-wide: run with the editor each time an editor is about to show (an app's fonts or
    // colours for the text view); an empty function clears it.
    using TextViewCustomizationBlock = std::function<void(PVNoteAnnotationController *)>;
    static void setTextViewCustomizationBlock(TextViewCustomizationBlock block);
    static TextViewCustomizationBlock textViewCustomizationBlock();

    static QStringList iconNames();
    // The panel's note colours, in order.
    static QList<QColor> noteColors();

    const PVAnnotationRef &annotation() const { return m_annotation; }
    void setAnnotation(const PVAnnotationRef &annotation);
    bool allowEditing() const { return m_allowEditing; }
    void setAllowEditing(bool allow);
    bool showColorAndIconOptions() const { return m_showColorAndIconOptions; }
    void setShowColorAndIconOptions(bool show);
    PVNoteAnnotationControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVNoteAnnotationControllerDelegate *delegate) { m_delegate = delegate; }
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color) { m_tintColor = color; }

    QPlainTextEdit *textView() const { return m_textView; }
    QWidget *optionsView() const { return m_optionsView; }
    QWidget *backgroundView() const { return m_backgroundView; }
    const QList<QToolButton *> &iconButtons() const { return m_iconButtons; }
    const QList<PVColorButton *> &colorButtons() const { return m_colorButtons; }
    // The presenter's items stay; the own ones follow them on their side.
    void setPresenterItems(const QList<QAction *> &left, const QList<QAction *> &right);
    QList<QAction *> leftBarItems() const { return m_leftItems; }
    QList<QAction *> rightBarItems() const { return m_rightItems; }
    QAction *copyItem() const { return m_copyItem; }
    QAction *optionsItem() const { return m_optionsItem; }
    QAction *trashItem() const { return m_trashItem; }

    // ---- Actions ----
    void copyToClipboard();
    void toggleOptions();
    void showOptions(bool show);
    bool areOptionsShown() const;
    PVActionSheet *deleteAnnotation();
    // Deletes without asking (what the sheet's destructive button does).
    void confirmDeleteAnnotation();
    void changeColor(const QColor &color);
    void changeIcon(int index);
    void tapped();
    QString deleteAnnotationActionTitle() const;

    void updateTextView();
    void saveTextChanges();
    // What closing the editor does: save, leave editing, tell the delegate.
    void viewWillDisappear();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createToolbar();
    void buildOptionsPanel();
    void layoutContent();
    void updateBackground(const QColor &color);
    void markCurrentIcon();
    void annotationsChanged(const PVAnnotationRef &annotation, const QStringList &keyPaths);
    // The annotation to change: the copy that replaces a stored one.
    PVAnnotationRef editableAnnotation(PVAnnotationRef &original);
    void postChange(const PVAnnotationRef &annotation, const PVAnnotationRef &original, const QString &keyPath);

    PVAnnotationRef m_annotation;
    bool m_allowEditing = false;
    bool m_showColorAndIconOptions = true;
    QColor m_tintColor;
    PVNoteAnnotationControllerDelegate *m_delegate = nullptr;
    QToolBar *m_bar = nullptr;
    QWidget *m_backgroundView = nullptr;
    QPlainTextEdit *m_textView = nullptr;
    QWidget *m_optionsView = nullptr;
    QList<QToolButton *> m_iconButtons;
    QList<PVColorButton *> m_colorButtons;
    QList<QAction *> m_presenterLeft;
    QList<QAction *> m_presenterRight;
    QList<QAction *> m_leftItems;
    QList<QAction *> m_rightItems;
    QAction *m_copyItem = nullptr;
    QAction *m_optionsItem = nullptr;
    QAction *m_trashItem = nullptr;
    bool m_optionsShown = false;
    bool m_dismissed = false;
    QPointer<PVActionSheet> m_deleteSheet;
};
