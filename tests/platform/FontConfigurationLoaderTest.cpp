#include "platform/application/OVFontConfigurationLoader.h"
#include "support/TestAppHome.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

namespace {

using FontConfigurationLoader = TestAppHomeFixture;

// The app's start: the worker reads the font configuration and, with the application there,
// fills Qt's font database.
TEST_F(FontConfigurationLoader, FillsTheFontDatabaseOnItsWorker)
{
    OVFontConfigurationLoader::startLoading();
    {
        const OVFontConfigurationLoader::ApplicationScope application;
        OVFontConfigurationLoader::waitUntilLoaded();
    }
    // The scope's end waited for the worker.
    EXPECT_TRUE(OVFontConfigurationLoader::databaseIsFilled());
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
    // Started once per process: a second start and wait find it done.
    OVFontConfigurationLoader::startLoading();
    OVFontConfigurationLoader::waitUntilLoaded();
    EXPECT_TRUE(OVFontConfigurationLoader::databaseIsFilled());
}

}
