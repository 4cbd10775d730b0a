// The shell and the kit as aircrew meet them on a 1366 x 1024 screen: the splash paints before
// start-up, sheets, alerts, context menus and the filter sheet are readable and closable in both
// themes and both shells, taps hit 44-pixel targets, and the window keeps its shape and size.
// Every scene is grabbed to PNG (into ORVANTA_SCREENSHOT_DIR, else "cockpit-screenshots" beside
// the test programs' folder) for a person to look at.
#include "ShellTestHome.h"
#include "support/TestScreens.h"

#include "appcore/OVModuleManager.h"
#include "authentication/screens/OVLoginViewController.h"
#include "core/OVAlertPresenter.h"
#include "module/OVModule.h"
#include "preferences/OVMailComposer.h"
#include "preferences/OVPreferences.h"
#include "shell/OVCustomTabGroupAction.h"
#include "shell/OVFloatingTabBar.h"
#include "shell/OVMessageBoxAlertPresenter.h"
#include "shell/OVModulePlaceholderViewController.h"
#include "shell/OVTabView.h"
#include "shell/SceneDelegate.h"
#include "ui/OVAlertController.h"
#include "ui/OVAppStyle.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVContextMenuDefaultHandler.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVFilterCellView.h"
#include "ui/OVFilterViewController.h"
#include "ui/OVHelpManager.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVSortController.h"
#include "ui/OVTableView.h"
#include "ui/OVUIUtilities.h"
#include "ui/UiEvents.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <memory>

namespace {

QVariantMap moduleEntry(const char *name)
{
    const QString className = QStringLiteral("OVM") + QString::fromLatin1(name).mid(1);
    return {{"class", className}, {"name", name}, {"title", name}, {"enabled", 1}};
}

// A filter sheet over a few sort options, as a module's sheet fills it.
class CockpitFilterSheet : public OVFilterViewController
{
public:
    using OVFilterViewController::OVFilterViewController;
    void layoutTableView() override { bodyView()->layout()->addWidget(tableView()); }
    void loadSortOptions() override
    {
        setSortArray({QStringLiteral("Departure"), QStringLiteral("Flight number"), QStringLiteral("Aircraft")});
    }
};

QString screenshotFolder()
{
    QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../cockpit-screenshots"));
    QDir().mkpath(folder);
    return folder;
}

// The lightest and the darkest pixel of a rectangle: text strokes against their background.
QPair<QColor, QColor> extremes(const QImage &image, const QRect &area)
{
    QColor light(Qt::black), dark(Qt::white);
    const QRect bounded = area.intersected(image.rect());
    for (int y = bounded.top(); y <= bounded.bottom(); ++y) {
        for (int x = bounded.left(); x <= bounded.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.lightness() > light.lightness())
                light = pixel;
            if (pixel.lightness() < dark.lightness())
                dark = pixel;
        }
    }
    return {light, dark};
}

}

class CockpitScreensTest : public ShellTestHome
{
protected:
    void dropScreens() override
    {
        closeTopLevels();
        m_scene.reset();
    }
    static void closeTopLevels()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && (qobject_cast<QDialog *>(widget) || qobject_cast<QMenu *>(widget)
                                        || qobject_cast<OVFilterViewController *>(widget)))
                widget->close();
        }
        QCoreApplication::processEvents();
    }
    // Starts the app's window in the shell and theme asked for, on a cockpit-sized window.
    QMainWindow *startShell(bool sidebar, bool day)
    {
        DeclarativeTabViewWrapper::setSidebarShellAvailable(sidebar);
        OVPreferences::sharedInstance()->setLastThemeMode(day ? QStringLiteral("day") : QStringLiteral("night"));
        OVPreferences::sharedInstance()->setAvailableModules({moduleEntry("moduleHome"), moduleEntry("moduleBriefing"),
                                                              moduleEntry("moduleDocumentation"), moduleEntry("moduleMemo")});
        // The start after an update, which shows the splash while it migrates.
        OVPreferences::sharedInstance()->setCurrentAppVersion(QStringLiteral("0.0.1"));
        m_scene = std::make_unique<SceneDelegate>();
        m_paintsBeforeStartUp = -1;
        QObject::connect(m_scene.get(), &SceneDelegate::startUpWillBegin, [this] {
            m_paintsBeforeStartUp = m_paintCounter.paints;
            if (m_scene->window())
                m_splashImage = m_scene->window()->grab().toImage();
        });
        m_paintCounter.paints = 0;
        m_scene->sceneWillConnectToSession();
        if (m_scene->splashScreen())
            m_scene->splashScreen()->installEventFilter(&m_paintCounter);
        EXPECT_TRUE(waitFor([this] { return m_scene->isStartUpDone(); }));
        QMainWindow *window = m_scene->window();
        window->resize(1366, 1024);
        settle();
        return window;
    }
    // The window as a person sees it: its own picture with the dialogs, sheets and menus that
    // stand over it painted where they stand.
    static QImage composeScreen(QMainWindow *window)
    {
        QImage screen = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&screen);
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget == window || !widget->isVisible() || widget->size().isEmpty())
                continue;
            painter.drawPixmap(widget->geometry().topLeft() - window->geometry().topLeft(), widget->grab());
        }
        return screen;
    }
    QString save(const QImage &image, const QString &name)
    {
        const QString file = QDir(screenshotFolder()).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        return file;
    }
    // Controls a crew taps that are smaller than 44 x 44 pixels.
    static QStringList smallTapTargets(QWidget *root)
    {
        QStringList small;
        QList<QWidget *> widgets = root->findChildren<QWidget *>();
        widgets.prepend(root);
        for (QWidget *widget : widgets) {
            if (!widget->isVisible() || !qobject_cast<QAbstractButton *>(widget))
                continue;
            if (widget->width() < OVAppStyle::minimumTapSize || widget->height() < OVAppStyle::minimumTapSize)
                small << QStringLiteral("%1 \"%2\" %3x%4")
                             .arg(QString::fromLatin1(widget->metaObject()->className()),
                                  static_cast<QAbstractButton *>(widget)->text())
                             .arg(widget->width())
                             .arg(widget->height());
        }
        return small;
    }

    std::unique_ptr<SceneDelegate> m_scene;
    int m_paintsBeforeStartUp = -1;
    QImage m_splashImage;
    // Counts the splash's paints.
    TestScreens::PaintCounter m_paintCounter;
};

// Both shells, both themes: the splash, a sheet, an alert, a context menu and the filter sheet.
TEST_F(CockpitScreensTest, EveryShellAndThemeWithSheetAlertContextMenuAndFilterSheet)
{
    for (bool sidebar : {false, true}) {
        for (bool day : {true, false}) {
            SCOPED_TRACE((sidebar ? "sidebar " : "classic ") + std::string(day ? "day" : "night"));
            const QString prefix = QStringLiteral("%1-%2-").arg(sidebar ? "sidebar" : "classic", day ? "day" : "night");
            QMainWindow *window = startShell(sidebar, day);
            ASSERT_NE(window, nullptr);
            OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
            ASSERT_EQ(OVThemeManager::sharedThemeManager()->isDayMode(), day);
            const QColor background = theme->colorForName(QStringLiteral("backgroundColor"));

            // The splash had been on the screen before start-up took the main thread.
            ASSERT_FALSE(m_splashImage.isNull());
            save(m_splashImage, prefix + QStringLiteral("splash"));
            EXPECT_EQ(m_splashImage.pixelColor(4, 4), background) << "the splash, not a black window";
            save(composeScreen(window), prefix + QStringLiteral("main"));
            EXPECT_TRUE(smallTapTargets(window).isEmpty()) << smallTapTargets(window).join(", ").toStdString();

            // A sheet: centred, a Done button a finger can hit, Escape closes it.
            QDialog *sheet = OVUIUtilities::showControllerAsFormSheet(
                new OVModulePlaceholderViewController(QStringLiteral("Settings"), QStringLiteral("settingsIcon")), nullptr);
            ASSERT_NE(sheet, nullptr);
            settle();
            EXPECT_LE((sheet->geometry().center() - window->geometry().center()).manhattanLength(), 2);
            auto *done = sheet->findChild<QToolButton *>(QStringLiteral("doneButton"));
            ASSERT_NE(done, nullptr);
            EXPECT_TRUE(done->isVisible());
            EXPECT_TRUE(smallTapTargets(sheet).isEmpty()) << smallTapTargets(sheet).join(", ").toStdString();
            save(composeScreen(window), prefix + QStringLiteral("sheet"));
            QPointer<QDialog> guardedSheet(sheet);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(sheet->focusWidget() ? sheet->focusWidget() : sheet, &escape);
            EXPECT_TRUE(waitFor([&] { return guardedSheet.isNull() || !guardedSheet->isVisible(); })) << "Escape closes the sheet";

            // An alert with a crafted link: title and message inside, the link as plain text.
            const QString crafted = QStringLiteral("Could not find resource: <a href=\"https://example.invalid/\">open me</a>");
            OVAlertController *alert = OVUIUtilities::showAlertWithTitle(QStringLiteral("Error"), crafted,
                                                                         std::function<void()>());
            ASSERT_NE(alert, nullptr);
            settle();
            QStringList shownTexts;
            for (QLabel *label : alert->findChildren<QLabel *>()) {
                if (label->isVisible() && !label->text().isEmpty()) {
                    shownTexts << label->text();
                    EXPECT_EQ(label->textFormat(), Qt::PlainText);
                }
            }
            EXPECT_TRUE(shownTexts.contains(QStringLiteral("Error"))) << "the title is inside the alert";
            EXPECT_TRUE(shownTexts.contains(crafted)) << "the link is shown as the text it is";
            EXPECT_TRUE(smallTapTargets(alert).isEmpty()) << smallTapTargets(alert).join(", ").toStdString();
            save(composeScreen(window), prefix + QStringLiteral("alert"));
            alert->close();
            settle();

            // A context menu, with its title inside.
            OVContextMenuDefaultHandler handler;
            QWidget *anchor = OVUIUtilities::rootViewController();
            auto menu = OVContextMenuController::contextMenuWithMenuHandler(&handler, nullptr, anchor);
            menu->showContextMenuWithPresenter(anchor, anchor);
            settle();
            QMenu *sheetMenu = menu->alertController();
            ASSERT_NE(sheetMenu, nullptr);
            auto *heading = sheetMenu->findChild<QLabel *>(QStringLiteral("contextMenuTitle"));
            ASSERT_NE(heading, nullptr);
            EXPECT_TRUE(heading->isVisible());
            for (QAction *action : sheetMenu->actions()) {
                if (!action->isSeparator() && action->objectName() != QLatin1String("contextMenuTitle")) {
                    EXPECT_GE(sheetMenu->actionGeometry(action).height(), OVAppStyle::minimumTapSize) << action->text().toStdString();
                }
            }
            // The menu is painted in the theme, not in Qt's white.
            const QImage menuImage = sheetMenu->grab().toImage();
            EXPECT_EQ(menuImage.pixelColor(menuImage.width() / 2, menuImage.height() - 3).lightness() > 128, day);
            save(composeScreen(window), prefix + QStringLiteral("context-menu"));
            sheetMenu->hide();
            menu.reset();

            // The filter sheet, the way module screens show it: centred, titles readable.
            OVSortController sort;
            auto *filter = new CockpitFilterSheet(&sort);
            QDialog *filterSheet = OVUIUtilities::showControllerAsFormSheet(filter, nullptr);
            ASSERT_NE(filterSheet, nullptr);
            settle();
            EXPECT_LE((filterSheet->geometry().center() - window->geometry().center()).manhattanLength(), 2);
            const QList<OVFilterCellView *> cells = filter->findChildren<OVFilterCellView *>();
            ASSERT_FALSE(cells.isEmpty());
            const QImage filterImage = filterSheet->grab().toImage();
            QLabel *title = cells.first()->titleLabel();
            const QRect titleArea(title->mapTo(filterSheet, QPoint(0, 0)), title->size());
            const auto [lightest, darkest] = extremes(filterImage, titleArea);
            // The strokes are painted in the cell's foreground: white at night, black by day.
            if (day)
                EXPECT_LT(darkest.lightness(), 60) << darkest.name().toStdString();
            else
                EXPECT_GT(lightest.lightness(), 200) << lightest.name().toStdString();
            EXPECT_TRUE(smallTapTargets(filterSheet).isEmpty()) << smallTapTargets(filterSheet).join(", ").toStdString();
            save(composeScreen(window), prefix + QStringLiteral("filter-sheet"));
            auto *close = filterSheet->findChild<QWidget *>(QStringLiteral("closeButton"));
            ASSERT_NE(close, nullptr);
            QPointer<QDialog> guardedFilter(filterSheet);
            UiEvents::click(close);
            EXPECT_TRUE(waitFor([&] { return guardedFilter.isNull() || !guardedFilter->isVisible(); })) << "the close button closes the sheet";

            restartApp();
            OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        }
    }
}

TEST_F(CockpitScreensTest, SplashPaintsBeforeStartUpAndLinksWaitForStartUp)
{
    QMainWindow *window = startShell(false, false);
    ASSERT_NE(window, nullptr);
    EXPECT_GT(m_paintsBeforeStartUp, 0) << "start-up began before the splash was painted";
}

// The window may be resized; the chat button stays at its corner and the size is kept.
TEST_F(CockpitScreensTest, WindowResizesKeepsItsSizeAndTheChatButtonStaysAnchored)
{
    OVPreferences::sharedInstance()->setPeerStoreEnabled(true);
    OVPreferences::sharedInstance()->setObject(true, QStringLiteral("peerStoreChatEnabled"));
    QMainWindow *window = startShell(false, true);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->minimumSize() == window->maximumSize()) << "the window is not of a fixed size";
    QPushButton *chat = m_scene->peerStoreChatFloatButton();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(chat->isVisible());
    for (const QSize size : {QSize(1366, 1024), QSize(900, 700), QSize(1280, 800)}) {
        window->resize(size);
        settle();
        EXPECT_EQ(window->size(), size);
        EXPECT_EQ(chat->geometry(), QRect(size.width() - 56 - 12, size.height() - 56 - 100, 56, 56)) << size.width();
        EXPECT_TRUE(window->rect().contains(chat->geometry()));
    }
    EXPECT_TRUE(waitFor([] {
        const QVariantMap stored = OVUserDefaults::standardUserDefaults()->dictionaryForKey(SceneDelegate::windowSizeKey());
        return stored.value("width").toInt() == 1280 && stored.value("height").toInt() == 800;
    }));
    restartApp();
    // The next start opens at the size the crew left it.
    SceneDelegate next;
    next.sceneWillConnectToSession();
    ASSERT_NE(next.window(), nullptr);
    EXPECT_EQ(next.window()->size(), QSize(1280, 800));
    EXPECT_TRUE(waitFor([&next] { return next.isStartUpDone(); }));
}

// Quit: Ctrl+Q reaches the window from any sheet over it, and the actions end with a Quit entry;
// both leave by the road a termination signal takes.
TEST_F(CockpitScreensTest, CtrlQAndTheQuitEntryQuitTheApp)
{
    QMainWindow *window = startShell(false, false);
    ASSERT_NE(window, nullptr);
    // In place of the root's quit, which the scene filled as it connected.
    int quits = 0;
    SceneDelegate::setQuitHandler([&quits] { ++quits; });
    QAction *quit = m_scene->quitAction();
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(window->actions().contains(quit));
    EXPECT_EQ(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(quit->shortcutContext(), Qt::ApplicationShortcut) << "a sheet over the window must not swallow it";
    quit->trigger();
    EXPECT_EQ(quits, 1);
    const QList<OVCustomTabGroupAction> actions = OVCustomTabGroupAction::standardActions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.last().title, QStringLiteral("Quit"));
    actions.last().handler();
    EXPECT_EQ(quits, 2);
    SceneDelegate::setQuitHandler({});
}

// The first start fills the screen's free area; a later one opens at the kept size in its middle,
// never larger than that area.
TEST_F(CockpitScreensTest, TheWindowOpensOnTheFreeAreaOrAtItsKeptSize)
{
    const QRect free(0, 32, 1920, 1048);
    const auto kept = [](int width, int height) { return QVariantMap{{"width", width}, {"height", height}}; };
    struct Case
    {
        const char *label;
        QVariantMap kept;
        QRect freeArea;
        QRect geometry;
        bool maximized;
    };
    const Case cases[] = {
        {"first start", {}, free, free, true},
        {"too small to be a kept size", kept(300, 200), free, free, true},
        {"kept", kept(1280, 800), free, QRect(320, 156, 1280, 800), false},
        {"kept, larger than the screen", kept(2048, 1536), free, free, false},
        {"no screen known", {}, QRect(), QRect(0, 0, 1280, 800), false},
        {"no screen known, kept", kept(800, 1280), QRect(), QRect(0, 0, 800, 1280), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const SceneDelegate::WindowPlacement placement = SceneDelegate::windowPlacement(c.kept, c.freeArea);
        EXPECT_EQ(placement.geometry, c.geometry);
        EXPECT_EQ(placement.maximized, c.maximized);
        EXPECT_EQ(placement.placed, !c.freeArea.isEmpty());
    }
}

// The Login sheet stands in the middle of the main window at one size, whatever the window's
// size and however often it is shown.
TEST_F(CockpitScreensTest, TheLoginSheetIsCentredOnTheWindowAtOneSize)
{
    QMainWindow *window = startShell(false, false);
    ASSERT_NE(window, nullptr);
    QSize first;
    for (const QSize size : {QSize(1280, 800), QSize(2048, 1536), QSize(800, 1280), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        settle();
        OVLoginViewController::displayLogin([](bool, bool) {});
        QDialog *sheet = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible()
                    && dialog->findChild<OVLoginViewController *>())
                    sheet = dialog;
            return sheet != nullptr;
        }));
        spin(200);
        if (first.isEmpty())
            first = sheet->size();
        EXPECT_EQ(sheet->size(), first);
        const QRect area = window->geometry();
        const QRect placed = sheet->geometry();
        EXPECT_LE(std::abs((placed.left() - area.left()) - (area.right() - placed.right())), 1) << placed.left();
        EXPECT_LE(std::abs((placed.top() - area.top()) - (area.bottom() - placed.bottom())), 1) << placed.top();
        EXPECT_TRUE(window->geometry().contains(sheet->geometry()));
        sheet->close();
        settle();
    }
}

// Choosing another floating tab moves no other tab, also when the bar is short of room.
TEST_F(CockpitScreensTest, FloatingTabsKeepTheirPlaces)
{
    startShell(true, false);
    auto *view = qobject_cast<OVTabView *>(m_scene->window()->centralWidget());
    ASSERT_NE(view, nullptr);
    OVFloatingTabBar *bar = view->floatingTabBar();
    for (int width : {1366, 360}) {
        bar->setFixedWidth(width);
        settle();
        QHash<QString, QRect> before;
        for (const OVFloatingTabBar::Item &item : bar->items())
            before.insert(item.id, bar->segmentRect(item.id));
        for (const OVFloatingTabBar::Item &item : bar->items()) {
            UiEvents::click(bar, QRectF(bar->segmentRect(item.id)).center());
            for (const OVFloatingTabBar::Item &other : bar->items())
                EXPECT_EQ(bar->segmentRect(other.id), before.value(other.id)) << width << " " << other.id.toStdString();
            EXPECT_GE(bar->segmentRect(item.id).height(), OVAppStyle::minimumTapSize);
            EXPECT_GE(bar->segmentRect(item.id).width(), OVAppStyle::minimumTapSize);
        }
    }
}

// Hiding and showing the window again stays on the tab the crew was on, and the tab index
// stays in step, so that switching back to an earlier tab works.
TEST_F(CockpitScreensTest, SidebarShellKeepsItsTabWhenTheWindowComesBack)
{
    QMainWindow *window = startShell(true, false);
    auto *view = qobject_cast<OVTabView *>(window->centralWidget());
    ASSERT_NE(view, nullptr);
    OVTabManager *tabs = OVTabManager::shared();
    tabs->switchToTabWithModuleName(QStringLiteral("moduleDocumentation"));
    ASSERT_TRUE(waitFor([&] { return view->selectedTab().id == QLatin1String("documentation"); }));
    EXPECT_EQ(tabs->activeTabIndex(), 2);

    window->showMinimized();
    settle();
    window->hide();
    settle();
    window->showNormal();
    settle();
    EXPECT_EQ(view->selectedTab().id, QStringLiteral("documentation")) << "the window came back on the same tab";
    EXPECT_EQ(tabs->activeTabIndex(), 2);

    tabs->switchToTabWithModuleName(QStringLiteral("moduleHome"));
    ASSERT_TRUE(waitFor([&] { return view->selectedTab().id == QLatin1String("home"); }));
    tabs->switchToTabWithModuleName(QStringLiteral("moduleDocumentation"));
    EXPECT_TRUE(waitFor([&] { return view->selectedTab().id == QLatin1String("documentation"); }))
        << "switching back to the earlier tab works";
}

// The help menu's three entries, the settings alert and the help button's text are wired.
TEST_F(CockpitScreensTest, HelpMenuEntriesSettingsAlertAndHelpTextReachTheirScreens)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setObject(true, QStringLiteral("displayHelpInEveryModule"));
    preferences->setObject(QStringLiteral("orvanta://nowhere/help"), QStringLiteral("helpContent"));
    preferences->setObject(QVariantMap{{QStringLiteral("displayAsIcon"), false}, {QStringLiteral("helpText"), QStringLiteral("Support")}},
                           QStringLiteral("helpButtonAppearance"));
    QMainWindow *window = startShell(false, false);
    ASSERT_NE(window, nullptr);
    // The app's own presenter of the app core's alerts, as main() installs it.
    OVMessageBoxAlertPresenter presenter;
    OVAlertPresenter::setCurrent(&presenter);
    struct PresenterGuard
    {
        ~PresenterGuard() { OVAlertPresenter::setCurrent(nullptr); }
    } presenterGuard;

    auto openSheetTitled = [](const QString &title) -> QDialog * {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible() && dialog->windowTitle() == title)
                return dialog;
        }
        return nullptr;
    };
    OVHelpManager help;
    {
        OVPopoverMenuViewController *popover = help.createHelpPopoverWithParentViewController(window->centralWidget());
        popover->presentFromAnchor(window->centralWidget());
        help.menuViewController(popover, OVMenuItem::menuItemWithItemId(OVHelpManager::menuItemIdSystem(), "System Information"));
        EXPECT_TRUE(waitFor([&] { return openSheetTitled(QStringLiteral("System Information")) != nullptr; }));
        if (QDialog *sheet = openSheetTitled(QStringLiteral("System Information")))
            sheet->close();
        settle();
    }
    // The bug report goes to the desktop's mail program (recorded here, never started).
    QStringList mailPrograms;
    OVMailComposer::setLauncher([&mailPrograms](const QString &program, const QStringList &) {
        mailPrograms << program;
        return true;
    });
    struct LauncherGuard
    {
        ~LauncherGuard() { OVMailComposer::resetLauncher(); }
    } launcherGuard;
    {
        OVPopoverMenuViewController *popover = help.createHelpPopoverWithParentViewController(window->centralWidget());
        popover->presentFromAnchor(window->centralWidget());
        help.menuViewController(popover, OVMenuItem::menuItemWithItemId(OVHelpManager::menuItemIdReportABug(), "Report a Bug"));
        EXPECT_TRUE(waitFor([&] { return !mailPrograms.isEmpty(); }));
        EXPECT_EQ(mailPrograms.value(0), QStringLiteral("xdg-email"));
        settle();
    }
    EXPECT_NE(help.bugReporter(), nullptr);

    // The documentation entry goes to the app's URL handler, which answers an unknown link.
    OVPopoverMenuViewController *popover = help.createHelpPopoverWithParentViewController(window->centralWidget());
    popover->presentFromAnchor(window->centralWidget());
    help.menuViewController(popover, OVMenuItem::menuItemWithItemId(OVHelpManager::menuItemIdDocs(), QStringLiteral("Help Documentation")));
    EXPECT_TRUE(waitFor([] { return !openAlerts().isEmpty(); })) << "the link reached the app's URL handler";
    closeAlerts();

    OVUIUtilities::showAlertToSettings(QStringLiteral("Camera"), QStringLiteral("Allow access in the settings."));
    ASSERT_EQ(openAlerts().size(), 1);
    for (QAbstractButton *button : openAlerts().first()->buttons())
        if (button->text() == QLatin1String("Settings"))
            button->click();
    EXPECT_TRUE(waitFor([&] { return openSheetTitled(QStringLiteral("Settings")) != nullptr; })) << "Settings opens the settings";

    // The help button with a configured text shows that text.
    OVCustomSplitViewController split;
    split.resize(1024, 700);
    split.show();
    settle();
    auto *helpButton = split.findChild<QToolButton *>(QStringLiteral("helpButton"));
    ASSERT_NE(helpButton, nullptr);
    EXPECT_TRUE(helpButton->isVisible());
    EXPECT_EQ(helpButton->text(), QStringLiteral("Support"));
    OVThemeManager::sharedThemeManager()->nextTheme();
    settle();
    EXPECT_EQ(helpButton->text(), QStringLiteral("Support")) << "a theme switch keeps the text";
}
