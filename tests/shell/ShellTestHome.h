#pragma once

#include "appcore/OVModuleManager.h"
#include "appcore/OVOrvantaAppCore.h"
#include "appcore/OrvantaAppDelegate.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"
#include "shell/DeclarativeTabViewWrapper.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "shell/OVTabManager.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVAlertController.h"
#include "ui/OVAppearance.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// A fresh app home per test, with the shipped resources, the night theme in force and no
// leftover windows or alerts.
class ShellTestHome : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
    }
    void TearDown() override
    {
        closeAlerts();
        dropScreens();
        TestAppHomeFixture::TearDown();
    }
    // What a restart of the app starts from: this test's screens closed and every shared
    // instance made afresh, in the same home.
    void restartApp()
    {
        closeAlerts();
        dropScreens();
        TestAppHome::runResetHooks();
    }
    // A test that keeps screens of its own drops them here, before the shared instances go.
    virtual void dropScreens() {}

    static QList<OVAlertController *> openAlerts()
    {
        QList<OVAlertController *> alerts;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *alert = qobject_cast<OVAlertController *>(widget); alert && alert->isVisible())
                alerts.append(alert);
        }
        return alerts;
    }
    static void closeAlerts()
    {
        for (OVAlertController *alert : openAlerts())
            alert->close();
        QCoreApplication::processEvents();
    }
    // Runs the event loop until the condition holds or five seconds pass.
    static bool waitFor(const std::function<bool()> &condition) { return TestWait::until(condition, 5000); }
    static void spin(int milliseconds) { TestWait::processEventsFor(milliseconds); }
    static void settle() { spin(50); }
};
