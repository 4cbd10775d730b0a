#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <limits>

class PVPageView;
class PVSinglePageViewController;
class PVTransitionHelper;
class PVViewController;

// The blank page beside the cover in double-page mode (0 - 1 as an unsigned number).
constexpr quint64 kPVBlankPageBeforeCover = std::numeric_limits<quint64>::max();

// What the transition helper needs of the page-turn controller.
class PVTransitionHelperDelegate
{
public:
    virtual ~PVTransitionHelperDelegate() = default;
    virtual PVViewController *pdfController() const = 0;
    // The single page controllers on screen, left to right.
    virtual QList<PVSinglePageViewController *> viewControllers() const = 0;
    virtual void transitionHelperChangedToPage(PVTransitionHelper *helper, quint64 page, bool doublePageMode, bool forward,
                                               bool animated) = 0;
};

// Told when a single page controller left the screen and when it goes.
class PVSinglePageViewControllerDelegate
{
public:
    virtual ~PVSinglePageViewControllerDelegate() = default;
    virtual void pvSinglePageViewControllerReadyForReuse(PVSinglePageViewController *controller) = 0;
    virtual void pvSinglePageViewControllerWillDealloc(PVSinglePageViewController *controller) = 0;
};

// One page of the page-turn mode: a page view scaled into the reader's area (half of it in
// double-page mode), placed against the spine. A page outside the document (the blank page
// before the cover, or after a last left page) shows nothing. Main thread only.
class PVSinglePageViewController : public QWidget
{
    Q_OBJECT
public:
    PVSinglePageViewController(PVViewController *pdfController, quint64 page, QWidget *parent = nullptr);
    ~PVSinglePageViewController() override;

    PVViewController *pdfController() const { return m_pdfController; }
    void setPdfController(PVViewController *controller);
    quint64 page() const { return m_page; }
    void setPage(quint64 page);
    PVPageView *pageView() const { return m_pageView; }
    bool useSolidBackground() const { return m_useSolidBackground; }
    void setUseSolidBackground(bool on) { m_useSolidBackground = on; }
    PVSinglePageViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVSinglePageViewControllerDelegate *delegate) { m_delegate = delegate; }
    bool isBlank() const;
    void layoutPage();
    void prepareForReuse();
    QString description() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<PVViewController> m_pdfController;
    quint64 m_page = 0;
    PVPageView *m_pageView = nullptr;
    bool m_useSolidBackground = false;
    bool m_pageLoadDelegateCalled = false;
    PVSinglePageViewControllerDelegate *m_delegate = nullptr;
};

// The data source of the page-turn mode: the current page (the left one of a pair), the single
// page controllers for pages (those on screen first, then recycled ones, new ones last), which
// page lies before and after a page (with the blank pages of double-page mode), and programmatic
// page changes. Main thread only.
class PVTransitionHelper : public PVSinglePageViewControllerDelegate
{
public:
    explicit PVTransitionHelper(PVTransitionHelperDelegate *delegate);
    ~PVTransitionHelper() override;

    PVTransitionHelperDelegate *delegate() const { return m_delegate; }
    quint64 page() const { return m_page; }
    void setPage(quint64 page) { setPage(page, false); }
    void setPage(quint64 page, bool animated);
    void setPageInternal(quint64 page) { m_page = page; }
    quint64 fixPageNumberForDoublePageMode(quint64 page, bool force) const;
    PVSinglePageViewController *singlePageControllerForPage(quint64 page);
    // None when there is nothing to turn to.
    PVSinglePageViewController *viewControllerBeforeViewController(PVSinglePageViewController *controller);
    PVSinglePageViewController *viewControllerAfterViewController(PVSinglePageViewController *controller);
    QList<quint64> visiblePageNumbers() const;
    PVPageView *pageViewForPage(quint64 page) const;
    int recycledCount() const { return int(m_recycledPages.size()); }

    void pvSinglePageViewControllerReadyForReuse(PVSinglePageViewController *controller) override;
    void pvSinglePageViewControllerWillDealloc(PVSinglePageViewController *controller) override;

private:
    PVViewController *pdfController() const;
    quint64 pageCount() const;

    PVTransitionHelperDelegate *m_delegate;
    quint64 m_page = 0;
    QList<PVSinglePageViewController *> m_recycledPages;
    QList<QPointer<PVSinglePageViewController>> m_singlePages;
};
