#pragma once

#include "pdfreader/Controller/PVTransitionHelper.h"
#include "pdfreader/Controller/PVTransitionProtocol.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class PVContentScrollView;
class PVPageViewController;
class QTimer;

// The page-turn view: one page, or two around the spine, turned like paper. A turn folds the
// turning sheet along a line that moves from its free edge to the spine: the flat part stays,
// the lifted part is drawn over it mirrored and shaded (its back), and the next page shows
// beneath. A drag from the free half turns as far as the finger goes and completes past half
// way; an animated turn reads its progress from OVClock, so tests can stop it half way.
class PVPageCurlView : public QWidget
{
    Q_OBJECT
public:
    explicit PVPageCurlView(PVPageViewController *controller, QWidget *parent = nullptr);

    bool isTurning() const { return m_turning; }
    bool isTurningForward() const { return m_forward; }
    // 0 at the start of a forward turn, 1 at its end (a backward turn runs from 1 to 0).
    double progress() const { return m_progress; }
    // Pictures both sheets again (a page that finished rendering shows in the turn).
    void refreshPictures();
    // Starts an animated turn to the controllers (on the next clock ticks).
    void animateTurn(const QList<PVSinglePageViewController *> &to, bool forward);
    // The fold's x for the progress, in this view.
    double foldPosition(double progress) const;
    static constexpr int kTurnDurationMs = 400;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool beginTurn(const QList<PVSinglePageViewController *> &to, bool forward);
    void setProgress(double progress);
    void finishTurn(bool completed);
    void tick();
    QImage grabPages(const QList<PVSinglePageViewController *> &controllers) const;

    PVPageViewController *m_controller;
    bool m_turning = false;
    bool m_forward = true;
    double m_progress = 0;
    // The sheets: "from" turns over onto "to" (forward), or comes back over it (backward).
    QImage m_fromImage, m_toImage;
    QList<PVSinglePageViewController *> m_target, m_current;
    // A drag: where it began, whether it turns.
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPoint;
    // An animation: from which progress to which, started when.
    QTimer *m_ticker = nullptr;
    QDateTime m_animationStart;
    double m_animationFrom = 0, m_animationTo = 1;
    bool m_animationCompletes = true;
};

// The content controller of the page-turn mode: pages turned like paper, one at a time or in
// pairs around the spine, in a content scroll view that zooms them; no turn starts while zoomed
// in or with the view lock on. Turned pages are reported to the reader. Main thread only.
class PVPageViewController : public QObject, public PVTransitionProtocol, public PVTransitionHelperDelegate
{
    Q_OBJECT
public:
    explicit PVPageViewController(PVViewController *pdfController);
    ~PVPageViewController() override;

    // 3 (the spine at the right) when the reader turns left to right, else 1 (at the left).
    static int splineLocationForPDFController(PVViewController *pdfController);
    int splineLocation() const { return m_splineLocation; }
    // Pages in pairs around a spine in the middle.
    bool isPairLayout() const { return m_splineLocation == 2; }

    // ---- The reader's operations ----
    void setPage(quint64 page, bool animated) override;
    QList<quint64> visiblePageNumbers() const override;
    PVPageView *pageViewForPage(quint64 page) const override;
    QList<PVPageView *> visiblePageViews() const override;
    PVViewController *pdfController() const override { return m_pdfController; }
    void setPdfController(PVViewController *controller) override;
    void reloadData() override;
    void viewWillLayoutSubviews() override;
    void setRotationActive(bool active) override { m_rotationActive = active; }

    // ---- Transition helper ----
    QList<PVSinglePageViewController *> viewControllers() const override { return m_viewControllers; }
    void transitionHelperChangedToPage(PVTransitionHelper *helper, quint64 page, bool doublePageMode, bool forward,
                                       bool animated) override;

    PVTransitionHelper *transitionHelper() const { return m_transitionHelper.get(); }
    PVContentScrollView *scrollView() const { return m_scrollView; }
    PVPageCurlView *curlView() const { return m_curlView; }
    bool useSolidBackground() const { return m_useSolidBackground; }
    void setUseSolidBackground(bool on) { m_useSolidBackground = on; }
    bool isAnimatingProgrammaticPageChange() const { return m_animatingProgrammaticPageChange; }

    void setupPageViewControllersDualPaged(int splineLocation);
    void setupViewControllersDoubleSided(bool doubleSided, bool animated, bool forward);
    // Whether a turn may start: zoom 1 and no view lock.
    bool gestureRecognizerShouldBegin() const;
    // The neighbours of what is shown, as the helper hands them out (none at the ends).
    QList<PVSinglePageViewController *> controllersBefore();
    QList<PVSinglePageViewController *> controllersAfter();
    // Shows the controllers at once (the end of a turn, or a change without animation).
    void showControllers(const QList<PVSinglePageViewController *> &controllers);
    // A turn by the user ended on these controllers.
    void didFinishTurn(const QList<PVSinglePageViewController *> &controllers, bool completed);
    void updateViewSize();
    // With clipping, the pages' own size: each page box fitted into the reader's view less its
    // margins (half the width each for a pair; enlarged only with zooming small documents), the
    // widths added, the tallest height. Empty when a page has no area.
    static QSizeF clippedViewSize(const QList<QSizeF> &pageBoxes, const QSizeF &available, bool zoomingSmallDocuments);

private:
    bool isDouble() const;

    QPointer<PVViewController> m_pdfController;
    std::unique_ptr<PVTransitionHelper> m_transitionHelper;
    QPointer<PVContentScrollView> m_scrollView;
    PVPageCurlView *m_curlView = nullptr;
    QList<PVSinglePageViewController *> m_viewControllers;
    int m_splineLocation = 1;
    bool m_useSolidBackground = false;
    bool m_animatingProgrammaticPageChange = false;
    bool m_rotationActive = false;
};
