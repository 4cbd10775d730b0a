#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdfreader/Annotations/PVLinkAnnotationView.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>

class PVAction;
class PVLinkAnnotation;
class PVPageView;
class PVViewController;

// The annotation views of one reader screen, kept for reuse: a view of the class the annotation
// parser names for an annotation, recycled by that class (the one last used for the same
// annotation first): link, note, free text and hosting views; other classes give none. Emptied
// on every memory warning. Main thread only.
class PVAnnotationViewCache
{
public:
    explicit PVAnnotationViewCache(PVViewController *pdfController);
    ~PVAnnotationViewCache();
    // A view placed at the frame in the page view's annotation container, or none.
    PVLinkAnnotationBaseView *prepareAnnotationView(const PVAnnotationRef &annotation, const QRectF &frame, PVPageView *pageView);
    // Keeps a view that has an annotation; any other goes.
    void recycleAnnotationView(QWidget *view);
    // Runs the link of the view as the reader screen runs a PDF action, in the view's rect.
    bool handleTouchUpForAnnotationIgnoredByDelegate(PVLinkAnnotationBaseView *view);
    void didReceiveMemoryWarning();
    void clearCache();
    PVViewController *pdfController() const { return m_pdfController; }
    static std::shared_ptr<PVAction> currentActionOfLink(const PVLinkAnnotation &link);
    int storedViewCount() const { return int(m_stored.size()); }

private:
    struct Stored
    {
        QString viewClass;
        size_t annotationHash;
        QPointer<PVLinkAnnotationBaseView> view;
    };
    PVViewController *m_pdfController;
    QList<Stored> m_stored;
    // Holds the recycled views while no page shows them.
    std::unique_ptr<QWidget> m_shelf;
    int m_memoryWarningToken = 0;
};
