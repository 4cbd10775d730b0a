#pragma once

#include "sync/screens/OVSynchronizeObserverViewController.h"
#include "ui/OVAlertController.h"
#include "ui/OVAppliedLook.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <memory>

class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class OVActivityIndicator;
class OVAlertController;
class OVInternetReachability;
class OVLayoutConstraint;
class OVPageControl;
class OVSynchronizeStateView;
class OVSynchronizeStatisticViewController;

// The synchronise panel: the small screen from which the crew starts a synchronisation of the
// whole app. Idle, its front face shows the company logo, the outcome of the last run and one
// button, "Login" or "Synchronize". While a run works it shows its back face: two pages, the
// overall progress (a state view bound to the controller) and one row per module of the run. On
// the limited-traffic WLAN the button offers a priority synchronisation of the configured
// modules. After a run that included the web links it can offer to open the web-interface tab.
//
// Everything the panel learns of a run arrives through queued signals; starting a run returns
// at once, so the window stays responsive while the run works. Main thread.
class OVSynchronizeViewController : public OVSynchronizeObserverViewController
{
    Q_OBJECT
public:
    explicit OVSynchronizeViewController(QWidget *parent = nullptr);
    ~OVSynchronizeViewController() override;

    void configureNotifications() override;
    void removeNotifications() override;

    void synchronizeButtonAction();
    void changeScreen(int page);
    // Synchronises the modules of these names, or everything for none.
    void startDownloadWithModuleNames(const std::optional<QStringList> &moduleNames);
    bool isPrioritySync() const;
    void beginSynchronization();
    void endSynchronization();
    void flipToBack();
    void flipToFront();
    void animateTextWithAnimateText(const QString &text);
    void showSynchronizeWebInterfaceDialog();
    void configureReachability();
    void updateInterfaceWithReachability();
    void updateLoginSynchronizeButton();
    void displayLoginWindow();
    void updateNotificationBadges();
    void removeNotificationBadges();
    void updateColorScheme();
    QImage companyLogoImage() const;

    // The page shown at a horizontal offset of a page row this wide; 0 for a row without width.
    static int pageForOffset(double offset, double width);
    // Signed in: a stored user name and either the token login or stored credentials.
    static bool isUserSignedIn();

    QWidget *synchronizeView() const { return m_synchronizeView; }
    QLabel *companyLogoImageView() const { return m_companyLogoImageView; }
    QLineEdit *statusTextField() const { return m_statusTextField; }
    OVActivityIndicator *synchronizeAcitivityIndicator() const { return m_synchronizeAcitivityIndicator; }
    QPushButton *synchronizeButton() const { return m_synchronizeButton; }
    QLabel *notificationBadge() const { return m_notificationBadge; }
    // The back face and its pages, made when first asked for or first shown.
    QWidget *synchronizeBackView() const;
    QScrollArea *scrollView() const;
    OVSynchronizeStateView *synchronizeStateView() const;
    QWidget *synchronizeStatisticsView() const;
    OVPageControl *pageControl() const;
    OVSynchronizeStatisticViewController *statisticsViewController() const;
    OVAlertController *webInterfaceSyncAlertController() const { return m_webInterfaceSyncAlertController; }
    // Distances of the front and back faces, measured in a panel 184 points high, which a host
    // changes to fit the panel into less room (the home screen's collapsed panel shows its top
    // 100 points: the logo hidden, the status line and the button moved up).
    OVLayoutConstraint *synchronizeButtonActivityIndicatorBottomConstraint() const { return m_activityIndicatorBottom; }
    OVLayoutConstraint *statusTextFieldCenterYConstraint() const { return m_statusTextFieldCenterY; }
    OVLayoutConstraint *synchronizeStateViewTopConstraint() const { return m_synchronizeStateViewTop; }
    OVLayoutConstraint *synchronizeButtonBottomConstraint() const { return m_synchronizeButtonBottom; }
    // True while the back face is up.
    bool isShowingBackFace() const;
    // The button's opacity (1 normal, 0.5 while the login screen is up, 0.2 offline).
    double synchronizeButtonAlpha() const;

    // Cleared when a run starts; set when the web-interface question is scheduled at its end.
    static bool webInterfaceDialogScheduled();
    static void setWebInterfaceDialogScheduled(bool scheduled);

protected:
    void syncStateDidChange(int oldState, int newState) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The back face shows only while a run works; the first screen does not show it.
    void ensureBackFace() const;
    void makeBackFace();
    void applyBackFaceColorScheme();
    void configureInitialState();
    void layoutPages();
    void scrollViewDidScroll();
    void setSynchronizeButtonAlpha(double alpha);
    void placeBadge();
    // The logo, fitted to the logo view.
    void showCompanyLogo();
    void startPrioritySynchronization();
    // Places the logo, the status line, the button and the indicator from the constraints.
    void layoutFrontFace();

    QWidget *m_synchronizeView;
    QStackedLayout *m_faces;
    QWidget *m_frontView;
    QLabel *m_companyLogoImageView;
    QLineEdit *m_statusTextField;
    OVActivityIndicator *m_synchronizeAcitivityIndicator;
    QPushButton *m_synchronizeButton;
    QLabel *m_notificationBadge;
    // The image the logo view shows, scaled (QImage::cacheKey).
    qint64 m_shownLogoKey = 0;
    // Shown again with the look it applied unchanged, the panel keeps its colours (its logo,
    // which a file may have changed meanwhile, it shows anew).
    OVAppliedLook m_appliedLook;
    QWidget *m_synchronizeBackView = nullptr;
    QScrollArea *m_scrollView = nullptr;
    QWidget *m_pagesView = nullptr;
    OVSynchronizeStateView *m_synchronizeStateView = nullptr;
    QWidget *m_synchronizeStatisticsView = nullptr;
    OVPageControl *m_pageControl = nullptr;
    OVSynchronizeStatisticViewController *m_statisticsViewController = nullptr;
    QPointer<OVAlertController> m_webInterfaceSyncAlertController;
    QPointer<QPropertyAnimation> m_statusAnimation;
    std::unique_ptr<OVInternetReachability> m_internetReachability;
    QList<int> m_observerTokens;
    OVLayoutConstraint *m_activityIndicatorBottom;
    OVLayoutConstraint *m_statusTextFieldCenterY;
    OVLayoutConstraint *m_synchronizeStateViewTop;
    OVLayoutConstraint *m_synchronizeButtonBottom;
};
