/*
 * Carries the choices made in pickers, style sheet and note editor over to the annotation selected
 * in a page view. The selection is asked for anew in each callback rather than stored, so a change
 * of selection while a picker is open is respected. Colour, font and style changes go through
 * PVAnnotationMenu::editProperty under a property name, while the note callbacks move or clear the
 * selection.
 */
#include "pdfreader/Selection/PVPageViewPickerDelegate.h"

#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"
#include "pdfreader/Views/PVPageView.h"

PVPageViewPickerDelegate::PVPageViewPickerDelegate(PVPageView *pageView)
    : QObject(pageView)
    , m_pageView(pageView)
{
    setObjectName(QStringLiteral("PVPageViewPickerDelegate"));
}

// The delegate is a direct child of its page view, which is how a later call finds it again and
// what ends its life. A null page view gives null.
PVPageViewPickerDelegate *PVPageViewPickerDelegate::forPageView(PVPageView *pageView)
{
    if (!pageView)
        return nullptr;
    if (auto *own = pageView->findChild<PVPageViewPickerDelegate *>(QString(), Qt::FindDirectChildrenOnly))
        return own;
    return new PVPageViewPickerDelegate(pageView);
}

QColor PVPageViewPickerDelegate::colorSelectionControllerSelectedColor(QWidget *, const QVariant &context)
{
    const PVAnnotationRef selected = PVAnnotationMenu::menuAnnotation(m_pageView);
    if (!selected)
        return QColor();
    // An unset context converts to false and so means the stroke colour.
    return context.toBool() ? selected->fillColor() : selected->color();
}

// An invalid colour or a missing selection is dropped before the recent colours are touched. The
// finished flag is ignored, so an unfinished choice edits the mark too.
void PVPageViewPickerDelegate::colorSelectionControllerDidSelectColor(QWidget *, const QColor &color, bool, const QVariant &context)
{
    if (!m_pageView || !color.isValid() || !PVAnnotationMenu::menuAnnotation(m_pageView))
        return;
    // Marks keep their colours opaque; the opacity is their own.
    QColor opaque = color;
    opaque.setAlphaF(1);
    PVAnnotationMenu::addRecentColor(opaque);
    PVAnnotationMenu::editProperty(m_pageView, context.toBool() ? QStringLiteral("fillColor") : QStringLiteral("color"), opaque);
}

void PVPageViewPickerDelegate::fontSelectorViewControllerDidSelectFont(PVFontSelectorViewController *, const PVFontChoice &font)
{
    changeFont(font.family);
}

void PVPageViewPickerDelegate::fontStyleViewControllerDidSelectFont(PVFontStyleViewController *, const PVFontChoice &font)
{
    // The PostScript name identifies one face, the family only a group of them, so the family is
    // the fallback.
    changeFont(font.postScriptName.isEmpty() ? font.family : font.postScriptName);
}

void PVPageViewPickerDelegate::changeFont(const QString &fontName)
{
    const PVAnnotationRef selected = PVAnnotationMenu::menuAnnotation(m_pageView);
    // The cast also fails for a null selection, so the warning is logged when nothing is selected
    // as well.
    if (!std::dynamic_pointer_cast<PVFreeTextAnnotation>(selected)) {
        PVLogWarning(QStringLiteral("Cannot change font - annotation not of type PVFreeTextAnnotation."));
        return;
    }
    if (!fontName.isEmpty())
        PVAnnotationMenu::editProperty(m_pageView, QStringLiteral("fontName"), fontName);
}

void PVPageViewPickerDelegate::annotationStyleControllerDidChangeProperty(PVAnnotationStyleViewController *controller, const QString &property)
{
    PVAssert(!property.isEmpty(), QStringLiteral("propertyName != nil"));
    if (!controller || !controller->annotation() || !PVAnnotationMenu::menuAnnotation(m_pageView))
        return;
    // The new value is read back from the sheet's annotation by its key, so the sheet must have
    // stored it before it calls here.
    PVAnnotationMenu::editProperty(m_pageView, property, controller->annotation()->valueForKey(property));
}

// Removes no annotation itself: it closes the editor and its popover, then clears the selection
// whichever mark it held.
void PVPageViewPickerDelegate::noteAnnotationControllerDidDeleteAnnotation(PVNoteAnnotationController *controller, const PVAnnotationRef &)
{
    if (controller)
        controller->close();
    if (m_pageView && m_pageView->pdfController())
        m_pageView->pdfController()->dismissPopoverAnimated(true);
    if (m_pageView)
        PVAnnotationMenu::setMenuAnnotation(m_pageView, nullptr);
}

void PVPageViewPickerDelegate::noteAnnotationControllerDidChangeAnnotation(PVNoteAnnotationController *, const PVAnnotationRef &annotation,
                                                                            const PVAnnotationRef &original)
{
    // An edit of a stored note goes to its copy: the selection follows it.
    if (m_pageView && annotation && original && annotation != original && PVAnnotationMenu::menuAnnotation(m_pageView) == original)
        PVAnnotationMenu::setMenuAnnotation(m_pageView, annotation);
    // The page view is refreshed even when the selection stayed where it was.
    if (m_pageView)
        m_pageView->updateView();
}
