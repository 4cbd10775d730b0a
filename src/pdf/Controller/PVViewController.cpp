/*
 * Holds the reading position (page, offset, zoom) for one document and keeps the document's back
 * link to its displaying controller in step. The link is set in setDocument and taken back on a
 * change of document or on destruction. Page changes pass through setPage, which checks the range
 * and tells the document.
 */
#include "pdf/Controller/PVViewController.h"

#include "pdf/Controller/PVViewControllerView.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVMainThread.h"

#include <QVBoxLayout>

PVViewController::PVViewController(PVDocument *document, QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PVViewControllerView(this);
    layout->addWidget(m_view);
    setDocument(document);
}

// The comparison keeps a link that another controller has taken over in the meantime. The document
// is held by a plain pointer and called here, so it must outlive this object or be replaced
// through setDocument first.
PVViewController::~PVViewController()
{
    if (m_document && m_document->displayingPdfController() == this)
        m_document->setDisplayingPdfController(nullptr);
}

void PVViewController::setDocument(PVDocument *document)
{
    OV_ASSERT_MAIN_THREAD();
    if (m_document && m_document->displayingPdfController() == this)
        m_document->setDisplayingPdfController(nullptr);
    m_document = document;
    m_page = 0;
    if (m_document)
        m_document->setDisplayingPdfController(this);
}

bool PVViewController::setPage(quint64 page, bool animated)
{
    OV_ASSERT_MAIN_THREAD();
    Q_UNUSED(animated);
    // Pages count from 0: with 5 pages 0 to 4 pass, and a document without pages refuses all. A
    // refusal leaves the current page as it was.
    if (!m_document || page >= m_document->pageCount()) {
        PVLogWarning(QStringLiteral("Cannot scroll outside boundaries (%1).").arg(page));
        return false;
    }
    m_page = page;
    m_document->setDisplayingPage(page);
    return true;
}

PVViewState PVViewController::viewState() const
{
    return PVViewState{m_page, m_contentOffset, m_zoomScale};
}

void PVViewController::setViewState(const PVViewState &state, bool animated)
{
    OV_ASSERT_MAIN_THREAD();
    // The result is not used: after a refused page the zoom and offset below still apply.
    setPage(state.page, animated);
    if (!isVisible()) {
        m_pendingViewState = state;
        return;
    }
    // A zoom of 0 and the noContentOffset value mean "not given" and keep the present setting.
    if (state.zoomScale != 0)
        m_zoomScale = state.zoomScale;
    if (state.contentOffset != PVViewState::noContentOffset())
        m_contentOffset = state.contentOffset;
}
