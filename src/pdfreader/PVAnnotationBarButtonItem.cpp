/*
 * Decides whether the annotation button is offered, and shows or hides the annotation bar when it
 * is tapped. Availability comes from the document, its save mode and its first provider; when the
 * answer would need the file to be read, a yes is given at once and a pool thread finds out. A no
 * from that check makes the reader's bars update the button. Presenting returns no widget, so the
 * next tap is not taken as closing a popover and can hide the bar.
 */
#include "pdfreader/PVAnnotationBarButtonItem.h"

#include "pdfreader/Controller/PVReaderBars.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Helper/PVIconGenerator.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "platform/foundation/OVDispatch.h"

#include <QPixmap>
#include <QThreadPool>

PVAnnotationBarButtonItem::PVAnnotationBarButtonItem(PVViewController *pdfController, QObject *parent)
    : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("PVAnnotationBarButtonItem"));
    // image() and actionName() are virtual, and the base constructor could not reach these
    // overrides, so the appearance is set here.
    updateAppearance();
}

QIcon PVAnnotationBarButtonItem::image() const
{
    return QIcon(QPixmap::fromImage(PVIconGenerator::sharedGenerator()->iconForType(PVIconTypeAnnotations, itemStyle())));
}

QString PVAnnotationBarButtonItem::actionName() const
{
    return PVLocalize(QStringLiteral("Annotations"));
}

bool PVAnnotationBarButtonItem::isAvailableAndBlock(bool wait) const
{
    PVViewController *reader = pdfController();
    const std::shared_ptr<PVDocument> document = reader ? reader->document() : nullptr;
    if (!document || !document->isValid() || reader->viewMode() != PVViewMode::Document || document->editableAnnotationTypes().isEmpty())
        return false;
    const PVAnnotationSaveMode mode = document->annotationSaveMode();
    const bool embeds = mode == PVAnnotationSaveMode::Embedded || mode == PVAnnotationSaveMode::EmbeddedOrSideFile;
    const bool keepsBeside = mode == PVAnnotationSaveMode::SideFile || mode == PVAnnotationSaveMode::EmbeddedOrSideFile;
    const QList<std::shared_ptr<PVDocumentProvider>> providers = document->documentProviders();
    const std::shared_ptr<PVDocumentProvider> provider = providers.isEmpty() ? nullptr : providers.first();
    bool canEmbed = true;
    if (provider && provider->isDocumentParserLoaded()) {
        canEmbed = embeds && provider->canEmbedAnnotations();
    } else if (provider && mode == PVAnnotationSaveMode::Embedded) {
        if (wait) {
            canEmbed = provider->canEmbedAnnotations();
        } else if (!m_checkRunning) {
            // Reading the file may take a while: taken on trust now, asked again once known.
            m_checkRunning = true;
            // The item may be destroyed during the check: the worker only carries this pointer,
            // which is tested before use afterwards, and the captured shared_ptr keeps the
            // provider alive.
            const QPointer<PVAnnotationBarButtonItem> self(const_cast<PVAnnotationBarButtonItem *>(this));
            QThreadPool::globalInstance()->start([self, provider] {
                const bool fileEmbeds = provider->canEmbedAnnotations();
                OVDispatch::async([self, fileEmbeds] {
                    if (!self)
                        return;
                    // Cleared for either answer, or no later check could start. A yes matches what
                    // was already reported, so only a no updates the bar.
                    self->m_checkRunning = false;
                    if (!fileEmbeds && self->pdfController())
                        self->pdfController()->bars()->updateBarButtonItem(self, true);
                });
            }, QThread::LowPriority);
        }
    }
    // A side file is enough by itself: EmbeddedOrSideFile is offered even when the file refuses
    // embedding, while Embedded with a known refusal is not.
    return keepsBeside || canEmbed;
}

PVAnnotationToolbar *PVAnnotationBarButtonItem::annotationToolbar()
{
    if (!m_annotationToolbar) {
        PVViewController *reader = pdfController();
        if (!reader)
            return nullptr;
        // A bar already among the reader's children is reused, so a second one is not made; the
        // QPointer goes null when the bar is destroyed, and the search then runs again.
        m_annotationToolbar = reader->findChild<PVAnnotationToolbar *>();
        if (!m_annotationToolbar)
            m_annotationToolbar = new PVAnnotationToolbar(reader, reader);
    }
    return m_annotationToolbar;
}

QWidget *PVAnnotationBarButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    Q_UNUSED(animated);
    Q_UNUSED(sender);
    PVAnnotationToolbar *toolbar = annotationToolbar();
    if (!toolbar)
        return nullptr;
    if (toolbar->isVisible())
        toolbar->hideToolbar();
    else
        toolbar->showToolbar();
    // The bar is no popover: nothing stays recorded as presented.
    return nullptr;
}
