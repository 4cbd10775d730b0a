#include "platform/application/OVFontConfigurationLoader.h"
#include "support/TestAppHome.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

namespace {

using FontConfigurationLoader = TestAppHomeFixture;

// The app's start: the worker reads the font configuration and, with the application there,
// fills Qt's font database; the family asked for meanwhile comes from the configuration.
TEST_F(FontConfigurationLoader, FillsTheFontDatabaseOnItsWorkerAndNamesTheFirstInstalledFamily)
{
    OVFontConfigurationLoader::startLoading();
    {
        const OVFontConfigurationLoader::ApplicationScope application;
        EXPECT_EQ(OVFontConfigurationLoader::firstInstalledFamily(
                      {QStringLiteral("No Family Of That Name"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")}),
                  QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(OVFontConfigurationLoader::firstInstalledFamily({QStringLiteral("No Family Of That Name")}), QString());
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
