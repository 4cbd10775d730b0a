// The GUI application's state changes reach the app's observers as life-cycle notifications;
// those that come while the first screen is on its way (the window's activation at its show) are
// told once it has painted, before other work that waited for it, in the order they came.
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "support/TestAppHome.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

using State = OVApplication::State;

// Both observers are registered without an owner object and capture the fixture itself, so their
// tokens are kept: nothing but removal by token ends them before the fixture is destroyed.
class ApplicationStateTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVApplication::resetSharedApplication();
        for (const QString &name : {OVApplication::didBecomeActiveNotification(), OVApplication::willResignActiveNotification()})
            m_tokens.append(OVNotificationCenter::defaultCenter()->addObserver(
                nullptr, name, [this, name](const OVNotification &) { heard.append(name); }));
    }
    void TearDown() override
    {
        for (int token : m_tokens)
            OVNotificationCenter::defaultCenter()->removeObserver(token);
        // The gate is shared by the whole process. A test that stopped between awaitFirstPaint and
        // firstPaintDone would leave it waiting and hold back the next test's notifications. It is
        // opened after the observers are gone, so that nothing held back reaches them.
        if (OVFirstPaintGate::isWaiting())
            OVFirstPaintGate::firstPaintDone();
        OVApplication::resetSharedApplication();
        TestAppHomeFixture::TearDown();
    }
    static void qtStateChanges(Qt::ApplicationState state)
    {
        // Sends Qt's own signal by hand, so no window is needed. The state that qGuiApp itself
        // reports does not change with it; the new state travels in the signal's argument alone.
        Q_EMIT qGuiApp->applicationStateChanged(state);
    }

    QStringList heard;

private:
    QList<int> m_tokens;
};

TEST_F(ApplicationStateTest, ChangesBeforeTheFirstPaintAreToldAfterItInOrderAndFirst)
{
    OVFirstPaintGate::awaitFirstPaint();
    OVApplication *application = OVApplication::sharedApplication();
    QObject context;
    // Queued before any state change, yet expected last in the list below: the held-back changes
    // go ahead of other waiting work, whichever was queued first.
    OVFirstPaintGate::runAfterFirstPaint(&context, [this] { heard.append(QStringLiteral("later work")); });
    const State before = application->applicationState();

    // Three changes must give three notifications; folding them into the final Active would lose
    // the resign in between.
    qtStateChanges(Qt::ApplicationActive);
    qtStateChanges(Qt::ApplicationInactive);
    qtStateChanges(Qt::ApplicationActive);
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(application->applicationState(), before) << "the state goes with its notifications";

    OVFirstPaintGate::firstPaintDone();
    EXPECT_EQ(heard, (QStringList{OVApplication::didBecomeActiveNotification(), OVApplication::willResignActiveNotification(),
                                  OVApplication::didBecomeActiveNotification(), QStringLiteral("later work")}));
    EXPECT_EQ(application->applicationState(), State::Active);

    heard.clear();
    qtStateChanges(Qt::ApplicationInactive);
    EXPECT_EQ(heard, QStringList{OVApplication::willResignActiveNotification()}) << "after the paint: at once";
}

TEST_F(ApplicationStateTest, WithoutAFirstScreenOnItsWayAChangeIsToldAtOnce)
{
    // Made before the signal goes out: SetUp dropped the shared object, and one that does not
    // exist yet cannot hear a change.
    OVApplication *application = OVApplication::sharedApplication();
    qtStateChanges(Qt::ApplicationActive);
    EXPECT_EQ(heard, QStringList{OVApplication::didBecomeActiveNotification()});
    EXPECT_EQ(application->applicationState(), State::Active);
}

} // namespace
