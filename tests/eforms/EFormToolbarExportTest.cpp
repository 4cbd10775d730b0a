// The eForm page's bar by state, window and preference, its group menu and "Actions" items,
// and the exports with their file names.

#include "EFormPageFixture.h"
#include "support/TestScreens.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVUserDefaults.h"
#include "preferences/OVMailComposer.h"
#include "preferences/OVPreferences.h"
#include "ui/OVAlertController.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVSearchToolbarController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVTextZoomViewController.h"
#include "ui/OVUITheme.h"
#include "ui/OVUTCTimeView.h"

#include <QRegularExpression>
#include <QPointer>
#include <QTimer>

namespace {

// Most of what is tested here is the bar and its menus, which need a form but no page. barScreen
// serves these tests; the exports that print or mail the page open it with openScreen.
class EFormToolbarExportTest : public EFormPageFixture
{
protected:
    void SetUp() override
    {
        EFormPageFixture::SetUp();
        // A launcher that returns true plays a mail program that took the message, so no alert
        // about a saved message appears unless a test sets another launcher.
        OVMailComposer::setLauncher([](const QString &, const QStringList &) { return true; });
        setActionPreferences(true);
    }
    void TearDown() override
    {
        OVMailComposer::resetLauncher();
        EFormPageFixture::TearDown();
    }
    // The first preference decides whether there is a Share button or menu item at all, the other
    // five which items its "Actions" menu holds. SetUp turns all of them on, and the tests turn
    // off what they need.
    static void setActionPreferences(bool on)
    {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setEFormsActionsAvailable(on);
        preferences->setEFormActionExportPdfEnabled(on);
        preferences->setEFormActionSendPdfEnabled(on);
        preferences->setEFormActionExportERPEnabled(on);
        preferences->setEFormActionSendERPEnabled(on);
        preferences->setEFormActionPrintEnabled(on);
    }
    // Written straight to the user defaults under the screen's own key. The tests set it before
    // they build a screen, so that the bar is arranged by it from the start.
    static void setNewTablet(bool on) { OVUserDefaults::standardUserDefaults()->setBool(on, OVEFormsWebFormViewController::newTabletLayoutKey()); }

    // A screen on a form without files (no page), its view built, its bar arranged.
    void barScreen(EReport *report, QSize size)
    {
        screen = std::make_unique<OVEFormsWebFormViewController>();
        screen->setDelegate(&delegate);
        screen->orvantaEFormsHandlerJS()->setEForm(report);
        screen->resize(size);
        // Shown, so that its window decides portrait or landscape.
        screen->show();
        // The bar is arranged some time after the screen is shown. Items on the right are the sign
        // that it is done.
        ASSERT_TRUE(TestWait::until([&] { return !screen->rightBarButtonItems().isEmpty(); }, 5000));
    }
    void rebuildBar()
    {
        const QList<QAction *> before = screen->rightBarButtonItems();
        screen->setupToolbar();
        // Compares the actions themselves. If the new bar has the same ones, the wait runs its two
        // seconds and returns without a failure; the checks that follow decide.
        TestWait::until([&] { return screen->rightBarButtonItems() != before; }, 2000);
    }
    // Opens the menu by calling the group button's action directly, so it also works when the bar
    // does not show that button. Without a menu after two seconds the list is empty, and the
    // caller's comparison fails.
    QStringList groupMenuIds()
    {
        screen->groupButtonActionWith_sender(screen->groupButton());
        OVPopoverMenuViewController *menu = nullptr;
        TestWait::until([&] { return (menu = qobject_cast<OVPopoverMenuViewController *>(screen->presentedViewController())); }, 2000);
        QStringList ids;
        if (menu) {
            for (const auto &item : menu->menuItems())
                ids.append(item->itemId());
        }
        return ids;
    }
    // Joins id and title, as in "printAction:Print", so that one comparison covers ids, titles and
    // order.
    static QStringList ids(const OVMenuItemList &items)
    {
        QStringList list;
        for (const auto &item : items)
            list.append(item->itemId() + QLatin1Char(':') + item->title());
        return list;
    }
};

TEST_F(EFormToolbarExportTest, TheBarFollowsStateWidthPreferenceAndSearch)
{
    struct Case
    {
        QString state;
        bool newTablet;
        QSize size;
        bool actions;
        bool searchOpen;
        QStringList left;
        QStringList right;
    };
    // 900 by 600 is landscape and 600 by 900 portrait. 400 is narrow enough for another size
    // class, where the classic bar shrinks to the group button.
    const QSize wide(900, 600), narrow(400, 700), portrait(600, 900);
    const QStringList classicLeft{QStringLiteral("utcTimeButton"), QStringLiteral("textZoomButton")};
    const QStringList utc{QStringLiteral("utcTimeButton")};
    // Only a form that can still be changed has Send and Save: a saved one or a template. A sent
    // one has Make Copy instead, and submitted and received ones have neither. The new tablet
    // layout moves Share, Search and Make Copy into the group menu, and in portrait Send and Save
    // as well.
    const QList<Case> cases{
        {EReport::stateSaved(), false, wide, true, false, classicLeft, {"cancelButton", "shareButton", "sendButton", "saveButton", "searchButton"}},
        {EReport::stateDefinition(), false, wide, true, false, classicLeft, {"cancelButton", "shareButton", "sendButton", "saveButton", "searchButton"}},
        {EReport::stateSubmitted(), false, wide, true, false, classicLeft, {"cancelButton", "shareButton", "searchButton"}},
        {EReport::stateReceived(), false, wide, true, false, classicLeft, {"cancelButton", "shareButton", "searchButton"}},
        {EReport::stateSent(), false, wide, true, false, classicLeft, {"cancelButton", "makeCopyButton", "shareButton", "searchButton"}},
        {EReport::stateSaved(), false, wide, false, false, classicLeft, {"cancelButton", "sendButton", "saveButton", "searchButton"}},
        {EReport::stateSaved(), false, wide, true, true, classicLeft, {"cancelButton", "shareButton", "sendButton", "saveButton"}},
        {EReport::stateSaved(), false, narrow, true, false, utc, {"groupButton"}},
        {EReport::stateSaved(), true, wide, true, false, utc, {"cancelButton", "groupButton", "sendButton", "saveButton"}},
        {EReport::stateSent(), true, wide, true, false, utc, {"cancelButton", "groupButton"}},
        {EReport::stateSaved(), true, portrait, true, false, utc, {"cancelButton", "groupButton"}},
        {EReport::stateSaved(), true, narrow, true, false, utc, {"cancelButton", "groupButton"}},
    };
    for (const Case &c : cases) {
        const std::string label = (c.state + QStringLiteral(" newTablet=%1 %2x%3 actions=%4 search=%5")
                                                  .arg(c.newTablet).arg(c.size.width()).arg(c.size.height()).arg(c.actions).arg(c.searchOpen))
                                      .toStdString();
        // Both settings come before barScreen, because the bar is arranged while the screen is
        // being shown.
        setNewTablet(c.newTablet);
        OVPreferences::sharedInstance()->setEFormsActionsAvailable(c.actions);
        barScreen(newReport(c.state), c.size);
        // The search bar needs a screen to open on, so the bar is arranged a second time with the
        // search open. The search button then has no place in it: five items on the right become
        // four.
        if (c.searchOpen) {
            screen->showSearchToolbar(true);
            rebuildBar();
        }
        QStringList left;
        for (QAction *item : screen->leftBarButtonItems())
            left.append(item->objectName());
        // The label names the row in a failure, and since these are EXPECTs the remaining rows
        // still run.
        EXPECT_EQ(left, c.left) << label;
        EXPECT_EQ(rightItemNames(), c.right) << label;
    }
}

// Later tests give these ids their titles: 128 is Text Zoom, 135 Search, 122 Share, 123 Send, 124
// Make Copy and 131 Cancel.
TEST_F(EFormToolbarExportTest, TheGroupMenuHoldsWhatTheBarHasNoRoomFor)
{
    struct Case
    {
        QString state;
        bool newTablet;
        QSize size;
        bool actions;
        QStringList ids;
    };
    const QSize landscape(900, 600), portrait(600, 900);
    // The rows complete the bars of the test above. In the new layout Cancel stays in the bar, so
    // 131 is missing from the menu; in the classic one the narrow bar keeps only the group button,
    // and the menu has to offer Cancel. Turning the actions off takes 122 out. A saved form in
    // portrait has Send in the menu as 123, because the bar has dropped it.
    const QList<Case> cases{
        {EReport::stateSent(), true, landscape, true, {"128", "135", "122", "124"}},
        {EReport::stateSent(), true, landscape, false, {"128", "135", "124"}},
        {EReport::stateSaved(), true, portrait, true, {"128", "135", "121", "123", "122"}},
        {EReport::stateSaved(), true, landscape, true, {"128", "135", "122"}},
        {EReport::stateSaved(), false, landscape, true, {"128", "135", "122", "131"}},
        {EReport::stateSent(), false, portrait, true, {"128", "135", "122", "131"}},
    };
    for (const Case &c : cases) {
        setNewTablet(c.newTablet);
        OVPreferences::sharedInstance()->setEFormsActionsAvailable(c.actions);
        // Each row gets a new screen, so a menu left open by the row before cannot be taken for
        // this one.
        barScreen(newReport(c.state), c.size);
        EXPECT_EQ(groupMenuIds(), c.ids) << c.state.toStdString() << " newTablet=" << c.newTablet << " " << c.size.width();
    }
}

TEST_F(EFormToolbarExportTest, MenuSearchOpensTheSearchBarAndLeavesTheActionUnderWay)
{
    setNewTablet(true);
    barScreen(newReport(EReport::stateSaved()), QSize(900, 600));
    screen->menuViewController(nullptr, OVMenuItem::menuItemWithItemId(QStringLiteral("135"), QStringLiteral("Search")));
    // Search is no action on the form. It leaves lastAction empty, and the page's own request
    // right after it still reaches the delegate.
    EXPECT_FALSE(screen->lastAction().has_value());
    EXPECT_FALSE(screen->searchToolbarController()->isHidden());
    // The page may still ask to save.
    screen->eFormDidRequestAction(OVEFormActionCancel);
    EXPECT_EQ(delegate.actions, QList<unsigned>{OVEFormActionCancel});

    // The menu's Cancel reports at once; its Make Copy asks for a copy.
    delegate.actions.clear();
    // A sent form, because that is the state in which Make Copy is offered.
    barScreen(newReport(EReport::stateSent()), QSize(900, 600));
    screen->menuViewController(nullptr, OVMenuItem::menuItemWithItemId(QStringLiteral("124"), QStringLiteral("Make Copy")));
    screen->menuViewController(nullptr, OVMenuItem::menuItemWithItemId(QStringLiteral("131"), QStringLiteral("Cancel")));
    // Both arrive, in the order they were chosen: asking for a copy does not hold back the Cancel
    // after it.
    EXPECT_EQ(delegate.actions, (QList<unsigned>{OVEFormActionMakeCopy, OVEFormActionCancel}));
}

TEST_F(EFormToolbarExportTest, TheActionsItemsFollowTheirPreferences)
{
    barScreen(newReport(EReport::stateSaved()), QSize(900, 600));
    EXPECT_EQ(ids(screen->eFormActionMenuItems()),
              (QStringList{"0:Export as PDF to Transfer", "1:Send as PDF per Email", "menuItemExportEmail:Send ERP per Email",
                           "menuItemExportTransfer:Export ERP to Transfer", "printAction:Print"}));
    // The screen stays the same and its bar is not rebuilt. The items are worked out anew at each
    // call, so a changed preference counts at once.
    setActionPreferences(false);
    EXPECT_TRUE(screen->eFormActionMenuItems().isEmpty());
    // The archive items keep their crossed preferences.
    OVPreferences::sharedInstance()->setEFormActionExportERPEnabled(true);
    EXPECT_EQ(ids(screen->eFormActionMenuItems()), QStringList{"menuItemExportEmail:Send ERP per Email"});
    // Switched off before the other is switched on, so that each list can hold only the item of
    // one preference.
    OVPreferences::sharedInstance()->setEFormActionExportERPEnabled(false);
    OVPreferences::sharedInstance()->setEFormActionSendERPEnabled(true);
    EXPECT_EQ(ids(screen->eFormActionMenuItems()), QStringList{"menuItemExportTransfer:Export ERP to Transfer"});

    setActionPreferences(true);
    screen = std::make_unique<OVEFormsWebFormViewController>();
    // A form opened from a folder in Transfer is already there. Its PDF item loses "to Transfer",
    // and the item that exports the archive to Transfer is gone although its preference is on.
    // This screen has no form set: the path alone makes the difference.
    screen->setPathToERPFolderInTransfer(QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Extracted/Cabin")));
    EXPECT_EQ(ids(screen->eFormActionMenuItems()),
              (QStringList{"0:Export as PDF", "1:Send as PDF per Email", "menuItemExportEmail:Send ERP per Email", "printAction:Print"}));
}

TEST_F(EFormToolbarExportTest, ExportFileNames)
{
    // Spaces are removed wherever they stand, inside the name as well as at its ends: " A B "
    // becomes "AB.pdf".
    EXPECT_EQ(OVEFormsWebFormViewController::exportFileName(QStringLiteral("Cabin Report"), false), QStringLiteral("CabinReport.pdf"));
    EXPECT_EQ(OVEFormsWebFormViewController::exportFileName(QStringLiteral(" A B "), false), QStringLiteral("AB.pdf"));
    // With true a stamp of date and time follows the name, so exports made in different seconds do
    // not share a file name. The time varies, so the test checks only the form of the name.
    static const QRegularExpression stamped(QStringLiteral("^CabinReport-[0-9]{8}-[0-9]{6}\\.pdf$"));
    EXPECT_TRUE(stamped.match(OVEFormsWebFormViewController::exportFileName(QStringLiteral("Cabin Report"), true)).hasMatch());
}

TEST_F(EFormToolbarExportTest, ThePageAsPDFGoesToTheTransferAreaOrFailsVisibly)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    ASSERT_TRUE(openScreen(report));
    const QString documents = OVPathUtilities::applicationDocumentsFolderPath();
    // Counts the ends of exports. The PDF is made after the call has returned, so the test waits
    // for the count; a failed export counts as well, which is why the second one is awaited as 2.
    int finished = 0;
    QObject::connect(screen.get(), &OVEFormsWebFormViewController::exportFinished, [&] { ++finished; });
    screen->menuViewController(nullptr, OVMenuItem::menuItemWithItemId(QStringLiteral("0"), QStringLiteral("Export as PDF to Transfer")));
    ASSERT_TRUE(TestWait::until([&] { return finished == 1; }, 20000));
    // Searched by pattern, since the time in the name is not known beforehand.
    const QStringList pdfs = QDir(documents).entryList({QStringLiteral("CabinReport-*.pdf")});
    ASSERT_EQ(pdfs.size(), 1) << screen->lastSnackbarText().toStdString() << " " << QDir(documents).entryList().join(QLatin1Char(' ')).toStdString();
    // Eleven letters, two dashes, eight and six digits and ".pdf" make 31 characters. Anything
    // added to the name would change the length.
    EXPECT_EQ(pdfs.first().size(), QStringLiteral("CabinReport-yyyyMMdd-HHmmss.pdf").size());
    EXPECT_TRUE(readFile(QDir(documents).filePath(pdfs.first())).startsWith("%PDF"));
    EXPECT_EQ(screen->lastSnackbarText(), QStringLiteral("Exported PDF to Transfer"));
    EXPECT_EQ(screen->lastSnackbarImageName(), QStringLiteral("checkmark.circle"));
    const QString theme = OVThemeManager::sharedThemeManager()->currentTheme()->name();
    // The call that puts the theme back may reach the page after the export has reported its end,
    // so it is waited for.
    TestWait::until([&] { return pageCalls().contains(QStringLiteral("theme:") + theme); }, 5000);
    const QStringList calls = pageCalls();
    EXPECT_TRUE(calls.contains(QStringLiteral("prepare")));
    // The page may have been given its theme on loading too, so the last theme call is compared
    // with the first "prepare". The page was made ready for paper first and got its screen colours
    // back afterwards.
    EXPECT_GT(calls.lastIndexOf(QStringLiteral("theme:") + theme), calls.indexOf(QStringLiteral("prepare")));

    // A name that would leave the transfer area writes nothing and says so.
    report->setDisplayName(QStringLiteral("../../Escape"));
    screen->exportPDFToTransfer();
    ASSERT_TRUE(TestWait::until([&] { return finished == 2; }, 20000));
    EXPECT_EQ(screen->lastSnackbarImageName(), QStringLiteral("xmark.circle"));
    // The file would carry a time stamp, so the search is for anything that begins with "Escape".
    EXPECT_TRUE(QDir(homePath()).entryList({QStringLiteral("Escape*")}).isEmpty());
}

TEST_F(EFormToolbarExportTest, TheArchiveGoesToTheTransferAreaUnderTheFormsName)
{
    const QString documents = OVPathUtilities::applicationDocumentsFolderPath();
    struct Case { QString displayName; QString file; bool ok; };
    // Unlike the PDF, the archive keeps the spaces of the name and gets no stamp: "Cabin Report"
    // becomes "Cabin Report.erp". A form without a name is exported as "Unknown eForm.erp", and a
    // name that leads out of the folder is refused.
    for (const Case &c : {Case{QStringLiteral("Cabin Report"), QStringLiteral("Cabin Report.erp"), true},
                          Case{QString(), QStringLiteral("Unknown eForm.erp"), true},
                          Case{QStringLiteral("../Escape"), QString(), false}}) {
        EReport *report = formWithFiles(EReport::stateSaved());
        report->setDisplayName(c.displayName);
        // The screen is never shown and loads no page, because the archive is packed from the
        // form's files. The outcome is there when the call returns, so nothing is waited for.
        screen = std::make_unique<OVEFormsWebFormViewController>();
        screen->orvantaEFormsHandlerJS()->setEForm(report);
        screen->exportERPToTransfer();
        EXPECT_EQ(screen->lastSnackbarImageName(), c.ok ? QStringLiteral("checkmark.circle") : QStringLiteral("xmark.circle")) << c.displayName.toStdString();
        if (c.ok) {
            EXPECT_EQ(screen->lastSnackbarText(), QStringLiteral("ERP was exported to Transfer"));
            const QString unpacked = QDir(homePath()).filePath(QStringLiteral("check-") + c.file);
            // An .erp file is an ordinary zip. Unpacking it shows that it can be read, and
            // template.xml that the form's data is in it. Each case unpacks into a folder of its
            // own.
            ASSERT_TRUE(OVFormsHelper::expandZipFile(QDir(documents).filePath(c.file), unpacked)) << c.file.toStdString();
            EXPECT_TRUE(QFileInfo::exists(QDir(unpacked).filePath(QStringLiteral("template.xml"))));
        }
    }
    // Looks one level above the transfer folder, where the refused name would have led.
    EXPECT_FALSE(QFileInfo::exists(QDir(documents).filePath(QStringLiteral("../Escape.erp"))));
}

TEST_F(EFormToolbarExportTest, EMailExportsWriteAMessageWithTheAttachment)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    // The archive in the mail is named after the last part of the server path, not after the
    // form's display name: "forms/cabin.zip" gives "cabin.zip", in the subject too.
    report->setServerPath(QStringLiteral("forms/cabin.zip"));
    ASSERT_TRUE(openScreen(report));
    screen->sendERPPerEmail();
    // The archive mail is written before the call returns, while the PDF mail below has to wait
    // for the page to be printed.
    ASSERT_FALSE(screen->lastMailMessagePath().isEmpty());
    QByteArray message = readFile(screen->lastMailMessagePath());
    EXPECT_TRUE(message.contains("Orvanta eForm: cabin.zip")) << message.left(600).toStdString();
    EXPECT_TRUE(message.contains("application/zip"));
    EXPECT_TRUE(message.contains("cabin.zip"));
    // The archive was packed in the temporary folder for the mail only and must be gone once the
    // message holds it.
    EXPECT_FALSE(QFileInfo::exists(QDir(OVPathUtilities::applicationTemporaryFolderPath()).filePath(QStringLiteral("cabin.zip"))));

    int finished = 0;
    QObject::connect(screen.get(), &OVEFormsWebFormViewController::exportFinished, [&] { ++finished; });
    screen->sendPDFPerEmail();
    ASSERT_TRUE(TestWait::until([&] { return finished == 1; }, 20000));
    message = readFile(screen->lastMailMessagePath());
    EXPECT_TRUE(message.contains("application/pdf"));
    // The mailed PDF has no stamp in its name, unlike the one that goes to Transfer.
    EXPECT_TRUE(message.contains("CabinReport.pdf"));
    // The text of the mail is base64 in the message, so its encoded form is searched for. Its 20
    // bytes encode to 28 characters ending in "=", so a match also shows that the text ends there.
    EXPECT_TRUE(message.contains(QByteArray("Sent from OrvantaApp").toBase64()));
    // The PDF was the mail's alone: nothing of it stays in the form, which the next save packs.
    EXPECT_EQ(QDir(report->workingFolderPath()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
    EXPECT_EQ(QDir(OVPathUtilities::applicationTemporaryFolderPath()).entryList({QStringLiteral("MailPDF-*")}, QDir::Dirs), QStringList());

    // Without a mail program the message stays saved, and the user is told where.
    OVMailComposer::setLauncher([](const QString &, const QStringList &) { return false; });
    screen->sendERPPerEmail();
    // Searches anew at each call and keeps no pointer, since an alert can disappear between two
    // calls. The cast at the end is needed because the returns of a lambda must agree on one type.
    const auto savedAlert = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *alert = qobject_cast<OVAlertController *>(widget);
            if (alert && alert->isVisible() && alert->message().contains(QStringLiteral("The message was saved as")))
                return alert;
        }
        return static_cast<OVAlertController *>(nullptr);
    };
    ASSERT_TRUE(TestWait::until([&] { return savedAlert() != nullptr; }, 3000));
    // The path must be that of the mail just written, since lastMailMessagePath changes with each
    // message.
    EXPECT_TRUE(savedAlert()->message().contains(screen->lastMailMessagePath()));
    savedAlert()->close();
}

} // namespace

namespace {

TEST_F(EFormToolbarExportTest, TurningTheWindowRebuildsTheBarAndANewSizeClassClosesTheMenu)
{
    setNewTablet(true);
    barScreen(newReport(EReport::stateSaved()), QSize(900, 600));
    EXPECT_EQ(rightItemNames(), (QStringList{"cancelButton", "groupButton", "sendButton", "saveButton"}));
    // The same window turned to portrait. It has the same size class but less width, so Send and
    // Save leave the bar for the group menu.
    screen->resize(600, 900);
    ASSERT_TRUE(TestWait::until([&] { return rightItemNames() == QStringList{"cancelButton", "groupButton"}; }, 3000))
        << rightItemNames().join(QLatin1Char(' ')).toStdString();
    // Called only to open the menu; the ids are of no interest here. The next line makes sure that
    // it is open, because otherwise the check for a closed menu would pass without one.
    groupMenuIds();
    ASSERT_TRUE(screen->presentedViewController());
    screen->resize(400, 900);
    // The screen handles the new size through events, so they are given 100 ms to run before the
    // menu is looked for.
    TestWait::processEventsFor(100);
    EXPECT_FALSE(screen->presentedViewController()) << "a change of size class closes the menu";

    // The classic layout has a group button only when narrow: from 900 to 400 the whole right side
    // gives way to it, Cancel included.
    setNewTablet(false);
    barScreen(newReport(EReport::stateSaved()), QSize(900, 600));
    screen->resize(400, 700);
    ASSERT_TRUE(TestWait::until([&] { return rightItemNames() == QStringList{"groupButton"}; }, 3000))
        << rightItemNames().join(QLatin1Char(' ')).toStdString();
}

} // namespace

namespace {

TEST_F(EFormToolbarExportTest, MenuShareAndTextZoomOpenTheirPopoversAtTheGroupButton)
{
    setNewTablet(true);
    barScreen(newReport(EReport::stateSaved()), QSize(900, 600));
    // The menu argument is null: the call stands for a tap on an item, and the screen decides by
    // the item's id alone.
    screen->menuViewController(nullptr, OVMenuItem::menuItemWithItemId(QStringLiteral("122"), QStringLiteral("Share")));
    OVPopoverMenuViewController *actions = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (actions = qobject_cast<OVPopoverMenuViewController *>(screen->presentedViewController())); }, 2000));
    EXPECT_EQ(actions->titleText(), QStringLiteral("Actions"));
    // Five, because SetUp turned all the preferences on and the form does not come from a folder
    // in Transfer.
    EXPECT_EQ(actions->menuItems().size(), 5);

    screen->menuViewController(nullptr, OVMenuItem::menuItemWithItemId(QStringLiteral("128"), QStringLiteral("Text Zoom")));
    ASSERT_TRUE(TestWait::until([&] {
        // The "Actions" popover is still presented when this wait begins, so any popover would not
        // do; the name tells when the zoom one has replaced it.
        return screen->presentedViewController() && screen->presentedViewController()->objectName() == QLatin1String("OVTextZoomViewController");
    }, 2000));
    // Opening a popover is no action on the form, so Save or Send can still follow.
    EXPECT_FALSE(screen->lastAction().has_value());
}

// The bar's Send asks first, the menu's does not. If an alert came up here, nobody would answer
// it, no action would be reported, and the wait would fail.
TEST_F(EFormToolbarExportTest, MenuSendSendsWithoutAsking)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    // A form with files is needed, since the page has to hand over its data before the action is
    // reported.
    ASSERT_TRUE(openScreen(report));
    screen->menuViewController(nullptr, OVMenuItem::menuItemWithItemId(QStringLiteral("123"), QStringLiteral("Send")));
    ASSERT_TRUE(TestWait::until([&] { return !delegate.actions.isEmpty(); }, 10000));
    EXPECT_EQ(delegate.actions, QList<unsigned>{OVEFormActionSend});
}

} // namespace

namespace {

TEST_F(EFormToolbarExportTest, TheBarsClockShareAndTextZoomAreTheBasePagesItems)
{
    setNewTablet(false);
    barScreen(newReport(EReport::stateSaved()), QSize(900, 600));
    QToolBar *bar = screen->navigationBar();
    // The clock is the base's clock widget, in the bar.
    EXPECT_EQ(screen->leftBarButtonItems().value(0), screen->utcTimeButton());
    EXPECT_EQ(bar->widgetForAction(screen->utcTimeButton()), screen->utcTimeView());
    // The bar lays out its widgets once the shown window has been polished.
    EXPECT_TRUE(TestWait::until([&] { return screen->utcTimeView()->isVisible(); }, 5000));

    // Share opens the base's "Actions" menu with the eForm's items.
    tap(screen->shareButton());
    OVPopoverMenuViewController *actions = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (actions = qobject_cast<OVPopoverMenuViewController *>(screen->presentedViewController())); }, 2000));
    EXPECT_EQ(actions->titleText(), QStringLiteral("Actions"));
    EXPECT_EQ(ids(actions->menuItems()),
              (QStringList{"0:Export as PDF to Transfer", "1:Send as PDF per Email", "menuItemExportEmail:Send ERP per Email",
                           "menuItemExportTransfer:Export ERP to Transfer", "printAction:Print"}));
    // The screen inherits from several classes, and the cast gives the pointer as the type that
    // the menu keeps, so the same part of the object is compared.
    EXPECT_EQ(actions->delegate(), static_cast<OVPopoverMenuViewControllerDelegate *>(screen.get()));

    // Text zoom replaces the menu with the base's zoom popover.
    tap(screen->textZoomButton());
    OVTextZoomViewController *zoom = nullptr;
    // The cast gives null while the menu is still the presented one, so the wait ends only when
    // the zoom popover has taken its place.
    ASSERT_TRUE(TestWait::until([&] { return (zoom = qobject_cast<OVTextZoomViewController *>(screen->presentedViewController())); }, 2000));
    EXPECT_EQ(zoom->delegate(), static_cast<OVTextZoomViewControllerDelegate *>(screen.get()));
    // Moving the slider tests the whole way: the popover tells its delegate, and the screen takes
    // over the value.
    zoom->setSliderValue(140);
    EXPECT_DOUBLE_EQ(screen->textZoomValue(), 140);
}

} // namespace

namespace {

TEST_F(EFormToolbarExportTest, PrintReadiesThePageOpensThePrintPanelAndRestoresTheTheme)
{
    EReport *report = formWithFiles(EReport::stateSaved());
    ASSERT_TRUE(openScreen(report));
    int finished = 0;
    QObject::connect(screen.get(), &OVEFormsWebFormViewController::exportFinished, [&] { ++finished; });
    // The panel is cancelled as a person would, once it shows.
    bool panelShown = false;
    // The function below may be called after the screen is gone. The QPointer is null by then, and
    // no dialog is returned.
    QPointer<OVEFormsWebFormViewController> target(screen.get());
    // Set up before Print is chosen, so that the panel is already being watched for when it opens.
    TestScreens::cancelPrintPanelWhenShown(screen.get(), [target] { return target ? target->printDialog() : nullptr; }, &panelShown);
    screen->menuViewController(nullptr, OVMenuItem::menuItemWithItemId(QStringLiteral("printAction"), QStringLiteral("Print")));
    // A cancelled panel also ends with exportFinished. The page has to be restored in that case as
    // well, which the checks below confirm.
    ASSERT_TRUE(TestWait::until([&] { return finished == 1; }, 30000));
    // Shows that the end came by way of the panel and not from a failure before it opened.
    EXPECT_TRUE(panelShown);
    const QString theme = OVThemeManager::sharedThemeManager()->currentTheme()->name();
    TestWait::until([&] { return pageCalls().contains(QStringLiteral("theme:") + theme); }, 5000);
    const QStringList calls = pageCalls();
    EXPECT_TRUE(calls.contains(QStringLiteral("prepare")));
    // As with the PDF export: the last theme call must come after the page was made ready for
    // printing.
    EXPECT_GT(calls.lastIndexOf(QStringLiteral("theme:") + theme), calls.indexOf(QStringLiteral("prepare")));
}

} // namespace
