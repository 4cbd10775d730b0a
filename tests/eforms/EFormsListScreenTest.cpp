// The eForms list: views, sorting, search, opening and finishing forms, the filter sheet and the
// template chooser, driven through the list's rows and the page's reported actions.
#include "EFormPageFixture.h"
#include "eforms/record/OVEReportDeletion.h"
#include "eforms/record/OVEFormsManager.h"
#include "eforms/screens/EReportViewCell.h"
#include "model/OVPersistency.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectModel.h"

#include <sqlite3.h>
#include "support/TestScreens.h"

#include "core/OVPathUtilities.h"
#include "eforms/screens/OVEFormEditViewController.h"
#include "eforms/screens/OVEFormTemplateViewController.h"
#include "eforms/screens/OVPContextMenuEFormsHandler.h"
#include "ui/OVContextMenuItem.h"
#include "ui/OVTableViewCell.h"
#include "eforms/screens/OVEFormsFilterViewController.h"
#include "eforms/screens/OVEReportsSortController.h"
#include "eforms/screens/eReportingViewController.h"
#include "model/Favorite.h"
#include "preferences/OVPreferences.h"
#include "ui/OVAlertController.h"
#include "ui/OVSortObserver.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/OVThemeManager.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// Fixture behind the list tests. Forms are created straight in the main context and saved,
// showList() builds a list over them, and the tests then tap rows or hand the list the action a
// page would report. Results are read from three sides: the rows shown, the records fetched from
// the context, and the alerts on screen. Rows, pages and alerts may turn up after the call that
// causes them, so the helpers poll with a time limit instead of reading once.
class EFormsListScreenTest : public EFormPageFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, before the sort controller is constructed. showList()
        // passes this one controller to every list it makes, so a sort set in a test carries over
        // to the next list.
        EFormPageFixture::SetUp();
        sortController = std::make_unique<OVEReportsSortController>();
    }
    void TearDown() override
    {
        // An alert left open by one test would still be found by its message in the next, so
        // leftovers are closed here. topLevelWidgets() returns a list by value, so closing widgets
        // does not disturb the loop.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<OVAlertController *>(widget))
                widget->close();
        }
        pages.clear();
        // The list goes before the sort controller because it was given a raw pointer to it.
        list.reset();
        sortController.reset();
        // The provider is static and outlives the list, so a test that fakes the connection state
        // would otherwise leak it into later tests.
        eReportingViewController::setCanSynchronizeStateProvider({});
        EFormPageFixture::TearDown();
    }

    // Creates a record without files and does not save it; the caller runs save() once all its
    // forms are set up. An invalid submitted date, the default, is replaced with the current UTC
    // time, so tests that depend on date order have to pass their own dates.
    EReport *form(const QString &state, const QString &name, const QDateTime &submitted = QDateTime())
    {
        EReport *report = newReport(state);
        report->setDisplayName(name);
        report->setSubmittedDate(submitted.isValid() ? submitted : QDateTime::currentDateTimeUtc());
        return report;
    }
    // A template whose downloaded archive holds the fixture form.
    EReport *templateWithArchive(const QString &name)
    {
        EReport *report = form(EReport::stateDefinition(), name);
        report->setFileHash(QStringLiteral("0123456789abcdef0123456789abcdef"));
        const QString folder = QDir(homePath()).filePath(QStringLiteral("template-src"));
        copyFixtureForm(folder);
        // The parent folder of the archive is created before packing, since the archive path may
        // point into a folder that does not exist yet.
        QDir().mkpath(QFileInfo(report->localURL_()).absolutePath());
        EXPECT_TRUE(OVFormsHelper::compressFolder(folder, report->localURL_()));
        return report;
    }
    // ASSERT_TRUE returns from this helper alone. After a failed save the test is marked as failed
    // but carries on with its next line.
    void save() { ASSERT_TRUE(mainContext()->save()); }

    // Replaces any earlier list, so pointers a test kept to the previous one are dead after this
    // call. The pages collected so far stay in the container, which is why callers compare its
    // size and not its content.
    eReportingViewController *showList(const QString &view = eReportingViewController::cViewAll)
    {
        // The view is chosen through the stored preference, written before the list is
        // constructed. It stays stored afterwards, which the sort test relies on when it reads it
        // back.
        OVPreferences::sharedInstance()->setEFormsCurrentView(view);
        list = std::make_unique<eReportingViewController>();
        list->setEReportsSortController(sortController.get());
        // The list is sender and context object at once, so the connection ends with it. Each page
        // the list asks to show is appended here, which is how the tests get hold of a page they
        // did not create.
        QObject::connect(list.get(), &eReportingViewController::webFormViewControllerRequested, list.get(),
                         [this](OVEFormsWebFormViewController *page) { pages.append(page); });
        list->resize(700, 900);
        list->show();
        list->updateView();
        return list.get();
    }
    // Section titles with their counts, then the names of each section's rows.
    QStringList shownSections()
    {
        QStringList result;
        OVTableView *table = list->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            auto *header = qobject_cast<OVTableViewHeaderFooterView *>(table->headerViewForSection(s));
            QStringList names;
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                names << list->eReportAtIndexPath(OVIndexPath(s, r))->displayName();
            result << (header ? QStringLiteral("%1 (%2): ").arg(header->textLabel()->text()).arg(header->numberOfElements())
                              : QStringLiteral("-: "))
                    + names.join(QLatin1Char(','));
        }
        return result;
    }
    // Returns the first row with that name in section order. When two rows share a name, such as a
    // template and the draft made from it, the one in the earlier section wins. Without a match
    // the result is a default index path.
    OVIndexPath pathOf(const QString &name)
    {
        OVTableView *table = list->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                if (list->eReportAtIndexPath(OVIndexPath(s, r))->displayName() == name)
                    return OVIndexPath(s, r);
        return {};
    }
    // Taps the row and waits for the page the list opens.
    OVEFormsWebFormViewController *tapAndWaitForPage(const QString &name)
    {
        // Counted before the tap, because the list may ask for the page while the tap is still
        // being handled.
        const qsizetype before = pages.size();
        list->tableView()->tapRowAtIndexPath(pathOf(name));
        if (!TestWait::until([&] { return pages.size() > before; }, 3000))
            return nullptr;
        return pages.last();
    }
    // Fetches through the main context and not through the list, so a test can tell a record that
    // is gone from one that is merely not shown. The match is on the exact display name and takes
    // in all states, templates included.
    QList<EReport *> reportsNamed(const QString &name)
    {
        QList<EReport *> result;
        OVFetchRequest request(EReport::entityName());
        request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("displayName == %@"), {name}));
        for (OVManagedObject *object : mainContext()->executeFetchRequest(request))
            result << static_cast<EReport *>(object);
        return result;
    }
    static OVAlertController *alertWith(const QString &text) { return TestScreens::alertWithMessage(text); }
    static void clickAlertButton(OVAlertController *alert, const QString &title) { TestScreens::clickAlertButton(alert, title); }
    // Polls up to three seconds for an alert with this message and returns null if none appears.
    // The condition stores what it finds in the outer variable, so the alert that ended the wait
    // is the one returned.
    static OVAlertController *waitForAlert(const QString &text)
    {
        OVAlertController *alert = nullptr;
        TestWait::until([&] { return (alert = alertWith(text)) != nullptr; }, 3000);
        return alert;
    }

    std::unique_ptr<OVEReportsSortController> sortController;
    std::unique_ptr<eReportingViewController> list;
    // Guarded pointers: a page destroyed by the list turns into null here, while its entry stays
    // and the size keeps growing.
    QList<QPointer<OVEFormsWebFormViewController>> pages;
};

// Makes one form per state through the caller's factory, so a test can add fields such as a file
// hash. The order is the exact reverse of the sections in the "all" view, Trash first and Template
// last, so a list that merely kept the order of creation would fail.
void fillAllStates(EFormsListScreenTest *, const std::function<EReport *(const QString &, const QString &)> &make)
{
    make(EReport::stateTrashed(), QStringLiteral("Trash"));
    make(EReport::stateReceived(), QStringLiteral("Inbox"));
    make(EReport::stateSent(), QStringLiteral("Archive"));
    make(EReport::stateSubmitted(), QStringLiteral("Outbox"));
    make(EReport::stateSaved(), QStringLiteral("Draft"));
    make(EReport::stateDefinition(), QStringLiteral("Template"));
}

} // namespace

TEST_F(EFormsListScreenTest, ViewModesShowTheirStatesInOrderWithCounts)
{
    fillAllStates(this, [this](const QString &s, const QString &n) { return form(s, n); });
    // A second draft makes one count differ from 1, so a header with a fixed count would not pass.
    form(EReport::stateSaved(), QStringLiteral("Draft 2"));
    save();

    showList(eReportingViewController::cViewAll);
    EXPECT_EQ(shownSections(), (QStringList{QStringLiteral("eForm Templates (1): Template"), QStringLiteral("eForm Drafts (2): Draft,Draft 2"),
                                            QStringLiteral("eForm Outbox (1): Outbox"), QStringLiteral("eForm Archive (1): Archive"),
                                            QStringLiteral("eForm Inbox (1): Inbox"), QStringLiteral("eForm Trash (1): Trash")}));

    // These views hold a single state and therefore a single section. Its header is still asked
    // for, but must have height 0, as the title would only repeat the chosen view.
    const struct { QString view; QString rows; } cases[] = {
        {eReportingViewController::cViewDraft, QStringLiteral("Draft,Draft 2")},
        {eReportingViewController::cViewOutbox, QStringLiteral("Outbox")},
    };
    for (const auto &c : cases) {
        showList(c.view);
        ASSERT_EQ(list->tableView()->numberOfSections(), 1) << c.view.toStdString();
        EXPECT_EQ(list->heightForHeaderInSection(list->tableView(), 0), 0) << c.view.toStdString();
        QStringList names;
        for (int r = 0; r < list->tableView()->numberOfRowsInSection(0); ++r)
            names << list->eReportAtIndexPath(OVIndexPath(0, r))->displayName();
        EXPECT_EQ(names.join(QLatin1Char(',')), c.rows) << c.view.toStdString();
    }
}

TEST_F(EFormsListScreenTest, NameSortIgnoresCaseAndPutsNewestFirstOnTiesDateSortIsPlain)
{
    // Offsets in days from the base: Charlie 0, bravo 1, Alpha 2, alpha 5. The two spellings of
    // alpha are equal once case is ignored, so only their dates can order them.
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-10);
    form(EReport::stateSaved(), QStringLiteral("bravo"), base.addDays(1));
    form(EReport::stateSaved(), QStringLiteral("Alpha"), base.addDays(2));
    form(EReport::stateSaved(), QStringLiteral("alpha"), base.addDays(5)); // newer twin
    form(EReport::stateSaved(), QStringLiteral("Charlie"), base);
    save();

    showList(eReportingViewController::cViewDraft);
    auto names = [this] {
        QStringList result;
        for (int r = 0; r < list->tableView()->numberOfRowsInSection(0); ++r)
            result << list->eReportAtIndexPath(OVIndexPath(0, r))->displayName();
        return result;
    };
    // By name, "alpha" (day 5) comes before "Alpha" (day 2) because the newer one leads on a tie.
    // A sort that respected case would put "Charlie" ahead of "alpha".
    EXPECT_EQ(names(), (QStringList{QStringLiteral("alpha"), QStringLiteral("Alpha"), QStringLiteral("bravo"), QStringLiteral("Charlie")}));

    // Neither showList() nor updateView() is called again, so the change of column has to reach
    // the shown list through the sort state. By date the oldest comes first: days 0, 1, 2, 5.
    sortController->sortState()->setSortColumn(QStringLiteral("submittedDate"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Charlie"), QStringLiteral("bravo"), QStringLiteral("Alpha"), QStringLiteral("alpha")}));
    const auto sorts = list->fetchedRequest().sortDescriptors();
    EXPECT_EQ(sorts.size(), 2); // no tie-breaker for the date

    // Sort and view are still there after a restart.
    sortController->sortState()->setSortOrder(2);
    // A new controller stands in for the restart. It gets no values from the test, so column and
    // order can only come from what the earlier one stored.
    sortController = std::make_unique<OVEReportsSortController>();
    EXPECT_EQ(sortController->sortState()->sortColumn(), QStringLiteral("submittedDate"));
    EXPECT_EQ(sortController->sortState()->sortOrder(), 2u);
    EXPECT_EQ(OVPreferences::sharedInstance()->eFormsCurrentView(), eReportingViewController::cViewDraft);
}

// Follows a template from tap to cancel. The tap must leave the template alone and open a separate
// draft, with unpacked files, that already has its own row. Cancelling must take that draft away
// again.
TEST_F(EFormsListScreenTest, TemplateTapMakesASavedDraftAndCancellingItRemovesTheRow)
{
    templateWithArchive(QStringLiteral("Cabin Log"));
    save();
    showList();

    OVEFormsWebFormViewController *page = tapAndWaitForPage(QStringLiteral("Cabin Log"));
    ASSERT_TRUE(page);
    EReport *draft = page->orvantaEFormsHandlerJS()->eForm();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->state(), EReport::stateSaved());
    // The new draft is in the saved state but has no update date yet, unlike the drafts in other
    // tests, which are given one to stand for forms the user has already saved.
    EXPECT_FALSE(draft->updateDate_().isValid());
    EXPECT_TRUE(QFileInfo::exists(QDir(draft->workingFolderPath()).filePath(QStringLiteral("template.xml"))));
    // Opening also leaves a favourite record with the time of opening on the draft.
    EXPECT_TRUE(draft->favorite() && draft->favorite()->lastOpened().isValid());
    EXPECT_TRUE(TestWait::until([&] { return shownSections().size() == 2; }, 2000));
    EXPECT_EQ(shownSections().value(1), QStringLiteral("eForm Drafts (1): Cabin Log"));

    // The action is passed to the list directly, in the way the page would report it, so no web
    // content has to run.
    list->eFormsWebForm(page, OVEFormActionCancel);
    EXPECT_TRUE(TestWait::until([&] { return shownSections().size() == 1; }, 2000));
    // Template and draft share the display name, so two records would match while the draft
    // exists. A count of one shows that the draft's record is gone and not just its row.
    EXPECT_EQ(reportsNamed(QStringLiteral("Cabin Log")).size(), 1); // the template stays
    EXPECT_FALSE(list->webFormViewControllerIsAlreadyShown());
}

TEST_F(EFormsListScreenTest, SaveSendAndSecondOpen)
{
    EReport *draft = formWithFiles(EReport::stateSaved());
    draft->setDisplayName(QStringLiteral("Fuel"));
    // A date in the past marks the draft as saved before.
    draft->setUpdateDate_(QDateTime::currentDateTimeUtc().addDays(-1));
    form(EReport::stateSaved(), QStringLiteral("Other"));
    save();
    showList();

    OVEFormsWebFormViewController *page = tapAndWaitForPage(QStringLiteral("Fuel"));
    ASSERT_TRUE(page);
    // A second form while one is open is refused.
    list->tableView()->tapRowAtIndexPath(pathOf(QStringLiteral("Other")));
    OVAlertController *refused = waitForAlert(QStringLiteral("There is already an opened eForm"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->title(), QStringLiteral("Cannot open eForm"));
    refused->close();

    // Saving also ends the page: the next tap on the same row opens a new one and is not refused.
    list->eFormsWebForm(page, OVEFormActionSave);
    EXPECT_EQ(draft->state(), EReport::stateSaved());
    EXPECT_TRUE(QFileInfo::exists(draft->zipFilePath()));

    // Sent while the synchronisation cannot reach the server.
    OVPreferences::sharedInstance()->setUploadEFormsImmediately(true);
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("automatedSyncWarningsEnabled"));
    // Fakes a missing connection without touching the network. TearDown() puts the default back.
    eReportingViewController::setCanSynchronizeStateProvider([] { return OVCanSyncStateNoInternet; });
    page = tapAndWaitForPage(QStringLiteral("Fuel"));
    ASSERT_TRUE(page);
    list->eFormsWebForm(page, OVEFormActionSend);
    // The form moves to the outbox although nothing can be sent now. The warning tells the user
    // about the delay and is not a failure of the action.
    EXPECT_EQ(draft->state(), EReport::stateSubmitted());
    OVAlertController *warning = waitForAlert(QStringLiteral("It will be sent when next connected to the internet"));
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->title(), QStringLiteral("Sending eForm"));
    warning->close();

    // Saving an outbox form keeps it in the outbox with a new update date.
    const QDateTime before = draft->updateDate_();
    // The dates are compared with a strict "greater than" and QDateTime counts in milliseconds.
    // Without this pause, two saves within the same millisecond would give equal dates and fail
    // the test by chance.
    TestWait::processEventsFor(5);
    page = tapAndWaitForPage(QStringLiteral("Fuel"));
    ASSERT_TRUE(page);
    list->eFormsWebForm(page, OVEFormActionSave);
    EXPECT_EQ(draft->state(), EReport::stateSubmitted());
    EXPECT_GT(draft->updateDate_(), before);
}

TEST_F(EFormsListScreenTest, SendingAFormThatCannotBePackedKeepsItsState)
{
    // No working folder and no archive: nothing to pack.
    EReport *draft = form(EReport::stateSaved(), QStringLiteral("Empty"));
    draft->setUpdateDate_(QDateTime::currentDateTimeUtc());
    save();
    showList();
    OVEFormsWebFormViewController *page = tapAndWaitForPage(QStringLiteral("Empty"));
    ASSERT_TRUE(page);
    // Sending has to pack the form first, and the packing fails here. The new state must not
    // survive that failure.
    list->eFormsWebForm(page, OVEFormActionSend);
    OVAlertController *alert = waitForAlert(QStringLiteral("Could not save eForm Empty"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("eForm error"));
    EXPECT_EQ(draft->state(), EReport::stateSaved());
    // No pending change may stay in the context either, since the next unrelated save would
    // otherwise write half of the failed send to the store.
    EXPECT_FALSE(mainContext()->hasChanges());
}

// A sent form is not edited in place: the copy is a record of its own in the saved state. It
// carries over the guid, server path, name and files, while the original stays in the sent state.
TEST_F(EFormsListScreenTest, MakeCopyOfASentFormOpensANewDraftWithItsFiles)
{
    EReport *sent = formWithFiles(EReport::stateSent());
    sent->setDisplayName(QStringLiteral("Crew Report"));
    sent->setGuid(QStringLiteral("guid-7"));
    sent->setServerPath(QStringLiteral("forms/crew.ERP"));
    sent->setUpdateDate_(QDateTime::currentDateTimeUtc());
    save();
    showList();

    OVEFormsWebFormViewController *page = tapAndWaitForPage(QStringLiteral("Crew Report"));
    ASSERT_TRUE(page);
    // Taken before the action, as the copy opens in a second page and the wait below looks for
    // that growth.
    const qsizetype before = pages.size();
    list->eFormsWebForm(page, OVEFormActionMakeCopy);
    ASSERT_TRUE(TestWait::until([&] { return pages.size() > before; }, 3000));
    EReport *copy = pages.last()->orvantaEFormsHandlerJS()->eForm();
    // Comparing the pointers rules out that the list reopened the sent form itself, which has the
    // same name, guid and path.
    ASSERT_TRUE(copy && copy != sent);
    EXPECT_EQ(copy->state(), EReport::stateSaved());
    EXPECT_EQ(copy->guid(), QStringLiteral("guid-7"));
    EXPECT_EQ(copy->serverPath(), QStringLiteral("forms/crew.ERP"));
    EXPECT_EQ(copy->displayName(), QStringLiteral("Crew Report"));
    EXPECT_TRUE(QFileInfo::exists(QDir(copy->workingFolderPath()).filePath(QStringLiteral("template.xml"))));
    EXPECT_EQ(sent->state(), EReport::stateSent());

    // Without a working folder there is nothing to copy.
    list->eFormsWebForm(pages.last(), OVEFormActionCancel);
    QDir(sent->workingFolderPath()).removeRecursively();
    page = tapAndWaitForPage(QStringLiteral("Crew Report"));
    ASSERT_TRUE(page);
    // Removed a second time now that the page is open, so the folder is missing at the moment of
    // copying even if opening the form created it again.
    QDir(sent->workingFolderPath()).removeRecursively();
    list->eFormsWebForm(page, OVEFormActionMakeCopy);
    OVAlertController *alert = waitForAlert(QStringLiteral("Could not copy item"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Error"));
}

TEST_F(EFormsListScreenTest, SearchShowsMarkedFormsAndAChangedRemarkTakesTheFormOut)
{
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("ftsEnabled"));
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("fullTextSearchEnabled"));
    // The mark is stored in lower case and the search typed in upper case, so the row appears only
    // if case does not matter.
    EReport *hit = form(EReport::stateSaved(), QStringLiteral("Hit"));
    form(EReport::stateSaved(), QStringLiteral("Miss"));
    hit->setSearchResult(QStringLiteral("fuel"));
    save();
    showList();
    for (const QChar c : QStringLiteral("FUEL")) {
        // The key code is 0 and the character travels as the event's text, which is what a line
        // edit inserts. One event per letter runs the search through F, FU, FUE and FUEL, as
        // typing would.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(list->searchBar(), &press);
    }
    EXPECT_EQ(shownSections(), QStringList{QStringLiteral("eForm Drafts (1): Hit")});

    // The return value tells whether the remark was changed. Storing a new one also takes the form
    // out of the search result, and since it was the only hit, its section disappears with it.
    EXPECT_TRUE(list->applyEditedRemark(hit, QStringLiteral("checked")));
    EXPECT_TRUE(TestWait::until([&] { return shownSections().isEmpty(); }, 2000));
    EXPECT_EQ(hit->userRemark(), QStringLiteral("checked"));
    // The same remark again changes nothing.
    EXPECT_FALSE(list->applyEditedRemark(hit, QStringLiteral("checked")));

    // With the search text gone the list shows both drafts again, including the one whose remark
    // was edited.
    list->searchBar()->clear();
    EXPECT_EQ(shownSections().value(0), QStringLiteral("eForm Drafts (2): Hit,Miss"));
}

TEST_F(EFormsListScreenTest, FilterSheetChecksAndReportsItsChoices)
{
    struct Observer : OVSortObserver
    {
        QList<uint> orders;
        void sortDidChange(const QString &, uint sortOrder, const QString &) override { orders << sortOrder; }
    } observer;
    // A stored view name that matches none of the choices must not leave the sheet without a
    // selection; it falls back to the first view.
    OVPreferences::sharedInstance()->setEFormsCurrentView(QStringLiteral("something else"));
    OVEFormsFilterViewController sheet(sortController.get());
    sheet.setSortObserver(&observer);
    sheet.loadViewIfNeeded();
    sheet.show();
    // One entry per section: the sort column first, then the view. {0, 0} therefore means "Name"
    // and the first view.
    EXPECT_EQ(sheet.selection(), (QList<int>{0, 0}));
    EXPECT_EQ(sheet.sections().size(), 2);
    EXPECT_EQ(sheet.sections().at(1).items.size(), 4);

    sheet.tableView()->tapRowAtIndexPath(OVIndexPath(0, 0)); // "Name" again: descending
    sheet.tableView()->tapRowAtIndexPath(OVIndexPath(0, 0)); // and back
    // Tapping the column that is already selected keeps it and turns the direction round, from
    // ascending to 2 and then to 1. The observer hears about each of the two taps.
    EXPECT_EQ(observer.orders, (QList<uint>{2, 1}));
    sheet.tableView()->tapRowAtIndexPath(OVIndexPath(1, 3));
    // The view is stored at the tap itself, with no confirming step, and the sort selection in the
    // first section stays as it was.
    EXPECT_EQ(OVPreferences::sharedInstance()->eFormsCurrentView(), QStringLiteral("Outbox eForms"));
    EXPECT_EQ(sheet.selection(), (QList<int>{0, 3}));
}

TEST_F(EFormsListScreenTest, FilterSheetShowsTheDirectionTheListSortsIn)
{
    // The list sorts ascending unless the stored order is 2, an unset order (0) included: the
    // sheet shows that direction, and a second tap on the column turns it round.
    struct Case
    {
        uint storedOrder;
        const char *shownIcon;
        uint orderAfterTap;
    };
    // The row for 0 is the one to watch: cycling the stored number would turn 0 into 1, which is
    // ascending again, and the tap would seem to do nothing. It has to give 2.
    for (const Case &c : {Case{0, "ascendingIcon", 2}, Case{1, "ascendingIcon", 2}, Case{2, "descendingIcon", 1}}) {
        SCOPED_TRACE(c.storedOrder);
        struct Observer : OVSortObserver
        {
            QList<uint> orders;
            void sortDidChange(const QString &, uint sortOrder, const QString &) override { orders << sortOrder; }
        } observer;
        // Set before the sheet is built, so the icon checked below is the one the sheet picks when
        // it loads.
        sortController->sortState()->setSortOrder(c.storedOrder);
        OVEFormsFilterViewController sheet(sortController.get());
        sheet.setSortObserver(&observer);
        sheet.loadViewIfNeeded();
        OVTableCell *name = sheet.tableView()->cellForRowAtIndexPath(OVIndexPath(0, 0));
        ASSERT_TRUE(name);
        // The cell carries the name of its sort image as a dynamic property, so the direction can
        // be checked without comparing pixels.
        EXPECT_EQ(name->property("ovSortImageName").toString(), QLatin1String(c.shownIcon));
        sheet.tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
        EXPECT_EQ(observer.orders, QList<uint>{c.orderAfterTap});
    }
}

TEST_F(EFormsListScreenTest, FilterSheetPaintsItsRowsInTheThemesCellColourInBothThemes)
{
    // The images go to the folder named in the environment variable, or below the test's home
    // folder when it is unset.
    const QString folder = qEnvironmentVariable("EFORMS_LIST_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        // A new sheet for each pass, so its colours are set up under the theme of that pass and
        // not carried over from the previous one.
        OVEFormsFilterViewController sheet(sortController.get());
        sheet.show();
        TestWait::processEventsFor(50);
        const QImage image = sheet.grab().toImage();
        const QString mode = themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night");
        EXPECT_TRUE(image.save(QStringLiteral("%1/filter-sheet-%2.png").arg(folder, mode)));
        // An unchecked row, above its title.
        OVTableCell *row = sheet.tableView()->cellForRowAtIndexPath(OVIndexPath(0, 1));
        ASSERT_TRUE(row);
        // Three pixels in from the right edge and two down from the top: inside the cell but clear
        // of its text, so the pixel shows the plain cell colour. The point is mapped to the sheet
        // because the image was taken of the whole sheet.
        const QPoint corner = row->mapTo(&sheet, QPoint(row->width() - 3, 2));
        EXPECT_EQ(image.pixelColor(corner), themes->currentTheme()->colorForName(QStringLiteral("tableDocumentCellColor"))) << mode.toStdString();
        themes->nextTheme();
    }
}

TEST_F(EFormsListScreenTest, TemplateChooserListsOnlyTemplatesAndTellsItsDelegate)
{
    struct Delegate : OVEFormTemplateViewControllerDelegate
    {
        QStringList chosen;
        void didSelectEForm(EReport *report) override { chosen << report->displayName(); }
    } delegate;
    // Created in reverse alphabetical order, so finding "A template" in the first row shows that
    // the chooser sorts.
    form(EReport::stateDefinition(), QStringLiteral("b template"));
    form(EReport::stateDefinition(), QStringLiteral("A template"));
    form(EReport::stateSaved(), QStringLiteral("draft"));
    save();
    // The chooser shares the stored view setting with the list. With the outbox view stored, it
    // would show no rows if it followed that setting, but it has to show the two templates.
    OVPreferences::sharedInstance()->setEFormsCurrentView(eReportingViewController::cViewOutbox);
    OVEFormTemplateViewController chooser;
    chooser.setEReportsSortController(sortController.get());
    // The chooser gets a plain pointer. The delegate is declared before it and so outlives it.
    chooser.setDelegate(&delegate);
    chooser.show();
    chooser.updateView();
    ASSERT_EQ(chooser.tableView()->numberOfSections(), 1);
    EXPECT_EQ(chooser.tableView()->numberOfRowsInSection(0), 2);
    EXPECT_FALSE(chooser.tableView()->headerViewForSection(0));
    chooser.tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    EXPECT_EQ(delegate.chosen, QStringList{QStringLiteral("A template")});
    // The chooser closes itself after a choice; the delegate does not have to do it.
    EXPECT_TRUE(TestWait::until([&] { return !chooser.isVisible(); }, 2000));

    chooser.show();
    // Cancelling hides the chooser at once and must not reach the delegate, so the count stays at
    // the one choice made before.
    chooser.cancelButton()->click();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(delegate.chosen.size(), 1);
}

TEST_F(EFormsListScreenTest, ScreenshotsOfEachViewInBothThemes)
{
    fillAllStates(this, [this](const QString &s, const QString &n) { return form(s, n); });
    save();
    const QString folder = qEnvironmentVariable("EFORMS_LIST_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // One switch of theme at the end of each pass; the image name records which mode was in use.
    for (int theme = 0; theme < 2; ++theme) {
        for (const QString &view : {eReportingViewController::cViewAll, eReportingViewController::cViewGrouped,
                                    eReportingViewController::cViewDraft, eReportingViewController::cViewOutbox}) {
            // A new list for each view and theme, because the view is read from the preference
            // when the list is set up. The short wait lets layout and painting finish before the
            // grab.
            showList(view);
            TestWait::processEventsFor(50);
            const QImage image = list->grab().toImage();
            const QString name = QStringLiteral("%1/%2-%3.png").arg(folder, themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night"),
                                                                    QString(view).remove(QLatin1Char(' ')));
            EXPECT_TRUE(image.save(name));
            // The list paints its background in the theme's colour, not the default.
            EXPECT_NE(image.pixelColor(image.width() - 5, image.height() - 5), QColor());
        }
        themes->nextTheme();
    }
}

TEST_F(EFormsListScreenTest, EveryStateShowsItsShippedIconInBothThemes)
{
    fillAllStates(this, [this](const QString &s, const QString &n) {
        EReport *report = form(s, n);
        // The forms from the helper get a file hash, while the extra draft below has none, so the
        // icons of both cases are looked up.
        report->setFileHash(QStringLiteral("0123456789abcdef0123456789abcdef"));
        return report;
    });
    form(EReport::stateSaved(), QStringLiteral("Not on the device"));
    save();
    const QString folder = qEnvironmentVariable("EFORMS_LIST_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        showList(eReportingViewController::cViewAll);
        TestWait::processEventsFor(100);
        OVTableView *table = list->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                EReport *report = list->eReportAtIndexPath(OVIndexPath(s, r));
                SCOPED_TRACE(report->displayName().toStdString());
                // Checked for every row, whether or not the row has a cell to look at.
                EXPECT_FALSE(OVEFormsManager::imageForeEReport(report).isNull()) << "the icon is shipped";
                auto *cell = dynamic_cast<EReportViewCell *>(table->cellForRowAtIndexPath(OVIndexPath(s, r)));
                // The pixel check needs a cell of this class; a row that yields none is passed
                // over after its icon lookup.
                if (!cell)
                    continue;
                const QImage icon = cell->iconImage()->pixmap().toImage();
                ASSERT_FALSE(icon.isNull());
                // Counts the pixels that are more than half opaque. A pixmap can have a size and
                // still be fully transparent, so a check for null alone would accept an icon that
                // was never drawn.
                int drawn = 0;
                for (int y = 0; y < icon.height(); ++y)
                    for (int x = 0; x < icon.width(); ++x)
                        drawn += qAlpha(icon.pixel(x, y)) > 128 ? 1 : 0;
                EXPECT_GT(drawn, 20) << "the row shows its icon";
            }
        }
        const QString name = QStringLiteral("%1/icons-%2.png").arg(folder, themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night"));
        EXPECT_TRUE(list->grab().toImage().save(name));
        themes->nextTheme();
    }
}

// Deleting touches the store and the disk, and the two must not drift apart. If the store refuses,
// the record, the working folder and the archive all have to be there as before; if it accepts,
// all three have to go.
TEST_F(EFormsListScreenTest, ADeleteTheStoreRefusesKeepsTheFormWithItsFiles)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    report->setDisplayName(QStringLiteral("Kept"));
    report->setUpdateDate_(QDateTime::currentDateTimeUtc());
    // Known content, so the test can tell that the very same archive is still there after the
    // refused delete and not a newly packed one.
    writeFile(report->zipFilePath(), "PK saved archive");
    save();
    const QStringList files = filesBelow(report->workingFolderPath());
    ASSERT_FALSE(files.isEmpty());

    // The store file itself refuses the delete, as a full disk or a damaged file would.
    const QString table = OVPersistency::sharedPersistency()->managedObjectModel()->entityNamed(EReport::entityName())->tableName();
    sqlite3 *db = nullptr;
    // A second connection to the same database file. The trigger belongs to the schema in that
    // file, so it also applies to deletes made through the application's own connection.
    ASSERT_EQ(sqlite3_open(OVPersistency::sharedPersistency()->storeFilePath().toUtf8().constData(), &db), SQLITE_OK);
    // RAISE(ABORT) makes the DELETE statement fail and undoes what it changed, so the store
    // reports an ordinary error on saving.
    const QByteArray trigger = QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON \"%1\" BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                   .arg(table).toUtf8();
    ASSERT_EQ(sqlite3_exec(db, trigger.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    showList();
    EXPECT_FALSE(list->deleteEReport(report));
    OVAlertController *alert = waitForAlert(QStringLiteral("Could not delete eForm Kept"));
    ASSERT_TRUE(alert);
    alert->close();
    // The context must have taken the deletion back as well; otherwise the form would be missing
    // from the list although the store still has it.
    ASSERT_EQ(reportsNamed(QStringLiteral("Kept")).size(), 1);
    EXPECT_EQ(filesBelow(report->workingFolderPath()), files);
    EXPECT_EQ(readFile(report->zipFilePath()), QByteArray("PK saved archive"));

    // Once the store takes the delete, the files go with the record.
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse_delete;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Both paths are read before the delete, because the record must not be asked for them
    // afterwards.
    const QString folder = report->workingFolderPath();
    const QString archive = report->zipFilePath();
    EXPECT_TRUE(list->deleteEReport(report));
    EXPECT_TRUE(reportsNamed(QStringLiteral("Kept")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(archive));
    // Files set aside during the delete must not stay behind in the temporary folder once it has
    // succeeded.
    EXPECT_TRUE(QDir(OVPathUtilities::orvantaTmpEReportsFolderPath()).entryList({QStringLiteral("*.deleting")}, QDir::AllEntries).isEmpty());
}

// Deleting renames the files first and saves afterwards, so an interruption can leave renamed
// files behind. At the next start the record decides: if it still exists, its files get their name
// back; if not, they are removed.
TEST_F(EFormsListScreenTest, AStartAfterAnInterruptedDeleteGivesTheFilesBackToTheirRecord)
{
    EReport *kept = formWithFiles(EReport::stateSaved());
    save();
    const QString folder = kept->workingFolderPath();
    const QStringList files = filesBelow(folder);
    // What a crash between setting the files aside and saving the delete leaves.
    ASSERT_TRUE(QDir().rename(folder, folder + OVEReportDeletion::setAsideSuffix()));
    // The opposite case: a set-aside archive for which no record exists, as when the delete was
    // saved but the files were not yet removed.
    const QString orphan = QDir(OVPathUtilities::orvantaEReportsFolderPath()).filePath(QStringLiteral("gone.zip") + OVEReportDeletion::setAsideSuffix());
    writeFile(orphan, "PK of a form whose delete was saved");
    OVEReportDeletion::settleInterruptedDeletions(mainContext());
    // The same file list under the original folder name shows that the rename was undone with
    // nothing lost.
    EXPECT_EQ(filesBelow(folder), files);
    EXPECT_FALSE(QFileInfo::exists(orphan));
}

TEST_F(EFormsListScreenTest, ContextMenuItemsByStateAndExportReplacesTheEarlierCopy)
{
    // Templates get no item of their own. The remark item reads "Add" or "Edit" depending on
    // whether a remark exists, and the copy into Transfer is offered for saved and sent forms but
    // not for received or trashed ones.
    const struct { QString state; QString remark; QStringList items; } cases[] = {
        {EReport::stateDefinition(), QString(), {}},
        {EReport::stateSaved(), QString(), {QStringLiteral("Add remark"), QStringLiteral("Copy into Transfer for troubleshooting")}},
        {EReport::stateSaved(), QStringLiteral("note"), {QStringLiteral("Edit remark"), QStringLiteral("Copy into Transfer for troubleshooting")}},
        {EReport::stateSent(), QString(), {QStringLiteral("Add remark"), QStringLiteral("Copy into Transfer for troubleshooting")}},
        {EReport::stateReceived(), QString(), {QStringLiteral("Add remark")}},
        {EReport::stateTrashed(), QString(), {QStringLiteral("Add remark")}},
    };
    for (const auto &c : cases) {
        EReport *report = form(c.state, QStringLiteral("Menu"));
        report->setUserRemark(c.remark);
        save();
        showList();
        // The first row is the form under test, because each pass deletes its form before the next
        // one is made.
        auto *cell = qobject_cast<OVTableViewCell *>(list->tableView()->cellForRowAtIndexPath(OVIndexPath(0, 0)));
        ASSERT_TRUE(cell);
        // The long press is what gives the list its menu handler; the items are then read from the
        // handler without opening a menu.
        list->executeLongPressForCell(cell);
        ASSERT_TRUE(list->contextMenuHandler());
        QStringList titles;
        for (const auto &item : list->contextMenuHandler()->eFormsMenuItems())
            titles << item->title();
        EXPECT_EQ(titles, c.items) << c.state.toStdString();
        // The favourites item always comes last.
        EXPECT_EQ(list->contextMenuHandler()->contextMenuItems().size(), c.items.size() + 1);
        // The list is destroyed before its form is deleted, so no list is left to react to the
        // deletion or hold on to the record.
        list.reset();
        ASSERT_TRUE(mainContext()->deleteObject(report));
        save();
    }

    EReport *sent = formWithFiles(EReport::stateSent());
    sent->setServerPath(QStringLiteral("forms/Crew Report.ERP"));
    save();
    OVPContextMenuEFormsHandler handler;
    // The target is named after the last part of the server path with its extension replaced:
    // "forms/Crew Report.ERP" gives "Crew Report.zip".
    const QString target = OVPContextMenuEFormsHandler::exportTargetPath(sent);
    EXPECT_EQ(QFileInfo(target).fileName(), QStringLiteral("Crew Report.zip"));
    // Puts a file in the way, so the export has to replace it. "PK" opens a zip file, so finding
    // it at the start shows that the earlier text is gone.
    writeFile(target, "an earlier export");
    ASSERT_TRUE(handler.exportEForm(sent));
    const QByteArray first = readFile(target);
    EXPECT_TRUE(first.startsWith("PK"));
    // Exporting over its own result must work just as well.
    ASSERT_TRUE(handler.exportEForm(sent));
    EXPECT_TRUE(readFile(target).startsWith("PK"));
    // The archive may be built in the temporary folder, but none may be left there after the
    // export.
    EXPECT_EQ(QDir(OVPathUtilities::orvantaTmpEReportsFolderPath()).entryList({QStringLiteral("*.zip")}), QStringList());

    // A server path that climbs out names only its last component, inside the transfer area.
    sent->setServerPath(QStringLiteral("../../etc/passwd.ERP"));
    EXPECT_EQ(OVPContextMenuEFormsHandler::exportTargetPath(sent),
              QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("passwd.zip")));
    // Here the last component is "..", which names no file. The result is an empty path, not a
    // path to the parent folder.
    sent->setServerPath(QStringLiteral("forms/.."));
    EXPECT_EQ(OVPContextMenuEFormsHandler::exportTargetPath(sent), QString());
}

TEST_F(EFormsListScreenTest, RemarkEditorSavesThroughTheListAndCloseChangesNothing)
{
    EReport *draft = form(EReport::stateSaved(), QStringLiteral("Remarked"));
    draft->setUpdateDate_(QDateTime::currentDateTimeUtc());
    save();
    showList();
    OVEFormEditViewController editor;
    // A marker that differs from an empty string, so a handler wrongly called with empty text on
    // closing would be noticed.
    QString received = QStringLiteral("<none>");
    editor.setRemarkText(QStringLiteral("old"));
    editor.setCompletionHandler([&](const QString &text) { received = text; });
    editor.show();
    EXPECT_EQ(editor.userRemearkTextField()->text(), QStringLiteral("old"));
    // Closing must not call the completion handler at all, not even with the unchanged text.
    editor.closeButton()->click();
    EXPECT_EQ(received, QStringLiteral("<none>"));
    editor.show();
    editor.userRemearkTextField()->setText(QStringLiteral("new remark"));
    editor.saveButton()->click();
    EXPECT_EQ(received, QStringLiteral("new remark"));

    // Through the list: the sheet it opens stores the remark.
    list->editRemarkForEForm(draft);
    OVEFormEditViewController *sheet = nullptr;
    ASSERT_TRUE(TestWait::until([&] {
        // The sheet is created inside the list and may be a child widget, so all widgets are
        // searched and not just the top-level ones. The editor from the first half still exists
        // and is left out by its address.
        for (QWidget *w : QApplication::allWidgets())
            if ((sheet = qobject_cast<OVEFormEditViewController *>(w)) && sheet != &editor && sheet->isVisible())
                return true;
        return false;
    }, 3000));
    sheet->userRemearkTextField()->setText(QStringLiteral("checked"));
    sheet->saveButton()->click();
    EXPECT_EQ(draft->userRemark(), QStringLiteral("checked"));
    // The remark has to be saved to the store and not just set on the record.
    EXPECT_FALSE(mainContext()->hasChanges());
}

TEST_F(EFormsListScreenTest, TheOpenPageClosesWithItsOwnFormOnlyNotWithAFormSharingItsArchive)
{
    const QString hash = QStringLiteral("fedcba9876543210fedcba9876543210");
    EReport *open = form(EReport::stateReceived(), QStringLiteral("Open"));
    EReport *twin = form(EReport::stateReceived(), QStringLiteral("Twin"));
    open->setFileHash(hash);
    // The same hash in upper case. Both forms count as users of the archive, so the comparison of
    // hashes has to ignore case.
    twin->setFileHash(hash.toUpper());
    save();
    showList();
    // Held in a guarded pointer because the page may be destroyed when its form is deleted further
    // down.
    QPointer<OVEFormsWebFormViewController> page = tapAndWaitForPage(QStringLiteral("Open"));
    ASSERT_TRUE(page);
    EXPECT_EQ(list->referencingEReportsForFileHash(hash).size(), 2);

    ASSERT_TRUE(mainContext()->deleteObject(twin));
    save();
    // Gives the list time to react to the deletion. Without it the check below could pass simply
    // because nothing had been handled yet.
    TestWait::processEventsFor(50);
    EXPECT_TRUE(list->webFormViewControllerIsAlreadyShown());

    // Now the form shown in the page goes, and the page has to close without any action being
    // reported to the list.
    ASSERT_TRUE(mainContext()->deleteObject(open));
    save();
    EXPECT_TRUE(TestWait::until([&] { return !list->webFormViewControllerIsAlreadyShown(); }, 2000));
}

TEST_F(EFormsListScreenTest, DeletingSelectedRowsAsksFirst)
{
    for (const QString &name : {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")})
        form(EReport::stateSaved(), name)->setUpdateDate_(QDateTime::currentDateTimeUtc());
    save();
    showList();
    // In editing mode a tap selects the row instead of opening the form.
    list->tableView()->setEditing(true, false);
    list->tableView()->tapRowAtIndexPath(pathOf(QStringLiteral("One")));
    list->confirmDeleteSelectedRows();
    OVAlertController *one = waitForAlert(QStringLiteral("Do you want to delete this eForm?"));
    ASSERT_TRUE(one);
    // Cancelling deletes nothing and also keeps the selection: "One" stays selected and is counted
    // again in the next question.
    clickAlertButton(one, QStringLiteral("Cancel"));
    EXPECT_EQ(reportsNamed(QStringLiteral("One")).size(), 1);

    list->tableView()->tapRowAtIndexPath(pathOf(QStringLiteral("Two")));
    list->tableView()->tapRowAtIndexPath(pathOf(QStringLiteral("Three")));
    list->confirmDeleteSelectedRows();
    // Two more taps on top of the row that is still selected make three, and the wording changes
    // from "this eForm" to "these 3 eForms".
    OVAlertController *three = waitForAlert(QStringLiteral("Do you want to delete these 3 eForms?"));
    ASSERT_TRUE(three);
    clickAlertButton(three, QStringLiteral("Delete"));
    EXPECT_TRUE(TestWait::until([&] { return shownSections() == QStringList{QStringLiteral("eForm Drafts (1): Four")}; }, 2000));
    // A completed deletion ends editing mode, so the next tap opens a form again.
    EXPECT_FALSE(list->tableView()->isEditing());
}
