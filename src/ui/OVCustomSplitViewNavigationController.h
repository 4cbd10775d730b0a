#pragma once

#include "ui/OVCustomContentsViewControllerProtocol.h"
#include "ui/OVCustomDetailsViewControllerProtocol.h"
#include "ui/OVNavigationController.h"

#include <QPointer>

// A themed navigation stack that can stand in either pane of a two-pane screen: the split view
// it is given goes on to its root screen, so a screen pushed into a pane still reaches the
// two-pane screen that holds it.
class OVCustomSplitViewNavigationController : public OVNavigationController,
                                              public OVCustomContentsViewControllerProtocol,
                                              public OVCustomDetailsViewControllerProtocol
{
    Q_OBJECT
public:
    explicit OVCustomSplitViewNavigationController(QWidget *rootViewController, QWidget *parent = nullptr);
    ~OVCustomSplitViewNavigationController() override;

    // Not owned; null once a split view that is a widget has gone.
    OVCustomSplitViewControllerProtocol *splitViewControllerDelegate() const override;
    void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) override;

    void updateColorScheme();

protected:
    void showEvent(QShowEvent *event) override;

private:
    OVCustomSplitViewControllerProtocol *m_splitViewControllerDelegate = nullptr;
    QPointer<QObject> m_splitViewObject;
    bool m_splitViewIsObject = false;
    int m_observerToken = 0;
};
