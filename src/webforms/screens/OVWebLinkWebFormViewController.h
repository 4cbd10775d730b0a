#pragma once

#include "webforms/screens/OVWebFormViewController.h"

#include <QList>

class QLabel;
class QToolBar;

// The page of a web link: the web page screen with a bar of its own at the top holding the
// right bar items (close in popup mode, then forward, back and home). Showing it loads url.
// Closing dismisses it: the window it is presented in (a popup) closes, or the screen hides.
// Main thread only.
class OVWebLinkWebFormViewController : public OVWebFormViewController
{
    Q_OBJECT
public:
    explicit OVWebLinkWebFormViewController(QWidget *parent = nullptr);

    bool isPopupMode() const { return m_popupMode; }
    void setPopupMode(bool popupMode) { m_popupMode = popupMode; }
    QAction *closeButton() const { return m_closeButton; }
    QList<QAction *> rightBarItems() const { return m_rightBarItems; }
    QToolBar *navigationBar() const { return m_navigationBar; }

    // Fills the right bar items.
    virtual void configureNavigationItems();
    void closeAction();
    void customizeAppearance() override;
    void didFinishNavigation() override;
    void didFailNavigation() override;

Q_SIGNALS:
    // The page was dismissed (its close button, or a subclass's own reason).
    void dismissed();

protected:
    void viewDidLoad() override;
    void setRightBarItems(const QList<QAction *> &items);
    void setCloseButton(QAction *button) { m_closeButton = button; }
    // The close button of popup mode ("closeIcon", calls closeAction), made once.
    QAction *makeCloseButton();
    void dismiss();

private:
    QToolBar *m_navigationBar = nullptr;
    QLabel *m_failureLabel = nullptr;
    QAction *m_closeButton = nullptr;
    QList<QAction *> m_rightBarItems;
    bool m_popupMode = false;
};
