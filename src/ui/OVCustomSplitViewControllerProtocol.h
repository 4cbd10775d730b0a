/*
 * Lets a pane's controller work its two-pane screen through pure virtual calls, with forward
 * declarations in place of the widget headers. OVCustomSplitViewController implements them beside
 * QWidget, and OVCustomSplitViewNavigationController passes a pointer to the interface on to its
 * root screen. The interface is no QObject, so a holder that must notice the screen's end has to
 * find the QObject behind it by dynamic_cast.
 */
#pragma once

#include <QList>
#include <QString>

class OVNavigationController;
class OVPopoverContentViewController;
class QAction;
class QWidget;

// What a pane's controller may ask of the two-pane screen that holds it.
class OVCustomSplitViewControllerProtocol
{
public:
    virtual ~OVCustomSplitViewControllerProtocol() = default;
    // The navigation stack that holds the two-pane screen, null when none does.
    virtual OVNavigationController *splitViewNavigationController() const = 0;
    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
    // A view in the title's place; null brings the title back.
    virtual QWidget *titleView() const = 0;
    virtual void setTitleView(QWidget *titleView) = 0;
    virtual QAction *showContentsButton() const = 0;
    virtual void setShowContentsButton(QAction *button) = 0;
    virtual QAction *hideContentsButton() const = 0;
    virtual bool leftItemsSupplementDefaultButtons() const = 0;
    // In OVCustomSplitViewController this setter stores the flag, true at first, and does not
    // itself rebuild the bar.
    virtual void setLeftItemsSupplementDefaultButtons(bool value) = 0;
    virtual bool rightItemsSupplementDefaultButtons() const = 0;
    virtual void setRightItemsSupplementDefaultButtons(bool value) = 0;
    virtual QList<QAction *> defaultLeftBarButtons() = 0;
    virtual QList<QAction *> defaultRightBarButtons() = 0;
    virtual QList<QAction *> leftBarButtons() const = 0;
    virtual void setLeftBarButtons(const QList<QAction *> &items) = 0;
    virtual QList<QAction *> rightBarButtons() const = 0;
    virtual void setRightBarButtons(const QList<QAction *> &items) = 0;
    virtual bool isContentsVisible() const = 0;
    virtual void setIsContentsVisible(bool visible) = 0;
    virtual bool isContentsActionEnabled() const = 0;
    virtual void setIsContentsActionEnabled(bool enabled) = 0;
    virtual qint64 contentsWidth() const = 0;
    virtual void setContentsWidth(qint64 width) = 0;
    virtual qint64 defaultContentsWidth() const = 0;
    virtual bool userCanChangeContentsWidth() const = 0;
    virtual void setUserCanChangeContentsWidth(bool value) = 0;
    virtual void showContentsFullScreen() = 0;
    virtual void hideContentsViewAnimation() = 0;
    virtual QWidget *contentsViewController() const = 0;
    // OVCustomSplitViewController just stores the pointer here, in a QPointer that turns null when
    // the widget is destroyed; putting the widget into the pane is not part of this call.
    virtual void setContentsViewController(QWidget *controller) = 0;
    virtual QWidget *detailsViewController() const = 0;
    virtual void setDetailsViewController(QWidget *controller) = 0;
    virtual void showDetailsViewController(QWidget *controller) = 0;
    virtual void showControllerAsPopover(OVPopoverContentViewController *controller, QAction *barButtonItem) = 0;
    virtual void dismissPopover() = 0;
    // Overriding one overload of this name hides the other in the derived class, so implementers
    // declare both.
    virtual void setContentsWidth(qint64 width, bool animated) = 0;
};
