/*
 * Stores the two reading modes whose changes are signalled, and decides whether a document's
 * changed annotations are saved at all; the saving itself is the document's work.
 */
#include "pdf/PVDocumentController.h"

#include "pdf/PVAnnotationSaveMode.h"
#include "pdf/PVDocument.h"

PVDocumentController::PVDocumentController(QObject *parent) : QObject(parent) {}

PVDocumentController::~PVDocumentController() = default;

void PVDocumentController::setPageMode(PVPageMode mode)
{
    if (m_pageMode == mode)
        return;
    // Stored before the signal, so a slot that asks for the mode gets the new one.
    m_pageMode = mode;
    Q_EMIT pageModeChanged();
}

void PVDocumentController::setPageTransition(PVPageTransition transition)
{
    if (m_pageTransition == transition)
        return;
    m_pageTransition = transition;
    Q_EMIT pageTransitionChanged();
}

void PVDocumentController::saveChangedAnnotations(const std::shared_ptr<PVDocument> &document)
{
    if (!document || document->annotationSaveMode() == PVAnnotationSaveMode::Disabled || !document->hasDirtyAnnotations())
        return;
    document->saveChangedAnnotationsWithError();
}
