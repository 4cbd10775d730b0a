#pragma once

#include "ui/OVAppliedLook.h"
#include "ui/WidgetViewControllerDelegate.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

class OVNavigationController;
class OVPageControl;
class OVWidgetViewController;
class QPropertyAnimation;
class QScrollArea;

// The library-information panel's strip of module widgets, one page per enabled module that
// offers one, in ascending sort id, with a page control below. The home screen makes it with its
// plain constructor and embeds it as a child; the strip is collected once, when it is first
// shown (modules enabled or widgets made later do not change it). A drag pages through the
// widgets (the page switches once half of the next one is in view); a tap anywhere on the strip
// opens the new-content sheet. It is the delegate of its widgets and answers bringToFront, also
// for the documentation module at the end of a documentation synchronisation. Main thread only.
class OVWidgetManagerViewController : public QWidget, public WidgetViewControllerDelegate
{
    Q_OBJECT
public:
    explicit OVWidgetManagerViewController(QWidget *parent = nullptr);
    ~OVWidgetManagerViewController() override;

    QScrollArea *scrollView() const { return m_scrollView; }
    // Room kept free at the pages' trailing edge for what the panel shows over them (its collapse
    // button); the page dots stay in the middle of the whole strip.
    void setTrailingInset(int inset);
    OVPageControl *pageControl() const { return m_pageControl; }
    // The widgets in display order; collected at the first call or the first showing.
    QList<OVWidgetViewController *> widgetControllers();
    // The horizontal offset of the strip (what the scroll view shows from).
    int contentOffset() const;
    QSize contentSize() const;
    // The sheet on screen after a tap, or null.
    QDialog *presentedSheet() const { return m_sheet; }
    OVNavigationController *presentedViewController() const { return m_presented; }

    void loadViewIfNeeded();
    void setupWidgetControllers();
    void setupPageControl();
    void setupScrollView();
    void scrollViewDidScroll();
    void bringToFront(OVWidgetViewController *widget) override;
    void changePage();
    void showNewContentView();
    // What the sheet's close button asks: the sheet goes, animated.
    void dismiss();
    void updateColorScheme();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchForTapsAndDrags(QWidget *view);
    void putInStrip(OVWidgetViewController *widget);
    void setCurrentPageQuietly(int page);
    void scrollToOffset(int offset, bool animated);
    int pageWidth() const;

    QScrollArea *m_scrollView;
    QWidget *m_contentView;
    OVPageControl *m_pageControl;
    QList<QPointer<OVWidgetViewController>> m_widgetControllers;
    bool m_loaded = false;
    int m_trailingInset = 0;
    // Shown again with the look it applied unchanged, the strip keeps its colours.
    OVAppliedLook m_appliedLook;
    bool m_settingPage = false;
    // A press on the strip: where, at which offset, and whether it turned into a drag.
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_decelerating = false;
    QPoint m_pressPosition;
    int m_pressOffset = 0;
    QPropertyAnimation *m_offsetAnimation;
    QPointer<OVNavigationController> m_presented;
    QPointer<QDialog> m_sheet;
};
