#pragma once

#include <QList>
#include <QString>

class OVPopoverContentViewController;
class QAction;
class QWidget;

// What a pane's controller may ask of the two-pane screen that holds it.
class OVCustomSplitViewControllerProtocol
{
public:
    virtual ~OVCustomSplitViewControllerProtocol() = default;
    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual QList<QAction *> leftBarButtons() const = 0;
    virtual void setLeftBarButtons(const QList<QAction *> &items) = 0;
    virtual QList<QAction *> rightBarButtons() const = 0;
    virtual void setRightBarButtons(const QList<QAction *> &items) = 0;
    virtual bool isContentsVisible() const = 0;
    virtual void setIsContentsVisible(bool visible) = 0;
    virtual qint64 contentsWidth() const = 0;
    virtual void setContentsWidth(qint64 width) = 0;
    virtual void setContentsWidth(qint64 width, bool animated) = 0;
    virtual void showDetailsViewController(QWidget *controller) = 0;
    virtual void showControllerAsPopover(OVPopoverContentViewController *controller, QAction *barButtonItem) = 0;
    virtual void dismissPopover() = 0;
};
