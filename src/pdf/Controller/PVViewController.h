#pragma once

#include "pdf/PVDocument.h"
#include "pdf/PVViewState.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>

class PVViewControllerView;

// The reader screen in its least form: it shows one document, names itself as the document's
// displaying controller while it has one, and moves between pages within the document's page
// count. The page views come with the reader screens. Main thread only.
class PVViewController : public QWidget
{
    Q_OBJECT
public:
    explicit PVViewController(PVDocument *document = nullptr, QWidget *parent = nullptr);
    ~PVViewController() override;

    PVDocument *document() const { return m_document; }
    void setDocument(PVDocument *document);
    quint64 page() const { return m_page; }
    // False (with a warning line) for a page not below the document's page count.
    bool setPage(quint64 page, bool animated);
    PVViewState viewState() const;
    // Goes to the state's page; zoom and offset apply when given. Off screen only the page is
    // set and the state kept for later.
    void setViewState(const PVViewState &state, bool animated);
    PVViewState pendingViewState() const { return m_pendingViewState; }
    PVViewControllerView *rootView() const { return m_view; }

private:
    PVDocument *m_document = nullptr;
    PVViewControllerView *m_view = nullptr;
    quint64 m_page = 0;
    QPointF m_contentOffset;
    double m_zoomScale = 1;
    PVViewState m_pendingViewState;
};
