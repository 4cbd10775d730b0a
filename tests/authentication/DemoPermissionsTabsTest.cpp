#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "support/AssembledApp.h"
#include "support/TestWait.h"
#include "support/WindowInput.h"

#include <QPushButton>

// The operator's permissions as the demo server grants them (the fixture it serves), met as a
// newcomer meets them: after the first synchronisation every module the demo serves has its tab.
class DemoPermissionsTabs : public AssembledAppFixture
{
};

TEST_F(DemoPermissionsTabs, AfterTheFirstSynchronisationAllTenTabsShow)
{
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    const QStringList wanted = {QStringLiteral("eForms"), QStringLiteral("Transfer Area"), QStringLiteral("Web-Interface")};
    EXPECT_TRUE(waitFor([this, &wanted] {
        const QStringList titles = tabTitles();
        return std::all_of(wanted.cbegin(), wanted.cend(), [&titles](const QString &title) { return titles.contains(title); });
    })) << tabTitles().join(", ").toStdString();
    EXPECT_EQ(tabTitles().size(), 10) << tabTitles().join(", ").toStdString();
    grab(QStringLiteral("demo-permissions-tabs"));
}

// The demo's own managed configuration (what the demo server writes) lets the crew sign out:
// the user area offers Logout, and its click with the confirmation signs out.
TEST_F(DemoPermissionsTabs, TheDemosUserAreaOffersLogoutAndItsClickSignsOut)
{
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    OVUserInfoViewController *area = nullptr;
    ASSERT_TRUE(waitFor([&area] {
        area = findVisible<OVUserInfoViewController>(
            [](OVUserInfoViewController *candidate) { return candidate->logoutButton() && candidate->logoutButton()->isVisible(); });
        return area != nullptr;
    })) << "the user area offers no Logout";
    ASSERT_TRUE(WindowInput::click(area->logoutButton()));
    ASSERT_TRUE(waitFor([] { return visibleAlert() != nullptr; }));
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Logout"))) << visibleAlerts().join('\n').toStdString();
    EXPECT_TRUE(waitFor([] { return !OVAuthenticationController::sharedAuthenticationController()->hasCredentials(); }, 15000));
    EXPECT_TRUE(waitFor([] {
        return findVisible<QPushButton>([](QPushButton *button) { return button->text() == QStringLiteral("Login"); }) != nullptr;
    })) << "the home panel does not offer Login again";
}
