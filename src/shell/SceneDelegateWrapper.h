#pragma once

#include <QObject>

class OVTabBarController;
class OVTabBarItem;
class QMainWindow;
class SceneDelegate;

// The way for the rest of the app to the window's delegate: its window and tab bar controller,
// tab switching and the title of the web tab. Each call looks the delegate up afresh: the one
// whose window is on screen, else any.
class SceneDelegateWrapper : public QObject
{
    Q_OBJECT
public:
    static SceneDelegateWrapper *shared();

    static SceneDelegate *activeSceneDelegate();
    QMainWindow *window() const;
    OVTabBarController *tabBarController() const;
    void setWebTabBarTitleWithTitle(const QString &title);
    void switchToTransfer();
    void switchToWeb();
    void switchToItem(OVTabBarItem *item);

private:
    SceneDelegateWrapper() = default;
};
