/*
 * Checks how an incoming connection request is shown and answered, using the real alert widgets.
 * The presenter's call returns no alert, so the tests search the application's top-level widgets
 * by title, and the answer comes back through the callback passed with the request. Both the alert
 * and the answer may need some turns of the event loop, so each step is awaited before its result
 * is read.
 */
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/devices/screens/OVDeviceTransferScreenPresenter.h"
#include "ui/OVAlertController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

class TransferRequestAlert : public TestAppHomeFixture
{
protected:
    // The list of top-level widgets is a copy, so deleting while walking it does not disturb the
    // loop. An alert left over would be found by title in the next test.
    void TearDown() override
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<OVAlertController *>(widget))
                delete widget;
        }
        TestAppHomeFixture::TearDown();
    }
    // Hidden alerts do not count, so a dismissed request that still exists is not taken for the
    // next one with the same title.
    static OVAlertController *alertTitled(const QString &title)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *alert = qobject_cast<OVAlertController *>(widget);
            if (alert && alert->title() == title && alert->isVisible())
                return alert;
        }
        return nullptr;
    }
    static QAbstractButton *button(OVAlertController *alert, const QString &text)
    {
        for (QAbstractButton *b : alert->findChildren<QAbstractButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    // Outlives the alerts: TearDown deletes them before the fixture's members are destroyed.
    OVDeviceTransferScreenPresenter presenter;
};

TEST_F(TransferRequestAlert, OpensOverWhatIsShownWithThePeerNameAsPlainText)
{
    OVUIUtilities::showAlertWithTitle(QStringLiteral("Already open"), QStringLiteral("The user was reading this"));
    ASSERT_TRUE(TestWait::until([] { return alertTitled(QStringLiteral("Already open")) != nullptr; }));

    std::optional<bool> answer;
    // A label left to detect its format would render this as bold text with a link; the checks
    // want the characters themselves.
    const QString name = QStringLiteral("<b>Eve</b> <a href=\"x\">(1)</a>");
    presenter.showConnectionRequest(name, [&answer](bool accept) { answer = accept; });
    OVAlertController *request = nullptr;
    ASSERT_TRUE(TestWait::until([&request] { return (request = alertTitled(QStringLiteral("Orvanta Dev"))) != nullptr; }));
    EXPECT_NE(alertTitled(QStringLiteral("Already open")), nullptr) << "what was shown stays";
    EXPECT_EQ(request->message(), name + QStringLiteral(" wants to establish a connection"));
    // Without this flag the loop would pass silently if no label held the name.
    bool plainLabelFound = false;
    for (QLabel *label : request->findChildren<QLabel *>()) {
        if (label->text().contains(QStringLiteral("<b>Eve</b>"))) {
            plainLabelFound = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(plainLabelFound);

    // Grabbed in both themes; kept for a look when ORVANTA_SCREENSHOT_DIR names a folder.
    const QString shots = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (const char *theme : {"first", "second"}) {
        QCoreApplication::processEvents();
        const QImage image = request->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // The card under the text is the current theme's, also after a switch while it is open.
        const QColor card = themes->currentTheme()->colorForName(QStringLiteral("popoverMenuColor"));
        // Sampled at mid width, six pixels below the top edge.
        EXPECT_EQ(image.pixelColor(image.width() / 2, 6).rgb(), card.rgb()) << theme;
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath(QStringLiteral("connection-request-%1.png").arg(QLatin1String(theme))));
        themes->nextTheme();
    }

    QAbstractButton *accept = button(request, QStringLiteral("Accept"));
    ASSERT_NE(accept, nullptr);
    ASSERT_NE(button(request, QStringLiteral("Refuse")), nullptr);
    accept->click();
    ASSERT_TRUE(TestWait::until([&answer] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
}

TEST_F(TransferRequestAlert, RefuseAndClosingBothRefuseOnce)
{
    int calls = 0;
    std::optional<bool> answer;
    presenter.showConnectionRequest(QStringLiteral("bravo"), [&](bool accept) {
        ++calls;
        answer = accept;
    });
    OVAlertController *request = nullptr;
    ASSERT_TRUE(TestWait::until([&request] { return (request = alertTitled(QStringLiteral("Orvanta Dev"))) != nullptr; }));
    button(request, QStringLiteral("Refuse"))->click();
    // Waits the full time instead of stopping at the first answer, so a second call would be
    // counted.
    TestWait::processEventsFor(200);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, false);

    // The answer keeps its false from the first round, so it is the count reaching 1 that shows
    // the second callback ran.
    calls = 0;
    presenter.showConnectionRequest(QStringLiteral("charlie"), [&](bool accept) {
        ++calls;
        answer = accept;
    });
    ASSERT_TRUE(TestWait::until([&request] { return (request = alertTitled(QStringLiteral("Orvanta Dev"))) != nullptr; }));
    // Destroying the alert without a button press must still deliver the refusal.
    delete request;
    TestWait::processEventsFor(100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, false);
}

}
