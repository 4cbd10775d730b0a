#include "AppCoreFixture.h"

#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "preferences/OVPreferencesUtilities.h"
#include "ui/OVResourceHelper.h"

class WebResources : public AppCoreFixture
{
protected:
    void SetUp() override
    {
        AppCoreFixture::SetUp();
        writeFile(resourcesPath() + "/orvanta.js", "// helper v2");
        writeFile(resourcesPath() + "/orvanta_Handler.js", "// bridge");
        writeFile(resourcesPath() + "/toc.xsl", "<shipped/>");
        page = path("page");
        QDir().mkpath(page);
    }
    QString page;
};

TEST_F(WebResources, PageScriptsAreCopiedAndReplaced)
{
    // A differing copy is already in place, so the first call has to overwrite it; the second call
    // meets an identical file and must succeed too.
    writeFile(page + "/orvanta.js", "// helper v1");
    EXPECT_TRUE(OVResourceHelper::copyOrvantaJSToFolder(page));
    EXPECT_TRUE(OVResourceHelper::copyOrvantaJSToFolder(page));
    EXPECT_EQ(readFile(page + "/orvanta.js"), QByteArray("// helper v2"));
    EXPECT_TRUE(OVResourceHelper::copyOrvantaJSHandlerToFolder(page));
    // The whole listing is compared, so a temporary file left in the page folder would fail here
    // as well.
    EXPECT_EQ(QDir(page).entryList(QDir::Files), (QStringList{"orvanta.js", "orvanta_Handler.js"}));
    EXPECT_FALSE(OVResourceHelper::copyResource("missing", "js", page));
    EXPECT_FALSE(OVResourceHelper::copyOrvantaJSToFolder(path("no-such-folder")));
}

TEST_F(WebResources, StylesheetHoldsBothThemesWhicheverIsCurrent)
{
    writeFile(page + "/orvanta.css", "old");
    ASSERT_TRUE(OVResourceHelper::generateOrvantaCSSInFolder(page));
    const QByteArray first = readFile(page + "/orvanta.css");
    EXPECT_EQ(first, OVThemeManager::sharedThemeManager()->cssThemesString().toUtf8());
    // Only the current theme changes between the two runs, so identical bytes show that the
    // stylesheet does not depend on it.
    OVThemeManager::sharedThemeManager()->nextTheme();
    ASSERT_TRUE(OVResourceHelper::generateOrvantaCSSInFolder(page));
    EXPECT_EQ(readFile(page + "/orvanta.css"), first);
}

TEST_F(WebResources, FileMapListsFilesOutsideUnderscoreFoldersAndIsCached)
{
    const QString root = path("doc");
    writeFile(root + "/Index.HTML", "x");
    writeFile(root + "/_resources/Style.CSS", "x");
    writeFile(root + "/.hidden", "x");
    const auto map = OVUtilities::fileMapForHTMLZip(root);
    ASSERT_TRUE(map.has_value());
    // Keys are lower-cased for lookup and values keep the spelling on disk. Of the three files one
    // remains: "_resources" is skipped as a folder and ".hidden" as a file.
    EXPECT_EQ(*map, (QVariantMap{{"index.html", "Index.HTML"}}));
    EXPECT_TRUE(OVUtilities::isHTMLFileMapAvailable(root));

    // A fresh walk would add a "later.htm" key, so an equal map can only come from the cache.
    writeFile(root + "/Later.htm", "x");
    EXPECT_EQ(OVUtilities::fileMapForHTMLZip(root), map) << "the cached map is read, the folder not walked again";

    QDir().mkpath(path("empty"));
    // A folder without files gives no map rather than an empty one, and nothing is cached for it.
    EXPECT_FALSE(OVUtilities::fileMapForHTMLZip(path("empty")).has_value());
    EXPECT_FALSE(OVUtilities::isHTMLFileMapAvailable(path("empty")));
}

TEST_F(WebResources, ServerStylesheetReplacesTheShippedOneForItsGeneration)
{
    const QString secondGeneration = OVPathUtilities::orvantaSystemFilesFolderPath() + "/toc.xsl";
    const QString firstGeneration = OVPathUtilities::orvantaResourcesFolderPath() + "/htmlzip/toc.xsl";
    const QUrl shipped = QUrl::fromLocalFile(resourcesPath() + "/toc.xsl");

    preferences()->setIsOAuthEnabled(true);
    EXPECT_EQ(OVPreferencesUtilities::htmlZipStyleURLForResource("toc", "xsl"), shipped);
    writeFile(firstGeneration, "<first/>");
    // With OAuth on, the file in the htmlzip folder is passed over and the shipped one still
    // answers.
    EXPECT_EQ(OVPreferencesUtilities::htmlZipStyleURLForResource("toc", "xsl"), shipped);
    writeFile(secondGeneration, "<second/>");
    EXPECT_EQ(OVPreferencesUtilities::htmlZipStyleURLForResource("toc", "xsl"), QUrl::fromLocalFile(secondGeneration));
    // Both server files exist by now, so the setting alone decides which is returned.
    preferences()->setIsOAuthEnabled(false);
    EXPECT_EQ(OVPreferencesUtilities::htmlZipStyleURLForResource("toc", "xsl"), QUrl::fromLocalFile(firstGeneration));
    // A name with a path in it gets an empty URL, not the shipped fallback.
    EXPECT_TRUE(OVPreferencesUtilities::htmlZipStyleURLForResource("../toc", "xsl").isEmpty());
}
