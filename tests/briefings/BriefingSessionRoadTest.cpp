// A crew member's briefing across a sign-out, by clicks on the main window as app/main.cpp builds
// it, against the fake operator server of either generation whose briefing definition brings only
// its mapping and its section stylesheet: the briefing opened, the home's Logout, a new sign-in and
// a synchronisation; and a sign-out while a document is still coming down.
#include "support/AssembledApp.h"

#include "authentication/screens/OVUserInfoViewController.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingSectionsViewController.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincMappingSection.h"
#include "platform/files/OVZipArchive.h"
#include "preferences/OVPreferences.h"
#include "support/LocalHttpRoute.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "support/operator/OperatorBriefingService.h"
#include "support/operator/OperatorChangesService.h"
#include "support/operator/OperatorUploadService.h"
#include "ui/OVAlertController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolBar>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A definition package as both generations of the operator's server hand it out: the mapping of
// the demo briefing's topics and a section stylesheet, no page of its own.
// The flight plan's section has the given number: a later version of the definition renumbers it.
QString sessionRoadPlainDefinition(const QString &folder, int flightPlanSection = 10)
{
    // Any failure on the way, from the mapping that cannot be opened to the zip that cannot be
    // written, ends in an empty string, so a caller tests the result with isEmpty.
    QDir().mkpath(folder);
    const QString mapping = QDir(folder).filePath(QStringLiteral("mapping.xml"));
    QFile out(mapping);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    // The raw string is cut in two so that the number can be put between the quotes of sectionID.
    // With 20 the flight plan's section reads sectionID="20", while NOTAM and Weather keep 11 and
    // 12 and all names stay the same.
    out.write(QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<Mapping><Groups>
 <Group groupID="1" name="Flight"><Sections>
  <Section sectionID=")") + QByteArray::number(flightPlanSection) + R"(" name="Operational Flight Plan" filename="ofp" type="application/pdf" ovViewer="pdf"><Topics><Topic name="^OFP"/></Topics></Section>
  <Section sectionID="11" name="NOTAM" filename="notam" type="application/pdf" ovViewer="pdf"><Topics><Topic name="^NOTAM"/></Topics></Section>
 </Sections></Group>
 <Group groupID="2" name="Weather"><Sections>
  <Section sectionID="12" name="Weather" filename="weather" type="application/pdf" ovViewer="pdf"><Topics><Topic name="^MET"/></Topics></Section>
 </Sections></Group>
</Groups></Mapping>
)");
    // Closed before zipping, because bytes still in the file's buffer would be absent from the
    // archive.
    out.close();
    const QString stylesheet = QDir(folder).filePath(QStringLiteral("section.xsl"));
    // QFile::copy refuses to overwrite an existing target, so a stylesheet left by an earlier call
    // in the same folder has to go first.
    QFile::remove(stylesheet);
    if (!QFile::copy(TestPaths::dataFile(QStringLiteral("briefings/page/section.xsl")), stylesheet))
        return {};
    const QString zip = QDir(folder).filePath(QStringLiteral("definition-plain.zip"));
    return OVZipArchive::zipFiles({mapping, stylesheet}, zip) ? zip : QString();
}

// An empty array stands for an empty file as well as for one that cannot be opened, an empty path
// included. A caller that depends on the content has to check for that.
QByteArray sessionRoadReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test runs once per server generation, and GetParam says which. The helpers build on one
// another in a fixed order: publish the content, start the app, sign in, synchronise, and only
// then look up the ready briefing and open it from the list. Most report a failure as false or
// null, which the test has to assert.
class BriefingSessionRoad : public AssembledAppFixture, public ::testing::WithParamInterface<AssembledAppFixture::Generation>
{
protected:
    // Swaps the demo's definition package for the plain one before the content is published, so
    // the app's first synchronisation already gets it. The ASSERT macros need a void function, so
    // nothing is returned.
    void publishWithPlainDefinition()
    {
        const QString folder = appHome().path(QStringLiteral("plain-definition"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString zip = sessionRoadPlainDefinition(folder);
        ASSERT_FALSE(zip.isEmpty());
        replaceDemoContentFile(QStringLiteral("definition-standard.zip"), zip);
        publishDemoContent();
    }
    QMainWindow *startWithLogoutAtHome()
    {
        // The preference has to be given at the start: signOutByClicks looks for a visible logout
        // button in the home's user area and gives up without one.
        return startApp(GetParam(), QSize(1280, 800), {{QStringLiteral("LogoutButtonAtHomeEnabled"), QStringLiteral("true")}});
    }
    // The home's user area, its Logout, the confirmation; true once nobody is signed in.
    bool signOutByClicks()
    {
        if (!openTab(QStringLiteral("Home")))
            return false;
        OVUserInfoViewController *area = nullptr;
        if (!waitFor([&] {
                // An area whose logout button is missing or hidden is passed over, so the wait
                // lasts until there is a button that can really be clicked.
                return (area = findVisible<OVUserInfoViewController>([](OVUserInfoViewController *candidate) {
                            return candidate->logoutButton() && candidate->logoutButton()->isVisible();
                        }));
            }))
            return false;
        click(area->logoutButton());
        // The confirmation, once a notice that came meanwhile (the first generation's update
        // notice) is answered.
        OVAlertController *confirmation = nullptr;
        // Looks through the top-level windows by title, since other alerts may be open at the same
        // time and must not be taken for the confirmation.
        const bool asked = waitFor([&confirmation] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *alert = qobject_cast<OVAlertController *>(widget);
                if (alert && alert->isVisible() && alert->title() == QStringLiteral("Logout"))
                    confirmation = alert;
            }
            return confirmation != nullptr;
        });
        if (!asked)
            return false;
        for (QAbstractButton *button : confirmation->buttons()) {
            // Qt marks a button's shortcut letter with an ampersand, so "&Logout" has to be
            // compared as "Logout". The loop stops right after the click, before it touches other
            // buttons of a dialog that may be closing.
            if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Logout")) {
                button->click();
                break;
            }
        }
        // Success is read from the stored user name and not from the dialog closing, so true means
        // that the sign-out itself has gone through.
        return waitFor([] { return OVPreferences::sharedInstance()->signedInUser().isEmpty(); }, 15000);
    }
    BriefingListViewController *briefingList()
    {
        BriefingListViewController *list = nullptr;
        // The wait's own result is dropped on purpose: after a timeout the pointer is still null,
        // and that is what the caller asserts.
        waitFor([&] { return (list = findVisible<BriefingListViewController>()) != nullptr; });
        return list;
    }
    OVBriefingSplitViewController *openByClick(BriefingListViewController *list, Briefing *briefing)
    {
        // A briefing without a row gives null at once, with no wait, so the callers first wait
        // until itemForBriefing finds it.
        QListWidgetItem *row = list->itemForBriefing(briefing);
        if (!row)
            return nullptr;
        // Scrolling comes before the rectangle is asked for: a row outside the visible part would
        // have its centre outside the viewport and the click would miss it.
        list->tableView()->scrollToItem(row);
        clickAt(list->tableView()->viewport(), list->tableView()->visualItemRect(row).center());
        OVBriefingSplitViewController *screen = nullptr;
        waitFor([&] { return (screen = findVisible<OVBriefingSplitViewController>()) != nullptr; });
        return screen;
    }
    // Clicks the bar's button of the item on the opened briefing's screen.
    bool tapOnBar(OVBriefingSplitViewController *screen, QAction *item)
    {
        QWidget *button = nullptr;
        // widgetForAction gives null for an action that is not on the bar, hence the null test
        // before isVisible. Waiting also covers a button that the bar shows only after a change of
        // state.
        if (!waitFor([&] { return (button = screen->navigationBar()->widgetForAction(item)) && button->isVisible(); }))
            return false;
        click(button);
        return true;
    }
    static Briefing *readyBriefing()
    {
        // Only a single ready briefing counts. With none, or with two or more, the answer is null,
        // so a test cannot go on with an arbitrary one.
        const QList<Briefing *> stored =
            CoreDataHelper::briefingsWithState(BriefingState::Ready, OVPersistency::sharedPersistency()->managedObjectContext());
        return stored.size() == 1 ? stored.first() : nullptr;
    }
};

// The same list screen is used before and after the sign-out, while the briefing is looked up
// anew, because the first pointer belongs to data that goes with the crew member.
TEST_P(BriefingSessionRoad, SignOutWithABriefingOpenReturnsToTheListAndTheNextSignInSynchronises)
{
    publishWithPlainDefinition();
    ASSERT_NE(startWithLogoutAtHome(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    Briefing *briefing = readyBriefing();
    ASSERT_TRUE(briefing);

    ASSERT_TRUE(openTab(QStringLiteral("Briefing")));
    BriefingListViewController *list = briefingList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->itemForBriefing(briefing) != nullptr; }));
    // A QPointer turns null when its object is destroyed. The later wait for !opened therefore
    // asks for the screen to be deleted, not merely hidden, and never touches a dangling pointer.
    QPointer<OVBriefingSplitViewController> opened = openByClick(list, briefing);
    ASSERT_TRUE(opened) << visibleAlerts().join('\n').toStdString();

    ASSERT_TRUE(signOutByClicks()) << visibleAlerts().join('\n').toStdString();
    // The briefing went with the crew member: its screen is closed and the tab shows the list.
    ASSERT_TRUE(waitFor([&] { return !opened && list->openedBriefingScreen() == nullptr; }));
    ASSERT_TRUE(openTab(QStringLiteral("Briefing")));
    EXPECT_TRUE(waitFor([&] { return list->isVisible(); }));

    ASSERT_TRUE(openTab(QStringLiteral("Home")));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(openTab(QStringLiteral("Briefing")));
    // Read from the store again after the second synchronisation; the earlier pointer must not be
    // used past the sign-out.
    Briefing *again = readyBriefing();
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && list->itemForBriefing(again) != nullptr; }));
    // The list alone is showing: the new session must not bring back the screen that was open in
    // the old one.
    EXPECT_EQ(findVisible<OVBriefingSplitViewController>(), nullptr);
    // And it opens again.
    ASSERT_TRUE(openByClick(list, again)) << visibleAlerts().join('\n').toStdString();
}

TEST_P(BriefingSessionRoad, SignOutWhileADocumentIsComingDownEndsWithoutACrash)
{
    publishWithPlainDefinition();
    // Every document's file trickles in: the run is still downloading when the crew signs out.
    for (const QString &path : {QStringLiteral("/documents/.+/download"), QStringLiteral("/OrvantaDownload/GetDocs/.+")})
        server().http().addRoute(LocalHttpRoute::regex("GET", path).respond(LocalHttpResponse::generated(4 * 1024 * 1024).withPieces(4096, 50)));
    // The slow routes are in place before the app starts. A file of 4 * 1024 * 1024 bytes sent in
    // pieces of 4096 takes 1024 pieces, which leaves time to sign out in the middle of a transfer.
    ASSERT_NE(startWithLogoutAtHome(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    OVUserInfoViewController *area = nullptr;
    ASSERT_TRUE(waitFor([&] { return (area = findVisible<OVUserInfoViewController>()) != nullptr; }));
    // Synchronize, without waiting for the end of the run.
    const int before = server().http().requestCount();
    QWidget *home = window();
    ASSERT_TRUE(home);
    QPushButton *synchronize = findVisible<QPushButton>([](QPushButton *button) { return button->text() == QStringLiteral("Synchronize"); });
    ASSERT_TRUE(synchronize);
    click(synchronize);
    // Waits until a download request has reached the server, so that the sign-out meets a run at
    // work. Without this the logout could come before any transfer and the test would pass for the
    // wrong reason.
    ASSERT_TRUE(waitFor(
        [&] {
            // Only requests made after the click count: with 12 recorded before it, mid(12) starts
            // at the thirteenth. The two path fragments stand for the two generations, so one loop
            // serves both.
            for (const LocalHttpRequest &request : server().http().requests().mid(before))
                if (request.path.contains(QLatin1String("/download")) || request.path.contains(QLatin1String("/GetDocs/")))
                    return true;
            return false;
        },
        60000));
    // Progress has been reported for the transfer before the documents go.
    TestWait::processEventsFor(300);
    ASSERT_TRUE(signOutByClicks()) << visibleAlerts().join('\n').toStdString();
    // The run comes to its end, the transfers' late reports find nothing, and the app goes on.
    TestWait::processEventsFor(1500);
    // A report that arrives after the sign-out must not put a document back, so the store is
    // checked only once events have run for a while.
    EXPECT_TRUE(CoreDataHelper::getAllDocuments(OVPersistency::sharedPersistency()->managedObjectContext()).isEmpty());
    // Opening another tab shows that the main window still answers clicks after the broken-off
    // run.
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
}

// A definition without a page of its own: Finalize runs the app's page, which finds no required
// inputs, the package goes up with its finalise call, and the crew member can sign out after.
TEST_P(BriefingSessionRoad, ABriefingWhoseDefinitionBringsNoPageFinalisesWithTheAppsPageAndTheCrewCanSignOut)
{
    publishWithPlainDefinition();
    ASSERT_NE(startWithLogoutAtHome(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    Briefing *briefing = readyBriefing();
    ASSERT_TRUE(briefing);
    // ID and name are copied while the briefing is ready, and the server's records and the
    // notice's text are compared with these copies later.
    const QString ovID = briefing->ovID();
    const QString name = briefing->displayName();
    ASSERT_TRUE(openTab(QStringLiteral("Briefing")));
    BriefingListViewController *list = briefingList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->itemForBriefing(briefing) != nullptr; }));
    OVBriefingSplitViewController *screen = openByClick(list, briefing);
    ASSERT_TRUE(screen) << visibleAlerts().join('\n').toStdString();
    // Both of the app's pages stand in the briefing's folder, whatever the definition brought.
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    // Both pages are compared byte for byte with the app's own resources, so a page that was
    // altered or left out on the way fails here, before Finalize depends on it.
    for (const QString &page : {QStringLiteral("finalize.html"), QStringLiteral("updateBriefingValidation.html")}) {
        EXPECT_EQ(sessionRoadReadFile(QDir(folder).filePath(page)),
                  sessionRoadReadFile(QDir(TestPaths::sourceRoot()).filePath(QStringLiteral("resources/") + page)))
            << page.toStdString();
    }

    ASSERT_TRUE(tapOnBar(screen, screen->activateButton()));
    // contains on a string list compares whole entries, so the colon and the space at the end are
    // part of the match.
    ASSERT_TRUE(waitFor([] { return visibleAlerts().contains(QStringLiteral("Activate Briefing: ")); })) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Activate")));
    // The state changes only after the confirmation is answered, so it is waited for, and the
    // Finalize button is looked for after that.
    ASSERT_TRUE(waitFor([&] { return briefing->state() == BriefingState::ActiveMaster; }));

    ASSERT_TRUE(waitFor([&] { return screen->finalizeButton()->isVisible(); }));
    ASSERT_TRUE(tapOnBar(screen, screen->finalizeButton()));
    const QString sent = QStringLiteral("Briefing: The finalised briefing %1 was sent to the server.").arg(name);
    ASSERT_TRUE(waitFor([&] { return visibleAlerts().contains(sent); }, 60000)) << visibleAlerts().join('\n').toStdString();
    // Each generation records the end of a briefing differently. The second shows one upload and
    // one finalise call for this ID; the first lists the finalised IDs and keeps the package among
    // its uploads.
    if (GetParam() == Generation::Second) {
        EXPECT_EQ(server().briefings().requests("POST", QStringLiteral("/file-upload")).size(), 1);
        EXPECT_EQ(server().briefings().requests("PUT", QStringLiteral("/briefings/%1/finalize").arg(ovID)).size(), 1);
    } else {
        // The whole list is compared, so a second finalise call for the same briefing, giving two
        // entries, would fail as well as a missing one.
        EXPECT_EQ(server().briefings().finalizedIDs(), QStringList({ovID}));
        int packages = 0;
        // Other kinds of upload may stand in the same list, so only those of the finalised type
        // are counted.
        for (const OperatorUploadService::Upload &upload : server().uploads().uploads())
            packages += upload.type == QLatin1String("briefingfinalized") ? 1 : 0;
        EXPECT_EQ(packages, 1);
    }
    EXPECT_EQ(briefing->state(), BriefingState::Archived);
    // The notice is answered here so that it is out of the way when the sign-out looks for its own
    // confirmation.
    ASSERT_TRUE(clickAlertButton(QStringLiteral("OK")));

    // Nothing active is left: Logout goes through.
    ASSERT_TRUE(signOutByClicks()) << visibleAlerts().join('\n').toStdString();
}

// A note and a favourite on an active briefing, then the server publishes a changed definition
// package: after the synchronisation both are on the rebuilt sections, and the finalised package
// that reaches the server carries the note file.
TEST_P(BriefingSessionRoad, NotesAndFavouritesSurviveAChangedDefinitionAndReachTheServer)
{
    publishWithPlainDefinition();
    ASSERT_NE(startWithLogoutAtHome(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    Briefing *briefing = readyBriefing();
    ASSERT_TRUE(briefing);
    const QString ovID = briefing->ovID();
    ASSERT_TRUE(openTab(QStringLiteral("Briefing")));
    BriefingListViewController *list = briefingList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->itemForBriefing(briefing) != nullptr; }));
    OVBriefingSplitViewController *screen = openByClick(list, briefing);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(tapOnBar(screen, screen->activateButton()));
    ASSERT_TRUE(waitFor([] { return visibleAlerts().contains(QStringLiteral("Activate Briefing: ")); }));
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Activate")));
    ASSERT_TRUE(waitFor([&] { return briefing->state() == BriefingState::ActiveMaster; }));

    // The note, on the flight plan's row, by its secondary click.
    auto *sections = qobject_cast<OVBriefingSectionsViewController *>(screen->contentsViewController());
    ASSERT_TRUE(sections);
    const QString note = QStringLiteral("Fuel check done <ok> & signed");
    // Finds a section by its name in the mapping, which stays the same when the number goes from
    // 10 to 20. It is called again after each change, since a rebuilt briefing may hold other
    // section objects. A null briefing or an unknown name gives null.
    const auto sectionNamed = [](Briefing *of, const QString &name) -> BriefingSection * {
        for (BriefingSection *section : of ? of->sections() : QList<BriefingSection *>())
            if (section->mappingSection() && section->mappingSection()->name() == name)
                return section;
        return nullptr;
    };
    BriefingSection *plan = sectionNamed(briefing, QStringLiteral("Operational Flight Plan"));
    ASSERT_TRUE(plan);
    // Section to row, row to item, item to rectangle: the event needs the point in viewport
    // coordinates and, beside it, the same point on the screen.
    const QRect rowRect = sections->tableView()->visualItemRect(sections->tableView()->item(sections->rowOfSection(plan)));
    QContextMenuEvent secondary(QContextMenuEvent::Mouse, rowRect.center(), sections->tableView()->viewport()->mapToGlobal(rowRect.center()));
    QApplication::sendEvent(sections->tableView()->viewport(), &secondary);
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = sections->findChild<QMenu *>()) && menu->isVisible(); }));
    // Triggering the action from code does not close the menu as a click would, so it is closed by
    // hand before the dialog is looked for.
    menu->actions().first()->trigger();
    menu->close();
    QInputDialog *dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = sections->findChild<QInputDialog *>(QStringLiteral("sectionNoteDialog"))) && dialog->isVisible(); }));
    dialog->setTextValue(note);
    dialog->accept();
    // The note is read back through a fresh lookup, which shows that it is stored with the section
    // and not just held by the dialog. Its angle brackets and ampersand matter later, when the
    // file in the package is searched for their escaped form.
    ASSERT_TRUE(waitFor([&] { return OVBriefingSectionsViewController::noteOfSection(sectionNamed(briefing, QStringLiteral("Operational Flight Plan"))) == note; }));
    // The favourite: the pages' bridge marks a whole document so; here it is marked in the store.
    BriefingSection *weather = sectionNamed(briefing, QStringLiteral("Weather"));
    ASSERT_TRUE(weather && !weather->documents().isEmpty());
    weather->documents().first()->documentFavorite()->setIsFavorite(QVariant::fromValue<qint64>(1));
    // Saved before the synchronisation, so that the favourite is in the store when the sections
    // are rebuilt.
    ASSERT_TRUE(briefing->managedObjectContext()->save());
    ASSERT_TRUE(tapOnBar(screen, screen->backButton()));
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));

    // The changed definition package, its flight plan's section renumbered.
    const QByteArray changed = sessionRoadReadFile(sessionRoadPlainDefinition(appHome().path(QStringLiteral("changed-definition")), 20));
    // Catches both failures at once: a package that could not be built gives an empty path, and
    // reading that gives no bytes.
    ASSERT_FALSE(changed.isEmpty());
    // The hash is taken from the very bytes that are served below, so listing and download agree
    // in both generations.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(changed, QCryptographicHash::Md5).toHex());
    const QString firstGenerationDefinitionPath = QStringLiteral("/OrvantaDownload/GetBriefing/definition-standard.zip");
    // The file keeps its name in the first generation, so a request for it proves nothing by
    // itself. The count before the change is kept, and after one earlier fetch there must be at
    // least two.
    const qsizetype firstGenerationFetches = server().http().requestsTo(firstGenerationDefinitionPath).size();
    // The first generation lists it beside the briefings, same file, a new hash.
    server().briefings().setFirstGenerationPackage(QStringLiteral("definition-standard.zip"), LocalHttpResponse::bytes(changed));
    server().briefings().setFirstGenerationDefinitions(
        QStringLiteral("<BriefingDefinition><OV_ID>def-standard</OV_ID><PackageHash>%1</PackageHash>"
                       "<FileServerPath>definition-standard.zip</FileServerPath><DisplayName>Standard briefing</DisplayName>"
                       "<PackageSize>%2</PackageSize></BriefingDefinition>")
            .arg(hash)
            .arg(changed.size())
            .toUtf8());
    server().briefings().setDefinitions(LocalHttpResponse::json(QJsonDocument(QJsonObject{
        {QStringLiteral("definitions"),
         QJsonArray{QJsonObject{{QStringLiteral("guid"), QStringLiteral("def-standard")},
                                {QStringLiteral("name"), QStringLiteral("Standard briefing")},
                                {QStringLiteral("created_at"), QStringLiteral("2026-01-10T08:00:00.000Z")},
                                {QStringLiteral("versions"),
                                 QJsonArray{QJsonObject{{QStringLiteral("guid"), QStringLiteral("def-standard-v2")},
                                                        {QStringLiteral("definition_guid"), QStringLiteral("def-standard")},
                                                        {QStringLiteral("state"), QStringLiteral("prod")},
                                                        {QStringLiteral("created_at"), QStringLiteral("2026-02-10T08:00:00.000Z")},
                                                        {QStringLiteral("file_name"), QStringLiteral("definition-standard-2.zip")},
                                                        {QStringLiteral("file_hash"), hash}}}}}}}}).toJson(QJsonDocument::Compact)));
    // The second generation fetches a package by its version, so the new bytes are stored under
    // the version's ID while the definition's own ID stays the same.
    server().briefings().setPackage(QStringLiteral("def-standard-v2"), LocalHttpResponse::bytes(changed));
    // The change is announced last, when list and package are both in place, so the next run finds
    // a consistent server.
    server().changes().setChanged(QStringLiteral("briefing"), true);
    ASSERT_TRUE(openTab(QStringLiteral("Home")));
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    // The run has already ended here, so a short wait is enough. This check keeps the ones below
    // from passing merely because the old definition was still in use.
    ASSERT_TRUE(waitFor([&] {
        return GetParam() == Generation::Second
                   ? !server().briefings().requests("GET", QStringLiteral("/definitions/def-standard/versions/def-standard-v2/download")).isEmpty()
                   : server().http().requestsTo(firstGenerationDefinitionPath).size() > firstGenerationFetches;
    }, 1000)) << "the changed definition was not fetched";

    ASSERT_TRUE(openTab(QStringLiteral("Briefing")));
    Briefing *active = nullptr;
    // Looks in the store again until there is exactly one active briefing and the list has a row
    // for it. The assignment inside the condition sets active only when the count is one.
    ASSERT_TRUE(waitFor([&] {
        const QList<Briefing *> found = CoreDataHelper::briefingsWithState(BriefingState::ActiveMaster, OVPersistency::sharedPersistency()->managedObjectContext());
        return found.size() == 1 && (active = found.first()) && list->itemForBriefing(active);
    }));
    screen = openByClick(list, active);
    ASSERT_TRUE(screen) << visibleAlerts().join('\n').toStdString();
    BriefingSection *rebuilt = sectionNamed(active, QStringLiteral("Operational Flight Plan"));
    ASSERT_TRUE(rebuilt);
    // The number 20 occurs only in the changed mapping, so this proves that the section was
    // rebuilt. Note and favourite are then known to have been carried over, not just left alone.
    EXPECT_EQ(rebuilt->mappingSection()->sectionID().toLongLong(), 20);
    EXPECT_EQ(OVBriefingSectionsViewController::noteOfSection(rebuilt), note);
    BriefingSection *weatherNow = sectionNamed(active, QStringLiteral("Weather"));
    ASSERT_TRUE(weatherNow && !weatherNow->documents().isEmpty());
    EXPECT_TRUE(weatherNow->documents().first()->documentFavorite()->isFavorite().toBool());

    // Finalised: the package the server holds has the note.
    ASSERT_TRUE(waitFor([&] { return screen->finalizeButton()->isVisible(); }));
    ASSERT_TRUE(tapOnBar(screen, screen->finalizeButton()));
    QByteArray package;
    if (GetParam() == Generation::Second) {
        ASSERT_TRUE(waitFor([&] { return server().briefings().requests("PUT", QStringLiteral("/briefings/%1/finalize").arg(ovID)).size() == 1; }, 60000))
            << visibleAlerts().join('\n').toStdString();
        // The whole request body is the fallback; a part that starts with the zip signature PK
        // takes its place, which drops the other form fields and the part headers.
        const QList<LocalHttpRequest> uploads = server().briefings().requests("POST", QStringLiteral("/file-upload"));
        ASSERT_EQ(uploads.size(), 1);
        package = uploads.first().body;
        for (const LocalHttpRequest::Part &part : uploads.first().multipartParts())
            if (part.body.startsWith("PK"))
                package = part.body;
    } else {
        ASSERT_TRUE(waitFor([&] { return server().briefings().finalizedIDs() == QStringList({ovID}); }, 60000))
            << visibleAlerts().join('\n').toStdString();
        // If there are several uploads of this type, the last one is kept.
        for (const OperatorUploadService::Upload &upload : server().uploads().uploads())
            if (upload.type == QLatin1String("briefingfinalized"))
                package = upload.body;
        ASSERT_FALSE(package.isEmpty()) << "no finalised package reached the server";
        // Cuts off form framing in front of the first zip entry. At position 0 there is nothing to
        // cut, and -1, for no signature, leaves the bytes as they are.
        if (const qsizetype start = package.indexOf("PK\x03\x04"); start > 0)
            package.remove(0, start);
    }
    // The zip ends with its directory's end record (22 bytes and its comment): what follows is the
    // form's framing.
    if (const qsizetype end = package.lastIndexOf(QByteArray("PK\x05\x06", 4)); end >= 0 && end + 22 <= package.size())
        package.truncate(end + 22 + qsizetype(quint8(package.at(end + 20))) + 256 * qsizetype(quint8(package.at(end + 21))));
    // A worked case for the cut above: an end record at 1000 with length bytes 5 and 1 has a
    // comment of 5 + 256 = 261 bytes, so the package is cut to 1000 + 22 + 261 = 1283.
    const QString unpacked = appHome().path(QStringLiteral("uploaded"));
    ASSERT_TRUE(QDir().mkpath(unpacked));
    QFile zip(QDir(unpacked).filePath(QStringLiteral("package.zip")));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write(package);
    zip.close();
    OVError unzipError;
    ASSERT_TRUE(OVZipArchive::unzipFile(zip.fileName(), QDir(unpacked).filePath(QStringLiteral("package")), &unzipError))
        << unzipError.description().toStdString();
    // The package holds a second archive, eff.dat, which is a zip despite its ending; the note
    // files are inside that one.
    ASSERT_TRUE(OVZipArchive::unzipFile(QDir(unpacked).filePath(QStringLiteral("package/eff.dat")), QDir(unpacked).filePath(QStringLiteral("eff"))));
    QStringList notes;
    QDirIterator walk(QDir(unpacked).filePath(QStringLiteral("eff")), {QStringLiteral("OVComment_*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QByteArray text = sessionRoadReadFile(walk.next());
        // The note was typed with <ok> and &, so in the XML it has to appear escaped. Finding this
        // form shows that the text was written as content and not as markup.
        if (text.contains("Fuel check done &lt;ok&gt; &amp; signed"))
            notes << walk.fileName();
    }
    EXPECT_FALSE(notes.isEmpty()) << "no note file in the uploaded package";
    // The server sees the finalise call before the app has shown its notice, so the notice is
    // waited for and answered before the test ends.
    ASSERT_TRUE(waitFor([] { return visibleAlert() != nullptr; }));
    clickAlertButton(QStringLiteral("OK"));
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, BriefingSessionRoad,
                         ::testing::Values(AssembledAppFixture::Generation::Second, AssembledAppFixture::Generation::First),
                         [](const ::testing::TestParamInfo<AssembledAppFixture::Generation> &generation) {
                             // The returned text ends the test's name, as in SecondGeneration, in
                             // place of a bare index. GoogleTest accepts only letters, digits and
                             // underscores here, and the names must differ.
                             return generation.param == AssembledAppFixture::Generation::Second ? std::string("SecondGeneration")
                                                                                           : std::string("FirstGeneration");
                         });

} // namespace
