#pragma once

class OVTabBarController;
class QWidget;

// Told before and after the user picks a tab.
class OVTabBarControllerDelegate
{
public:
    virtual ~OVTabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(OVTabBarController *controller, QWidget *viewController) = 0;
    virtual void tabBarControllerDidSelectViewController(OVTabBarController *controller, QWidget *viewController) = 0;
};
