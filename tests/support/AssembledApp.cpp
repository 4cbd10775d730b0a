/*
 * Runs the whole app inside a test program against a local operator server and drives it with
 * mouse presses and keys. SetUp starts the server, startApp() writes the managed configuration,
 * makes the shared instances afresh and launches the process, and the helpers then reach the
 * widgets through root() and scene(). Both are null while no app runs. quitApp() undoes what a
 * launch changed for the whole program, and restartApp() repeats the last launch with its
 * remembered arguments. The helpers wait by running the event loop, since app and test share one
 * thread of control.
 */
#include "support/AssembledApp.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/screens/OVLoginViewController.h"
#include "home/screens/OVHomeNavigationController.h"
#include "home/screens/OVHomeViewController.h"
#include "module/OVSyncState.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "shell/OVAppProcess.h"
#include "shell/OVAppRoot.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"
#include "shell/SceneDelegate.h"
#include "support/TestScreens.h"
#include "support/TestSession.h"
#include "support/TestWait.h"
#include "support/WindowInput.h"
#include "support/operator/DemoDataSet.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorIdentityService.h"
#include "sync/OVSynchronizationManager.h"
#include "sync/screens/OVSynchronizeViewController.h"
#include "ui/OVAlertController.h"
#include "ui/OVThemeManager.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <sys/stat.h>

AssembledAppFixture::AssembledAppFixture() = default;
// Null before startApp() and after quitApp(); scene() and window() pass that on, so helpers called
// without a running app get null instead of a stale object.
OVAppRoot *AssembledAppFixture::root() const
{
    return m_process ? m_process->root() : nullptr;
}

// Defaulted here and not in the header, because destroying the members held by unique_ptr needs
// their complete types.
AssembledAppFixture::~AssembledAppFixture() = default;

void AssembledAppFixture::SetUp()
{
    // The assembled app styles the whole application: the tests after this one in the program
    // lay out with the look they started with (TearDown puts it back).
    m_font = QApplication::font();
    // Font, palette and style sheet are read before anything of the app exists, so they are the
    // program's own.
    m_palette = QApplication::palette();
    m_styleSheet = qApp->styleSheet();
    TestAppHomeFixture::SetUp();
    // A window or alert an earlier test of the program left open is not this app's.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            widget->close();
    }
    // Lets the closed windows finish before the server starts and the test begins.
    TestWait::processEventsFor(10);
    m_server = std::make_unique<OperatorServer>(tenant());
    // A fatal failure in SetUp keeps the test body from running, so no app is started against a
    // server that does not listen.
    ASSERT_TRUE(m_server->isListening());
    // The same user is made known to the identity service, the identity provider and the first
    // generation's service, so a test can sign in with either generation. The first generation
    // gets the password in the encrypted form the app's own controller produces.
    m_server->identity().acceptUser(user(), password(), displayName());
    m_server->identityProvider().acceptUser(user(), password());
    m_server->firstGeneration().acceptUser(user(), OVAuthenticationController::encryptWithString(password()), tenant());
    // The operator's permissions are the demo's: every module the app has a tab for.
    // The machine's own network state is not the test's business: the path counts as up.
    OVNetworkPathMonitor::shared()->setFollowsSystem(false);
    OVNetworkPathMonitor::shared()->updatePath({true, false});
}

void AssembledAppFixture::TearDown()
{
    // Alerts and sheets first: a modal box left open would hold the teardown's event loop.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *alert = qobject_cast<OVAlertController *>(widget); alert && alert->isVisible())
            alert->close();
    }
    // The app goes before the server and the demo data, so requests it still makes while shutting
    // down find something to talk to.
    quitApp();
    TestScreens::closeTopLevelWindows(true);
    TestWait::processEventsFor(30);
    m_demo.reset();
    m_server.reset();
    TestAppHomeFixture::TearDown();
    // Put back after the app and its windows are gone, so nothing of the app is left to restyle
    // the application.
    qApp->setStyleSheet(m_styleSheet);
    QApplication::setPalette(m_palette);
    QApplication::setFont(m_font);
}

void AssembledAppFixture::publishDemoContent()
{
    // Kept as a member until TearDown, so the data set lives as long as the tests may ask the
    // server for its content.
    m_demo = std::make_unique<DemoDataSet>(appHome().path(QStringLiteral("demo-server")));
    QString error;
    // ASSERT returns from this function on failure, so a data set that could not be prepared is
    // not published.
    ASSERT_TRUE(m_demo->prepare(&error)) << error.toStdString();
    // The second generation names a briefing's master user by the name the identity gives.
    m_demo->publish(*m_server, displayName());
}

void AssembledAppFixture::replaceDemoContentFile(const QString &name, const QString &source)
{
    const QString content = appHome().path(QStringLiteral("demo-server/content"));
    EXPECT_TRUE(QDir().mkpath(content));
    const QString target = QDir(content).filePath(name);
    // QFile::copy refuses to overwrite, so an existing file has to go first. Removing one that is
    // not there does no harm.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << source.toStdString();
}

// Starts from the settings a generation needs to reach the local server, then applies the test's
// changes on top, so a change wins over a default of the same name.
QVariantMap AssembledAppFixture::managedConfiguration(Generation generation, const QVariantMap &changes) const
{
    QVariantMap values;
    if (generation == Generation::Second) {
        values = DemoDataSet::managedConfiguration(OperatorServer::serverURL().toString(), m_server->identityProvider().baseURL(),
                                                   m_server->identityProvider().clientID(), tenant());
    } else {
        values = {{QStringLiteral("DefaultServerUrl"), OperatorServer::serverURL().toString()},
                  {QStringLiteral("Tenant"), tenant()},
                  {QStringLiteral("UseKeycloak"), QStringLiteral("false")}};
    }
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // A valid value sets the key and an invalid QVariant takes it out. For the first
        // generation, {"Tenant", QVariant()} leaves just DefaultServerUrl and UseKeycloak, as if
        // the operator had not set a tenant.
        if (it.value().isValid())
            values.insert(it.key(), it.value());
        else
            values.remove(it.key());
    }
    return values;
}

// Gives back the main window once the app has painted, or null after recording a test failure. The
// process keeps owning the window, so the pointer is good until quitApp().
QMainWindow *AssembledAppFixture::startApp(Generation generation, QSize size, const QVariantMap &configurationChanges)
{
    // Remembered before anything can fail, for restartApp() to use.
    m_generation = generation;
    m_size = size;
    m_configurationChanges = configurationChanges;
    QString errorText;
    // Has to be on disk before the shared instances are reset below, since the new ones read it
    // when they are made.
    if (!appHome().writeManagedConfiguration(managedConfiguration(generation, configurationChanges), &errorText)) {
        ADD_FAILURE() << "managed configuration: " << errorText.toStdString();
        return nullptr;
    }
    // What a new process finds: every shared instance made afresh, so the settings read the
    // managed configuration just written.
    TestAppHome::runResetHooks();
    // The path set in SetUp belonged to the monitor before the reset, so it is set again here.
    OVNetworkPathMonitor::shared()->setFollowsSystem(false);
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    // The start app/main.cpp makes, with the process's steps: the files' mask, the single-instance
    // socket in this test's home (so programs running side by side never meet), the workers.
    // The session the transfer layer reads is the root's to provide here, as in the app.
    TestSession::takeTheAppsSessionAway();
    m_process = std::make_unique<OVAppProcess>();
    // On a failed launch m_process stays set; quitApp() in TearDown then still restores the file
    // mask and the session.
    if (m_process->start({QStringLiteral("orvanta")}) != OVAppProcess::Start::Started) {
        ADD_FAILURE() << "another instance took the launch";
        return nullptr;
    }
    SceneDelegate *delegate = m_process->root()->scene();
    sceneDidConnect(delegate);
    // Both conditions count: the start-up work may end before the first paint or after it, and
    // clicks need a painted screen. The minute is an upper limit, not a fixed wait.
    if (!TestWait::until([delegate] { return delegate->isStartUpDone() && delegate->hasFirstScreenPainted(); }, 60000)) {
        ADD_FAILURE() << "the app did not finish its start-up";
        return nullptr;
    }
    QMainWindow *mainWindow = m_process->root()->window();
    if (!mainWindow) {
        ADD_FAILURE() << "the app has no main window";
        return nullptr;
    }
    // The test's size is applied after the start, and the short run of the event loop lets the
    // layout follow before positions are read for clicks.
    mainWindow->resize(size);
    TestWait::processEventsFor(50);
    return mainWindow;
}

void AssembledAppFixture::quitApp()
{
    // A test may have quit the app itself; TearDown calls this again and must find nothing to do.
    if (!m_process)
        return;
    m_process->shutDown();
    // The tests after this one in the program create files with the mask they started with.
    ::umask(m_process->previousFileModeMask());
    // The file mask is read from the process on the line above, so the process cannot be released
    // any earlier.
    m_process.reset();
    TestWait::processEventsFor(30);
    // The counterpart of takeTheAppsSessionAway() in startApp(): later tests without an assembled
    // app need the session provided again.
    TestSession::provideTheAppsSession();
}

QMainWindow *AssembledAppFixture::restartApp()
{
    // The home folder and the server stay as they are between the two starts, so the second launch
    // finds what the first one saved.
    quitApp();
    return startApp(m_generation, m_size, m_configurationChanges);
}

SceneDelegate *AssembledAppFixture::scene() const
{
    return root() ? root()->scene() : nullptr;
}

QMainWindow *AssembledAppFixture::window() const
{
    return root() ? root()->window() : nullptr;
}

QStringList AssembledAppFixture::tabTitles() const
{
    QStringList titles;
    OVTabBarController *tabs = scene() ? scene()->tabbarController() : nullptr;
    // An app without tabs, or no app, gives an empty list and no test failure.
    if (!tabs || !tabs->tabBar())
        return titles;
    for (int i = 0; i < tabs->tabBar()->count(); ++i)
        titles << tabs->tabBar()->tabText(i).trimmed();
    return titles;
}

bool AssembledAppFixture::openTab(const QString &title)
{
    OVTabBarController *tabs = scene() ? scene()->tabbarController() : nullptr;
    if (!tabs || !tabs->tabBar()) {
        ADD_FAILURE() << "no tab bar";
        return false;
    }
    OVTabBar *bar = tabs->tabBar();
    int index = -1;
    for (int i = 0; i < bar->count(); ++i) {
        // The search does not stop at a match, so of two tabs with the same title the last one is
        // taken.
        if (bar->tabText(i).trimmed() == title.trimmed())
            index = i;
    }
    if (index < 0) {
        ADD_FAILURE() << "no tab " << title.toStdString() << " among " << tabTitles().join(QStringLiteral(", ")).toStdString();
        return false;
    }
    // Clicks the middle of the tab instead of setting the index, so a tab covered by a sheet does
    // not open.
    clickAt(bar, bar->tabRect(index).center());
    return waitFor([tabs, index] {
        QWidget *front = tabs->selectedViewController();
        // The index alone is not enough: the page behind it must also be on screen before the
        // caller looks for widgets in it.
        return tabs->selectedIndex() == index && front && front->isVisible();
    });
}

// Returns true once the result has been clicked. It does not wait for the document to open, so the
// caller has to do that.
bool AssembledAppFixture::openDocumentByClicks(const QString &searchText, const QString &title)
{
    if (!openTab(QStringLiteral("Documentation")))
        return false;
    QLineEdit *search = nullptr;
    if (!waitFor([&search] {
            // Looked up again on each poll, because the field may not exist yet when the tab has
            // just come to the front.
            search = findVisible<QLineEdit>([](QLineEdit *field) { return field->placeholderText() == QStringLiteral("Search"); });
            return search != nullptr;
        })) {
        ADD_FAILURE() << "no library search";
        return false;
    }
    click(search);
    typeInto(search, searchText);
    QLabel *document = nullptr;
    if (!waitFor([&document, &title] {
            // The whole label text must equal the title; a result that merely contains it is not
            // clicked.
            document = findVisible<QLabel>([&title](QLabel *label) { return label->text() == title; });
            return document != nullptr;
        })) {
        ADD_FAILURE() << "the search for " << searchText.toStdString() << " shows no " << title.toStdString();
        return false;
    }
    click(document);
    return true;
}

namespace {

// Looks for the home tab by the type of its controller, so the tab's title and position do not
// matter. Gives null without a scene, without tabs or when no such controller exists.
OVHomeViewController *assembledHomeScreen(SceneDelegate *scene)
{
    OVTabBarController *tabs = scene ? scene->tabbarController() : nullptr;
    if (!tabs)
        return nullptr;
    for (QWidget *controller : tabs->viewControllers()) {
        if (auto *navigation = qobject_cast<OVHomeNavigationController *>(controller))
            return qobject_cast<OVHomeViewController *>(navigation->rootViewController());
    }
    return nullptr;
}

}

bool AssembledAppFixture::signInByClicks(const QString &userName, const QString &userPassword)
{
    OVHomeViewController *home = assembledHomeScreen(scene());
    OVSynchronizeViewController *panel = home ? home->synchronizeViewController() : nullptr;
    if (!panel) {
        ADD_FAILURE() << "no synchronise panel on the home tab";
        return false;
    }
    if (!waitFor([panel] { return panel->synchronizeButton()->isVisible() && panel->synchronizeButton()->isEnabled(); })) {
        ADD_FAILURE() << "the synchronise panel offers nothing to click";
        return false;
    }
    // One button serves for Login and Synchronize. Without this check, a click for a user who is
    // already signed in would start a synchronisation.
    if (panel->synchronizeButton()->text() != QStringLiteral("Login")) {
        ADD_FAILURE() << "the panel offers " << panel->synchronizeButton()->text().toStdString() << ", not Login";
        return false;
    }
    click(panel->synchronizeButton());
    if (!waitFor([] { return OVLoginViewController::lastPresented() && OVLoginViewController::lastPresented()->isVisible(); })) {
        ADD_FAILURE() << "no sign-in sheet";
        return false;
    }
    // A guarded pointer, because the sheet may be deleted when the sign-in succeeds; the wait
    // below then sees null.
    QPointer<OVLoginViewController> login = OVLoginViewController::lastPresented();
    typeInto(login->userTextField(), userName);
    typeInto(login->passwordTextField(), userPassword);
    // A tenant the sheet has already filled in is left alone, as is a field it does not show.
    if (login->tenantTextField()->isVisible() && login->tenantTextField()->text().isEmpty())
        typeInto(login->tenantTextField(), tenant());
    if (!login->loginButton()->isEnabled()) {
        ADD_FAILURE() << "the sheet's login button stays disabled: user \"" << login->userTextField()->text().toStdString()
                      << "\", tenant \"" << login->tenantTextField()->text().toStdString() << "\", server \""
                      << login->serverURLTextField()->text().toStdString() << "\", password typed "
                      << !login->passwordTextField()->text().isEmpty();
        return false;
    }
    click(login->loginButton());
    // A refused sign-in keeps the sheet and says why: the alert ends the wait too.
    if (!waitFor([&login] { return !login || !login->isVisible() || !visibleAlerts().isEmpty(); }, 30000))
        return false;
    // A refused sign-in returns false without recording a failure, so a test can expect the
    // refusal and read the alert.
    if (!visibleAlerts().isEmpty())
        return false;
    // The sheet closing is not yet the end: the panel offers Synchronize when the app has taken
    // the user as signed in.
    return waitFor([panel] { return panel->synchronizeButton()->text() == QStringLiteral("Synchronize"); });
}

bool AssembledAppFixture::synchroniseByClicks(int timeoutMs)
{
    OVHomeViewController *home = assembledHomeScreen(scene());
    OVSynchronizeViewController *panel = home ? home->synchronizeViewController() : nullptr;
    if (!panel) {
        ADD_FAILURE() << "no synchronise panel on the home tab";
        return false;
    }
    if (!waitFor([panel] {
            return panel->synchronizeButton()->isVisible() && panel->synchronizeButton()->isEnabled()
                   && panel->synchronizeButton()->text() == QStringLiteral("Synchronize");
        })) {
        ADD_FAILURE() << "the panel does not offer Synchronize";
        return false;
    }
    OVSynchronizationManager *run = OVSynchronizationManager::shared();
    // Shared with the slot, so the flag exists for as long as the connection may write to it.
    auto ended = std::make_shared<bool>(false);
    // Connected before the click, so a run that ends very quickly is not missed.
    const QMetaObject::Connection connection =
        QObject::connect(run, &OVSynchronization::snackbarRequested, run, [ended](const QString &) { *ended = true; });
    click(panel->synchronizeButton());
    // The snackbar request alone does not end the wait; the state must also have left both
    // synchronizing and waiting, so the outcome below is read from a settled run.
    const bool done = waitFor(
        [ended, run] { return *ended && run->syncState() != OVSyncStateSynchronizing && run->syncState() != OVSyncStateWaiting; },
        timeoutMs);
    QObject::disconnect(connection);
    // The panel turns back to its front face once the run has ended.
    waitFor([panel] { return !panel->isShowingBackFace(); }, 5000);
    // Keeps a readable reason for the test's message: "still running" after a timeout, "finished",
    // the run's own error, or else the number of the state it stopped in.
    if (!done)
        m_lastRunOutcome = QStringLiteral("still running");
    else if (run->syncState() == OVSyncStateFinished)
        m_lastRunOutcome = QStringLiteral("finished");
    else
        m_lastRunOutcome = run->error() ? run->error()->description() : QStringLiteral("ended in state %1").arg(run->syncState());
    return done && run->syncState() == OVSyncStateFinished;
}

QString AssembledAppFixture::synchronizeStatusText() const
{
    OVHomeViewController *home = assembledHomeScreen(scene());
    OVSynchronizeViewController *panel = home ? home->synchronizeViewController() : nullptr;
    return panel ? panel->statusTextField()->text() : QString();
}

QStringList AssembledAppFixture::visibleAlerts()
{
    QStringList texts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Title and message are joined as "title: message", so a test can search one string for
        // either.
        if (auto *alert = qobject_cast<OVAlertController *>(widget); alert && alert->isVisible())
            texts << alert->title() + QStringLiteral(": ") + alert->message();
    }
    return texts;
}

OVAlertController *AssembledAppFixture::visibleAlert()
{
    // With several alerts open, the first one in Qt's list is returned, and that order says
    // nothing about which is on top.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *alert = qobject_cast<OVAlertController *>(widget); alert && alert->isVisible())
            return alert;
    }
    return nullptr;
}

bool AssembledAppFixture::clickAlertButton(const QString &buttonTitle)
{
    OVAlertController *alert = visibleAlert();
    if (!alert)
        return false;
    for (QAbstractButton *button : alert->buttons()) {
        // An ampersand marks a button's shortcut letter, so "&Cancel" has to match "Cancel".
        // text() returns a copy, so the button keeps its label.
        if (button->text().remove(QLatin1Char('&')) == buttonTitle) {
            // Calls the button directly instead of sending a press through the window as click()
            // does. The function returns right after, since the alert may be gone by then.
            button->click();
            TestWait::processEventsFor(30);
            return true;
        }
    }
    return false;
}

void AssembledAppFixture::useTheme(bool day)
{
    // Moves on one theme, and just when the mode differs, so asking for the current mode changes
    // nothing.
    if (OVThemeManager::sharedThemeManager()->isDayMode() != day)
        OVThemeManager::sharedThemeManager()->nextTheme();
    TestWait::processEventsFor(30);
}

// Takes the given widget, or the main window when none is given, and returns a null image when
// there is neither. The picture is also written as a PNG if the environment names a folder.
QImage AssembledAppFixture::grab(const QString &name, QWidget *widget) const
{
    QWidget *target = widget ? widget : window();
    if (!target)
        return {};
    // Gives pending layout and paint work time to finish, so the picture shows the settled screen.
    TestWait::processEventsFor(50);
    const QImage image = target->grab().toImage();
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    return image;
}

void AssembledAppFixture::click(QWidget *widget)
{
    clickAt(widget, widget->rect().center());
}

void AssembledAppFixture::clickAt(QWidget *widget, const QPoint &at)
{
    // Through the widget's top-level window, as the platform hands a press over: Qt's hit-testing
    // decides who takes it (a sheet, an overlay or a modal alert over the widget does).
    QPointer<QWindow> window = WindowInput::windowOf(widget);
    if (!window) {
        ADD_FAILURE() << "no window to click in";
        return;
    }
    // Window coordinates are needed because the event goes to the window. For a widget at (100,
    // 40) in its window, the point (10, 5) becomes (110, 45).
    const QPoint point = widget->mapTo(widget->window(), at);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, point);
    // The press itself may close the window, so the guarded pointer is checked again before the
    // release.
    if (window)
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, point);
}

void AssembledAppFixture::typeInto(QWidget *field, const QString &text)
{
    // The crew member's way: a click into the field, the cursor to its end, then keys on the
    // window, which Qt hands to the window's focus widget (so a covered field gets none).
    QPointer<QWidget> guard(field);
    // The guard is taken before this click, since a click can lead to the field being deleted.
    click(field);
    auto key = [&guard](int code, Qt::KeyboardModifiers modifiers, const QString &typed) {
        if (guard)
            WindowInput::key(guard, code, modifiers, typed);
    };
    // Without the focus, the keys would land in another widget, so nothing is typed and the test
    // fails with a clear reason.
    if (!guard || field->window()->focusWidget() != field) {
        ADD_FAILURE() << "the click did not give the field the keyboard";
        return;
    }
    auto *line = qobject_cast<QLineEdit *>(field);
    // A line to its end, a text to the end of its last line.
    key(Qt::Key_End, line ? Qt::NoModifier : Qt::ControlModifier, QString());
    // A single-line field is emptied first, so the new text replaces the old. In a multi-line
    // field the text is added at the end.
    if (line) {
        // Bounded: backspaces that reach another widget must not spin here.
        for (qsizetype left = line->text().size(); guard && left > 0 && !line->text().isEmpty(); --left)
            key(Qt::Key_Backspace, Qt::NoModifier, QString());
    }
    // For "a" the key is 0x41 with the text "a", and for "7" it is 0x37. No Shift is sent for
    // capitals: the text that goes with the key carries the case.
    for (const QChar ch : text) {
        // A letter's key is its capital, as a keyboard reports it; other characters by their code.
        const int code = ch.isLetter() && ch.unicode() < 0x80 ? ch.toUpper().unicode()
                         : ch == QLatin1Char(' ')       ? int(Qt::Key_Space)
                                                        : int(ch.unicode());
        key(code, Qt::NoModifier, QString(ch));
    }
}

bool AssembledAppFixture::pickFile(QFileDialog *picker, const QString &path)
{
    // The name is the one Qt's own file dialog gives its file name field. A native dialog has no
    // such visible field, and the function then returns false.
    auto *field = picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!field || !field->isVisible())
        return false;
    typeInto(field, path);
    // Return in the name field accepts the dialog, as a person would do after typing the path.
    WindowInput::key(field, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    return true;
}

// Runs the event loop until the condition holds and returns false on timeout without recording a
// failure, so the caller decides what a timeout means.
bool AssembledAppFixture::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return TestWait::until(condition, timeoutMs);
}
