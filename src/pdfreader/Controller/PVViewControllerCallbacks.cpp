// The reader screen's smaller answers: the selected mark, the rotation hook and the kinds of
// marks drawn.
#include "pdfreader/Controller/PVViewController.h"

#include "pdf/Search/PVTextSearch.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVSearchHighlightView.h"

PVAnnotationRef PVViewController::selectedAnnotation() const
{
    for (PVPageView *pageView : visiblePageViews())
        if (pageView && pageView->selectedAnnotation())
            return pageView->selectedAnnotation();
    return nullptr;
}

void PVViewController::updateSettingsForRotation(qint64 orientation)
{
    if (m_updateSettingsForRotationBlock)
        m_updateSettingsForRotationBlock(this, orientation);
}

void PVViewController::setRenderAnnotationTypes(quint64 types)
{
    m_renderAnnotationTypes = types;
    if (m_document)
        m_document->setRenderAnnotationTypes(types);
}
