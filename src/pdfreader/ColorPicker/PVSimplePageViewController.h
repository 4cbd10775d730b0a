#pragma once

#include "ui/OVPopoverContentViewController.h"

#include <QList>
#include <QPointer>

class QScrollArea;

// The dots under a paged screen: one per page, the current one dark; a tap on a dot asks for
// that page.
class PVPageControl : public QWidget
{
    Q_OBJECT
public:
    explicit PVPageControl(QWidget *parent = nullptr);
    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    // The centre of a dot, for taps.
    QPointF dotCentre(int page) const;

Q_SIGNALS:
    void pageRequested(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_pages = 0;
    int m_current = 0;
};

// Pages side by side in a horizontally paged area with the dots below (18 points). A page asked
// for before the screen shows is shown at its first appearance. Swiping (touch or a mouse drag
// on the empty ground) or a tap on a dot turns the page. The screen takes the title of the page
// shown. Main thread only.
class PVSimplePageViewController : public OVPopoverContentViewController
{
    Q_OBJECT
public:
    explicit PVSimplePageViewController(const QList<QWidget *> &viewControllers, QWidget *parent = nullptr);

    const QList<QWidget *> &viewControllers() const { return m_viewControllers; }
    int page() const;
    void setPage(int page, bool animated = false, bool forced = false);
    PVPageControl *pageControl() const { return m_pageControl; }
    QScrollArea *scrollView() const { return m_scrollView; }
    void relayoutViews();
    QString titleText() const override;
    // A view kept behind the pages at the screen's full size.
    void setBackgroundView(QWidget *view);

Q_SIGNALS:
    void pageChanged(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void viewWillAppear() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pageDidChange();

    QList<QWidget *> m_viewControllers;
    QScrollArea *m_scrollView = nullptr;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_backgroundView;
    PVPageControl *m_pageControl = nullptr;
    int m_futurePage = 0;
    int m_shownPage = 0;
    double m_dragStartX = -1;
    int m_dragStartOffset = 0;
};
