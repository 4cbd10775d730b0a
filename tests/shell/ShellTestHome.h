#pragma once

#include "core/app/OrvantaAppDelegate.h"
#include "core/app/OVModuleManager.h"
#include "core/app/OVOrvantaAppCore.h"
#include "core/shell/DeclarativeTabViewWrapper.h"
#include "core/shell/MainWindowViewControllerFactory.h"
#include "core/shell/OVTabManager.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"
#include "support/TestWait.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVAlertController.h"
#include "ui/OVAppearance.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// A fresh app home per test, with the shipped resources, the night theme in force and no
// leftover windows or alerts.
class ShellTestHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        resetSingletons();
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
    }
    void TearDown() override
    {
        closeAlerts();
        resetSingletons();
        qunsetenv("ORVANTA_RESOURCES_DIR");
    }
    virtual void resetSingletons()
    {
        DeclarativeTabViewWrapper::clearSidebarShellOverride();
        MainWindowViewControllerFactory::resetRootViewControllerMakers();
        OVPreferences::resetSharedInstance();
        OVUserDefaults::resetStandardUserDefaults();
        OVThemeManager::resetSharedThemeManager();
        OVAppearance::reset();
    }
    // For tests that start the app itself: the tab manager, the app core and delegate, the
    // synchronisation, the modules and the application object, started afresh.
    static void resetAppSingletons()
    {
        OVTabManager::resetShared();
        OVOrvantaAppCore::resetShared();
        OrvantaAppDelegate::resetShared();
        OVSynchronizationManager::resetShared();
        OVModuleManager::resetSharedModuleManager();
        OVApplication::resetSharedApplication();
    }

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

    QTemporaryDir m_home;
};
