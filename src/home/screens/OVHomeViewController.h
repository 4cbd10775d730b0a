#pragma once

#include "documentation/screens/favorites/OVFavoritesViewController.h"
#include "home/screens/OVHomeNavigationController.h"
#include "module/OVModuleURLHandler.h"
#include "ui/OVLayoutConstraint.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QWidget>

class OVHelpManager;
class OVManagedObjectContext;
struct OVContextSaveInfo;
class OVNewsViewController;
class OVRoundedView;
class OVSettingsViewController;
class OVSynchronizeViewController;
class OVUTCTimeView;
class OVUserInfoViewController;
class OVWidgetManagerViewController;
class QDialog;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

// The first screen of the app and the root of the home tab: the app logo, the UTC clock, the
// "Testing Mode" marker, a row of buttons (favourites, messages, settings, help, brightness),
// the version and build date, four rounded panels (synchronise, user info, the module widgets,
// the news ticker) with their collapse buttons, and the embedded favourites list. A small dot
// beside the marker or the clock shows that another crew device is connected.
//
// The screen is built in code; its outlets and layout constants are readable so that the layout
// can be checked. It lays itself out for the size classes its navigation controller gives it
// (OVHomeNavigationController) and re-applies the theme on every switch. Panel sizes and the
// expanded state of the button row are not stored: every layout update expands the panels again.
// It is the home module's link handler: it claims the resources whose first segment starts with
// "news" and opens nothing itself (the shell brings the tab to the front).
//
// The news page's web view is the heaviest part of the screen: the page is made visible only
// after the app's first paint (OVFirstPaintGate), so the first screen paints without the web
// engine. Main thread only.
class OVHomeViewController : public QWidget, public OVModuleURLHandler, public OVFavoritesViewControllerDelegate
{
    Q_OBJECT
public:
    explicit OVHomeViewController(QWidget *parent = nullptr);
    ~OVHomeViewController() override;

    // Size constants, points.
    static constexpr double collapseViewHeight = 40;
    static constexpr double collapseViewWidth = 333;
    static constexpr double synchronizeViewHeight = 184;
    static constexpr double collapsedSynchronizeViewHeight = 100;
    static constexpr double userInfoViewHeight = 61;
    static constexpr double libraryInfoViewHeight = 119;
    static QString isTestingModePropertyName() { return QStringLiteral("testing_productive_preference"); }

    // Outlets.
    QLabel *orvantaLogoImageView() const { return m_orvantaLogoImageView; }
    OVUTCTimeView *utcTimeView() const { return m_utcTimeView; }
    QLabel *testingModeLabel() const { return m_testingModeLabel; }
    QToolButton *favoritesButton() const { return m_favoritesButton; }
    QToolButton *messageButton() const { return m_messageButton; }
    QToolButton *settingsButton() const { return m_settingsButton; }
    QToolButton *helpButton() const { return m_helpButton; }
    QToolButton *brightnessButton() const { return m_brightnessButton; }
    OVRoundedView *synchronizeView() const { return m_synchronizeView; }
    OVRoundedView *userInfoView() const { return m_userInfoView; }
    OVRoundedView *libraryInfoView() const { return m_libraryInfoView; }
    OVRoundedView *newsTickerView() const { return m_newsTickerView; }
    QWidget *favoritesView() const { return m_favoritesView; }
    QLabel *buildNumberLabel() const { return m_buildNumberLabel; }
    QLineEdit *buildNumberTextField() const { return m_buildNumberTextField; }
    QLabel *buildDateLabel() const { return m_buildDateLabel; }
    QLineEdit *buildDateTextField() const { return m_buildDateTextField; }
    QToolButton *synchronizeCollapseButton() const { return m_synchronizeCollapseButton; }
    QToolButton *userInfoCollapseButton() const { return m_userInfoCollapseButton; }
    QToolButton *libraryInfoCollapseButton() const { return m_libraryInfoCollapseButton; }
    QToolButton *newsTickerCollapseButton() const { return m_newsTickerCollapseButton; }
    QWidget *buttonsStackView() const { return m_buttonsStackView; }
    QToolButton *collapseButton() const { return m_collapseButton; }
    OVLayoutConstraint *synchronizeViewHeightConstraint() const { return m_synchronizeViewHeightConstraint; }
    OVLayoutConstraint *synchronizeViewWidthConstraint() const { return m_synchronizeViewWidthConstraint; }
    OVLayoutConstraint *userInfoViewHeightConstraint() const { return m_userInfoViewHeightConstraint; }
    OVLayoutConstraint *userInfoViewWidthConstraint() const { return m_userInfoViewWidthConstraint; }
    OVLayoutConstraint *libraryInfoViewHeightConstraint() const { return m_libraryInfoViewHeightConstraint; }
    OVLayoutConstraint *libraryInfoViewWidthConstraint() const { return m_libraryInfoViewWidthConstraint; }
    OVLayoutConstraint *buttonStackViewTopToOrvantaIconBottomConstraint() const { return m_buttonStackViewTopToOrvantaIconBottomConstraint; }
    OVLayoutConstraint *safeAreaBottomConstraints() const { return m_safeAreaBottomConstraints; }
    OVLayoutConstraint *buttonsCenterYConstraint() const { return m_buttonsCenterYConstraint; }
    OVLayoutConstraint *syncViewTopConstraint() const { return m_syncViewTopConstraint; }
    OVLayoutConstraint *bottomConstraint() const { return m_bottomConstraint; }
    // The stack's horizontal placement: trailing (constant -16) or centred (constant 0).
    OVLayoutConstraint *buttonsStackViewConstraint() const { return m_buttonsStackViewConstraint; }
    bool isButtonsStackAlignedToTrailingEdge() const { return m_buttonsStackAlignedTrailing; }

    // The embedded screens.
    OVSynchronizeViewController *synchronizeViewController() const { return m_synchronizeViewController; }
    OVUserInfoViewController *userInfoViewController() const { return m_userInfoViewController; }
    OVNewsViewController *newsTickerViewController() const { return m_newsTickerViewController; }
    OVFavoritesViewController *favoritesViewController() const { return m_favoritesViewController; }
    OVWidgetManagerViewController *widgetManagerViewController() const { return m_widgetManagerViewController; }
    // The connection dot on show, null when no device is connected.
    QWidget *isConnectedImageView() const { return m_isConnectedImageView; }
    bool isButtonsExpanded() const { return m_isButtonsExpanded; }
    // The icon name the message button shows ("messageIcon" or "messageFullIcon").
    QString messageButtonIconName() const { return m_messageButtonIconName; }
    // The opacity of the five buttons of the row (animated when the row expands or collapses).
    double buttonsAlpha() const { return m_buttonsAlpha; }
    // The popover or sheet the last button action opened, while it is open.
    QWidget *presentedController() const { return m_presentedController; }

    // The traits the screen lays itself out for: its navigation controller's, or, outside one,
    // those of its own size (a phone in landscape: compact in both directions).
    OVTraitCollection traitCollection() const;

    // Button actions.
    void favoritesButtonAction();
    void messagesButtonAction();
    void settingsButtonAction();
    void brightnessButtonAction();
    void helpButtonAction();
    void collapseOrExpandAction();
    // Panel actions.
    void synchronizeCollapseButtonAction();
    void userInfoCollapseButtonAction();
    void libraryInfoCollapseButtonAction();
    void newsTickerCollapseButtonAction();

    void updateLayout();
    void refreshMessageButton();
    void refreshConnectionIndicator();
    void updateColorScheme();
    void expandSynchronizeView();
    void collapseSynchronizeView();
    // The logo: a customer's file in the documents folder, then the themed system-file images,
    // then the shipped ones. An image that does not load, or is implausibly large, falls through.
    QImage appLogoImage() const;
    static QImage resizedImage(const QImage &image, int width, int height);

    // Module link handler.
    bool canOpenResource(const QString &resource) override;
    void openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error) override;
    bool canOpenFileURL(const QUrl &url) override;
    void openFileURL(const QUrl &url, const QVariantMap &options, OVError *error) override;

    void favoritesViewControllerDidSelectFavorite(OVFavoritesViewController *controller, Favorite *favorite) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void viewDidLoad();
    void viewWillAppear();
    void hideNavigationBar();
    void embedChildControllers();
    void setupLabels();
    void setupCollapseButtonImages();
    void addObservers();
    void removeObservers();
    void updateMessageButtonImage();
    void updateConnectionIndicator();
    void updateConnectionIndicatorPosition();
    void updateTestingModeLabel();
    void updateButtonStackLayout();
    void layoutButtonsForPad();
    // Whether the bar's buttons fold behind the chevron: a tablet tab regular both ways that lacks
    // the room for them in its bar.
    bool foldsButtons() const;
    void positionButtonsStackView();
    bool shouldAlignButtonsToTrailingEdge() const;
    void toggleUpperPanels();
    void toggleUpperPanelWidths();
    void setButtonsAlpha(double alpha);
    void animateButtonsAlpha(double target);
    // The collapse button's chevron for the buttons' state (expanded or not).
    void setCollapseButtonIcon();
    void showNewsPage();
    // Whether a stored news item would show on the news page.
    bool hasNewsToShow() const;
    // What the news page says with no news, drawn here: the page waits for news to show.
    void showNoNewsText();
    void updateNoNewsText();
    void newsMayHaveChanged(const OVContextSaveInfo &info);
    // Places every view from the constraints; the screen's own layout pass.
    void layoutSubviews();
    // The panel width at which every caption of the library panel shows whole; 0 before one was laid out.
    int libraryCaptionsWidth();
    // The height at which the library panel shows every row of its tallest widget.
    int libraryRowsHeight() const;
    void libraryRowsApplied();
    void scheduleLayout();
    void present(QWidget *controller);

    OVManagedObjectContext *m_managedObjectContext = nullptr;
    bool m_isButtonsExpanded = false;
    bool m_buttonsFolded = false;
    bool m_buttonsStackAlignedTrailing = false;
    bool m_layoutScheduled = false;
    bool m_connectionIndicatorQueued = false;
    bool m_messageButtonRefreshQueued = false;
    double m_buttonsAlpha = 1;
    QString m_messageButtonIconName;
    OVHelpManager *m_helpManager;
    OVTraitCollection m_lastTraits;

    QLabel *m_orvantaLogoImageView;
    OVUTCTimeView *m_utcTimeView;
    QLabel *m_testingModeLabel;
    QToolButton *m_favoritesButton;
    QToolButton *m_messageButton;
    QToolButton *m_settingsButton;
    QToolButton *m_helpButton;
    QToolButton *m_brightnessButton;
    OVRoundedView *m_synchronizeView;
    OVRoundedView *m_userInfoView;
    OVRoundedView *m_libraryInfoView;
    OVRoundedView *m_newsTickerView;
    QWidget *m_favoritesView;
    QLabel *m_buildNumberLabel;
    QLineEdit *m_buildNumberTextField;
    QLabel *m_buildDateLabel;
    QLineEdit *m_buildDateTextField;
    QToolButton *m_synchronizeCollapseButton;
    QToolButton *m_userInfoCollapseButton;
    QToolButton *m_libraryInfoCollapseButton;
    QToolButton *m_newsTickerCollapseButton;
    QWidget *m_buttonsStackView;
    QToolButton *m_collapseButton;

    OVLayoutConstraint *m_synchronizeViewHeightConstraint;
    OVLayoutConstraint *m_synchronizeViewWidthConstraint;
    OVLayoutConstraint *m_userInfoViewHeightConstraint;
    OVLayoutConstraint *m_userInfoViewWidthConstraint;
    OVLayoutConstraint *m_libraryInfoViewHeightConstraint;
    OVLayoutConstraint *m_libraryInfoViewWidthConstraint;
    OVLayoutConstraint *m_buttonStackViewTopToOrvantaIconBottomConstraint;
    OVLayoutConstraint *m_safeAreaBottomConstraints;
    OVLayoutConstraint *m_buttonsCenterYConstraint;
    OVLayoutConstraint *m_syncViewTopConstraint;
    QPointer<OVLayoutConstraint> m_bottomConstraint;
    QPointer<OVLayoutConstraint> m_buttonsStackViewConstraint;

    OVSynchronizeViewController *m_synchronizeViewController = nullptr;
    OVUserInfoViewController *m_userInfoViewController = nullptr;
    // The width the library panel needs besides its widest caption, once measured.
    int m_libraryCaptionOverhead = 0;
    OVNewsViewController *m_newsTickerViewController = nullptr;
    QLabel *m_noNewsLabel = nullptr;
    OVFavoritesViewController *m_favoritesViewController = nullptr;
    OVWidgetManagerViewController *m_widgetManagerViewController = nullptr;
    QPointer<QWidget> m_isConnectedImageView;
    QPointer<QWidget> m_presentedController;
    // The settings sheet, kept once made (hidden while closed).
    QPointer<QDialog> m_settingsSheet;
    QPointer<OVSettingsViewController> m_settingsScreen;
    QPointer<QWidget> m_observedNavigation;
    QTimer *m_fadeTimer;
    QDateTime m_fadeStart;
    double m_fadeFrom = 1;
    double m_fadeTo = 1;
    QList<int> m_observerTokens;
    QMetaObject::Connection m_defaultsConnection;
    QMetaObject::Connection m_contextConnection;
    QMetaObject::Connection m_contextSaveConnection;
};
