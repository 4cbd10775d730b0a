// The home tab as the crew meets it: the scene starts on it, a person signs in and synchronises
// from its panels, and its layout, buttons, marker and connection dot follow what they show.
#include "authentication/AuthenticationFixture.h"

#include "appcore/OVModuleManager.h"
#include "authentication/screens/OVLoginViewController.h"
#include "authentication/screens/OVSignInScreens.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "home/screens/OVHomeNavigationController.h"
#include "home/screens/OVHomeViewController.h"
#include "home/screens/OVMessageCenterViewHostingController.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "news/screens/OVMessageCenterView.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "shell/OVTabBarController.h"
#include "shell/SceneDelegate.h"
#include "store/OVPeerStoreManager.h"
#include "sync/OVSynchronizationManager.h"
#include "sync/screens/OVSynchronizeViewController.h"
#include "support/TestScreens.h"
#include "support/TestLayout.h"
#include "support/TransferPeerProcess.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "ui/OVAlertController.h"
#include "ui/OVRoundedView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUTCTimeView.h"
#include "ui/UiEvents.h"
#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QToolButton>

namespace {

// Replaces the content of a field through key events sent straight to it, so the field's own key
// handling and its textEdited signal run, which setText() would bypass. An empty text leaves the
// field cleared.
void homeTypeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    // With the whole content selected, one Backspace clears the field whatever its length. On an
    // empty field both steps change nothing.
    field->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &erase);
    for (const QChar ch : text) {
        // The key code is 0 because QLineEdit inserts the event's text, not its key; "jdoe"
        // therefore takes four events. sendEvent() delivers before it returns, so the event can
        // live on the stack, where postEvent() would take ownership and need one from the heap.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
    }
}

// A test here works either on the full scene in m_scene, on a home screen put up by showHome(), or
// on a bare OVHomeViewController of its own where a navigation controller would impose its traits.
// TearDown() handles the first two; a bare screen goes with the local pointer that owns it.
class HomeScreenTest : public AuthenticationFixture
{
protected:
    void SetUp() override
    {
        // The base class is set up first, so that the theme and the account below are laid over
        // its state and not replaced by it.
        AuthenticationFixture::SetUp();
        // The theme manager is shared, and the tests that walk through both themes finish in night
        // mode. Without this line a later test in the same process could start with the theme left
        // behind.
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        // The account is registered with the password in the form encryptWithString() gives it,
        // while the sign-in test types the plain "s3cret". That sign-in therefore also depends on
        // the app turning the typed password into the form the service compares.
        server.firstGeneration().acceptUser(QStringLiteral("jdoe"), OVAuthenticationController::encryptWithString(QStringLiteral("s3cret")),
                                            QStringLiteral("acme"));
    }
    void TearDown() override
    {
        // The order counts: screens go first, then top-level windows still open, such as a login
        // form or popover, and the scene last, so that nothing on show outlives the shell beneath
        // it.
        m_home.reset();
        m_navigation.reset();
        TestScreens::closeTopLevelWindows(true);
        m_scene.reset();
        // Deferred deletions and queued calls caused by the closing get their turn here, while the
        // base fixture's state still exists.
        TestWait::processEventsFor(30);
        OVSignInScreens::uninstall();
        // The test of the expanding column installs a time source that refers to a local variable
        // of its own body. The empty source takes it out, so that no later test reads the clock
        // through it.
        OVClock::setTimeSource({});
        AuthenticationFixture::TearDown();
    }

    // A home screen in its navigation controller, shown at the given size.
    OVHomeViewController *showHome(int width, int height)
    {
        // Whatever an earlier call put up is dropped before the new screen is built, so a loop can
        // call this for one size after another. A pointer returned by an earlier call must not be
        // used afterwards.
        m_home.reset();
        m_navigation.reset();
        auto *home = new OVHomeViewController;
        m_navigation = std::make_unique<OVHomeNavigationController>(home);
        m_navigation->resize(width, height);
        m_navigation->show();
        // The show and resize events are handled here, so callers may read geometry and
        // constraints as soon as the call returns.
        TestWait::processEventsFor(30);
        return home;
    }
    // Steps to the next theme when the current mode differs from the wanted one, and otherwise
    // leaves it alone. In day mode, useTheme(true) changes nothing and useTheme(false) takes one
    // step. It relies on a single step reaching the other mode.
    void useTheme(bool day)
    {
        if (OVThemeManager::sharedThemeManager()->isDayMode() != day)
            OVThemeManager::sharedThemeManager()->nextTheme();
        TestWait::processEventsFor(30);
    }
    // Renders the widget and returns the picture in device pixels, so a caller that compares sizes
    // must divide by the device pixel ratio. A PNG is written just when ORVANTA_SCREENSHOT_DIR is
    // set; the returned image does not depend on it, so the checks are the same with and without
    // the folder.
    static QImage grab(QWidget *widget, const QString &name)
    {
        TestWait::processEventsFor(50);
        const QImage image = widget->grab().toImage();
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        return image;
    }

    // Filled by the tests that start the whole shell, and null in those that use showHome().
    std::unique_ptr<SceneDelegate> m_scene;
    // Holds the controller made by the latest showHome(). Tests resize this one, not the home
    // screen, because the size traits are written by the controller's layout pass.
    std::unique_ptr<OVHomeNavigationController> m_navigation;
    std::unique_ptr<QWidget> m_home;
};

// The scene starts on the home tab; a crew member signs in from the synchronise panel by typing
// into the login form, then synchronises, against the operator's first-generation service.
TEST_F(HomeScreenTest, TheAppOpensOnTheHomeTabWhereACrewMemberSignsInAndSynchronises)
{
    useFirstGeneration();
    // With no stored user the panel's button reads "Login"; once a name is stored it changes to
    // "Synchronize", as the wait after the sign-in checks.
    preferences()->setSignedInUser(QString());
    m_scene = std::make_unique<SceneDelegate>();
    m_scene->sceneWillConnectToSession();
    // Start-up goes on in the event loop after the session call returns, so the tabs are looked at
    // once it reports that it is done.
    ASSERT_TRUE(TestWait::until([this] { return m_scene->isStartUpDone(); }, 20000));
    m_scene->window()->resize(1366, 1024);
    OVTabBarController *tabs = m_scene->tabbarController();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    auto *navigation = qobject_cast<OVHomeNavigationController *>(tabs->selectedViewController());
    ASSERT_NE(navigation, nullptr) << "the home tab is built with its own navigation controller";
    auto *home = qobject_cast<OVHomeViewController *>(navigation->rootViewController());
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    // The home module takes the screen as its link handler.
    OVModule *module = OVModuleManager::sharedModuleManager()->moduleByName(QStringLiteral("moduleHome"));
    ASSERT_NE(module, nullptr);
    // The cast makes both sides the handler's pointer type. This matters when a class has several
    // bases, because the address of one base part can differ from that of the whole object.
    EXPECT_EQ(module->moduleAppURLHandler(), static_cast<OVModuleURLHandler *>(home));

    OVSynchronizeViewController *panel = home->synchronizeViewController();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(TestWait::until([&] { return panel->synchronizeButton()->isVisible(); }, 10000));
    EXPECT_EQ(panel->synchronizeButton()->text(), QStringLiteral("Login"));
    UiEvents::click(panel->synchronizeButton());
    // The click leads to the form through the event loop, so there may be no presented form yet.
    // The pointer is tested before its visibility for that reason.
    ASSERT_TRUE(TestWait::until([] { return OVLoginViewController::lastPresented() && OVLoginViewController::lastPresented()->isVisible(); },
                                10000));
    OVLoginViewController *login = OVLoginViewController::lastPresented();
    homeTypeInto(login->userTextField(), QStringLiteral("jdoe"));
    homeTypeInto(login->passwordTextField(), QStringLiteral("s3cret"));
    homeTypeInto(login->tenantTextField(), QStringLiteral("acme"));
    // Checked after the three fields are filled, because a disabled button would ignore the click
    // and the failure would show up only as a timeout twenty seconds later.
    ASSERT_TRUE(login->loginButton()->isEnabled());
    UiEvents::click(login->loginButton());
    // The stored name and the button's new text are waited for separately: the panel follows the
    // sign-in with its own update, and two waits tell which of the two did not happen.
    ASSERT_TRUE(TestWait::until([] { return preferences()->signedInUser() == QStringLiteral("jdoe"); }, 20000));
    ASSERT_TRUE(TestWait::until([&] { return panel->synchronizeButton()->text() == QStringLiteral("Synchronize"); }, 10000));
    EXPECT_TRUE(home->userInfoViewController()->usernameTextField()->text().contains(QStringLiteral("jdoe")))
        << home->userInfoViewController()->usernameTextField()->text().toStdString();

    // Synchronise: the panel flips to its back face while the run works and comes back.
    ASSERT_TRUE(TestWait::until([&] { return panel->synchronizeButton()->isEnabled(); }, 10000));
    UiEvents::click(panel->synchronizeButton());
    // Both turns are waited for. Waiting just for the front face would succeed at once, before the
    // run had begun, and the checks below would read the state from before it.
    ASSERT_TRUE(TestWait::until([&] { return panel->isShowingBackFace(); }, 10000));
    ASSERT_TRUE(TestWait::until([&] { return !panel->isShowingBackFace(); }, 60000));
    EXPECT_FALSE(panel->statusTextField()->text().isEmpty());
    EXPECT_FALSE(home->userInfoViewController()->lastUpdatedLabel()->text().isEmpty());
}

// Traits from the tab's own width: the 400-point threshold and the orientation.
TEST_F(HomeScreenTest, SizeClassesFollowTheTabWidthAndOrientation)
{
    using S = OVUserInterfaceSizeClass;
    // Exactly 400 points still counts as compact width and 401 as regular. Height is compact where
    // the tab is wider than tall, so 401 x 300 gets regular width with compact height. A phone
    // gets compact width and regular height even at 900 x 400, whatever its orientation.
    struct Case
    {
        OVUserInterfaceIdiom idiom;
        int width, height;
        S horizontal, vertical;
    } const cases[] = {
        {OVUserInterfaceIdiom::Pad, 400, 1000, S::Compact, S::Regular},
        {OVUserInterfaceIdiom::Pad, 401, 1000, S::Regular, S::Regular},
        {OVUserInterfaceIdiom::Pad, 1366, 1024, S::Regular, S::Compact},
        {OVUserInterfaceIdiom::Pad, 401, 300, S::Regular, S::Compact},
        {OVUserInterfaceIdiom::Phone, 900, 400, S::Compact, S::Regular},
    };
    for (const Case &c : cases) {
        const OVTraitCollection traits = OVHomeNavigationController::traitsForSize(c.idiom, c.width, c.height);
        EXPECT_EQ(traits.horizontalSizeClass, c.horizontal) << c.width << "x" << c.height;
        EXPECT_EQ(traits.verticalSizeClass, c.vertical) << c.width << "x" << c.height;
    }
    // The navigation controller writes them on every layout pass, and the screen lays out anew.
    OVHomeViewController *home = showHome(401, 900);
    // 401 x 900 is just over the width threshold and taller than wide, hence regular in both
    // directions, the combination in which the collapse button can appear.
    EXPECT_TRUE(home->traitCollection().isRegularRegular());
    EXPECT_FALSE(home->collapseButton()->isHidden());
    EXPECT_FALSE(home->collapseButton()->icon().isNull()) << "the collapse button shows with its chevron";
    // One point less is enough to cross the threshold. Nothing but the controller is touched, so
    // the new trait must come from its own layout pass.
    m_navigation->resize(400, 900);
    ASSERT_TRUE(TestWait::until([&] { return home->traitCollection().horizontalSizeClass == S::Compact; }, 5000));
    // The trait is written before the screen has necessarily laid itself out for it, so the loop
    // runs a little longer before the button is read.
    TestWait::processEventsFor(30);
    EXPECT_TRUE(home->collapseButton()->isHidden());
}

// The button row: gap and alignment at 400 and 401 points, and the column that folds in
// regular/regular only where the bar lacks the room for the row (a wide portrait keeps it whole).
TEST_F(HomeScreenTest, TheButtonRowSitsBesideTheLogoWhereTheBarHasRoomForIt)
{
    // The gap runs from the bottom of the logo to the top of the row: 8 puts the row below the
    // logo, while -44 lifts it beside the logo. 410 x 1000 and 800 x 1280 are both regular in
    // width and height, yet just the second has a bar wide enough for the row.
    struct Case
    {
        int width, height;
        double gap;
        bool trailing;
    } const cases[] = {
        {400, 900, 8, false},
        {401, 300, -44, true},
        {1366, 1024, -44, true},
        {410, 1000, 8, false},
        {800, 1280, -44, true},
        {1024, 1366, -44, true},
    };
    for (const Case &c : cases) {
        OVHomeViewController *home = showHome(c.width, c.height);
        EXPECT_EQ(home->buttonStackViewTopToOrvantaIconBottomConstraint()->constant(), c.gap) << c.width << "x" << c.height;
        EXPECT_EQ(home->safeAreaBottomConstraints()->constant(), 4);
        EXPECT_EQ(home->isButtonsStackAlignedToTrailingEdge(), c.trailing) << c.width << "x" << c.height;
        EXPECT_EQ(home->buttonsStackViewConstraint()->constant(), c.trailing ? -16 : 0);
        if (c.trailing) {
            // QRect::right() is the last column inside the rectangle, one less than the true edge.
            // At a width of 1366 it has to be 1349, so that the edge lies at 1350, 16 points from
            // the side.
            EXPECT_EQ(home->buttonsStackView()->geometry().right() + 1, c.width - 16);
            // Whole, in the bar: no chevron stands for them.
            EXPECT_TRUE(home->collapseButton()->isHidden()) << c.width << "x" << c.height;
            EXPECT_EQ(home->buttonsAlpha(), 1) << c.width << "x" << c.height;
        }
    }
}

// The fade takes its progress from OVClock, so the test sets how far it has come by moving the
// time. The waits in between merely give the screen's updates a chance to run: 175 ms in, the
// alpha must lie between 0.3 and 0.7, and at 575 ms it must be exactly 1.
TEST_F(HomeScreenTest, ExpandingTheColumnMovesThePanelDownAndFadesTheButtonsInOnTheClock)
{
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
    // The source holds a reference to now, so assigning to that variable moves the clock for the
    // app. It is installed before the screen is built, so that the screen does not mix real time
    // with the test's.
    OVClock::setTimeSource([&now] { return now; });
    // A narrow portrait tab, whose bar has no room for the row.
    OVHomeViewController *home = showHome(410, 1000);
    ASSERT_TRUE(home->traitCollection().isRegularRegular());
    EXPECT_FALSE(home->isButtonsExpanded());
    EXPECT_EQ(home->buttonsAlpha(), 0);
    EXPECT_EQ(home->syncViewTopConstraint()->constant(), 10);
    UiEvents::click(home->collapseButton());
    EXPECT_TRUE(home->isButtonsExpanded());
    // The panel gives way by as much as the buttons are offset: 10 + 44 = 54. Both constants jump
    // at the click; just the alpha follows the clock.
    EXPECT_EQ(home->syncViewTopConstraint()->constant(), 54);
    EXPECT_EQ(home->buttonsCenterYConstraint()->constant(), 44);
    EXPECT_EQ(home->collapseButton()->property("iconName").toString(), QStringLiteral("collapseOpen"));
    now = now.addMSecs(175);
    ASSERT_TRUE(TestWait::until([&] { return home->buttonsAlpha() > 0.3; }, 5000));
    // The upper bound holds on a slow machine too, because the clock stands still at 175 ms
    // however long the wait above took.
    EXPECT_LT(home->buttonsAlpha(), 0.7);
    now = now.addMSecs(400);
    // The time now lies past the end of the fade, so the alpha has to stop at exactly 1 and not
    // run beyond it.
    ASSERT_TRUE(TestWait::until([&] { return home->buttonsAlpha() == 1; }, 5000));
    // A later layout update keeps the expanded state.
    home->updateLayout();
    EXPECT_EQ(home->syncViewTopConstraint()->constant(), 54);
    EXPECT_EQ(home->buttonsAlpha(), 1);
    // The panel moved down below the row.
    EXPECT_GT(home->synchronizeView()->y(), home->buttonsStackView()->geometry().bottom());
}

// The screen stands alone here, because the navigation controller gives a phone regular height
// even on its side. Without it, the compact height of 844 x 390 takes effect.
TEST_F(HomeScreenTest, APhoneWithCompactHeightCollapsesTheSynchronisePanelAndAlignsTheRowTrailing)
{
    // Stored before the screen is built, so that its first layout already finds the phone idiom.
    // The key is removed at the end, as the setting would otherwise reach later tests.
    OVUserDefaults::standardUserDefaults()->setObject(QStringLiteral("phone"), kOVUserInterfaceIdiomKey);
    auto home = std::make_unique<OVHomeViewController>();
    home->resize(844, 390);
    home->show();
    TestWait::processEventsFor(30);
    home->updateLayout();
    EXPECT_EQ(home->synchronizeViewHeightConstraint()->constant(), 100);
    // Collapsing is more than a smaller height: the status text and the button are moved by their
    // own constraints, and the company logo is hidden, to fit into 100 points.
    EXPECT_EQ(home->synchronizeViewController()->statusTextFieldCenterYConstraint()->constant(), -55);
    EXPECT_EQ(home->synchronizeViewController()->synchronizeButtonBottomConstraint()->constant(), 90);
    EXPECT_TRUE(home->synchronizeViewController()->companyLogoImageView()->isHidden());
    EXPECT_TRUE(home->isButtonsStackAlignedToTrailingEdge());
    EXPECT_TRUE(home->collapseButton()->isHidden());
    OVUserDefaults::standardUserDefaults()->removeObjectForKey(kOVUserInterfaceIdiomKey);
}

// Panel toggles: each button, the news-ticker toggle in both compact layouts, and the reset.
TEST_F(HomeScreenTest, PanelTogglesCollapseExpandHideAndNarrowAndALayoutUpdateResetsThem)
{
    OVHomeViewController *home = showHome(400, 900); // compact width, regular height
    UiEvents::click(home->userInfoCollapseButton());
    // 40 is the collapsed height of the user and library panels, while the synchronise panel
    // collapses to 100. The expanded heights are 61, 119 and 184, and the button's checked state
    // stands for collapsed.
    EXPECT_EQ(home->userInfoViewHeightConstraint()->constant(), 40);
    EXPECT_TRUE(home->userInfoCollapseButton()->isChecked());
    UiEvents::click(home->userInfoCollapseButton());
    EXPECT_EQ(home->userInfoViewHeightConstraint()->constant(), 61);
    EXPECT_FALSE(home->userInfoCollapseButton()->isChecked());
    UiEvents::click(home->libraryInfoCollapseButton());
    EXPECT_EQ(home->libraryInfoViewHeightConstraint()->constant(), 40);
    UiEvents::click(home->synchronizeCollapseButton());
    EXPECT_EQ(home->synchronizeViewHeightConstraint()->constant(), 100);
    UiEvents::click(home->synchronizeCollapseButton());
    EXPECT_EQ(home->synchronizeViewHeightConstraint()->constant(), 184);

    // Only the library panel non-zero: the news toggle hides all three, the next restores them.
    home->synchronizeViewHeightConstraint()->setConstant(0);
    // The library panel still stands at 40 from its own toggle. Two panels at zero and one above
    // it show that a single visible panel is enough for the news toggle to hide and not to
    // restore.
    home->userInfoViewHeightConstraint()->setConstant(0);
    UiEvents::click(home->newsTickerCollapseButton());
    EXPECT_EQ(home->libraryInfoViewHeightConstraint()->constant(), 0);
    EXPECT_TRUE(home->newsTickerCollapseButton()->isChecked());
    EXPECT_TRUE(home->synchronizeCollapseButton()->isHidden());
    // Constants change at the click, but the geometry follows with the next layout, so the loop
    // runs before the ticker's real height is read.
    TestWait::processEventsFor(20);
    EXPECT_GT(home->newsTickerView()->height(), 600) << "the news ticker gets the room";
    UiEvents::click(home->newsTickerCollapseButton());
    // Restoring brings back the expanded heights, not those from before the hiding: the library
    // panel was at 40 and returns at 119, the other two were at 0.
    EXPECT_EQ(home->synchronizeViewHeightConstraint()->constant(), 184);
    EXPECT_EQ(home->userInfoViewHeightConstraint()->constant(), 61);
    EXPECT_EQ(home->libraryInfoViewHeightConstraint()->constant(), 119);
    EXPECT_FALSE(home->newsTickerCollapseButton()->isChecked());

    // After a manual collapse, a size change restores the expanded panels.
    UiEvents::click(home->userInfoCollapseButton());
    // An assertion, because the wait below looks for 61 and would pass at once if the click had
    // not collapsed the panel.
    ASSERT_EQ(home->userInfoViewHeightConstraint()->constant(), 40);
    // Besides triggering the reset, this size gives the screen the regular width that the next
    // step needs.
    m_navigation->resize(1366, 1024);
    ASSERT_TRUE(TestWait::until([&] { return home->userInfoViewHeightConstraint()->constant() == 61; }, 5000));

    // Regular width: the news toggle changes nothing.
    UiEvents::click(home->newsTickerCollapseButton());
    EXPECT_EQ(home->synchronizeViewHeightConstraint()->constant(), 184);
    EXPECT_EQ(home->synchronizeViewWidthConstraint()->constant(), 333);

    // Compact width and height (a phone on its side outside a navigation controller): widths toggle.
    OVUserDefaults::standardUserDefaults()->setObject(QStringLiteral("phone"), kOVUserInterfaceIdiomKey);
    auto phone = std::make_unique<OVHomeViewController>();
    phone->resize(844, 390);
    phone->show();
    TestWait::processEventsFor(30);
    // The real width is checked first, so that the change to 0 below is known to start from a
    // panel that was visible.
    ASSERT_EQ(phone->synchronizeView()->width(), 333);
    UiEvents::click(phone->newsTickerCollapseButton());
    // With compact height the toggle works on the width constraints, from 333 to 0 and back,
    // whereas the tall compact layout above is driven through the heights.
    EXPECT_EQ(phone->synchronizeViewWidthConstraint()->constant(), 0);
    EXPECT_EQ(phone->libraryInfoViewWidthConstraint()->constant(), 0);
    EXPECT_TRUE(phone->newsTickerCollapseButton()->isChecked());
    TestWait::processEventsFor(20);
    UiEvents::click(phone->newsTickerCollapseButton());
    EXPECT_EQ(phone->userInfoViewWidthConstraint()->constant(), 333);
    OVUserDefaults::standardUserDefaults()->removeObjectForKey(kOVUserInterfaceIdiomKey);
}

// The screen is not told about the message: saving the context is the sole trigger, and the icon
// has to follow by itself.
TEST_F(HomeScreenTest, TheMessageIconShowsWhetherANewMessageIsStored)
{
    OVHomeViewController *home = showHome(1366, 1024);
    // The icon's name can still be empty right after the screen is shown, so the test waits for a
    // first choice before comparing it.
    ASSERT_TRUE(TestWait::until([&] { return !home->messageButtonIconName().isEmpty(); }, 5000));
    EXPECT_EQ(home->messageButtonIconName(), QStringLiteral("messageIcon"));
    // The shared context is used, so that the saved message lands in the store the screen watches.
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    Message *message = Message::insertMessageIntoContext(context);
    message->setText(QStringLiteral("Runway 27 closed"));
    message->setIsNew(true);
    ASSERT_TRUE(context->save(nullptr));
    ASSERT_TRUE(TestWait::until([&] { return home->messageButtonIconName() == QStringLiteral("messageFullIcon"); }, 5000));
    // The message stays stored and just its flag changes, so the icon must depend on new messages
    // and not on the presence of a message.
    message->setIsNew(false);
    ASSERT_TRUE(context->save(nullptr));
    ASSERT_TRUE(TestWait::until([&] { return home->messageButtonIconName() == QStringLiteral("messageIcon"); }, 5000));
}

TEST_F(HomeScreenTest, TheTestingMarkerFollowsItsDefaultAndTheDotMovesBesideIt)
{
    // Written before the screen exists, this gives the starting state. The second write, further
    // down, happens while the screen is shown and must be noticed without rebuilding it.
    OVUserDefaults::standardUserDefaults()->setInteger(0, OVHomeViewController::isTestingModePropertyName());
    OVHomeViewController *home = showHome(1366, 1024);
    EXPECT_TRUE(home->testingModeLabel()->isHidden());
    // The absence of the dot is a null pointer and not a hidden image, so code that uses it has to
    // test the pointer first.
    EXPECT_EQ(home->isConnectedImageView(), nullptr);
    // The count is set before the notification is posted. The notification is sent with nothing
    // but its name, so a listener has to find the number in the store.
    OVPeerStoreManager::shared()->setConnectedPeersCount(1);
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("peerStoreGainConnectionNotification"));
    ASSERT_TRUE(TestWait::until([&] { return home->isConnectedImageView() != nullptr; }, 5000));
    // The dot starts 8 points after the clock's true edge, which is right() + 1. A clock at x 100
    // with a width of 80 has right() 179, so the dot belongs at 188.
    EXPECT_EQ(home->isConnectedImageView()->x(), home->utcTimeView()->geometry().right() + 1 + 8);
    // QRect::center() rounds to whole pixels, so two views centred on one line can differ by one
    // when one height is odd and the other even.
    EXPECT_LE(qAbs(home->isConnectedImageView()->geometry().center().y() - home->utcTimeView()->geometry().center().y()), 1);

    OVUserDefaults::standardUserDefaults()->setInteger(1, OVHomeViewController::isTestingModePropertyName());
    ASSERT_TRUE(TestWait::until([&] { return !home->testingModeLabel()->isHidden(); }, 5000));
    EXPECT_EQ(home->testingModeLabel()->text(), QStringLiteral("Testing Mode"));
    // The dot's place depends on the width of the label, which is known after a layout, so the
    // position is waited for. The pointer is tested again in the condition because the dot may be
    // absent during a poll.
    ASSERT_TRUE(TestWait::until([&] {
        return home->isConnectedImageView() && home->isConnectedImageView()->x() == home->testingModeLabel()->geometry().right() + 1 + 8;
    }, 5000));

    OVPeerStoreManager::shared()->setConnectedPeersCount(0);
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("peerStoreLostConnectionNotification"));
    ASSERT_TRUE(TestWait::until([&] { return home->isConnectedImageView() == nullptr; }, 5000));
}

// A second crew device (the peer program, TCP mode, on loopback): the dot appears while it is
// connected and goes when it quits.
class HomeDotTest : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        // The screen goes before the shared connection manager, so that no home screen is left to
        // react while the connections are taken down. The reset gives the next test a manager
        // without this one's connections.
        m_navigation.reset();
        OVDeviceConnectionManager::resetShared();
        TestAppHomeFixture::TearDown();
    }
    static OVPreferences *preferences() { return OVPreferences::sharedInstance(); }
    // Meant for one call per test: the assignment builds the new controller before the old one is
    // destroyed, so a second call would have two on show for a moment.
    OVHomeViewController *showHome(int width, int height)
    {
        auto *home = new OVHomeViewController;
        m_navigation = std::make_unique<OVHomeNavigationController>(home);
        m_navigation->resize(width, height);
        m_navigation->show();
        TestWait::processEventsFor(30);
        return home;
    }
    std::unique_ptr<OVHomeNavigationController> m_navigation;
};

TEST_F(HomeDotTest, TheDotShowsWhileAnotherDeviceIsConnectedOverTcp)
{
    // Listening on port 0 lets the system pick a free port. The number is read while the socket is
    // open, and the socket is closed so that the port can be used for the connection under test.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString tcpPort = QString::number(probe.serverPort());
    probe.close();
    // bounded() excludes its upper limit, so the port lies between 20000 and 49999. The random
    // choice keeps test runs on the same machine from regularly meeting on one port.
    const QString udpPort = QString::number(20000 + QRandomGenerator::global()->bounded(30000));
    preferences()->setSignedInUser(QStringLiteral("alpha"));
    preferences()->setString(QStringLiteral("127.0.0.2"), OVDeviceTransferSettings::localAddressKey());
    preferences()->setString(QStringLiteral("127.255.255.255"), OVDeviceTransferSettings::broadcastAddressKey());
    preferences()->setString(udpPort, OVDeviceTransferSettings::udpPortKey());
    preferences()->setString(tcpPort, OVDeviceTransferSettings::tcpPortKey());

    OVHomeViewController *home = showHome(1366, 1024);
    EXPECT_EQ(home->isConnectedImageView(), nullptr);
    TransferPeerProcess bravo({"--local", "127.0.0.3", "--broadcast", "127.255.255.255", "--udp-port", udpPort, "--tcp-port", tcpPort,
                               "--user", "bravo"});
    ASSERT_TRUE(bravo.isReady());
    bravo.command(QStringLiteral("briefing-handler"));
    // Each set-up command is confirmed before the next is sent, so the peer is known to be
    // advertising by the time the connection is attempted. An empty answer means that the expected
    // event did not arrive.
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("briefing-handler")).isEmpty());
    bravo.command(QStringLiteral("advertise"));
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("advertising")).isEmpty());
    OVDeviceConnectionManager *alpha = OVDeviceConnectionManager::shared();
    alpha->startConnection();
    // The start is left to finish before the connection is requested, so that the two do not
    // overlap.
    alpha->waitForQueue();
    alpha->connectTCPClient(QStringLiteral("127.0.0.3"));
    // The peer reports the request under the user name stored above, and the connection waits for
    // its answer. The dot is therefore looked for after "accept" and not after the connect call.
    ASSERT_FALSE(bravo.waitFor(QStringLiteral("request alpha"), 10000).isEmpty()) << bravo.events().join('\n').toStdString();
    bravo.command(QStringLiteral("accept"));
    ASSERT_TRUE(TestWait::until([&] { return home->isConnectedImageView() != nullptr; }, 15000));
    EXPECT_TRUE(alpha->isTCPConnected());
    EXPECT_EQ(home->isConnectedImageView()->x(), home->utcTimeView()->geometry().right() + 1 + 8);

    // The connection is ended from the peer's side, so this device has to notice the loss itself
    // before the dot can go.
    bravo.command(QStringLiteral("quit"));
    ASSERT_TRUE(TestWait::until([&] { return home->isConnectedImageView() == nullptr; }, 15000));
    EXPECT_FALSE(alpha->isTCPConnected());
    // Late events of the closed connection are handled here, while the screen and the manager they
    // may refer to still exist.
    TestWait::processEventsFor(100);
}

// Each button opens its popover or sheet; two openings of the message centre are independent.
TEST_F(HomeScreenTest, EachButtonOpensItsPopoverOrSheet)
{
    preferences()->setHelpButtonAppearance({{QStringLiteral("displayAsIcon"), false}});
    OVHomeViewController *home = showHome(1366, 1024);
    struct Case
    {
        const char *name;
        QToolButton *button;
    } const cases[] = {
        {"brightness", home->brightnessButton()},
        {"settings", home->settingsButton()},
        {"help", home->helpButton()},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.button->isVisible()) << c.name;
        UiEvents::click(c.button);
        ASSERT_TRUE(TestWait::until([&] { return home->presentedController() && home->presentedController()->isVisible(); }, 5000))
            << c.name;
        // The popover is closed and the loop run before the next button is clicked. Otherwise the
        // next wait could be satisfied by the popover that is still open.
        home->presentedController()->close();
        TestWait::processEventsFor(20);
    }

    // The first centre is left in edit mode; the second, after the first has closed, is a new
    // view over a new model that starts afresh.
    QPointer<OVMessageCenterView> first;
    for (int opening = 0; opening < 2; ++opening) {
        UiEvents::click(home->messageButton());
        ASSERT_TRUE(TestWait::until([&] { return home->presentedController() && home->presentedController()->isVisible(); }, 5000));
        auto *hosting = home->presentedController()->findChild<OVMessageCenterViewHostingController *>();
        ASSERT_NE(hosting, nullptr);
        OVMessageCenterView *view = hosting->rootView();
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->isEditing()) << opening;
        EXPECT_TRUE(view->selection().isEmpty()) << opening;
        if (opening == 0) {
            view->setEditMode(true);
            // A QPointer does not keep the view alive and turns null when it is deleted, which is
            // how the test sees that the first centre is really gone before the second one opens.
            first = view;
        }
        QPointer<QWidget> sheet = home->presentedController();
        // dismiss is a callable that has to be filled in before it can be used, so it is tested
        // before the call.
        ASSERT_TRUE(view->dismiss);
        view->dismiss();
        // The sheet may have been deleted or merely hidden by now. The null test comes first, so
        // that a deleted sheet is not asked for its visibility.
        ASSERT_TRUE(TestWait::until([&] { return !sheet || !sheet->isVisible(); }, 5000));
        if (opening == 0) {
            ASSERT_TRUE(TestWait::until([&] { return first.isNull(); }, 5000)) << "the closed centre goes with its sheet";
        }
    }
}

// The prefix is matched with regard to case and against the first segment alone: "newsticker" is
// claimed, "News" is not, and in "eforms/news" the first segment is "eforms". An empty resource
// has nothing to match and is refused.
TEST_F(HomeScreenTest, ALinkIsClaimedOnlyWhenItsFirstSegmentStartsWithNews)
{
    OVHomeViewController *home = showHome(1366, 1024);
    const struct
    {
        const char *resource;
        bool claimed;
    } cases[] = {
        {"newsticker", true},
        {"news", true},
        {"News", false},
        {"documentation/viewer/newsletter.pdf", false},
        {"eforms/news", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(home->canOpenResource(QString::fromUtf8(c.resource)), c.claimed) << c.resource;
    OVError error;
    home->openResource(QStringLiteral("newsticker"), {}, &error);
    EXPECT_FALSE(home->canOpenFileURL(QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))));
}

// The logo: the customer's file wins; a broken or enormous one falls through to the shipped image.
TEST_F(HomeScreenTest, TheLogoComesFromTheFirstSourceThatHoldsAUsableImage)
{
    OVHomeViewController *home = showHome(1366, 1024);
    const QImage shipped = home->appLogoImage();
    ASSERT_FALSE(shipped.isNull()) << "the bundle ships a logo";
    const QString custom = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("App-CorpIcon.png"));
    // QImage::save() does not create folders, so the documents folder has to exist before the
    // customer's file is written.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(custom).path()));
    QImage red(40, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(custom));
    // The size tells which source won: 40 x 20 is the customer's file, the shipped size is the
    // fallback. The same screen is asked again after the file changes, so the logo has to be
    // looked up anew at each call.
    EXPECT_EQ(home->appLogoImage().size(), QSize(40, 20));

    QFile broken(custom);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file begins like a PNG but holds no image data, so it exists and can be opened yet fails
    // to decode. The fallback must therefore depend on the decoded result and not on the file
    // being there.
    broken.write("\x89PNG not really");
    broken.close();
    EXPECT_EQ(home->appLogoImage().size(), shipped.size());

    // A PNG header that claims 30000 x 30000 pixels is not decoded.
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(custom));
    QFile huge(custom);
    ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
    QByteArray bytes = huge.readAll();
    const quint32 side = 30000;
    // In a PNG the width is stored at byte 16 and the height at byte 20, after the 8-byte
    // signature and the 8 bytes that open the header chunk, each as four bytes with the highest
    // first. 30000 is 0x7530, so the bytes become 00 00 75 30. At four bytes a pixel such an image
    // would need about 3.6 GB.
    for (int at : {16, 20}) {
        bytes[at] = char(side >> 24);
        bytes[at + 1] = char(side >> 16);
        bytes[at + 2] = char(side >> 8);
        bytes[at + 3] = char(side);
    }
    // Reading left the position at the end of the file. Going back to the start overwrites the
    // content in place, with the same length, where writing on would append a second copy.
    huge.seek(0);
    huge.write(bytes);
    huge.close();
    EXPECT_EQ(home->appLogoImage().size(), shipped.size());
}

TEST_F(HomeScreenTest, ScreensInDayAndNightAtTabletAndNarrowWidths)
{
    preferences()->setSignedInUser(QStringLiteral("jdoe"));
    OVUserDefaults::standardUserDefaults()->setInteger(1, OVHomeViewController::isTestingModePropertyName());
    for (const bool day : {true, false}) {
        // The theme is set before the screens are built, so both widths are constructed in it and
        // not switched to it afterwards.
        useTheme(day);
        for (const QSize size : {QSize(1366, 1024), QSize(400, 1024)}) {
            OVHomeViewController *home = showHome(size.width(), size.height());
            const QImage image = grab(m_navigation.get(), QStringLiteral("home-%1-%2").arg(day ? "day" : "night").arg(size.width()));
            // On a display with a pixel ratio of 2 the grab measures 2732 x 2048, and the division
            // brings it back to 1366 x 1024.
            EXPECT_EQ(image.size() / image.devicePixelRatio(), size);
            // The build's number and date, written in when the build was configured.
            EXPECT_EQ(home->buildNumberLabel()->text(), QStringLiteral("Version:"));
            // Without this check the comparison below would also pass with a missing build number,
            // as an empty text equals an empty dictionary value.
            EXPECT_FALSE(home->buildNumberTextField()->text().isEmpty());
            EXPECT_EQ(home->buildNumberTextField()->text(), OVBundle::infoDictionary().value(QStringLiteral("CFBuildNumber")).toString());
            EXPECT_EQ(home->buildDateTextField()->text(), OVBundle::infoDictionary().value(QStringLiteral("CFBuildDate")).toString());
            // Nothing of the header or footer falls outside the screen or under a panel.
            for (QWidget *widget : {static_cast<QWidget *>(home->orvantaLogoImageView()), static_cast<QWidget *>(home->buttonsStackView()),
                                    static_cast<QWidget *>(home->testingModeLabel()),
                                    static_cast<QWidget *>(home->buildDateTextField())}) {
                // geometry() is given in the parent's coordinates, so it can be compared with the
                // home screen's rect() for views that sit directly on that screen.
                EXPECT_TRUE(home->rect().contains(widget->geometry())) << widget->objectName().toStdString() << size.width();
            }
            for (OVRoundedView *panel : {home->synchronizeView(), home->userInfoView(), home->libraryInfoView(), home->newsTickerView()}) {
                EXPECT_TRUE(home->rect().contains(panel->geometry())) << panel->objectName().toStdString() << size.width();
                EXPECT_FALSE(panel->geometry().intersects(home->buttonsStackView()->geometry()))
                    << panel->objectName().toStdString() << size.width();
            }
            // Rectangles that merely touch do not intersect, so panels may stand edge to edge, but
            // not share a pixel.
            EXPECT_FALSE(home->synchronizeView()->geometry().intersects(home->userInfoView()->geometry()));
            EXPECT_FALSE(home->newsTickerView()->geometry().intersects(home->libraryInfoView()->geometry()));
        }
    }
}

}

// The home tab as the window shows it after a sign-in and a run, at the three window sizes in
// both themes: every label shows its whole text, apart from its neighbours, and the panels grow
// with the window (a third of its width).
TEST_F(HomeScreenTest, EveryHomeLabelIsWholeAtEveryWindowSizeInBothThemes)
{
    // The user and both dates are stored before the scene starts, so the labels have real texts to
    // show without a sign-in or a run taking place.
    preferences()->setSignedInUser(QStringLiteral("jdoe@acme"));
    preferences()->setSynchronizeLastSuccessfulSyncDate(QDateTime(QDate(2026, 12, 19), QTime(10, 20, 30), Qt::UTC));
    preferences()->setSynchronizeLastSyncFinishDate(QDateTime(QDate(2026, 12, 19), QTime(10, 20, 30), Qt::UTC));
    m_scene = std::make_unique<SceneDelegate>();
    m_scene->sceneWillConnectToSession();
    ASSERT_TRUE(TestWait::until([this] { return m_scene->isStartUpDone(); }, 20000));
    auto *navigation = qobject_cast<OVHomeNavigationController *>(m_scene->tabbarController()->selectedViewController());
    ASSERT_NE(navigation, nullptr);
    auto *home = qobject_cast<OVHomeViewController *>(navigation->rootViewController());
    ASSERT_NE(home, nullptr);
    for (const bool day : {true, false}) {
        useTheme(day);
        for (const QSize size : TestLayout::walkSizes()) {
            SCOPED_TRACE(QStringLiteral("%1 %2x%3").arg(day ? "day" : "night").arg(size.width()).arg(size.height()).toStdString());
            // One scene is resized through the whole walk, not rebuilt for each size, so a label
            // that keeps a width from the previous size or theme is caught as well.
            m_scene->window()->resize(size);
            // Laid out for the new size (a loaded machine gets there later): a text cut for good
            // stays in the faults.
            QStringList faults;
            // The condition stores its findings in faults at each poll. If the time runs out, the
            // message lists the texts that were still unreadable at the last look.
            EXPECT_TRUE(TestWait::until([&] { return (faults = TestLayout::unreadableTexts(home)).isEmpty(); }, 10000))
                << faults.join(QStringLiteral("\n")).toStdString();
            TestLayout::saveGrab(m_scene->window(), QStringLiteral("home-walk-%1-%2x%3").arg(day ? "day" : "night").arg(size.width()).arg(size.height()));
            // The growth is expected in landscape sizes alone. For a home screen 1366 points wide
            // the bound is 1366 / 3 - 24 = 431, where the 24 leaves room for margins.
            if (size.width() > size.height()) {
                EXPECT_GE(home->synchronizeView()->width(), home->width() / 3 - 24) << "the panels grow with the window";
            }
        }
    }
}
