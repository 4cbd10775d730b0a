#pragma once

#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVActionSheet.h"

#include <QAction>
#include <QIcon>
#include <QPointer>
#include <QString>

class OVPopoverContentViewController;
class PVActionSheet;
class QWidget;

// Base of the reader's bar button items: an action of one reader screen that shows the item's
// image (or its action name as text), and, when tapped, first closes whatever any item has open
// and then presents what the item offers, usually a popover anchored at the bar button. One item
// of the process at a time is recorded as presenting: a second tap on that item only closes what
// it opened. Subclasses override image, actionName, isAvailable, presentAnimated, dismissAnimated
// and didDismiss. A hold on the bar button of an item that takes long presses sends a long press
// instead of a tap (the reader's bars hear the hold). Main thread.
class PVBarButtonItem : public QAction
{
    Q_OBJECT
public:
    explicit PVBarButtonItem(PVViewController *pdfController, QObject *parent = nullptr);
    ~PVBarButtonItem() override;

    PVViewController *pdfController() const { return m_pdfController; }

    // ---- What subclasses answer (asked anew each time) ----
    virtual QIcon image() const { return QIcon(); }
    virtual QString actionName() const { return QString(); }
    // 0 plain, 1 bordered.
    virtual int itemStyle() const { return 0; }
    // Whether the reader puts the item in its bars and whether a tap presents.
    virtual bool isAvailable() const { return true; }
    virtual bool isLongPressActionAvailable() const { return false; }
    // Presents what the item offers from the sender (the bar button showing the item, or none);
    // the presented popover or sheet, or none.
    virtual QWidget *presentAnimated(bool animated, QWidget *sender);
    // Takes the item's screen down (unless its own sheet is already going).
    virtual void dismissAnimated(bool animated);
    // After the item's screen went away: clears the presentation record.
    virtual void didDismiss();
    // Refreshes enabled state and image: enabled while the reader's document is valid.
    virtual void updateBarButtonItem();

    // ---- Taps ----
    // A tap (or a long press) from the bar button that was touched.
    void action(QWidget *sender) { handleAction(sender, false); }
    void longPressAction(QWidget *sender) { handleAction(sender, true); }
    virtual void handleAction(QWidget *sender, bool isLongPress);
    bool isLongPressActionActive() const { return m_longPressActionActive; }
    bool isDismissingSheet() const { return m_dismissingSheet; }
    PVActionSheet *actionSheet() const { return m_actionSheet; }
    void setActionSheet(PVActionSheet *sheet) { m_actionSheet = sheet; }
    QWidget *senderBarButton() const { return m_senderBarButton; }
    // The bar button that shows the item now, or none.
    QWidget *barButtonWidget() const;

    // Records what the item presented from the sender (none clears the record).
    void setPresentedObject(QWidget *presented, QWidget *sender);
    // The reader's popover-or-modal presentation, embedded in a bar with a close button.
    QWidget *presentModalOrInPopover(OVPopoverContentViewController *controller, QWidget *sender);
    void dismissModalOrPopoverAnimated(bool animated);

    // ---- The one presentation of the process ----
    static void dismissPopoverAnimated(bool animated);
    static bool isPopoverVisible() { return currentPresenter() != nullptr; }
    static PVBarButtonItem *currentPresenter();

    // The availability test the reader's bars apply to every item they place: the item's own
    // answer for bar button items, true for a plain action.
    static bool isAvailable(const QAction *item);

protected:
    // Takes the image and name into the action once a subclass is fully built.
    void updateAppearance();

private:

    QPointer<PVViewController> m_pdfController;
    QPointer<PVActionSheet> m_actionSheet;
    QPointer<QWidget> m_senderBarButton;
    bool m_dismissingSheet = false;
    bool m_longPressActionActive = false;
};
