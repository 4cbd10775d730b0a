#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVLoginViewController.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "pdf/Cache/PVCache.h"
#include "ui/OVRoundedView.h"
#include "platform/foundation/OVPropertyList.h"
#include "preferences/OVPreferences.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"
#include "shell/SceneDelegate.h"
#include "news/OVStatusMessagesSynchronizer.h"
#include "news/screens/OVMessageAlertViewController.h"
#include "platform/application/OVApplication.h"
#include "support/WindowInput.h"
#include "support/operator/OperatorNotificationService.h"
#include "support/AssembledApp.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "support/operator/DemoDataSet.h"
#include "support/operator/OperatorChangesService.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorStatusService.h"
#include "support/operator/OperatorIdentityProvider.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace {

qint64 crewRoadDocumentCount()
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    return context ? qint64(CoreDataHelper::getAllDocuments(context).size()) : 0;
}

}

// Signing in, staying signed in and signing out as a crew member does: by clicks on the main
// window as app/main.cpp builds it, against the fake operator server.
class CrewSessionRoad : public AssembledAppFixture
{
protected:
    // The sign-in sheet the app opened by itself (after a run's refusal); null when none.
    static OVLoginViewController *openLoginSheet()
    {
        OVLoginViewController *login = OVLoginViewController::lastPresented();
        return login && login->isVisible() ? login : nullptr;
    }
    void changedPasswordRoad(Generation generation, const QString &reason);

    // Reads the crew messages as a check of the server's changes does: a synchronizer of their
    // own, gone again afterwards. The run's error, if any.
    static std::optional<OVError> readCrewMessages()
    {
        OVStatusMessagesSynchronizer messages;
        std::optional<std::optional<OVError>> read;
        messages.fetchMetadataWithProgressHandler({}, [&read](const std::optional<OVError> &error) { read = error; });
        if (!waitFor([&read] { return read.has_value(); }, 30000))
            return OVError(OVError::appDomain(), -1, QStringLiteral("test"), QStringLiteral("no answer"));
        TestWait::processEventsFor(30);
        return *read;
    }
    // What the main window's banner says, "title: message", when it says a notice of the app's
    // (its first two lines); empty when no banner is up.
    static QString bannerNotice()
    {
        OVMessageAlertViewController *banner = OVMessageAlertViewController::attachedBanner();
        if (!banner || !banner->isVisible())
            return QString();
        return banner->contentLabel()->text() + QStringLiteral(": ") + banner->messageLabel()->text();
    }
    // The home's user area, its Logout button (the operator's setting on), the confirmation.
    static bool signOutByClicks()
    {
        OVUserInfoViewController *area = findVisible<OVUserInfoViewController>(
            [](OVUserInfoViewController *candidate) { return candidate->logoutButton() && candidate->logoutButton()->isVisible(); });
        if (!area)
            return false;
        click(area->logoutButton());
        if (!waitFor([] { return visibleAlert() != nullptr; }) || !clickAlertButton(QStringLiteral("Logout")))
            return false;
        return waitFor([] { return OVPreferences::sharedInstance()->signedInUser().isEmpty(); }, 15000);
    }
};

// The README's road: scripts/run.sh with the server, the tenant and the identity provider writes
// the configuration the app starts with; with exactly that configuration the crew member signs in
// by the app's own form, synchronises the second-generation server, and signs out again by the
// user area's Logout.
TEST_F(CrewSessionRoad, TheRunScriptsRoadSignsInSynchronisesAndSignsOutOfASecondGenerationServer)
{
    publishDemoContent();
    const QString configHome = appHome().path(QStringLiteral("run-config"));
    QProcess run;
    QProcessEnvironment environment = TestPaths::runScriptEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), appHome().path(QStringLiteral("run-data")));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), {QDir(TestPaths::sourceRoot()).filePath(QStringLiteral("scripts/run.sh")), QStringLiteral("--server"),
                                       OperatorServer::serverURL().toString(), QStringLiteral("--tenant"), tenant(),
                                       QStringLiteral("--identity-provider"), server().identityProvider().baseURL(),
                                       QStringLiteral("--client-id"), server().identityProvider().clientID(),
                                       QStringLiteral("--password-form"), QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString output = QString::fromUtf8(run.readAll());
    ASSERT_EQ(run.exitCode(), 0) << output.toStdString();

    const std::optional<QVariant> written =
        OVPropertyList::readFile(QDir(configHome).filePath(QStringLiteral("orvanta/run-managed-configuration.plist")));
    ASSERT_TRUE(written) << output.toStdString();
    const QVariantMap fromScript = written->toMap();
    EXPECT_EQ(fromScript.value(QStringLiteral("KeycloakURL")).toString(), server().identityProvider().baseURL());
    // The app starts with the script's configuration, nothing else.
    QVariantMap changes = fromScript;
    const QVariantMap defaults = managedConfiguration(Generation::Second);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (!fromScript.contains(it.key()))
            changes.insert(it.key(), QVariant());
    }
    ASSERT_TRUE(startApp(Generation::Second, QSize(1280, 800), changes));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    EXPECT_GT(crewRoadDocumentCount(), 0);
    // A tap on the user area changes the user there too.
    EXPECT_TRUE(OVPreferences::sharedInstance()->canChangeUser());
    ASSERT_TRUE(signOutByClicks()) << visibleAlerts().join('\n').toStdString();
    EXPECT_EQ(crewRoadDocumentCount(), 0);
}

// The password was changed at the server after the last run. The next run's refusal opens the
// form for the same user with the server's reason; the new password signs in again and the
// synchronised content stays. On the first generation the menu request carries the usage log's
// connection id.
void CrewSessionRoad::changedPasswordRoad(Generation generation, const QString &reason)
{
    const QString newPassword = QStringLiteral("n3w-pass");
    publishDemoContent();
    // Tokens that are due for renewal at once: every run asks for one with the stored password.
    server().identityProvider().setAccessTokenLifetime(1800);
    ASSERT_TRUE(startApp(generation));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    const qint64 documents = crewRoadDocumentCount();
    EXPECT_GT(documents, 0);
    if (generation == Generation::First) {
        const QList<LocalHttpRequest> menus = server().firstGeneration().requestsFor(QStringLiteral("GetMenuXml_ConnID_Tenant"))
                                              + server().firstGeneration().requestsFor(QStringLiteral("GetMenuXml_ConnID"));
        ASSERT_FALSE(menus.isEmpty()) << server().firstGeneration().actionsReceived().join(' ').toStdString();
        for (const LocalHttpRequest &menu : menus)
            EXPECT_FALSE(OperatorFirstGenService::argument(menu, QStringLiteral("connectionID")).value_or(QString()).isEmpty())
                << menu.body.toStdString();
    }

    server().identityProvider().acceptUser(user(), newPassword);
    server().firstGeneration().acceptUser(user(), OVAuthenticationController::encryptWithString(newPassword), tenant());
    server().firstGeneration().refuseWrongCredentialsOnEveryAction();
    EXPECT_FALSE(synchroniseByClicks());
    ASSERT_TRUE(waitFor([] { return openLoginSheet() != nullptr; }, 15000)) << lastRunOutcome().toStdString();
    waitFor([] { return !visibleAlerts().isEmpty(); }, 2000);
    for (const QString &alert : visibleAlerts())
        EXPECT_FALSE(alert.contains(QLatin1Char('{'))) << alert.toStdString();
    while (visibleAlert())
        clickAlertButton(QStringLiteral("OK"));
    OVLoginViewController *login = openLoginSheet();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->loginButton()->text(), QStringLiteral("Login"));
    EXPECT_EQ(login->userTextField()->text(), user());
    EXPECT_TRUE(login->refusalLabel()->isVisible());
    EXPECT_TRUE(login->refusalLabel()->text().contains(reason)) << login->refusalLabel()->text().toStdString();
    grab(QStringLiteral("crew-road-password-again-") + QString::number(int(generation)), login->window());
    typeInto(login->passwordTextField(), newPassword);
    click(login->loginButton());
    ASSERT_TRUE(waitFor([] { return !openLoginSheet(); }, 30000)) << visibleAlerts().join('\n').toStdString();
    // The operator's status asks for a newer app: its alert may come once no other one is up.
    // Any other alert after the sign-in is a fault.
    const auto otherAlerts = [] {
        QStringList alerts = visibleAlerts();
        alerts.removeIf([](const QString &alert) { return alert.startsWith(QStringLiteral("OrvantaApp Update:")); });
        return alerts;
    };
    EXPECT_TRUE(otherAlerts().isEmpty()) << otherAlerts().join('\n').toStdString();
    while (visibleAlert() && visibleAlerts().first().startsWith(QStringLiteral("OrvantaApp Update:")))
        clickAlertButton(QStringLiteral("OK"));
    EXPECT_EQ(crewRoadDocumentCount(), documents);
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    EXPECT_EQ(crewRoadDocumentCount(), documents);
}

TEST_F(CrewSessionRoad, AChangedPasswordOfThePasswordFormIsAskedForAgainAndTheContentStays)
{
    changedPasswordRoad(Generation::Second, QStringLiteral("Invalid user credentials"));
}

TEST_F(CrewSessionRoad, AChangedFirstGenerationPasswordIsAskedForAgainAndTheContentStays)
{
    changedPasswordRoad(Generation::First, QStringLiteral("Wrong Password"));
}

// The user area's Logout button, on the home screen with the operator's setting on: drawn whole
// inside its panel at every window size, in both themes. It signs out; afterwards a walk through
// the app's files finds nothing of the user: no rendered page, no expanded briefing folder, and a
// store backup made again from the emptied store.
TEST_F(CrewSessionRoad, TheUserAreasLogoutSignsOutAndLeavesNothingOfTheUser)
{
    publishDemoContent();
    ASSERT_TRUE(startApp(Generation::Second, QSize(1280, 800), {{QStringLiteral("LogoutButtonAtHomeEnabled"), QStringLiteral("true")}}));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    ASSERT_GT(crewRoadDocumentCount(), 0);

    // What reading and the routine backup leave on disk: a rendered page of a document, the
    // expanded folder of a briefing definition, the backup of the store with the user's rows.
    const QString pages = PVCache::sharedCache()->cacheDirectory();
    const QString renderedPage = QDir(pages).filePath(QStringLiteral("0f3a9c/1_2.jpg"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(renderedPage).absolutePath()));
    {
        QFile page(renderedPage);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("\xff\xd8\xff\xe0 page of the crew member's manual");
    }
    const QString extractedDefinition = QDir(OVPathUtilities::orvantaTmpBriefingsFolderPath()).filePath(QStringLiteral("def-hash-1/eff.xml"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(extractedDefinition).absolutePath()));
    {
        QFile eff(extractedDefinition);
        ASSERT_TRUE(eff.open(QIODevice::WriteOnly));
        eff.write("<eff>crew member's flight</eff>");
    }
    OVPersistency *persistency = OVPersistency::sharedPersistency();
    ASSERT_EQ(persistency->backUpStore(), OVPersistency::BackupResult::Made);
    const QString backupStore = QDir(persistency->backupFolderPath()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    ASSERT_TRUE(QFileInfo::exists(backupStore));
    const QStringList titles = DemoDataSet::documentTitles();
    ASSERT_FALSE(titles.isEmpty());

    // A crew message is read as a check of the server's changes reads it: by a synchronizer of
    // its own, which keeps the stamp and the list and is gone again before the sign-out.
    server().notifications().addNotification(QStringLiteral("m1"), QStringLiteral("Gate"), QStringLiteral("Gate 4"),
                                             QStringLiteral("2024-03-05T10:20:30.000+0000"), {});
    {
        OVStatusMessagesSynchronizer messages;
        std::optional<std::optional<OVError>> read;
        messages.fetchMetadataWithProgressHandler({}, [&read](const std::optional<OVError> &error) { read = error; });
        ASSERT_TRUE(waitFor([&read] { return read.has_value(); }, 30000));
        ASSERT_FALSE(*read);
    }
    ASSERT_FALSE(OVPreferences::sharedInstance()->stringForKey(QStringLiteral("recentNotificationReleaseID")).isEmpty());

    OVUserInfoViewController *area = findVisible<OVUserInfoViewController>(
        [](OVUserInfoViewController *candidate) { return candidate->logoutButton() && candidate->logoutButton()->isVisible(); });
    ASSERT_TRUE(area);
    for (const bool day : {true, false}) {
        useTheme(day);
        for (const QSize size : {QSize(1280, 800), QSize(1024, 700), QSize(800, 600), QSize(1600, 1000)}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(day ? "day" : "night").toStdString());
            window()->resize(size);
            TestWait::processEventsFor(60);
            QPushButton *button = area->logoutButton();
            QWidget *panel = area->userInfoRoundedView();
            const QRect inPanel(button->mapTo(panel, QPoint(0, 0)), button->size());
            EXPECT_TRUE(panel->rect().contains(inPanel)) << "button " << inPanel.x() << "," << inPanel.y() << " " << inPanel.width()
                                                         << "x" << inPanel.height() << " in " << panel->width() << "x" << panel->height();
            // Nothing above the panel cuts it off either.
            const QRect inWindow(button->mapTo(window(), QPoint(0, 0)), button->size());
            EXPECT_EQ(button->visibleRegion().boundingRect().size(), button->size()) << inWindow.y();
            EXPECT_GE(button->height(), button->fontMetrics().height());
            // And the status lines beside it stay whole.
            for (QLabel *line : panel->findChildren<QLabel *>()) {
                if (line->isVisible() && !line->text().isEmpty()) {
                    EXPECT_GE(line->width(), line->sizeHint().width()) << line->text().toStdString();
                }
            }
        }
        window()->resize(1280, 800);
        TestWait::processEventsFor(60);
        grab(QStringLiteral("user-area-logout-") + (day ? QStringLiteral("day") : QStringLiteral("night")), area);
    }

    click(area->logoutButton());
    ASSERT_TRUE(waitFor([] { return visibleAlert() != nullptr; }));
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Logout"))) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(waitFor([] { return OVPreferences::sharedInstance()->signedInUser().isEmpty(); }, 15000));
    // The session at the identity provider is ended too.
    EXPECT_FALSE(server().identityProvider().requestsTo(QStringLiteral("logout")).isEmpty());
    TestWait::processEventsFor(200);

    EXPECT_TRUE(OVPreferences::sharedInstance()->stringForKey(QStringLiteral("recentNotificationReleaseID")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("notification.json"))));
    EXPECT_FALSE(QFileInfo::exists(renderedPage));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(extractedDefinition).absolutePath()));
    // The walk: no rendered page anywhere, and no file that still names one of the documents.
    QDirIterator walk(homePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (path.contains(QLatin1String("/Logs/")) || path.contains(QLatin1String("/demo-")) || !path.startsWith(homePath()))
            continue;
        EXPECT_FALSE(path.startsWith(pages) && path.endsWith(QLatin1String(".jpg"))) << path.toStdString();
        if (QFileInfo(path).size() > 64 * 1024 * 1024)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QString &title : titles)
            EXPECT_FALSE(bytes.contains(title.toUtf8())) << path.toStdString() << " names " << title.toStdString();
    }
}

// The operator asks for a newer app. The update is said by a banner on the main window, never an
// alert, and never while one of the run's alerts is up: after a run whose status check failed,
// the run's error is up alone, and the notice follows once it is answered.
TEST_F(CrewSessionRoad, TheUpdateNoticeWaitsUntilTheRunsAlertIsAnswered)
{
    const QString notice = QStringLiteral("OrvantaApp Update: New update of the OrvantaApp is available: ");
    // What the banners said, as they came and went (a banner goes after a few seconds).
    QStringList said;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&said] {
        const QString text = bannerNotice();
        if (!text.isEmpty() && (said.isEmpty() || said.last() != text))
            said << text;
    });
    watch.start(20);
    const auto noticeSaid = [&said, &notice] {
        return std::any_of(said.cbegin(), said.cend(), [&notice](const QString &text) { return text.startsWith(notice); });
    };
    publishDemoContent();
    ASSERT_TRUE(startApp(Generation::First));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    // The status document asks for a newer version: once the run is over the notice comes, and
    // no alert.
    ASSERT_TRUE(waitFor([&] { return noticeSaid(); }, 15000)) << said.join('\n').toStdString();
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(waitFor([] { return !OVMessageAlertViewController::attachedBanner(); }, 15000));
    said.clear();

    // Now the status check fails and the run ends with an error of its own (its menu is refused).
    server().status().setAnswer(OperatorFault::soapFault(500));
    server().firstGeneration().answer(QStringLiteral("GetMenuXml_ConnID_Tenant"), OperatorFault::status(500, "<html>down</html>"));
    EXPECT_FALSE(synchroniseByClicks());
    ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }, 15000));
    // Long enough for a notice raised behind it to have come up.
    TestWait::processEventsFor(1200);
    ASSERT_EQ(visibleAlerts().size(), 1) << visibleAlerts().join('\n').toStdString();
    EXPECT_FALSE(visibleAlerts().first().startsWith(QStringLiteral("OrvantaApp Update"))) << visibleAlerts().first().toStdString();
    EXPECT_FALSE(noticeSaid()) << said.join('\n').toStdString();
    ASSERT_TRUE(clickAlertButton(QStringLiteral("OK")));
    EXPECT_TRUE(waitFor([&] { return noticeSaid(); }, 15000)) << said.join('\n').toStdString();
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('\n').toStdString();
}

// The update notice comes by itself, while the crew member types into the library's search and
// clicks on: every key reaches the field it was typed into and the click reaches the tab bar,
// keys and click handed to the main window as the window system hands them.
TEST_F(CrewSessionRoad, TheUpdateNoticeTakesNoneOfTheKeysOrClicksMeantForTheScreen)
{
    publishDemoContent();
    ASSERT_TRUE(startApp(Generation::First));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    // The run's own notice is said and gone (an alert, where one came, answered).
    TestWait::processEventsFor(1000);
    while (visibleAlert())
        clickAlertButton(QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([] { return !OVMessageAlertViewController::attachedBanner(); }, 15000));

    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    QLineEdit *search = nullptr;
    ASSERT_TRUE(waitFor([&] {
        search = findVisible<QLineEdit>([](QLineEdit *field) { return field->placeholderText() == QStringLiteral("Search"); });
        return search != nullptr;
    }));
    // The window system gives the window the keyboard when it is clicked into; offscreen the test does.
    window()->activateWindow();
    ASSERT_TRUE(waitFor([&] { return window()->isActiveWindow(); }));
    ASSERT_TRUE(WindowInput::click(search));
    ASSERT_TRUE(waitFor([&] { return search->hasFocus(); }));
    QString typed;
    const auto type = [&](QChar letter) {
        WindowInput::key(search, 0, Qt::NoModifier, QString(letter));
        typed += letter;
        TestWait::processEventsFor(20);
    };
    type(QLatin1Char('M'));
    // Back from the background: the operator still asks for 9.9, so the notice comes again while
    // the crew member goes on typing.
    OVApplication::sharedApplication()->setApplicationState(OVApplication::State::Background);
    OVApplication::sharedApplication()->setApplicationState(OVApplication::State::Active);
    const QString letters = QStringLiteral("anual operations part a");
    qsizetype next = 0;
    const auto noticeUp = [] { return !bannerNotice().isEmpty() || visibleAlert() != nullptr; };
    while (!noticeUp() && next < letters.size())
        type(letters.at(next++));
    ASSERT_TRUE(waitFor(noticeUp, 5000)) << "no update notice after the return from the background";
    EXPECT_TRUE(bannerNotice().startsWith(QStringLiteral("OrvantaApp Update: "))) << bannerNotice().toStdString();
    while (next < letters.size())
        type(letters.at(next++));
    EXPECT_EQ(search->text().toStdString(), typed.toStdString());
    EXPECT_TRUE(search->hasFocus());
    // Once it rests, the banner lies under the bars of the screen in front, their titles whole.
    useTheme(true);
    waitFor([] { return false; }, 600);
    if (OVMessageAlertViewController *banner = OVMessageAlertViewController::attachedBanner()) {
        const QRect onWindow(banner->mapTo(window(), QPoint(0, 0)), banner->size());
        for (QWidget *bar : window()->findChildren<QWidget *>(QStringLiteral("navigationBar"))) {
            if (bar->isVisible()) {
                EXPECT_FALSE(QRect(bar->mapTo(window(), QPoint(0, 0)), bar->size()).intersects(onWindow))
                    << bar->parentWidget()->metaObject()->className();
            }
        }
        // And a click on it reaches what lies under it.
        QWidget *hit = window()->childAt(onWindow.center());
        EXPECT_TRUE(hit && hit != banner && !banner->isAncestorOf(hit));
    }
    grab(QStringLiteral("crew-road-update-notice-day"));
    useTheme(false);
    grab(QStringLiteral("crew-road-update-notice-night"));
    useTheme(true);

    // A click on the tab bar while the notice is up opens the tab.
    ASSERT_TRUE(noticeUp());
    OVTabBar *bar = scene()->tabbarController()->tabBar();
    int home = -1;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i).trimmed() == QStringLiteral("Home"))
            home = i;
    ASSERT_GE(home, 0);
    EXPECT_TRUE(WindowInput::click(bar, bar->tabRect(home).center()));
    EXPECT_TRUE(waitFor([&] { return scene()->tabbarController()->selectedIndex() == home; }, 3000));
    while (visibleAlert())
        clickAlertButton(QStringLiteral("OK"));
}

// The crew member signs out and in again while a message waits at the server: the first check
// after the new sign-in reads the messages whole (no stamp of the last session is sent), so the
// message is there, not "Nothing urgent for you right now."
TEST_F(CrewSessionRoad, CrewMessagesAreReadWholeAfterASignOutAndASignIn)
{
    publishDemoContent();
    ASSERT_TRUE(startApp(Generation::Second, QSize(1280, 800), {{QStringLiteral("LogoutButtonAtHomeEnabled"), QStringLiteral("true")}}));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    ASSERT_FALSE(readCrewMessages());
    ASSERT_FALSE(OVPreferences::sharedInstance()->stringForKey(QStringLiteral("recentNotificationReleaseID")).isEmpty());

    ASSERT_TRUE(signOutByClicks()) << visibleAlerts().join('\n').toStdString();
    TestWait::processEventsFor(200);
    server().notifications().addNotification(QStringLiteral("m-after"), QStringLiteral("Gate"), QStringLiteral("Gate 4"),
                                             QStringLiteral("2024-03-05T10:20:30.000+0000"), {});
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    // The server's change checks say "no" to the last session's stamp: only a check without one
    // reads the list.
    server().changes().setChanged(QStringLiteral("identity"), false);
    server().changes().setChanged(QStringLiteral("notification"), false);
    ASSERT_FALSE(readCrewMessages());
    EXPECT_TRUE(CoreDataHelper::messageForMessageId(QStringLiteral("m-after"), OVPersistency::sharedPersistency()->managedObjectContext()));
}
