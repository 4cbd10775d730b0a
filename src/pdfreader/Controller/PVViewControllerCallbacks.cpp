// The reader screen's smaller answers: the selected mark, the rotation hook, the kinds of marks
// drawn, and what it presents and runs through its presentation and its links.
#include "pdfreader/Controller/PVViewController.h"

#include "pdfreader/Controller/PVReaderLinks.h"
#include "pdfreader/Controller/PVReaderPresentation.h"

#include "pdf/Search/PVTextSearch.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVSearchHighlightView.h"

// Finds the selected annotation afresh on each call from the visible page views, and keeps the
// annotation types to draw in a field that it also pushes to the document. The remaining calls go
// unchanged to m_links for actions and to m_presentation for popovers, sheets and hiding, and
// their results come back as they are. Both helpers are used without a null check, so they must
// exist before these calls; the rotation hook and the document may be absent.
PVAnnotationRef PVViewController::selectedAnnotation() const
{
    // The first match in the order of visiblePageViews() wins: if the second and third views both
    // have a selection, the second's is returned. Null entries are skipped.
    for (PVPageView *pageView : visiblePageViews())
        if (pageView && pageView->selectedAnnotation())
            return pageView->selectedAnnotation();
    // Null covers both cases, no visible page view and none with a selection, so callers must
    // check the result.
    return nullptr;
}

void PVViewController::updateSettingsForRotation(qint64 orientation)
{
    // The hook is optional; with none set, a rotation does nothing here.
    if (m_updateSettingsForRotationBlock)
        m_updateSettingsForRotationBlock(this, orientation);
}

void PVViewController::setRenderAnnotationTypes(quint64 types)
{
    // Stored before the document check, so the value is kept even with no document. It replaces
    // the old one rather than adding to it: 3 followed by 5 leaves 5.
    m_renderAnnotationTypes = types;
    if (m_document)
        m_document->setRenderAnnotationTypes(types);
}

bool PVViewController::executePDFAction(const std::shared_ptr<PVAction> &action, const QRectF &targetRect, quint64 page)
{
    return m_links->executePDFAction(action, targetRect, page);
}

QWidget *PVViewController::presentViewControllerModalOrPopover(OVPopoverContentViewController *controller, bool embeddedInNavigationController,
                                                               bool withCloseButton, bool animated, QWidget *sender, const QVariantMap &options)
{
    return m_presentation->presentViewControllerModalOrPopover(controller, embeddedInNavigationController, withCloseButton, animated, sender, options);
}

bool PVViewController::presentModalViewController(OVPopoverContentViewController *controller, bool embeddedInNavigationController,
                                                  bool withCloseButton, bool animated, const QVariantMap &options)
{
    return m_presentation->presentModalViewController(controller, embeddedInNavigationController, withCloseButton, animated, options);
}

bool PVViewController::isTryingToPresentController() const
{
    return m_presentation->isTryingToPresentController();
}

PVPopoverController *PVViewController::modalController() const
{
    return m_presentation->modalController();
}

PVPopoverController *PVViewController::popoverController() const
{
    return m_presentation->popoverController();
}

void PVViewController::setPopoverController(PVPopoverController *popover)
{
    m_presentation->setPopoverController(popover);
}

bool PVViewController::dismissPopoverAnimated(bool animated)
{
    return m_presentation->dismissPopoverAnimated(animated);
}

void PVViewController::hidePageElementsAnimated(bool animated)
{
    m_presentation->hidePageElementsAnimated(animated);
}

bool PVViewController::hideControlsAndPageElementsAnimated(bool animated)
{
    return m_presentation->hideControlsAndPageElementsAnimated(animated);
}

bool PVViewController::delegateShouldShowController(QWidget *controller, QWidget *embedded, bool animated)
{
    return m_presentation->delegateShouldShowController(controller, embedded, animated);
}

void PVViewController::closeModalView()
{
    m_presentation->closeModalView();
}
