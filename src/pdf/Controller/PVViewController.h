#pragma once

#include "pdf/PVDocument.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <limits>
#include <memory>

class PVViewControllerView;

// Where a reader stands: page, scroll offset and zoom. A zoom of 0 or an offset of
// noContentOffset() means "keep the current one".
struct PVViewState
{
    quint64 page = 0;
    QPointF contentOffset = noContentOffset();
    double zoomScale = 0;

    static QPointF noContentOffset()
    {
        return QPointF(std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    }
};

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
