#pragma once

#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "ui/OVAppearance.h"
#include "ui/OVScreen.h"
#include "ui/OVThemeManager.h"

#include <gtest/gtest.h>

// A fresh app home for each test: user defaults, the theme manager, the app-wide look and the
// dimming are all started afresh, and the clock is the system's again afterwards.
class UiTestHome : public TestAppHomeFixture
{
protected:
    void TearDown() override
    {
        OVClock::setTimeSource({});
        // Windows of this test that are still open lose their dimming layer.
        OVScreen::mainScreen()->setBrightness(1.0f);
        TestAppHomeFixture::TearDown();
    }
    static OVThemeManager *manager() { return OVThemeManager::sharedThemeManager(); }
    static OVUserDefaults *defaults() { return OVUserDefaults::standardUserDefaults(); }
};
