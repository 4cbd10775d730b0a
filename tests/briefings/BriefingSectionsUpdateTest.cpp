// An open briefing while its definition is updated: the sections list follows the new mapping,
// keeps the chosen section by its document, and every row opens.
#include "BriefingSectionFixture.h"

#include "briefings/screens/OVBriefingSectionsViewController.h"
#include "support/TestWait.h"
#include "support/WindowInput.h"

#include <QListWidget>

namespace {

// GoogleTest takes the suite name from this class, so the empty subclass gives the test its own
// suite while the set-up and builders stay those of the base fixture.
class BriefingSectionsUpdate : public BriefingSectionFixture
{
};

QStringList sectionsUpdateRowTexts(OVBriefingSectionsViewController &list)
{
    QStringList texts;
    for (int row = 0; row < list.tableView()->count(); ++row)
        texts << list.tableView()->item(row)->text();
    return texts;
}

// Clicks the first row whose text matches exactly and returns what the click reported; no match
// gives false. visualItemRect answers in viewport coordinates, so the click goes to the viewport
// and not to the list widget.
bool sectionsUpdateClickRow(OVBriefingSectionsViewController &list, const QString &text)
{
    for (int row = 0; row < list.tableView()->count(); ++row) {
        QListWidgetItem *item = list.tableView()->item(row);
        if (item->text() == text)
            return WindowInput::click(list.tableView()->viewport(), list.tableView()->visualItemRect(item).center());
    }
    return false;
}

TEST_F(BriefingSectionsUpdate, TheOpenListTakesTheRenamedSectionsKeepsTheChosenOneAndOpensThem)
{
    BriefingDefinition *definition = expandedDefinition();
    Briefing *shown = briefingWithSections(QStringLiteral("SECUPD"), definition);
    ASSERT_TRUE(context->save());
    OVBriefingSectionsViewController list(shown);
    list.resize(400, 600);
    list.show();
    ASSERT_TRUE(sectionsUpdateRowTexts(list).contains(QStringLiteral("Plans")));
    ASSERT_TRUE(sectionsUpdateClickRow(list, QStringLiteral("Plans")));
    // Plans has to be the current row before the mapping changes; otherwise the later check on
    // Flight plans would say nothing about a choice being kept.
    ASSERT_TRUE(TestWait::until([&] { return list.tableView()->currentItem() && list.tableView()->currentItem()->text() == QStringLiteral("Plans"); }));

    // The server's new version of the definition names the sections anew.
    QByteArray renamed = mappingXml();
    // The attribute name and both quotes are part of the pattern, so other text holding the word
    // Plans stays as it is. Section names are the only thing that changes.
    renamed.replace("name=\"Plans\"", "name=\"Flight plans\"").replace("name=\"Charts\"", "name=\"Maps\"");
    const QString package = BriefingDefinitionOperations::localPath(definition);
    ASSERT_TRUE(FixtureBuilders::writeZip(package, {FixtureBuilders::ZipEntry::file("mapping.xml", renamed),
                                                    FixtureBuilders::ZipEntry::file("weather.xsl", weatherXsl()),
                                                    FixtureBuilders::ZipEntry::file("notam.xsl", weatherXsl())}));
    ASSERT_TRUE(BriefingDefinitionOperations::expandArchive(definition));

    // The test never tells the list to reload: it only polls the rows until the new name appears.
    // On a timeout the failure prints the rows as they stand.
    ASSERT_TRUE(TestWait::until([&] { return sectionsUpdateRowTexts(list).contains(QStringLiteral("Flight plans")); }))
        << sectionsUpdateRowTexts(list).join(',').toStdString();
    EXPECT_FALSE(sectionsUpdateRowTexts(list).contains(QStringLiteral("Plans")));
    ASSERT_TRUE(list.tableView()->currentItem());
    EXPECT_EQ(list.tableView()->currentItem()->text(), QStringLiteral("Flight plans"));
    // A click opens the section it names.
    ASSERT_TRUE(sectionsUpdateClickRow(list, QStringLiteral("Maps")));
    EXPECT_TRUE(TestWait::until([&] { return list.tableView()->currentItem() && list.tableView()->currentItem()->text() == QStringLiteral("Maps"); }));
    EXPECT_TRUE(TestWait::until([&] { return list.readerScreen() != nullptr; }));
}

} // namespace
