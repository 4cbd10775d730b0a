#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>

// The PDF framework's popover: a frameless child of the window it opens in, drawn as a rounded
// card with an arrow towards its anchor, hosting one content screen. A press anywhere else in
// that window closes it and goes no further, unless it lands on one of the pass-through widgets
// (the reader's bar: its buttons switch or close the popover themselves). The content's own
// close (an OVPopoverContentViewController's dismissPopover) closes the popover too. Once shut,
// it hands the content back to the parent it had and deletes itself. Main thread only.
class PVPopoverController : public QWidget
{
    Q_OBJECT
public:
    enum ArrowDirection : unsigned { ArrowUp = 1, ArrowDown = 2, ArrowLeft = 4, ArrowRight = 8, ArrowAny = 15 };

    explicit PVPopoverController(QWidget *contentViewController);
    ~PVPopoverController() override;

    QWidget *contentViewController() const { return m_content; }
    // Whoever had the content before the card took it, and gets it back when the card goes.
    QWidget *contentOwner() const { return m_contentOwner; }
    void setContentViewController(QWidget *controller);
    // The stored size: the asked size plus the frame's allowance (42 across the arrow for up and
    // down arrows, else 72 down with a title and 42 without).
    QSizeF popoverContentSize() const { return m_popoverContentSize; }
    void setPopoverContentSize(const QSizeF &size);
    // The content asks for another size: a card shown as a popover is placed again at its anchor.
    void contentSizeDidChange();
    unsigned popoverArrowDirection() const { return m_permittedArrows; }
    void setPopoverArrowDirection(unsigned directions) { m_permittedArrows = directions; }
    QMarginsF popoverLayoutMargins() const { return m_margins; }
    void setPopoverLayoutMargins(const QMarginsF &margins) { m_margins = margins; }
    QList<QWidget *> passthroughViews() const;
    void setPassthroughViews(const QList<QWidget *> &views);
    void addPassthroughView(QWidget *view);
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Runs once, as a dismissal starts.
    void setPopoverWillDismissAction(std::function<void(PVPopoverController *)> action) { m_willDismiss = std::move(action); }
    // The direction the arrow took at the last placement (0 before).
    unsigned arrowDirection() const { return m_arrowDirection; }
    bool isPopoverVisible() const { return isVisible() && !m_dismissing; }

    // Shows it beside the rect of the view (the whole view for an empty rect), inside the view's
    // window.
    void presentPopoverFromRect(const QRectF &rect, QWidget *view, unsigned permittedArrowDirections, bool animated);
    void presentPopoverFromBarButton(QWidget *barButton, unsigned permittedArrowDirections, bool animated)
    {
        presentPopoverFromRect(QRectF(), barButton, permittedArrowDirections, animated);
    }
    void dismissPopoverAnimated(bool animated);
    // Shows the content as a sheet over the whole window of the view (narrow screens), with a
    // Done button that closes it when asked for.
    void presentModallyOver(QWidget *view, bool withCloseButton);
    bool isModal() const { return m_modal; }
    QWidget *doneButton() const { return m_doneButton; }

    // Where the card goes beside an anchor, all in the coordinates of the area it opens in.
    struct Placement
    {
        unsigned arrow = 0;
        QRectF frame;
    };
    static Placement placeBesideAnchor(const QSizeF &area, const QRectF &anchor, const QSizeF &content, const QMarginsF &margins,
                                       unsigned permittedArrows, bool statusBarShown = false);
    // The content's frame inside a card of the size for the arrow, with or without a title bar.
    static QRectF contentFrameForArrow(unsigned arrow, const QSizeF &card, bool titled);

Q_SIGNALS:
    void didDismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSizeF cardSizeForContent(unsigned arrow) const;
    void placeCard();
    void layoutContent();
    void finishDismissal();

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_contentOwner;
    QSizeF m_popoverContentSize;
    unsigned m_permittedArrows = ArrowAny;
    unsigned m_arrowDirection = 0;
    QMarginsF m_margins{10, 10, 10, 10};
    QList<QPointer<QWidget>> m_passthrough;
    QColor m_tintColor;
    QString m_title;
    QRectF m_anchorInWindow;
    std::function<void(PVPopoverController *)> m_willDismiss;
    bool m_dismissing = false;
    bool m_dismissed = false;
    bool m_modal = false;
    QWidget *m_doneButton = nullptr;
};
