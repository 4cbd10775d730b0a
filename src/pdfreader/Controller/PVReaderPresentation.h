#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

class OVPopoverContentViewController;
class PVPopoverController;
class PVViewController;
class QWidget;

// How one reader screen shows its screens: as popover cards anchored at bar buttons or over the
// pages, or as sheets over the window; the popover it keeps while that shows, the sheet of its
// last delayed presentation, the screen that presents its sheets, and the page elements that go
// before a presentation. The reader owns it. Main thread only.
class PVReaderPresentation : public QObject
{
    Q_OBJECT
public:
    explicit PVReaderPresentation(PVViewController *reader);
    ~PVReaderPresentation() override;

    // Shows a screen of the reader from the sender (the widget of the bar item, or the reader
    // itself): on the tablet idiom, or with the option "PVPresentOptionAlwaysPopover", as a popover
    // card anchored there (below a bar button); otherwise as a sheet over the whole window, with a
    // Done button when withCloseButton. The delegate may refuse it. Returns the popover shown
    // (the one the reader keeps as its popoverController), or none.
    QWidget *presentViewControllerModalOrPopover(OVPopoverContentViewController *controller, bool embeddedInNavigationController,
                                                 bool withCloseButton, bool animated, QWidget *sender, const QVariantMap &options);
    // Always a sheet over the window, 1.0 s after the call (on OVClock); the popover shown goes at
    // once. While one such presentation waits, another is skipped (false). The delegate may refuse
    // it; it hears pdfViewControllerDidShowController once the sheet shows. Options:
    // "PVPresentOptionModalPresentationStyle" 2 with "PVPresentOptionPopoverContentSize" gives a
    // form sheet of that size centred on the reader.
    bool presentModalViewController(OVPopoverContentViewController *controller, bool embeddedInNavigationController,
                                    bool withCloseButton, bool animated, const QVariantMap &options);
    bool isTryingToPresentController() const { return m_tryingToPresentController; }
    // The sheet of the last presentModalViewController once it shows.
    PVPopoverController *modalController() const { return m_modalController; }
    // Where a popover without a bar button points: the target (moved and clipped into the view
    // when it came from the options; none: a strip along the top), or the 1 x 1 centre of a
    // target wider than 80 % of the view or taller than it.
    static QRectF popoverTargetRect(const QRectF &target, const QSizeF &viewSize, bool fromOptions);
    // Every arrow, except in landscape for a target in the upper half: no arrow up.
    static unsigned popoverArrowsForRect(const QRectF &rect, const QSizeF &viewSize, bool landscape);
    // The popover the reader shows, while it shows.
    PVPopoverController *popoverController() const { return m_popoverController; }
    // Keeps the popover (or none), closing a different one held until now at once; the reader's
    // navigation bar stays usable beside it. With pass-through views those join the popover's own.
    void setPopoverController(PVPopoverController *popover);
    void setPopoverController(PVPopoverController *popover, const QList<QWidget *> &passthroughViews);
    // Closes the popover shown; whether there was one.
    bool dismissPopoverAnimated(bool animated);
    // Menus, selections and popovers over the pages go (before a bar item presents, on a mode
    // change): posts "kPVHidePageHUDElements" with the animated flag.
    void hidePageElementsAnimated(bool animated);
    // Hides the controls, then the page elements; whether the controls' change was carried out.
    bool hideControlsAndPageElementsAnimated(bool animated);
    bool delegateShouldShowController(QWidget *controller, QWidget *embedded, bool animated);
    // The screen that presents the reader's sheets: the content of the topmost sheet shown in the
    // reader's window (a stack's top screen), else that window's root, else the reader's parent;
    // the reader itself while that one is not on screen.
    QWidget *masterViewController();
    // The topmost sheet the master shows goes, animated.
    void closeModalView();

Q_SIGNALS:
    // The popover the reader keeps changed.
    void popoverControllerChanged();

private:
    PVViewController *m_reader;
    QPointer<PVPopoverController> m_popoverController;
    QPointer<PVPopoverController> m_modalController;
    bool m_tryingToPresentController = false;
};
