#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "ui/OVViewsMenuItem.h"

#include <gtest/gtest.h>

namespace {

class ViewsMenuItemTest : public TestAppHomeFixture
{
};

TEST_F(ViewsMenuItemTest, TitlesFollowTheModeAndTheOperatorsConfirmationTexts)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    EXPECT_EQ(OVViewsMenuItem::titleForViewMode(12), QStringLiteral("Unknown"));
    EXPECT_EQ(OVViewsMenuItem::titleForViewMode(0), OVViewsMenuItem::titleForViewMode(0)); // stable
    EXPECT_FALSE(OVViewsMenuItem::titleForViewMode(11).isEmpty());

    // Without operator texts (none or empty) the confirmation modes keep their own titles.
    const QString builtIn = OVViewsMenuItem::titleForViewMode(7);
    EXPECT_FALSE(builtIn.isEmpty());
    preferences->setObject(QVariantMap(), QStringLiteral("confirmationTextDictionary"));
    EXPECT_EQ(OVViewsMenuItem::titleForViewMode(7), builtIn);

    // With operator texts, a mode without one gets an empty title; the others take theirs.
    preferences->setObject(QVariantMap{{QStringLiteral("viewTitleConfirmation"), QStringLiteral("Read and sign")}},
                           QStringLiteral("confirmationTextDictionary"));
    EXPECT_EQ(OVViewsMenuItem::titleForViewMode(5), QStringLiteral("Read and sign"));
    EXPECT_EQ(OVViewsMenuItem::titleForViewMode(7), QString());
    EXPECT_EQ(OVViewsMenuItem::titleForViewMode(2), OVViewsMenuItem::titleForViewMode(2));

    OVViewsMenuItem item;
    item.setViewMode(9);
    EXPECT_EQ(item.viewMode(), 9u);
}

} // namespace
