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

// Which families are installed, from the configuration the worker read (Debian's fonts, which
// the set-up installs).
TEST_F(FontConfigurationLoader, SaysWhichFamiliesAreInstalled)
{
    OVFontConfigurationLoader::startLoading();
    OVFontConfigurationLoader::waitUntilLoaded();
    const struct
    {
        const char *family;
        bool installed;
    } cases[] = {{"Noto Sans", true}, {"DejaVu Sans", true}, {"noto sans", true}, {"No Such Family 3141", false}, {"", false}};
    for (const auto &item : cases)
        EXPECT_EQ(OVFontConfigurationLoader::isFamilyInstalled(QString::fromUtf8(item.family)), item.installed) << item.family;
}

}
