#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>

class PVPageView;
class PVViewController;

// What every content controller of the reader screen offers it: show a page, and tell which
// pages and page views are on screen. Main thread only.
class PVTransitionProtocol
{
public:
    virtual ~PVTransitionProtocol() = default;
    virtual void setPage(quint64 page, bool animated) = 0;
    virtual QList<quint64> visiblePageNumbers() const = 0;
    virtual PVPageView *pageViewForPage(quint64 page) const = 0;
    virtual QList<PVPageView *> visiblePageViews() const = 0;
    virtual PVViewController *pdfController() const = 0;
    virtual void setPdfController(PVViewController *controller) = 0;
    virtual void reloadData() = 0;
    // The reader's view changed its size: the pages follow it, the page stays.
    virtual void viewWillLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    virtual void setRotationActive(bool) {}
};
