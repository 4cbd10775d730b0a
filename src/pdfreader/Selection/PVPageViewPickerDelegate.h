#pragma once

#include "pdfreader/ColorPicker/PVColorSelectionViewController.h"
#include "pdfreader/Controller/PVFontSelectorViewController.h"
#include "pdfreader/Controller/PVNoteAnnotationController.h"
#include "pdfreader/Style/PVAnnotationStyleViewController.h"

#include <QObject>
#include <QPointer>

class PVPageView;

// What a page view answers the pickers its menus open: the colour picker's colour (stroke, or fill
// for a true context), the font lists' family or face for a free text, the style sheet's changed
// property, and the note editor's changes and removal. Each answer edits the page view's selected
// mark (a fresh copy of one stored in the file, which becomes the selection) and announces it
// with the mark as it was. One per page view, a child of it; main thread only.
class PVPageViewPickerDelegate : public QObject,
                                 public PVColorSelectionViewControllerDelegate,
                                 public PVFontSelectorViewControllerDelegate,
                                 public PVFontStyleViewControllerDelegate,
                                 public PVAnnotationStyleViewControllerDelegate,
                                 public PVNoteAnnotationControllerDelegate
{
    Q_OBJECT
public:
    // The page view's own, made on first use.
    static PVPageViewPickerDelegate *forPageView(PVPageView *pageView);

    QColor colorSelectionControllerSelectedColor(QWidget *controller, const QVariant &context) override;
    void colorSelectionControllerDidSelectColor(QWidget *controller, const QColor &color, bool finished, const QVariant &context) override;
    void fontSelectorViewControllerDidSelectFont(PVFontSelectorViewController *list, const PVFontChoice &font) override;
    void fontStyleViewControllerDidSelectFont(PVFontStyleViewController *list, const PVFontChoice &font) override;
    void annotationStyleControllerDidChangeProperty(PVAnnotationStyleViewController *controller, const QString &property) override;
    void noteAnnotationControllerDidDeleteAnnotation(PVNoteAnnotationController *controller, const PVAnnotationRef &annotation) override;
    void noteAnnotationControllerDidChangeAnnotation(PVNoteAnnotationController *controller, const PVAnnotationRef &annotation,
                                                     const PVAnnotationRef &original) override;

private:
    explicit PVPageViewPickerDelegate(PVPageView *pageView);
    void changeFont(const QString &fontName);

    QPointer<PVPageView> m_pageView;
};
