// The sort and filter sheet of the document screens, tapped as a person would: sort rows and
// their direction, view-mode rows per module, the list or grid segments, in both themes.
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/sort/OVDocumentGridFilterViewController.h"
#include "documentation/screens/sort/OVDocumentsSortController.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVFilterCellView.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVSortObserver.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The sheet learns its module from this configurator alone. It overrides moduleKind and leaves the
// rest to the base, so the same sheet class can be opened for documentation, notices, memo or
// confirmation just by changing the kind passed to open().
class SortSheetConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    explicit SortSheetConfigurator(OVDocumentModuleKind kind) : m_kind(kind) {}
    OVDocumentModuleKind moduleKind() const override { return m_kind; }

private:
    OVDocumentModuleKind m_kind;
};

// Stands in for the grid as the receiver of the sheet's choices. Reports are appended in the order
// they arrive, so reports.at(n) belongs to the tap number n + 1 of a test. The third argument is
// not recorded.
struct SortSheetObserver : OVSortObserver
{
    struct Report
    {
        QString column;
        // 1 goes with the ascending icon and 2 with the descending one, as the direction test
        // below checks on the selected row.
        uint order;
    };
    QList<Report> reports;
    void sortDidChange(const QString &column, uint order, const QString &) override { reports.append({column, order}); }
};

class DocumentSortSheetTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Made first: its first use writes the shipped configuration over the defaults.
        OVPreferences::sharedInstance();
        OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
        // Two list entries make three rows, because the second map holds two keys. QVariantMap
        // iterates in key order, so "lastVersion.modifiedDate" comes before "priority": row 0 is
        // fileName, row 1 the modified date, row 2 the priority.
        defaults->setObject(QVariantList{QVariantMap{{QStringLiteral("fileName"), QStringLiteral("Name")}},
                                         QVariantMap{{QStringLiteral("lastVersion.modifiedDate"), QStringLiteral("Modified")},
                                                     {QStringLiteral("priority"), QStringLiteral("Priority")}}},
                            QStringLiteral("documentationSortFilter"));
        // Row numbers and mode numbers part ways here: row 3 of this list is mode 9, and row 0 of
        // the confirmation list below is mode 5. A sheet that stored the row instead of the mode
        // would fail the tests that tap those rows.
        defaults->setObject(QVariantList{0, 1, 2, 9}, QStringLiteral("documentationViewFilter"));
        defaults->setObject(QVariantList{5, 6, 7}, QStringLiteral("confirmationViewFilter"));
        OVPreferences::sharedInstance()->setDocumentationSortColumn(QStringLiteral("fileName"));
        sortController = std::make_unique<OVDocumentsSortController>();
    }
    // The sheet holds plain pointers to the sort controller and to the observer, so it has to go
    // first. The observer is a member declared after the sheet and would otherwise be destroyed
    // before it.
    void TearDown() override
    {
        sheet.reset();
        sortController.reset();
        TestAppHomeFixture::TearDown();
    }
    // Opens the sheet for one module and waits until the first row has a cell. The result of the
    // wait is not checked, so a sheet that stays empty shows up in the caller's own assertions.
    // The fixture keeps ownership; the returned pointer is valid until the next open(), a
    // sheet.reset() or TearDown.
    OVDocumentGridFilterViewController *open(OVDocumentModuleKind kind)
    {
        sheet = std::make_unique<OVDocumentGridFilterViewController>(sortController.get(),
                                                                      std::make_shared<SortSheetConfigurator>(kind));
        sheet->setSortObserver(&observer);
        sheet->resize(540, 620);
        sheet->show();
        TestWait::until([this] { return sheet->tableView()->cellForRowAtIndexPath(OVIndexPath(0, 0)); }, 5000);
        return sheet.get();
    }
    // Returns null both when the row has no cell and when the cell is of another type, since
    // qobject_cast passes null through. Assert the result once before reading properties from it.
    OVFilterCellView *cell(int section, int row) const
    {
        return qobject_cast<OVFilterCellView *>(sheet->tableView()->cellForRowAtIndexPath(OVIndexPath(section, row)));
    }
    // Sends a press and a release straight to the widget. sendEvent delivers before it returns,
    // which is why the events can live on the stack and why the caller can check the result
    // without waiting. The release carries no held buttons, as Qt reports it for a real mouse.
    static void tap(QWidget *widget, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }

    std::unique_ptr<OVDocumentsSortController> sortController;
    std::unique_ptr<OVDocumentGridFilterViewController> sheet;
    SortSheetObserver observer;
};

TEST_F(DocumentSortSheetTest, EveryConfiguredColumnIsOneRowWithItsOwnKey)
{
    // The controller's title and the sheet's section name are two different texts: "Documents"
    // here, "documents" in the section below. They are compared separately on purpose of case.
    EXPECT_EQ(sortController->title(), QStringLiteral("Sort Documents by"));
    EXPECT_EQ(sortController->sortColums(),
              (QStringList{QStringLiteral("fileName"), QStringLiteral("lastVersion.modifiedDate"), QStringLiteral("priority")}));
    EXPECT_EQ(sortController->sortColumNames(), (QStringList{QStringLiteral("Name"), QStringLiteral("Modified"), QStringLiteral("Priority")}));
    open(OVDocumentModuleKind::documentation);
    ASSERT_EQ(sheet->sections().size(), 2);
    EXPECT_EQ(sheet->sections().at(0).name, QStringLiteral("Sort documents by"));
    EXPECT_EQ(sheet->tableView()->numberOfRowsInSection(0), 3);

    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(0, 2));
    ASSERT_EQ(observer.reports.size(), 1);
    EXPECT_EQ(observer.reports.at(0).column, QStringLiteral("priority"));

    // The key is removed after the controller was made and used, yet both lists must be empty
    // afterwards. The controller therefore has to read the defaults when asked and may not keep
    // the columns from an earlier call.
    OVUserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("documentationSortFilter"));
    EXPECT_TRUE(sortController->sortColums().isEmpty());
    EXPECT_TRUE(sortController->sortColumNames().isEmpty());
}

TEST_F(DocumentSortSheetTest, TheSelectedRowFlipsItsDirectionAndAnotherRowKeepsTheStartingOne)
{
    // Set before the sheet opens, so that the selected row starts as ascending and the first tap
    // has a known direction to turn.
    sortController->sortState()->setSortOrder(1);
    open(OVDocumentModuleKind::documentation);
    EXPECT_EQ(sheet->selection(), (QList<int>{0, 0}));
    ASSERT_TRUE(cell(0, 0));
    EXPECT_EQ(cell(0, 0)->property("ovSortImageName").toString(), QStringLiteral("ascendingIcon"));
    EXPECT_EQ(cell(0, 0)->property("ovCheckmarkName").toString(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(cell(0, 1)->property("ovCheckmarkName").toString(), QStringLiteral("circlebadge"));

    // Three taps on the selected row alternate: it starts at 1, so the reports read 2, 1, 2 and
    // the row ends with the descending icon.
    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    ASSERT_EQ(observer.reports.size(), 3);
    EXPECT_EQ(observer.reports.at(0).order, 2u);
    EXPECT_EQ(observer.reports.at(1).order, 1u);
    EXPECT_EQ(observer.reports.at(2).order, 2u);
    EXPECT_EQ(cell(0, 0)->property("ovSortImageName").toString(), QStringLiteral("descendingIcon"));

    // The sheet's own order stands at 2 now, but the newly chosen row reports 1. That is the order
    // still held by the controller's sort state, which none of the taps has changed. The row left
    // behind loses its direction icon.
    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(0, 1));
    ASSERT_EQ(observer.reports.size(), 4);
    EXPECT_EQ(observer.reports.at(3).column, QStringLiteral("lastVersion.modifiedDate"));
    EXPECT_EQ(observer.reports.at(3).order, 1u);
    EXPECT_EQ(cell(0, 0)->property("ovSortImageName").toString(), QString());
    // The sheet only reports: the controller's state is the grid's to change.
    EXPECT_EQ(sortController->sortState()->sortOrder(), 1u);
    EXPECT_EQ(sortController->sortState()->sortColumn(), QStringLiteral("fileName"));
}

TEST_F(DocumentSortSheetTest, EachModuleListsItsModesAndStoresItsOwnKey)
{
    struct Case
    {
        OVDocumentModuleKind kind;
        int rows;
        QString key;
    };
    // The last row is tapped for each module. With four rows that is row 3 and mode 9, with the
    // three confirmation rows it is row 2 and mode 7, so a row index stored by mistake would not
    // match either.
    const Case cases[] = {
        {OVDocumentModuleKind::documentation, 4, QStringLiteral("documentationLastViewMode")},
        {OVDocumentModuleKind::notices, 4, QStringLiteral("noticesLastViewMode")},
        {OVDocumentModuleKind::memo, 4, QStringLiteral("memoLastViewMode")},
        {OVDocumentModuleKind::confirmation, 3, QStringLiteral("confirmationLastViewMode")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        open(c.kind);
        ASSERT_EQ(sheet->tableView()->numberOfRowsInSection(1), c.rows);
        sheet->tableView()->tapRowAtIndexPath(OVIndexPath(1, c.rows - 1));
        const qint64 expected = c.kind == OVDocumentModuleKind::confirmation ? 7 : 9;
        EXPECT_EQ(OVUserDefaults::standardUserDefaults()->objectForKey(c.key).toLongLong(), expected);
        // value(1) yields 0 when the selection has no second entry. The expected rows here are 2
        // and 3, so a selection that is too short fails the comparison instead of stopping the
        // test.
        EXPECT_EQ(sheet->selection().value(1), c.rows - 1);
    }
    // The other modules' keys were written by their own sheets only.
    EXPECT_EQ(OVPreferences::sharedInstance()->documentationLastViewMode(), 9);
}

TEST_F(DocumentSortSheetTest, EqualTitlesStillStoreTheModeOfTheTappedRow)
{
    // An operator dictionary without the view titles leaves all three confirmation titles empty.
    OVUserDefaults::standardUserDefaults()->setObject(QVariantMap{{QStringLiteral("confirmButtonTitle"), QStringLiteral("Read")}},
                                                      QStringLiteral("confirmationTextDictionary"));
    // Mode 6 is the second entry of the list 5, 6, 7, hence the selection {0, 1} below. The taps
    // on rows 0 and 2 must then store 5 and 7, which a lookup by the three equal titles could not
    // tell apart.
    OVPreferences::sharedInstance()->setConfirmationLastViewMode(6);
    open(OVDocumentModuleKind::confirmation);
    EXPECT_EQ(sheet->selection(), (QList<int>{0, 1}));
    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(1, 0));
    EXPECT_EQ(OVPreferences::sharedInstance()->confirmationLastViewMode(), 5);
    sheet->tableView()->tapRowAtIndexPath(OVIndexPath(1, 2));
    EXPECT_EQ(OVPreferences::sharedInstance()->confirmationLastViewMode(), 7);
    // By title alone the first mode of the fixed order wins.
    EXPECT_EQ(OVDocumentGridFilterViewController::viewModeForTitle(QString()), 6u);
    // A title that matches no mode falls back to mode 1.
    EXPECT_EQ(OVDocumentGridFilterViewController::viewModeForTitle(QStringLiteral("no such mode")), 1u);
}

TEST_F(DocumentSortSheetTest, InitialRowsFollowTheStoredColumnAndMode)
{
    // Both stored values sit at index 2 of their lists: "priority" is the third column, and mode 2
    // is the third entry of 0, 1, 2, 9. The sheet has to translate a key and a mode into rows.
    OVPreferences::sharedInstance()->setDocumentationSortColumn(QStringLiteral("priority"));
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(2);
    open(OVDocumentModuleKind::documentation);
    EXPECT_EQ(sheet->selection(), (QList<int>{2, 2}));
    sheet.reset();

    // A stored column that is no row selects the first; without a stored column both start at 0.
    OVPreferences::sharedInstance()->setDocumentationSortColumn(QStringLiteral("gone"));
    open(OVDocumentModuleKind::documentation);
    EXPECT_EQ(sheet->selection(), (QList<int>{0, 2}));
    sheet.reset();
    // Mode 2 is still stored at this point. Removing the column key alone brings the mode section
    // back to row 0 as well, unlike the unknown column above, which kept row 2 there.
    OVUserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("documentationSortColumn"));
    open(OVDocumentModuleKind::documentation);
    EXPECT_EQ(sheet->selection(), (QList<int>{0, 0}));
}

TEST_F(DocumentSortSheetTest, SymbolStoresGridAndListStoresList)
{
    // The lower-case spelling does not count as the grid: segment 0, the list, is selected. The
    // sheet itself stores "Grid" with a capital, and that value selects segment 1 when the sheet
    // is opened again at the end.
    OVPreferences::sharedInstance()->setDocumentationViewColumn(QStringLiteral("grid"));
    open(OVDocumentModuleKind::documentation);
    OVSegmentedControl *control = sheet->segmentedControl();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    EXPECT_FALSE(control->imageForSegmentAtIndex(1).isNull());
    EXPECT_GE(control->height(), 44);
    tap(control, control->segmentRect(1).center().toPoint());
    EXPECT_EQ(OVPreferences::sharedInstance()->documentationViewColumn(), QStringLiteral("Grid"));
    // The layout choice is written at once to both the preference and the controller's state,
    // whereas a tapped sort row is only reported to the observer.
    EXPECT_EQ(sortController->sortState()->viewColumn(), QStringLiteral("Grid"));
    tap(control, control->segmentRect(0).center().toPoint());
    EXPECT_EQ(OVPreferences::sharedInstance()->documentationViewColumn(), QStringLiteral("List"));
    sheet.reset();
    OVPreferences::sharedInstance()->setDocumentationViewColumn(QStringLiteral("Grid"));
    open(OVDocumentModuleKind::documentation);
    EXPECT_EQ(sheet->segmentedControl()->selectedSegmentIndex(), 1);
}

TEST_F(DocumentSortSheetTest, ScreenshotsInBothThemesWithRowsOfTappableHeight)
{
    // The pictures go to the folder named by the environment variable if it is set, otherwise to a
    // folder in the test's own home.
    const QString folder = qEnvironmentVariable("DOCUMENTATION_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    open(OVDocumentModuleKind::documentation);
    // Each pass measures and grabs first and switches the theme last, so the file name taken from
    // isDayMode() belongs to the picture just made. The short wait at the top lets the sheet
    // repaint after the previous switch.
    for (int theme = 0; theme < 2; ++theme) {
        TestWait::processEventsFor(50);
        for (int row = 0; row < 3; ++row)
            EXPECT_GE(cell(0, row)->height(), 44);
        const QImage image = sheet->grab().toImage();
        EXPECT_TRUE(image.save(QStringLiteral("%1/sort-sheet-%2.png").arg(folder, themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night"))));
        themes->nextTheme();
    }
}

} // namespace
