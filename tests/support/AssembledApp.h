#pragma once

#include "support/TestAppHome.h"
#include "support/operator/OperatorServer.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class DemoDataSet;
class OVAlertController;
class OVAppProcess;
class OVAppRoot;
class QFileDialog;
class QMainWindow;
class SceneDelegate;

// The app as app/main.cpp assembles it (OVAppProcess: the files' mask, the single-instance socket,
// the workers of the start, and its OVAppRoot with every seam installed, the delegate's launch,
// the scene and its window), in a home of this test's own, against the in-process fake operator
// server, driven the way a crew member drives it: clicks and keys on the main window.
//
//   class MyRoad : public AssembledAppFixture {};
//   TEST_F(MyRoad, ...) {
//       publishDemoContent();                 // the demo operator's documents, briefing, ...
//       startApp();                            // second generation, 1280 x 800
//       ASSERT_TRUE(signInByClicks());         // the home panel's Login, the sheet, typed
//       ASSERT_TRUE(synchroniseByClicks());    // Synchronize, until the run has ended
//       ASSERT_TRUE(openTab("Documentation"));
//   }
//
// The server's user is "jdoe" with the password "s3cret" in the tenant "acme", for both
// generations and the identity provider; its permissions grant every module (a test that wants
// fewer sets them on server().identity()). Tab titles compare without their padding blanks. The network path counts as up whatever the machine's
// own state. Alerts are the app's own (modal message boxes, shown offscreen); visibleAlerts()
// reads them and clickAlertButton() answers them. Main thread only.
class AssembledAppFixture : public TestAppHomeFixture
{
public:
    enum class Generation { First, Second };

    AssembledAppFixture();
    ~AssembledAppFixture() override;

protected:
    void SetUp() override;
    void TearDown() override;

    OperatorServer &server() { return *m_server; }
    static QString user() { return QStringLiteral("jdoe"); }
    static QString password() { return QStringLiteral("s3cret"); }
    static QString tenant() { return QStringLiteral("acme"); }
    // The signed-in user's name as the identity provider gives it.
    static QString displayName() { return QStringLiteral("Jo Doe"); }

    // Puts the demo operator's content (tests/support/operator/DemoDataSet: PDFs, one in two
    // versions, an HTML zip and an ePub in three folders, a briefing of tomorrow's flight with its
    // definition, an eForm, news, crew messages, web links, a system file) on the server, with
    // the signed-in crew member as the briefing's master user. Before or after startApp().
    void publishDemoContent();
    DemoDataSet *demoContent() const { return m_demo.get(); }
    // Puts a file of the test's own in the place of one of the demo content's files (its name in
    // the content folder), before publishDemoContent(): the demo keeps a file it finds there.
    void replaceDemoContentFile(const QString &name, const QString &source);

    // The managed configuration startApp() writes for the generation, with changes on top (a
    // key with an invalid QVariant is left out).
    QVariantMap managedConfiguration(Generation generation, const QVariantMap &changes = {}) const;

    // Writes the managed configuration, starts the app through OVAppProcess as app/main.cpp does,
    // and waits until start-up is done and the main interface has painted. The window takes the
    // size asked for. Fails the test (and answers null) when the app does not come up.
    QMainWindow *startApp(Generation generation = Generation::Second, QSize size = QSize(1280, 800),
                          const QVariantMap &configurationChanges = {});
    // What the end of app/main.cpp does: background work awaited, window and screens gone, the
    // single-instance socket removed (and the files' mask put back for the tests that follow).
    void quitApp();
    // A quit, every shared instance made afresh (as a new process would find them), and a new
    // start in the same home, with the same generation and size.
    QMainWindow *restartApp();

    OVAppProcess *process() const { return m_process.get(); }
    OVAppRoot *root() const;
    // Called by startApp() right after the scene has connected, before its start-up step has run
    // and before anything has painted: a test may follow the scene's signals from here.
    virtual void sceneDidConnect(SceneDelegate *) {}
    SceneDelegate *scene() const;
    QMainWindow *window() const;

    // Clicks the tab bar's tab of this title; true once that tab's screen is in front.
    bool openTab(const QString &title);
    // The Documentation tab, the library's search with the text typed, a click on the document of
    // this title; false (and a test failure) when a step finds nothing to click.
    bool openDocumentByClicks(const QString &searchText, const QString &title);
    // The titles of the tab bar, in order, without padding blanks.
    QStringList tabTitles() const;

    // Signs in from the home tab: the synchronise panel's "Login", the sheet's fields typed key
    // by key, its login button clicked. True once the panel offers "Synchronize".
    bool signInByClicks(const QString &userName = user(), const QString &userPassword = password());
    // Clicks the home panel's "Synchronize" and waits until the run has ended (up to
    // timeoutMs); true when it ended as finished. lastRunOutcome() says how it ended ("finished",
    // the run's error, or "still running"); the panel's status line: synchronizeStatusText().
    bool synchroniseByClicks(int timeoutMs = 120000);
    QString lastRunOutcome() const { return m_lastRunOutcome; }
    QString synchronizeStatusText() const;

    // The app's visible alerts, "title: message" each.
    static QStringList visibleAlerts();
    static OVAlertController *visibleAlert();
    // Clicks the button of this title on the visible alert; false when there is none.
    static bool clickAlertButton(const QString &buttonTitle);

    // Switches to the day or the night theme, as the theme gesture does.
    static void useTheme(bool day);
    // Grabs the widget (the window when null) and saves it as NAME.png into
    // ORVANTA_SCREENSHOT_DIR when that is set.
    QImage grab(const QString &name, QWidget *widget = nullptr) const;

    // The first visible widget of type T inside the window (or any top-level window) matching
    // the condition; null when none.
    template <typename T>
    static T *findVisible(const std::function<bool(T *)> &condition = {});

    static void click(QWidget *widget);
    static void clickAt(QWidget *widget, const QPoint &at);
    // Empties the field with backspaces and types the text key by key.
    static void typeInto(QWidget *field, const QString &text);
    // Chooses the file in an open file picker as a crew member does: the path typed into its file
    // name field, Return pressed; false when the picker has no such field.
    static bool pickFile(QFileDialog *picker, const QString &path);
    // Runs the event loop until the condition holds or timeoutMs pass.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);

private:
    std::unique_ptr<OperatorServer> m_server;
    std::unique_ptr<DemoDataSet> m_demo;
    std::unique_ptr<OVAppProcess> m_process;
    Generation m_generation = Generation::Second;
    QSize m_size;
    QVariantMap m_configurationChanges;
    QString m_lastRunOutcome;
    QFont m_font;
    QPalette m_palette;
    QString m_styleSheet;
};

template <typename T>
T *AssembledAppFixture::findVisible(const std::function<bool(T *)> &condition)
{
    for (QWidget *topLevel : QApplication::topLevelWidgets()) {
        if (!topLevel->isVisible())
            continue;
        QList<T *> candidates = topLevel->findChildren<T *>();
        if (auto *self = qobject_cast<T *>(topLevel))
            candidates.prepend(self);
        for (T *candidate : std::as_const(candidates)) {
            if (candidate->isVisible() && (!condition || condition(candidate)))
                return candidate;
        }
    }
    return nullptr;
}
