#pragma once

#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"
#include "ui/OVAppearance.h"
#include "ui/OVScreen.h"
#include "ui/OVThemeManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A fresh app home for each test: user defaults, the theme manager, the app-wide look and the
// dimming are all started afresh, and the clock is the system's again afterwards.
class UiTestHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        OVUserDefaults::resetStandardUserDefaults();
        OVPreferences::resetSharedInstance();
        OVThemeManager::resetSharedThemeManager();
        OVAppearance::reset();
    }
    void TearDown() override
    {
        OVClock::setTimeSource({});
        OVScreen::mainScreen()->setBrightness(1.0f);
        OVThemeManager::resetSharedThemeManager();
        OVPreferences::resetSharedInstance();
        OVUserDefaults::resetStandardUserDefaults();
        OVAppearance::reset();
    }
    static OVThemeManager *manager() { return OVThemeManager::sharedThemeManager(); }
    static OVUserDefaults *defaults() { return OVUserDefaults::standardUserDefaults(); }

    QTemporaryDir m_home;
};
