// The chat's alert: one per report, "Dismiss" empties the handler and runs the action once.
#include "chat/screens/OVPeerStoreChatHandleErrorsByShowingAlert.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"

#include <QAbstractButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Finds the button by its label; null when the alert has none of that name.
QAbstractButton *chatAlertDismissButton(OVAlertController *alert)
{
    for (QAbstractButton *button : alert->buttons())
        if (button->text() == "Dismiss")
            return button;
    return nullptr;
}

TEST(ChatErrorAlertTest, TwoReportsOfOneTextAreTwoAlertsAndDismissEmptiesTheHandler)
{
    QWidget screen;
    // A plain child of the screen: handlerFor() has to find the handler installed on its ancestor.
    QWidget *row = new QWidget(&screen);
    auto *installed = OVPeerStoreChatHandleErrorsByShowingAlert::install(&screen);
    OVPeerStoreChatErrorHandler *handler = OVPeerStoreChatHandleErrorsByShowingAlert::handlerFor(row);
    ASSERT_EQ(handler, installed->errorHandler());

    int dismissed = 0;
    OVPeerStoreChatErrorAlert alert = OVPeerStoreChatErrorAlert::forError(OVPeerStoreChatAppError::unknown());
    alert.dismissAction = [&] { ++dismissed; };
    handler->setCurrentAlert(alert);
    // No event loop runs in between, so the alert must be up when setCurrentAlert() returns.
    ASSERT_TRUE(installed->visibleAlert());
    EXPECT_EQ(installed->visibleAlert()->title(), "Error");
    EXPECT_EQ(installed->visibleAlert()->message(), "An unknown error occurred");
    QAbstractButton *button = chatAlertDismissButton(installed->visibleAlert());
    ASSERT_TRUE(button);
    button->click();
    EXPECT_FALSE(handler->currentAlert());
    EXPECT_EQ(dismissed, 1);
    // Hiding may take turns of the event loop. Waiting for it keeps the first alert from being
    // taken for the second one below.
    ASSERT_TRUE(TestWait::until([&] { return !installed->visibleAlert() || !installed->visibleAlert()->isVisible(); }));

    // The same text must open an alert again. This one carries no dismissAction, so the count
    // stays at 1 after its dismissal.
    handler->report(OVPeerStoreChatAppError::unknown());
    ASSERT_TRUE(installed->visibleAlert());
    EXPECT_TRUE(installed->visibleAlert()->isVisible());
    chatAlertDismissButton(installed->visibleAlert())->click();
    EXPECT_EQ(dismissed, 1);
}

}
