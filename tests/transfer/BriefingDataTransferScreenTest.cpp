// "Select source OFP" and the validation page it opens: the versions listed, the copy of the data,
// the hand-over of the ARINC document map and the validation table to the real page (offscreen
// web engine), Done closing the sheet, and both themes painted.

#include "briefings/BriefingSectionFixture.h"

#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincTopic.h"
#include "support/TestPaths.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "transfer/devices/screens/OVBriefingDataTransferMenuItems.h"
#include "transfer/devices/screens/OVTransferBriefingDataViewController.h"
#include "transfer/devices/screens/OVTransferBriefingDataWebFormController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// A tap on a row of the list, as a person makes it.
void transferScreenTapRow(QListWidget *list, int row)
{
    // visualItemRect answers in viewport coordinates, so the events go to the viewport and not to
    // the list itself. The row must exist, since its item is used unchecked.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    const QPointF global = list->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    // On release the left button is the one that changed, but it no longer counts as held, hence
    // NoButton where the press has LeftButton. sendEvent delivers at once, so callers can check
    // the result straight after the tap.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
}

} // namespace

// Sets up one flight with a source, a target and a merged version, plus a briefing of another
// flight, and opens the transfer sheet on the target.
class BriefingDataTransferScreenTest : public BriefingSectionFixture
{
protected:
    void SetUp() override
    {
        BriefingSectionFixture::SetUp();
        // The shared persistency is pointed at the fixture's own store, so code that goes through
        // the singleton sees the same objects as the test.
        OVPersistency::sharedPersistency()->setPersistentStoreCoordinator(coordinator);
        OVPersistency::sharedPersistency()->setManagedObjectContext(context.get());
        QList<Doc> docs = standardDocs();
        // The umlaut in the topic makes the document map carry a non-ASCII key, which shows
        // whether it reaches the page as UTF-8.
        docs << Doc{QStringLiteral("D7"), QStringLiteral("application/xml"), QStringLiteral("ofpdata.xml"), QStringLiteral("Data"),
                    QString::fromUtf8("NOTAM_DATEN_Ü")};
        definition = expandedDefinition();
        // The block values differ, 12000 here and 0 in the target, so finding 12000 in the target
        // afterwards proves the copy.
        source = version(QStringLiteral("OLD1"), docs, "<ofp><fuel><block>12000</block></fuel></ofp>", QStringLiteral("Version 1"));
        target = version(QStringLiteral("NEW1"), docs, "<ofp><fuel><block>0</block></fuel></ofp>", QStringLiteral("Version 2"));
        // Shares the flight's description but is merged into the target, so the list must leave it
        // out.
        Briefing *merged = version(QStringLiteral("MRG1"), docs, "<ofp/>", QStringLiteral("Merged"));
        merged->setMergedBriefing(target);
        Briefing *other = version(QStringLiteral("OTH1"), docs, "<ofp/>", QStringLiteral("Other flight"));
        // Replaces the B-1 that version() gave it. It also gets no description, so it must not be
        // offered as a source.
        other->setOvID(QStringLiteral("B-2"));
        description = BriefingDescription::insertNewObjectInContext(context.get());
        description->setOvID(QStringLiteral("D-1"));
        for (Briefing *b : {source, target, merged})
            b->setBriefingDescription(description);
        description->setCurrentBriefing(target);
        // A fatal failure here keeps the test body from running on a half-built store.
        ASSERT_TRUE(context->save());
    }
    void TearDown() override
    {
        // The singleton holds the fixture's context, so it is detached before the base class tears
        // down.
        OVPersistency::sharedPersistency()->setManagedObjectContext(nullptr);
        BriefingSectionFixture::TearDown();
    }

    // Builds a briefing both as a flight folder and as a stored package with the same files. The
    // hash must differ between calls to keep the versions apart.
    Briefing *version(const QString &hash, const QList<Doc> &docs, const QByteArray &data, const QString &name)
    {
        QMap<QString, QByteArray> files = standardFiles();
        // Inserting into the map replaces a standard file of the same name, so these entries win
        // over standardFiles().
        files.insert(QStringLiteral("eff.xml"), effXml(docs));
        files.insert(QStringLiteral("ofpdata.xml"), data);
        // The transfer table names the one value to copy, /ofp/fuel/block in ofpdata.xml.
        files.insert(QStringLiteral("dataTransferTable.xml"), R"(<DataTransfer><Document file="ofpdata.xml"><V>/ofp/fuel/block</V></Document></DataTransfer>)");
        // The configuration names table.xml as the validation table. Its text, umlauts included,
        // is what the page must later hold.
        files.insert(QStringLiteral("briefing.js"), R"(var ovConfiguration = { validationDataTableFileTemplate: "table.xml" };)");
        files.insert(QStringLiteral("table.xml"), QString::fromUtf8("<table><row>Kraftstoff ÄÖÜ</row></table>").toUtf8());
        files.insert(QStringLiteral("dataValidation.js"), "function isComplete() { return true; }");
        Briefing *b = briefingWithSections(hash, definition, files);
        // The stored package the flight folder was verified from.
        EXPECT_TRUE(writePackage(BriefingPackage::localPath(b), packageParts(files)));
        b->setOvID(QStringLiteral("B-1"));
        b->setDisplayName(name);
        return b;
    }

    static void useTheme(bool day)
    {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        // Without a current theme the comparison below would say nothing useful, so the default is
        // chosen first.
        if (!themes->currentTheme())
            themes->switchToDefaultTheme();
        // Steps on only when the wanted theme is not showing. With night showing and day true,
        // false != true steps once; with day false, false != false leaves it alone. One step is
        // taken to reach the other theme.
        if ((themes->currentTheme() == themes->dayTheme()) != day)
            themes->nextTheme();
    }
    // Opens the sheet the way the briefing list's action does.
    OVTransferBriefingDataViewController *open(QDialog **sheet)
    {
        presenter = std::make_unique<QWidget>();
        presenter->resize(900, 700);
        presenter->show();
        const OVMenuItemList items = OVBriefingDataTransferMenuItems::menuItemsForBriefing(target);
        // Non-fatal checks, because the fatal ones cannot be used in a function that returns a
        // value. Callers must therefore test the returned pointer, and should start with a null
        // sheet, since an empty menu leaves it unwritten.
        EXPECT_EQ(items.size(), 1);
        if (items.isEmpty())
            return nullptr;
        EXPECT_EQ(items.first()->title(), QStringLiteral("Copy data from other OFP version"));
        *sheet = OVBriefingDataTransferMenuItems::performMenuItem(*items.first(), target, presenter.get());
        EXPECT_TRUE(*sheet);
        return *sheet ? (*sheet)->findChild<OVTransferBriefingDataViewController *>() : nullptr;
    }
    static QStringList rowTexts(QListWidget *list)
    {
        QStringList texts;
        // Keeps the first line of each row, so "Version 1" followed by a line break and details
        // gives just "Version 1".
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text().section(QLatin1Char('\n'), 0, 0);
        return texts;
    }
    QString shotPath(const QString &name)
    {
        QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            folder = appHome().path(QStringLiteral("shots"));
        // Saving an image does not create missing folders, so the folder is made first.
        QDir().mkpath(folder);
        return QDir(folder).filePath(name);
    }

    BriefingDefinition *definition = nullptr;
    Briefing *source = nullptr;
    Briefing *target = nullptr;
    BriefingDescription *description = nullptr;
    // Kept in the fixture so that the widget given as the sheet's presenter is still there after
    // open() returns.
    std::unique_ptr<QWidget> presenter;
};

TEST_F(BriefingDataTransferScreenTest, OtherVersionsAreListedAndTheDataIsCopied)
{
    QDialog *sheet = nullptr;
    OVTransferBriefingDataViewController *screen = open(&sheet);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Select source OFP"));
    ASSERT_TRUE(OVTransferBriefingDataViewController::validationTableScript(target));
    // The summary line, then only the other unmerged version of this flight.
    QListWidget *list = screen->tableView();
    EXPECT_EQ(rowTexts(list), (QStringList{QStringLiteral("Version 2"), QStringLiteral("Version 1")}));
    // Done stays off until a source is chosen.
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    // The summary changes nothing.
    transferScreenTapRow(list, 0);
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    EXPECT_FALSE(screen->sourceBriefing());

    transferScreenTapRow(list, 1);
    EXPECT_EQ(screen->sourceBriefing(), source);
    ASSERT_TRUE(screen->doneButton()->isEnabled());
    screen->doneButton()->click();
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    // The data copied into the target's working copy.
    const QByteArray data = FixtureBuilders::readFile(QDir(BriefingPackage::temporaryFolderPath(target)).filePath(QStringLiteral("ofpdata.xml")));
    // The target's own file held 0, so this value can only have come from the source.
    EXPECT_TRUE(data.contains("12000")) << data.constData();

    // The app's own validation page opens (the package brings none) and gets the map and the
    // table, both as UTF-8.
    OVTransferBriefingDataWebFormController *page = screen->webFormViewController();
    ASSERT_TRUE(page);
    EXPECT_EQ(screen->navigationController()->topViewController(), page);
    EXPECT_EQ(QFileInfo(page->url().toLocalFile()).fileName(), QStringLiteral("updateBriefingValidation.html"));
    const QString shipped = QDir(TestPaths::sourceRoot()).filePath(QStringLiteral("resources/updateBriefingValidation.html"));
    // Compared byte for byte with the shipped resource, so a page of the same name with other
    // content would fail.
    EXPECT_EQ(FixtureBuilders::readFile(page->url().toLocalFile()), FixtureBuilders::readFile(shipped));
    QVariant recorded;
    // The page loads in its own time, so it is asked repeatedly for up to 30 seconds. Until the
    // map is set, the inner stringify gives undefined and the array reads [null,...; once set, the
    // text starts with ["{ and the wait ends.
    ASSERT_TRUE(TestWait::until([&] {
        recorded = TestScreens::evaluateInPage(page->webView(),
                                               QStringLiteral("JSON.stringify([JSON.stringify(window.orvantaDocumentMap), window.orvantaValidationTable])"), 2000);
        return recorded.toString().startsWith(QLatin1String("[\"{"));
    }, 30000)) << recorded.toString().toStdString();
    // The answer is encoded twice: the outer array is decoded first, then its first string again
    // as the map object.
    const QJsonArray call = QJsonDocument::fromJson(recorded.toString().toUtf8()).array();
    ASSERT_EQ(call.size(), 2);
    const QJsonObject map = QJsonDocument::fromJson(call[0].toString().toUtf8()).object();
    // The map leads from a document's topic to its file name.
    EXPECT_EQ(map.value(QString::fromUtf8("NOTAM_DATEN_Ü")).toString(), QStringLiteral("ofpdata.xml"));
    EXPECT_EQ(call[1].toString(), QString::fromUtf8("<table><row>Kraftstoff ÄÖÜ</row></table>"));

    for (bool day : {true, false}) {
        useTheme(day);
        // Gives the page time to repaint in the new theme before it is grabbed.
        TestWait::processEventsFor(300);
        ASSERT_TRUE(sheet->grab().toImage().save(shotPath(QStringLiteral("briefing-data-transfer-page-%1.png").arg(day ? "day" : "night"))));
    }

    // Done closes the whole sheet.
    QPointer<QDialog> guarded(sheet);
    // The guarded pointer turns null if the dialog is deleted, so the wait accepts a hidden sheet
    // as well as a destroyed one.
    page->doneButton()->click();
    EXPECT_TRUE(TestWait::until([&] { return !guarded || !guarded->isVisible(); }, 3000));
}

// A synchronisation or a sign-out deletes the briefing's description while the sheet is open: the
// sheet then holds none and its list is empty, with nothing read from the deleted description.
TEST_F(BriefingDataTransferScreenTest, ADescriptionDeletedWhileTheSheetIsOpenLeavesItEmpty)
{
    QDialog *sheet = nullptr;
    OVTransferBriefingDataViewController *screen = open(&sheet);
    ASSERT_TRUE(screen);
    // Shows that the sheet did hold the description beforehand, so the null afterwards comes from
    // the deletion.
    ASSERT_EQ(screen->briefingDescription(), description);
    context->deleteObject(description);
    ASSERT_TRUE(context->save());
    EXPECT_EQ(screen->briefingDescription(), nullptr);
    screen->reloadData();
    // The summary row remains even without a description, only with no text.
    ASSERT_GE(screen->tableView()->count(), 1);
    EXPECT_TRUE(screen->tableView()->item(0)->text().isEmpty()) << screen->tableView()->item(0)->text().toStdString();
    sheet->close();
}

TEST_F(BriefingDataTransferScreenTest, ListInBothThemesAndCancel)
{
    QDialog *sheet = nullptr;
    OVTransferBriefingDataViewController *screen = open(&sheet);
    ASSERT_TRUE(screen);
    QListWidget *list = screen->tableView();
    // Choosing a source first means the pictures show a picked row, and Cancel is tried with a
    // choice already made.
    transferScreenTapRow(list, 1);
    for (bool day : {true, false}) {
        useTheme(day);
        TestWait::processEventsFor(100);
        const QImage image = sheet->grab().toImage();
        ASSERT_TRUE(image.save(shotPath(QStringLiteral("briefing-data-transfer-list-%1.png").arg(day ? "day" : "night"))));
        // The rows are painted in the theme's ink: dark on day, light at night.
        const QImage rows = list->viewport()->grab().toImage();
        // Counts pixels near the ink's end of the 0 to 255 lightness scale, looking at every
        // second one in both directions. Each match adds one, and more than 20 are needed, so a
        // few stray pixels do not pass for text.
        int inked = 0;
        for (int y = 0; y < rows.height(); y += 2)
            for (int x = 0; x < rows.width(); x += 2) {
                const int lightness = QColor(rows.pixel(x, y)).lightness();
                inked += day ? lightness < 60 : lightness > 200;
            }
        EXPECT_GT(inked, 20) << (day ? "day" : "night");
        // So are the bar's buttons.
        const QImage cancel = screen->cancelButton()->grab().toImage();
        // The button is much smaller than the list, so every pixel is looked at, and the limits
        // are a little wider.
        int buttonInk = 0;
        for (int y = 0; y < cancel.height(); ++y)
            for (int x = 0; x < cancel.width(); ++x) {
                const int lightness = QColor(cancel.pixel(x, y)).lightness();
                buttonInk += day ? lightness < 80 : lightness > 180;
            }
        EXPECT_GT(buttonInk, 10) << (day ? "day" : "night");
    }
    // A failed transfer shows its error after the sheet closed; here Cancel just closes it.
    QPointer<QDialog> guarded(sheet);
    screen->cancelButton()->click();
    EXPECT_TRUE(TestWait::until([&] { return !guarded || !guarded->isVisible(); }, 3000));
}
