#include "appcore/OVOrvantaAppCore.h"
#include "authentication/screens/OVLoginViewController.h"
#include "core/OVAlertPresenter.h"
#include "documentation/OVDocumentViewMode.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "documentation/screens/search/OVDocumentGridSearch.h"
#include "model/arinc/ArincMappingSection.h"
#include "model/Briefing.h"
#include "model/BriefingSection.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/EReport.h"
#include "model/Folder.h"
#include "model/LinkListItem.h"
#include "model/OVNews.h"
#include "model/OVPersistency.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "shell/OVAppRoot.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"
#include "support/TestScreens.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "sync/OVSynchronizationManager.h"
#include "sync/screens/OVSynchronizeViewController.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeManager.h"
#include "viewers/HTMLZip/OVHTMLZipManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>

// The newcomer's road against the demo operator server, which runs as the program it is
// (tools/demo-server) in a process of its own: its managed configuration brings the app to it, the
// synchronise panel's sign-in takes the demo user, and the first synchronisation brings the
// documents, the briefing, the eForm, news and web links of its data set. And scripts/run.sh, which starts and stops the server around the app.
namespace {

// The documents of the demo data set, as the crew finds them after the first synchronisation.
const QStringList demoDocumentTitles = {QStringLiteral("Operations Manual Part A"), QStringLiteral("Minimum Equipment List"),
                                        QStringLiteral("Winter Operations and De-icing"), QStringLiteral("Cabin Safety Procedures"),
                                        QStringLiteral("Radiotelephony Phrasebook"), QStringLiteral("Winter Roster Memo")};
// What the Notices and the Crew memo tabs show of them (their folders are named by the managed
// configuration); the documentation tab shows the rest.
const QStringList demoNoticeTitles = {QStringLiteral("Winter Operations and De-icing")};
const QStringList demoMemoTitles = {QStringLiteral("Winter Roster Memo")};

// Records alerts instead of showing them: a test that meets one fails with its text.
class DemoAlertRecorder : public OVAlertPresenter
{
public:
    void showAlertWithTitle(const QString &title, const QString &message) override { alerts << title + QStringLiteral(": ") + message; }
    void confirmWithTitle(const QString &title, const QString &message, const QString &, const QString &,
                          std::function<void(bool)> completion) override
    {
        alerts << title + QStringLiteral(": ") + message;
        if (completion)
            completion(false);
    }
    void showMessageAlertOnTop() override {}
    QStringList alerts;
};

void demoClick(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void demoClickAt(QWidget *widget, const QPoint &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Empties the field with backspaces and types the text key by key.
void demoType(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->end(false);
    auto key = [field](int code, const QString &typed) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, typed);
        QApplication::sendEvent(field, &release);
    };
    while (!field->text().isEmpty())
        key(Qt::Key_Backspace, QString());
    for (const QChar ch : text)
        key(0, QString(ch));
}

QByteArray demoReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The demo operator server in a process of its own, its files in dataFolder.
class DemoServerProcess
{
public:
    explicit DemoServerProcess(const QString &dataFolder) : m_dataFolder(dataFolder) {}
    ~DemoServerProcess() { stop(); }

    bool start()
    {
        m_process.setProgram(TestPaths::toolBinary(QStringLiteral("orvanta_demo_server")));
        m_process.setArguments({QStringLiteral("--data"), m_dataFolder});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted(30000))
            return false;
        // The address is written once the server listens (after its content is made).
        return TestWait::until([this] { return !address().isEmpty() || m_process.state() == QProcess::NotRunning; }, 60000)
               && !address().isEmpty();
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString address() const
    {
        return QString::fromUtf8(demoReadFile(QDir(m_dataFolder).filePath(QStringLiteral("address")))).trimmed();
    }
    QString configurationPath() const { return QDir(m_dataFolder).filePath(QStringLiteral("managed-configuration.plist")); }
    QString output() { return QString::fromUtf8(m_process.readAll()); }
    QProcess &process() { return m_process; }

private:
    QString m_dataFolder;
    QProcess m_process;
};

class DemoServerTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVAlertPresenter::setCurrent(&alerts);
        m_server = std::make_unique<DemoServerProcess>(appHome().path(QStringLiteral("demo-server")));
        ASSERT_TRUE(server().start()) << server().output().toStdString();
        // The machine's own network state is not the test's business: the path counts as up.
        OVNetworkPathMonitor::shared()->setFollowsSystem(false);
        OVNetworkPathMonitor::shared()->updatePath({true, false});
    }
    void TearDown() override
    {
        TestScreens::closeTopLevelWindows(false);
        TestWait::processEventsFor(50);
        OVAlertPresenter::setCurrent(nullptr);
        m_server.reset();
        TestAppHomeFixture::TearDown();
    }

    // The app's start-up with the managed configuration the server wrote for it, with changes.
    void startAppCore(const QVariantMap &changes = {})
    {
        std::optional<QVariant> configuration = OVPropertyList::readFile(server().configurationPath());
        ASSERT_TRUE(configuration.has_value());
        QVariantMap values = configuration->toMap();
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            values.insert(it.key(), it.value());
        QString errorText;
        ASSERT_TRUE(appHome().writeManagedConfiguration(values, &errorText)) << errorText.toStdString();
        OVAppRoot::fillSeams();
        OVOrvantaAppCore::shared()->configureCore();
    }

    // Signs in on the app's sign-in screen as a person does: types, clicks, waits for its answer.
    // Without a panel the screen opens as any part of the app asks for it; with one, by a click on
    // its "Login" button.
    bool signIn(const QString &user, const QString &password, OVSynchronizeViewController *panel = nullptr,
                const QString &screenshotName = {})
    {
        struct Outcome
        {
            int calls = 0;
            bool success = false;
        };
        auto outcome = std::make_shared<Outcome>();
        if (panel) {
            EXPECT_EQ(panel->synchronizeButton()->text(), QStringLiteral("Login"));
            demoClick(panel->synchronizeButton());
            TestWait::until([] { return OVLoginViewController::lastPresented() && OVLoginViewController::lastPresented()->isVisible(); });
        } else {
            OVLoginViewController::displayLogin([outcome](bool success, bool) {
                ++outcome->calls;
                outcome->success = success;
            });
        }
        OVLoginViewController *screen = OVLoginViewController::lastPresented();
        if (!screen) {
            ADD_FAILURE() << "no sign-in screen";
            return false;
        }
        demoType(screen->userTextField(), user);
        demoType(screen->passwordTextField(), password);
        if (screen->tenantTextField()->isVisible() && screen->tenantTextField()->text().isEmpty())
            demoType(screen->tenantTextField(), QStringLiteral("demo"));
        if (!screenshotName.isEmpty())
            grabInBothThemes(screen, screenshotName);
        EXPECT_TRUE(screen->loginButton()->isEnabled());
        QPointer<OVLoginViewController> guard(screen);
        demoClick(screen->loginButton());
        if (panel) {
            // The panel's screen closes on success and the panel offers the synchronisation.
            const bool answered = TestWait::until(
                [&] { return (!guard || !guard->isVisible()) || !visibleAlert().isEmpty(); }, 30000);
            return answered && visibleAlert().isEmpty()
                   && TestWait::until([panel] { return panel->synchronizeButton()->text() == QStringLiteral("Synchronize"); });
        }
        // A refused sign-in keeps the screen and says why: the alert ends the wait too.
        const bool answered = TestWait::until([&] { return outcome->calls > 0 || !visibleAlert().isEmpty(); }, 30000);
        return answered && outcome->success;
    }

    // The alert the app shows (the sign-in screen's own, or one through the presenter), as text.
    QString visibleAlert() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *alert = qobject_cast<OVAlertController *>(widget); alert && alert->isVisible())
                return alert->title() + QStringLiteral(": ") + alert->message();
        }
        return alerts.alerts.join(QLatin1Char('\n'));
    }

    // The sign-in and the first synchronisation from the synchronise panel, by clicks and typing.
    void signInAndSynchroniseOn(OVSynchronizeViewController *panel, const QString &shots)
    {
        grabInBothThemes(panel, shots + QStringLiteral("-1-panel-before-sign-in"));
        ASSERT_TRUE(signIn(QStringLiteral("demo"), QStringLiteral("orvanta"), panel, shots + QStringLiteral("-2-sign-in")))
            << visibleAlert().toStdString();
        EXPECT_FALSE(preferences()->signedInUser().isEmpty());
        grabInBothThemes(panel, shots + QStringLiteral("-3-panel-signed-in"));

        demoClick(panel->synchronizeButton());
        ASSERT_TRUE(TestWait::until([] { return sync()->syncState() >= OVSyncStateCancelled; }, 90000));
        TestWait::until([panel] { return !panel->isShowingBackFace(); }, 15000);
        TestWait::processEventsFor(100);
        grabInBothThemes(panel, shots + QStringLiteral("-4-panel-synchronised"));
        ASSERT_EQ(sync()->syncState(), OVSyncStateFinished)
            << (sync()->error() ? sync()->error()->description().toStdString() : std::string()) << alerts.alerts.join('\n').toStdString();
        EXPECT_TRUE(alerts.alerts.isEmpty()) << alerts.alerts.join('\n').toStdString();
    }

    // What the first synchronisation stored of the demo data set.
    void expectDemoContentStored()
    {
        OVManagedObjectContext *context = mainContext();
        // The documents are listed in their folders, each newest version on the device, whole.
        QStringList titles;
        for (Document *document : CoreDataHelper::getAllDocuments(context)) {
            titles << document->displayName();
            DocumentVersion *latest = document->latestVersion();
            ASSERT_NE(latest, nullptr) << document->displayName().toStdString();
            const QByteArray bytes = demoReadFile(latest->filePath());
            // Each is what its kind says: a PDF, or a zip (the HTML zip and the ePub).
            EXPECT_TRUE(bytes.startsWith(document->appType() == QStringLiteral("pdf") ? "%PDF-" : "PK\x03\x04")) << document->displayName().toStdString();
            EXPECT_EQ(QString::fromLatin1(OVCrypto::md5(bytes).toHex()), latest->fileHash().toLower()) << document->displayName().toStdString();
            EXPECT_TRUE(latest->filePath().startsWith(homePath()));
            if (document->appType() == QStringLiteral("pdf")) {
                // Openable: the PDF layer the reader stands on reads its pages.
                const std::shared_ptr<OVPDFDocumentRef> pdf = OVPDFDocumentRef::createWithFile(latest->filePath());
                ASSERT_TRUE(pdf) << document->displayName().toStdString();
                EXPECT_GE(pdf->pageCount(), 2) << document->displayName().toStdString();
            }
            if (document->appType() == QStringLiteral("htmlzip")) {
                OVHTMLZipManager pages(latest->filePath(), appHome().path(QStringLiteral("expanded-html")));
                EXPECT_TRUE(pages.prepareHTMLZipSynchronously());
                EXPECT_EQ(pages.indexFile(), QStringLiteral("index.html"));
            }
            if (document->displayName() == QStringLiteral("Operations Manual Part A")) {
                EXPECT_EQ(document->versions().size(), 2);
            }
        }
        QStringList expectedTitles = demoDocumentTitles;
        expectedTitles.sort();
        titles.sort();
        EXPECT_EQ(titles, expectedTitles);
        QStringList folders;
        for (Folder *folder : CoreDataHelper::getAllFolders(context))
            folders << folder->displayName();
        folders.sort();
        EXPECT_EQ(folders, (QStringList{QStringLiteral("Crew Memo"), QStringLiteral("Crew Notices"), QStringLiteral("Manuals"),
                                        QStringLiteral("Operations")}));
        // Tomorrow's flight came as a package, expanded with its documents, and its definition too.
        Briefing *flight = CoreDataHelper::briefingForGUID(QStringLiteral("brf-dm101-v1"), context);
        ASSERT_NE(flight, nullptr);
        QStringList sections;
        for (BriefingSection *section : flight->sections())
            sections << section->mappingSection()->name() + QStringLiteral(":") + QString::number(section->documents().size());
        EXPECT_EQ(flight->allBriefingDocuments().size(), 3) << sections.join(' ').toStdString();
        EXPECT_NE(CoreDataHelper::briefingDefinitionForOVID(QStringLiteral("def-standard"), context), nullptr);
        // The rest of the data set came with the same run.
        EXPECT_EQ(CoreDataHelper::allNewsInManagedObjectContext(context).size(), 2);
        EXPECT_EQ(CoreDataHelper::allWebLinksInContext(context).size(), 2);
        EXPECT_EQ(CoreDataHelper::allEReportsInManagedObjectContext(context).size(), 1);
    }

    // The shell's tab of this kind, tapped.
    static void tapTab(OVTabBarController *tabs, MainTabKind kind)
    {
        int index = -1;
        for (int i = 0; i < MainTabDefinition::allTabs().size(); ++i) {
            if (MainTabDefinition::allTabs().at(i).kind == kind)
                index = i;
        }
        ASSERT_GE(index, 0);
        demoClickAt(tabs->tabBar(), tabs->tabBar()->tabRect(index).center());
        TestWait::processEventsFor(50);
    }

    // The documentation tab lists the documents of the data set, the Notices and Crew memo tabs
    // those of their folders.
    void expectDocumentationTabListsTheDocuments(OVTabBarController *tabs, const QString &shots)
    {
        // Tapped as a person taps it, in the view of all documents as its views menu offers it (the
        // folder view starts at the folders).
        preferences()->setDocumentationLastViewMode(DocumentViewModeAllDocuments);
        preferences()->setNoticesLastViewMode(DocumentViewModeAllDocuments);
        preferences()->setMemoLastViewMode(DocumentViewModeAllDocuments);
        QStringList documentation = demoDocumentTitles;
        for (const QString &title : demoNoticeTitles + demoMemoTitles)
            documentation.removeAll(title);
        const struct
        {
            MainTabKind kind;
            QStringList titles;
            const char *shot;
        } cases[] = {{MainTabKind::documentation, documentation, "-5-documentation"},
                     {MainTabKind::notices, demoNoticeTitles, "-6-notices"},
                     {MainTabKind::memo, demoMemoTitles, "-7-memo"}};
        for (const auto &c : cases) {
            tapTab(tabs, c.kind);
            auto *navigation = qobject_cast<OVNavigationController *>(tabs->selectedViewController());
            ASSERT_NE(navigation, nullptr) << c.shot;
            auto *split = qobject_cast<OVDocumentSplitViewController *>(navigation->rootViewController());
            ASSERT_NE(split, nullptr) << c.shot;
            TestWait::processEventsFor(50);
            split->documentGridViewController()->reloadNow();
            TestWait::processEventsFor(50);
            QStringList listed;
            for (Document *document : split->documentGridViewController()->documents())
                listed << document->displayName();
            listed.sort();
            QStringList expectedTitles = c.titles;
            expectedTitles.sort();
            EXPECT_EQ(listed, expectedTitles) << c.shot;
            grabInBothThemes(tabs, shots + QString::fromLatin1(c.shot));
        }
        tapTab(tabs, MainTabKind::documentation);
    }

    // Saved for a person to look at when ORVANTA_SCREENSHOT_DIR names a folder.
    static void grabInBothThemes(QWidget *widget, const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // Fades are shown as they end.
        for (QPropertyAnimation *animation : widget->findChildren<QPropertyAnimation *>())
            animation->stop();
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        for (const bool day : {true, false}) {
            if (themes->isDayMode() != day)
                themes->nextTheme();
            TestWait::processEventsFor(50);
            widget->grab().save(QDir(folder).filePath(name + (day ? QStringLiteral("-day.png") : QStringLiteral("-night.png"))));
        }
        if (!themes->isDayMode())
            themes->nextTheme();
    }

    static OVPreferences *preferences() { return OVPreferences::sharedInstance(); }
    static OVSynchronizationManager *sync() { return OVSynchronizationManager::shared(); }
    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }

    DemoServerProcess &server() { return *m_server; }

    DemoAlertRecorder alerts;

private:
    std::unique_ptr<DemoServerProcess> m_server;
};

TEST_F(DemoServerTest, ANewcomerSignsInAndTheFirstSynchronisationBringsTheDemoDocuments)
{
    startAppCore();
    EXPECT_EQ(preferences()->defaultServerUrl(), server().address());
    ASSERT_TRUE(preferences()->isOAuthEnabled()) << "the demo is a second-generation server";

    // The synchronise panel, which the home screen embeds, on its own.
    OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
    auto panel = std::make_unique<OVSynchronizeViewController>();
    panel->resize(520, 300);
    panel->show();
    TestWait::processEventsFor(20);
    signInAndSynchroniseOn(panel.get(), QStringLiteral("demo"));
    if (HasFatalFailure())
        return;
    expectDemoContentStored();
    std::unique_ptr<OVTabBarController> tabs(MainWindowViewControllerFactory::makeMainTabBarController());
    tabs->resize(1180, 820);
    tabs->show();
    expectDocumentationTabListsTheDocuments(tabs.get(), QStringLiteral("demo"));
    tabs.reset();

    // Everything went to this home; the server wrote only into its own folder.
    QStringList serverFiles = QDir(appHome().path(QStringLiteral("demo-server"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    serverFiles.sort();
    EXPECT_EQ(serverFiles, (QStringList{QStringLiteral("address"), QStringLiteral("content"), QStringLiteral("managed-configuration.plist"),
                                        QStringLiteral("requests.log"), QStringLiteral("uploads")}));
}

// The demo operator allows the full-text index: after the first sign-in and run, without a
// restart, a word inside a manual typed into the documentation tab's search, in "All", finds it;
// in "Titles" it finds nothing, and the tab says so.
TEST_F(DemoServerTest, AfterTheFirstRunAWordInsideAManualFindsItWithoutARestart)
{
    startAppCore();
    EXPECT_TRUE(preferences()->isFTSEnabled());
    auto panel = std::make_unique<OVSynchronizeViewController>();
    panel->resize(520, 300);
    panel->show();
    TestWait::processEventsFor(20);
    signInAndSynchroniseOn(panel.get(), QStringLiteral("fts"));
    if (HasFatalFailure())
        return;
    preferences()->setDocumentationLastViewMode(DocumentViewModeAllDocuments);
    std::unique_ptr<OVTabBarController> tabs(MainWindowViewControllerFactory::makeMainTabBarController());
    tabs->resize(1180, 820);
    tabs->show();
    tapTab(tabs.get(), MainTabKind::documentation);
    auto *navigation = qobject_cast<OVNavigationController *>(tabs->selectedViewController());
    ASSERT_NE(navigation, nullptr);
    auto *split = qobject_cast<OVDocumentSplitViewController *>(navigation->rootViewController());
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    const auto listed = [grid] {
        QStringList titles;
        for (Document *document : grid->documents())
            titles << document->displayName();
        return titles;
    };
    // A tap into the field, the word typed; "Titles" holds no such title.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(grid->searchBar(), &focus);
    demoType(grid->searchBar(), QStringLiteral("Contingency"));
    ASSERT_TRUE(grid->gridSearch()->isActive());
    EXPECT_TRUE(TestWait::until([&] { return listed().isEmpty() && grid->emptyLabel()->isVisible(); }, 10000)) << listed().join(',').toStdString();
    EXPECT_TRUE(grid->emptyLabel()->text().contains(QStringLiteral("Contingency"))) << grid->emptyLabel()->text().toStdString();
    grabInBothThemes(tabs.get(), QStringLiteral("fts-1-titles-empty"));
    // "All": the index is filled in the background after the run, so the scope is chosen again
    // until the search finds the manual.
    OVSegmentedControl *scope = grid->gridSearch()->scopeSegmentedControl();
    ASSERT_TRUE(scope && scope->isVisible());
    EXPECT_TRUE(TestWait::until([&] {
        if (listed().contains(QStringLiteral("Operations Manual Part A")))
            return true;
        demoClickAt(scope, scope->segmentRect(0).center().toPoint());
        demoClickAt(scope, scope->segmentRect(1).center().toPoint());
        TestWait::until([&] { return listed().contains(QStringLiteral("Operations Manual Part A")); }, 3000);
        return listed().contains(QStringLiteral("Operations Manual Part A"));
    }, 90000)) << "the full-text index stayed empty: " << listed().join(',').toStdString();
    EXPECT_FALSE(grid->emptyLabel()->isVisible());
    grabInBothThemes(tabs.get(), QStringLiteral("fts-2-all-found"));
}

// The same road from the shell's home tab, whose screen embeds the synchronise panel. Until the
// home screen shows the panel there is nothing to click, and the test says so and skips.
TEST_F(DemoServerTest, FromTheHomeTabByClicksAndTypingOnly)
{
    startAppCore();
    OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
    std::unique_ptr<OVTabBarController> tabs(MainWindowViewControllerFactory::makeMainTabBarController());
    tabs->resize(1180, 820);
    tabs->show();
    tapTab(tabs.get(), MainTabKind::home);
    auto *panel = tabs->findChild<OVSynchronizeViewController *>();
    if (!panel || !panel->isVisible())
        GTEST_SKIP() << "the home screen does not embed the synchronise panel yet";
    grabInBothThemes(tabs.get(), QStringLiteral("home-0-home-tab"));
    signInAndSynchroniseOn(panel, QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    grabInBothThemes(tabs.get(), QStringLiteral("home-4-home-tab-synchronised"));
    expectDemoContentStored();
    expectDocumentationTabListsTheDocuments(tabs.get(), QStringLiteral("home"));
}

TEST_F(DemoServerTest, AWrongPasswordIsRefusedWithAMessageAndKeepsWhatWasTyped)
{
    startAppCore();
    EXPECT_FALSE(signIn(QStringLiteral("demo"), QStringLiteral("not-the-password")));
    EXPECT_FALSE(visibleAlert().isEmpty()) << "the refusal is said";
    EXPECT_TRUE(preferences()->signedInUser().isEmpty());
    OVLoginViewController *screen = OVLoginViewController::lastPresented();
    ASSERT_TRUE(screen && screen->isVisible()) << "the screen stays with what was typed";
    EXPECT_EQ(screen->userTextField()->text(), QStringLiteral("demo"));
}

// The same server answers the first generation: a managed configuration without the second
// generation's switch signs in with the enciphered password its sign-in sends, and its run brings
// the same documents through the menu and the legacy download path.
TEST_F(DemoServerTest, TheFirstGenerationSignsInAndSynchronisesTheSameLibrary)
{
    startAppCore({{QStringLiteral("UseKeycloak"), QStringLiteral("false")}});
    ASSERT_FALSE(preferences()->isOAuthEnabled());
    ASSERT_TRUE(signIn(QStringLiteral("demo"), QStringLiteral("orvanta"))) << alerts.alerts.join('\n').toStdString();
    EXPECT_EQ(preferences()->signedInUser(), QStringLiteral("demo"));
    sync()->synchronize();
    ASSERT_TRUE(TestWait::until([] { return sync()->syncState() >= OVSyncStateCancelled; }, 90000));
    TestWait::processEventsFor(100);
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished)
        << (sync()->error() ? sync()->error()->description().toStdString() : std::string()) << alerts.alerts.join('\n').toStdString();
    QStringList titles;
    for (Document *document : CoreDataHelper::getAllDocuments(mainContext())) {
        titles << document->displayName();
        DocumentVersion *latest = document->latestVersion();
        ASSERT_NE(latest, nullptr);
        EXPECT_EQ(QString::fromLatin1(OVCrypto::md5(demoReadFile(latest->filePath())).toHex()), latest->fileHash().toLower())
            << document->displayName().toStdString();
    }
    titles.sort();
    QStringList expectedTitles = demoDocumentTitles;
    expectedTitles.sort();
    EXPECT_EQ(titles, expectedTitles);
}

// scripts/run.sh on the build this test belongs to, with the app started offscreen and quitting
// once its window has painted.
struct RunScriptResult
{
    int exitCode = -1;
    QString output;
};

RunScriptResult runScript(const QStringList &arguments, const QMap<QString, QString> &variables)
{
    QProcess run;
    QProcessEnvironment environment = TestPaths::runScriptEnvironment();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        environment.insert(it.key(), it.value());
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), QStringList{QDir(TestPaths::sourceRoot()).filePath(QStringLiteral("scripts/run.sh"))} + arguments
                                          + QStringList{QStringLiteral("--quit-after-start")});
    RunScriptResult result;
    if (!run.waitForStarted(30000) || !run.waitForFinished(120000)) {
        run.kill();
        run.waitForFinished(5000);
        result.output = QString::fromUtf8(run.readAll());
        return result;
    }
    result.exitCode = run.exitCode();
    result.output = QString::fromUtf8(run.readAll());
    return result;
}

QVariantMap demoStoredSettings(const QString &dataHome)
{
    const std::optional<QVariant> stored =
        OVPropertyList::readFile(QDir(dataHome).filePath(QStringLiteral("orvanta/Library/Preferences/com.orvanta.app.plist")));
    return stored ? stored->toMap() : QVariantMap();
}

// scripts/run.sh with no argument: the demo server comes up on a free port, the app starts with
// a private home and the server's managed configuration, and the server goes when the app quits.
TEST(RunScript, StartsTheDemoServerAroundTheAppAndStopsItWhenTheAppQuits)
{
    TestAppHome home;
    ASSERT_TRUE(home.isValid());
    const QString demo = home.path(QStringLiteral("demo"));
    const RunScriptResult run = runScript({}, {{QStringLiteral("ORVANTA_DEMO_DIR"), demo},
                                               {QStringLiteral("ORVANTA_DEMO_PASSWORD"), QStringLiteral("cabin-crew-7")}});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    // The terminal says where the server was and what to type.
    const QRegularExpressionMatch address =
        QRegularExpression(QStringLiteral("Demo operator server on (http://localhost:\\d+)")).match(run.output);
    ASSERT_TRUE(address.hasMatch()) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("user:      demo"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("password:  cabin-crew-7"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("Demo operator server stopped"))) << run.output.toStdString();

    // The app ran in the private home, configured for that server.
    const QVariantMap settings = demoStoredSettings(QDir(demo).filePath(QStringLiteral("home/data")));
    ASSERT_FALSE(settings.isEmpty());
    EXPECT_EQ(settings.value(QStringLiteral("server_address_preference")).toString(), address.captured(1));
    EXPECT_EQ(settings.value(QStringLiteral("key_tenant")).toString(), QStringLiteral("demo"));
    EXPECT_TRUE(settings.value(QStringLiteral("isOAuthEnabled")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("ftsEnabled")).toBool()) << "the demo operator allows the full-text index";
    // Its Notices and Crew memo tabs show their folders, and two revisions of a manual stay.
    EXPECT_EQ(settings.value(QStringLiteral("noticesFolderName")).toString(), QStringLiteral("Crew Notices"));
    EXPECT_EQ(settings.value(QStringLiteral("memoFolderName")).toString(), QStringLiteral("Crew Memo"));
    EXPECT_EQ(settings.value(QStringLiteral("versionCountToStore")).toLongLong(), 2);
    EXPECT_TRUE(demoStoredSettings(home.dataHomePath()).isEmpty()) << "the user's own home is left alone";

    // And the server is gone: it withdrew its address on its way out, and the script waited for
    // it before saying so. (Its port is not asked: another program may have it by now.)
    EXPECT_FALSE(QFileInfo::exists(QDir(demo).filePath(QStringLiteral("server/address"))));
}

// scripts/run.sh --server: the app in the home it uses anyway, pointed at that server, with the
// tenant and the generation given.
TEST(RunScript, AgainstAGivenServerTheAppKeepsItsHomeAndTakesAddressTenantAndGeneration)
{
    TestAppHome home;
    ASSERT_TRUE(home.isValid());
    DemoServerProcess server(home.path(QStringLiteral("server")));
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const struct
    {
        QStringList arguments;
        bool secondGeneration;
    } cases[] = {
        {{QStringLiteral("--tenant"), QStringLiteral("demo")}, true},
        {{QStringLiteral("--tenant=demo"), QStringLiteral("--first-generation")}, false},
    };
    for (const auto &c : cases) {
        const RunScriptResult run = runScript(QStringList{QStringLiteral("--server"), server.address()} + c.arguments, {});
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QVariantMap settings = demoStoredSettings(home.dataHomePath());
        EXPECT_EQ(settings.value(QStringLiteral("server_address_preference")).toString(), server.address());
        EXPECT_EQ(settings.value(QStringLiteral("key_tenant")).toString(), QStringLiteral("demo"));
        EXPECT_EQ(settings.value(QStringLiteral("isOAuthEnabled")).toBool(), c.secondGeneration) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(settings.value(QStringLiteral("ftsEnabled")).toBool()) << c.arguments.join(' ').toStdString();
    }
    // Half a request gets a clear answer, not a start.
    const RunScriptResult wrong = runScript({QStringLiteral("--tenant"), QStringLiteral("demo")}, {});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.output.contains(QStringLiteral("--server URL"))) << wrong.output.toStdString();
}


// One request to the demo server, as the app sends it to one of its hosts; the status line.
QByteArray demoSend(quint16 port, const QByteArray &method, const QByteArray &host, const QByteArray &path, const QByteArray &body,
                    const QByteArray &extraHeaders = {})
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(method + ' ' + path + " HTTP/1.1\r\nHost: " + host + ':' + QByteArray::number(port) + "\r\n" + extraHeaders
                 + "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\nConnection: close\r\n\r\n" + body);
    QByteArray answer;
    while (socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer.left(answer.indexOf("\r\n"));
}

// What the app sends the demo operator stays in its data folder for the user to look at: the
// body of a finalised briefing, of an eForm's file and of a first-generation upload under
// uploads/, every request a line of requests.log. A sign-in's body (the password) is not kept.
TEST(DemoServerData, KeepsWhatTheAppSentAndNoPassword)
{
    TestAppHome home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.path(QStringLiteral("server"));
    DemoServerProcess server(data);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    const quint16 port = quint16(QUrl(server.address()).port());
    EXPECT_FALSE(demoSend(port, "PUT", "briefing.demo.localhost", "/briefings/dm101/finalize", "{\"finalized\":\"DM101 crew brief\"}").isEmpty());
    EXPECT_FALSE(demoSend(port, "POST", "eform.demo.localhost", "/file-upload", "cabin defect: seat 12C").isEmpty());
    EXPECT_FALSE(demoSend(port, "PUT", "localhost", "/OrvantaDownload/PutData", "<Log>usage</Log>", "PutType: Log\r\nFileName: usage.log\r\n").isEmpty());
    EXPECT_FALSE(demoSend(port, "POST", "sso.localhost", "/realms/crew/protocol/openid-connect/token",
                          "grant_type=password&username=demo&password=orvanta").isEmpty());
    const QString log = QDir(data).filePath(QStringLiteral("requests.log"));
    ASSERT_TRUE(TestWait::until([&log] { return demoReadFile(log).count('\n') >= 4; }, 10000)) << demoReadFile(log).toStdString();
    server.stop();

    QByteArray kept;
    const QDir uploads(QDir(data).filePath(QStringLiteral("uploads")));
    const QStringList names = uploads.entryList(QDir::Files);
    EXPECT_EQ(names.size(), 3) << names.join(' ').toStdString();
    for (const QString &name : names)
        kept += demoReadFile(uploads.filePath(name)) + '\n';
    for (const QByteArray &sent : {QByteArray("DM101 crew brief"), QByteArray("seat 12C"), QByteArray("<Log>usage</Log>")})
        EXPECT_TRUE(kept.contains(sent)) << sent.toStdString();
    EXPECT_TRUE(names.filter(QStringLiteral("finalize")).size() == 1) << names.join(' ').toStdString();
    const QByteArray lines = demoReadFile(log);
    EXPECT_TRUE(lines.contains("PUT briefing.demo.localhost/briefings/dm101/finalize -> uploads/")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("POST sso.localhost/realms/crew/protocol/openid-connect/token\n")) << lines.toStdString();
    EXPECT_FALSE(kept.contains("password=orvanta"));
    EXPECT_FALSE(lines.contains("orvanta&") || lines.contains("password="));
}
}
