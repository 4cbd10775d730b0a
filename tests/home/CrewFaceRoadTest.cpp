// The app's face as a crew member meets it: the window app/main.cpp builds, signed in and
// synchronised by clicks against the fake operator server, then read at the three window sizes
// of the walk in both themes.
#include "support/AssembledApp.h"

#include "appcore/OrvantaAppDelegate.h"
#include "eforms/screens/OVEFormsWebFormViewController.h"
#include "eforms/screens/eReportingViewController.h"
#include "home/screens/OVHomeViewController.h"
#include "home/screens/OVWidgetManagerViewController.h"
#include "model/CoreDataHelper.h"
#include "model/Message.h"
#include "news/screens/OVMessageAlertViewController.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "news/screens/OVNewsViewController.h"
#include "platform/application/OVApplication.h"
#include "platform/application/OVURLOpener.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVPreferences.h"
#include "shell/SceneDelegate.h"
#include "support/TestLayout.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "support/operator/DemoDataSet.h"
#include "support/operator/OperatorEFormService.h"
#include "support/operator/OperatorIdentityService.h"
#include "sync/OVServerStatusManager.h"
#include "ui/OVPageControl.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "weblinks/OVWeblinksHooks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class CrewFaceRoad : public AssembledAppFixture
{
protected:
    // Every icon of the eForm's bar is drawn in the bar's tint of the theme in use: no item is a
    // block of the image file's black.
    static void expectBarIconsInTheBarsTint(OVEFormsWebFormViewController *page)
    {
        const QColor tint = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("navigationBarTextColor"));
        auto *bar = page->findChild<QToolBar *>(QStringLiteral("eFormNavigationBar"));
        ASSERT_TRUE(bar && tint.isValid());
        int icons = 0;
        for (QAction *item : bar->actions()) {
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(item));
            if (!button || !button->isVisible() || button->icon().isNull())
                continue;
            ++icons;
            const QImage drawn = button->icon().pixmap(QSize(24, 24)).toImage();
            int away = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    if (pixel.alpha() > 200
                        && qAbs(pixel.red() - tint.red()) + qAbs(pixel.green() - tint.green()) + qAbs(pixel.blue() - tint.blue()) > 60)
                        ++away;
                }
            EXPECT_EQ(away, 0) << item->objectName().toStdString() << " is not drawn in the bar's tint " << tint.name().toStdString();
        }
        EXPECT_GT(icons, 0) << "no icon on the bar";
    }
    // Signed in and synchronised with the demo operator's content.
    bool startSignedInAndSynchronised()
    {
        publishDemoContent();
        if (!startApp())
            return false;
        return signInByClicks() && synchroniseByClicks();
    }
};

// The demo operator's news are whole HTML pages: the home tab's news page shows their text in
// paragraphs, never their markup.
TEST_F(CrewFaceRoad, TheNewsOfTheOperatorReadAsText)
{
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(openTab(QStringLiteral("Home")));
    OVNewsViewController *news = nullptr;
    ASSERT_TRUE(waitFor([&news] {
        news = findVisible<OVNewsViewController>();
        return news && news->webView();
    }));
    QString text;
    ASSERT_TRUE(waitFor([&] {
        text = TestScreens::evaluateInPage(news->webView(), QStringLiteral("document.body.innerText"), 2000).toString();
        return text.contains(QStringLiteral("Winter schedule"));
    }, 30000)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The winter schedule starts on 29 October."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("DOCTYPE"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<h1>"))) << text.toStdString();
    grab(QStringLiteral("crew-face-news"));
}

// The update notice takes a band of its own at the top of the window: on Home (its logo, the news
// panel) and on the Confirmation tab (its first row) it lies over nothing, and once it has gone
// the screens are back where they were.
TEST_F(CrewFaceRoad, TheUpdateNoticeCoversNoContentOfHomeOrConfirmation)
{
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    const auto contentUnder = [this](OVMessageAlertViewController *banner) {
        QStringList covered;
        const QRect onWindow(banner->mapTo(window(), QPoint(0, 0)), banner->size());
        for (QWidget *widget : window()->findChildren<QWidget *>()) {
            if (widget == banner || banner->isAncestorOf(widget) || widget->isAncestorOf(banner) || !widget->isVisible()
                || widget->window() != window())
                continue;
            if (QRect(widget->mapTo(window(), QPoint(0, 0)), widget->size()).intersects(onWindow))
                covered << QStringLiteral("%1 %2").arg(widget->metaObject()->className(), widget->objectName());
        }
        return covered;
    };
    for (const QString &tab : {QStringLiteral("Home"), QStringLiteral("Confirmation")}) {
        SCOPED_TRACE(tab.toStdString());
        ASSERT_TRUE(openTab(tab));
        waitFor([] { return false; }, 300);
        QWidget *host = window()->centralWidget();
        const QMargins before = host->contentsMargins();
        OVMessageAlertViewController::showNoticeOnTop(QStringLiteral("OrvantaApp Update"), QStringLiteral("Please, update your OrvantaApp"));
        OVMessageAlertViewController *banner = nullptr;
        // At rest once its slide in has ended.
        ASSERT_TRUE(waitFor([&] {
            banner = OVMessageAlertViewController::attachedBanner();
            return banner && !banner->findChild<QPropertyAnimation *>();
        }));
        TestWait::processEventsFor(50);
        EXPECT_EQ(contentUnder(banner).join(QStringLiteral(", ")).toStdString(), "");
        EXPECT_EQ(banner->geometry().top(), before.top() + OVMessageAlertViewController::restingTop);
        useTheme(true);
        grab(QStringLiteral("update-notice-%1-day").arg(tab.toLower()));
        useTheme(false);
        grab(QStringLiteral("update-notice-%1-night").arg(tab.toLower()));
        useTheme(true);
        banner->hideMessageAlert();
        ASSERT_TRUE(waitFor([] { return !OVMessageAlertViewController::attachedBanner(); }));
        EXPECT_EQ(host->contentsMargins(), before);
    }
}

// The server's permissions switch the eForms off at the run: their tab leaves the bar.
TEST_F(CrewFaceRoad, AModuleThePermissionsSwitchOffLosesItsTab)
{
    server().identity().setPermissions({QStringLiteral("modules.homepage.show"), QStringLiteral("modules.briefing.show"),
                                        QStringLiteral("modules.document.show"), QStringLiteral("modules.weblink.show"),
                                        QStringLiteral("modules.transfer.show")});
    publishDemoContent();
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(tabTitles().contains(QStringLiteral("eForms"))) << tabTitles().join(", ").toStdString();
    ASSERT_TRUE(signInByClicks());
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    EXPECT_TRUE(waitFor([this] { return !tabTitles().contains(QStringLiteral("eForms")); })) << tabTitles().join(", ").toStdString();
    EXPECT_TRUE(tabTitles().contains(QStringLiteral("Documentation")));
}

// A complete run and the status check after it: nothing is announced as new.
TEST_F(CrewFaceRoad, AStatusCheckAfterACompleteRunAnnouncesNoNewContent)
{
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString();
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(false);
    OrvantaAppDelegate::shared()->didReceiveRemoteNotification({}, {});
    EXPECT_EQ(OVApplication::sharedApplication()->applicationIconBadgeNumber(), 0);
}

// With the status check on, the check right after a complete run finds nothing new on the
// operator's server; once the operator publishes its eForm templates again, the next check
// announces new content.
TEST_F(CrewFaceRoad, AStatusCheckAnnouncesOnlyWhatTheOperatorPublishedAfterTheRun)
{
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString();
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(true);
    OVServerStatusManager *status = OrvantaAppDelegate::shared()->serverStatusManager();
    ASSERT_TRUE(status);
    const auto newEForms = [status] {
        const std::optional<OVServerStatus> latest = status->latestServerStatus();
        return latest ? latest->newContentEForms() : qint64(-1);
    };
    status->checkStatus();
    ASSERT_TRUE(waitFor([&] { return newEForms() == 0; }, 15000)) << newEForms();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(OVApplication::sharedApplication()->applicationIconBadgeNumber(), 0);

    OperatorEFormService *eforms = demoContent()->eforms();
    ASSERT_TRUE(eforms);
    eforms->setDefinitions(QByteArrayLiteral(R"({"definitions": [{"guid": "ef-fuel", "display_name": "Fuel Report",
        "versions": [{"guid": "ef-fuel-v1", "created_at": "2026-02-01T08:00:00.000Z", "file_name": "fuel.zip", "file_size": 10}]}]})"));
    ASSERT_TRUE(waitFor([&] {
        status->checkStatus();
        return newEForms() == 1;
    }, 15000)) << newEForms();
    EXPECT_TRUE(waitFor([] { return OVApplication::sharedApplication()->applicationIconBadgeNumber() >= 1; }, 5000));
}

// A web link no program on the desktop takes is said to the crew by its address.
TEST_F(CrewFaceRoad, AWebLinkNoProgramTakesIsAnAlertNamingIt)
{
    ASSERT_NE(startApp(), nullptr);
    const QString opener = appHome().writeScript(QStringLiteral("no-program"), "exit 3");
    OVURLOpener::setDesktopOpener(opener, 5000);
    ASSERT_TRUE(OVWeblinksHooks::shared().openExternalURL);
    OVWeblinksHooks::shared().openExternalURL(QUrl(QStringLiteral("https://crew.example.test/portal")));
    EXPECT_TRUE(waitFor([] { return visibleAlerts().join('\n').contains(QStringLiteral("https://crew.example.test/portal")); }, 15000))
        << visibleAlerts().join('\n').toStdString();
    OVURLOpener::setDesktopOpener({});
    clickAlertButton(QStringLiteral("OK"));
}

// The operator's eForm, whose page has no head of its own, reads by night: the app's style sheet
// reaches it and the text takes the night colour.
TEST_F(CrewFaceRoad, TheOperatorsEFormReadsInBothThemes)
{
    server().identity().setPermissions({QStringLiteral("modules.homepage.show"), QStringLiteral("modules.eform.show"),
                                        QStringLiteral("modules.document.show")});
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString();
    ASSERT_TRUE(openTab(QStringLiteral("eForms")));
    eReportingViewController *list = nullptr;
    ASSERT_TRUE(waitFor([&] {
        list = findVisible<eReportingViewController>();
        return list != nullptr;
    }));
    list->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    OVEFormsWebFormViewController *page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = findVisible<OVEFormsWebFormViewController>();
        return page && page->webView();
    }, 20000));
    const auto textColour = [&] {
        return TestScreens::evaluateInPage(page->webView(),
                                           QStringLiteral("document.body && document.body.className.indexOf('night') >= 0"
                                                          " ? getComputedStyle(document.querySelector('h1') || document.body).color : ''"),
                                           2000)
            .toString();
    };
    useTheme(false);
    QString colour;
    EXPECT_TRUE(waitFor([&] {
        colour = textColour();
        return !colour.isEmpty() && colour != QLatin1String("rgb(0, 0, 0)");
    }, 20000)) << colour.toStdString();
    waitFor([] { return false; }, 1500); // the page's cover fades away
    expectBarIconsInTheBarsTint(page);
    grab(QStringLiteral("crew-face-eform-night"));
    useTheme(true);
    waitFor([] { return false; }, 500);
    expectBarIconsInTheBarsTint(page);
    grab(QStringLiteral("crew-face-eform-day"));
}

// After a finished run the window repaints what changed and then rests: no fade keeps painting
// the home tab (and the pages under it) frame after frame for seconds.
TEST_F(CrewFaceRoad, AFinishedRunRepaintsWhatChangedAndRests)
{
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString();
    TestScreens::PaintCounter shell;
    window()->centralWidget()->installEventFilter(&shell);
    waitFor([] { return false; }, 7000);
    window()->centralWidget()->removeEventFilter(&shell);
    // The status line, the statistics and the snackbar's coming and going: a handful, not the
    // sixty a second of a fade.
    EXPECT_LE(shell.paints, 15) << "the shell painted " << shell.paints << " times in 7 s after the run";
}

// Every tab at the three sizes of the walk, by day and by night: every tab, and every page of the
// home's widget strip, shows every label whole and apart (a folder's name beside its counts, the
// lines of a web link's, an eForm's and a briefing's row, a widget's caption beside its panel's
// collapse button); the pictures of all tabs are kept for a person to look at.
TEST_F(CrewFaceRoad, EveryTabAtEverySizeInBothThemes)
{
    // The fixture's operator grants every module, so every tab is there to walk.
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString();
    const QStringList tabs = tabTitles();
    ASSERT_FALSE(tabs.isEmpty());
    for (const bool day : {true, false}) {
        useTheme(day);
        for (const QSize size : TestLayout::walkSizes()) {
            window()->resize(size);
            for (const QString &tab : tabs) {
                SCOPED_TRACE(QStringLiteral("%1 %2x%3 %4").arg(day ? "day" : "night").arg(size.width()).arg(size.height()).arg(tab).toStdString());
                ASSERT_TRUE(openTab(tab));
                waitFor([] { return false; }, 150);
                grab(QStringLiteral("walk-%1-%2x%3-%4").arg(day ? "day" : "night").arg(size.width()).arg(size.height()).arg(tab));
                const QStringList faults = TestLayout::unreadableTexts(window());
                EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
                // Home: every page of the widget strip too, each reached by a tap on its dot.
                if (tab == QLatin1String("Home")) {
                    // The bar's mail, settings and theme buttons stand whole in it at every size,
                    // never folded behind a chevron.
                    auto *home = findVisible<OVHomeViewController>();
                    ASSERT_TRUE(home);
                    EXPECT_TRUE(home->collapseButton()->isHidden());
                    for (QToolButton *button : {home->messageButton(), home->settingsButton(), home->brightnessButton()})
                        EXPECT_TRUE(button->isVisible() && home->buttonsAlpha() == 1 && home->rect().contains(button->geometry().translated(home->buttonsStackView()->pos())))
                            << button->objectName().toStdString();
                    OVPageControl *dots = findVisible<OVPageControl>();
                    ASSERT_TRUE(dots);
                    QSet<int> walked{dots->currentPage()};
                    for (int x = 0; x < dots->width() && walked.size() < dots->numberOfPages(); x += 4) {
                        clickAt(dots, QPoint(x, dots->height() / 2));
                        if (walked.contains(dots->currentPage()))
                            continue;
                        walked.insert(dots->currentPage());
                        // The strip has scrolled to the page.
                        auto *strip = findVisible<OVWidgetManagerViewController>();
                        ASSERT_TRUE(strip);
                        EXPECT_TRUE(waitFor([&] { return strip->contentOffset() == dots->currentPage() * strip->scrollView()->width(); }, 3000));
                        const QStringList pageFaults = TestLayout::unreadableTexts(window());
                        EXPECT_TRUE(pageFaults.isEmpty()) << "page " << dots->currentPage() << ":\n" << pageFaults.join('\n').toStdString();
                    }
                    EXPECT_EQ(walked.size(), dots->numberOfPages());
                }
                // A screen with a bar of its own gets no second one from its stack: the title shows once.
                int titles = 0;
                for (QLabel *label : window()->findChildren<QLabel *>())
                    titles += label->isVisibleTo(window()) && label->text() == tab ? 1 : 0;
                EXPECT_LE(titles, 1);
            }
        }
    }
}


// The sheets and popovers of the tabs' bars, opened by a click on their button at the three sizes
// of the walk, by day and by night: each shows every label whole and apart.
TEST_F(CrewFaceRoad, EverySheetOfTheTabBarsAtEverySizeInBothThemes)
{
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString();
    // The tab and the button's text or tooltip; a button the window's size hides is not asked for.
    const QList<std::pair<QString, QString>> sheets = {
        {"Home", "Settings"},           {"Home", "Notifications"},     {"Home", "Favorites"},
        {"Home", "Brightness"},         {"Briefing", "Connect"},       {"Documentation", "Filters"},
        {"eForms", "New eForm"},        {"eForms", "Filters"},         {"Notices", "Filters"},
        {"Transfer Area", "Connect to other Device"}, {"Transfer Area", "Folder Settings"}, {"Web-Interface", "Filters"},
    };
    const auto barButton = [this](const QString &name) -> QAbstractButton * {
        for (QAbstractButton *button : window()->findChildren<QAbstractButton *>()) {
            if (button->isVisibleTo(window()) && button->isEnabled() && button->mapTo(window(), QPoint(0, 0)).y() < 120
                && (button->text().trimmed() == name || button->toolTip() == name))
                return button;
        }
        return nullptr;
    };
    int opened = 0;
    for (const bool day : {true, false}) {
        useTheme(day);
        for (const QSize size : TestLayout::walkSizes()) {
            window()->resize(size);
            for (const auto &[tab, name] : sheets) {
                SCOPED_TRACE(QStringLiteral("%1 %2x%3 %4: %5").arg(day ? "day" : "night").arg(size.width()).arg(size.height()).arg(tab, name).toStdString());
                ASSERT_TRUE(openTab(tab));
                waitFor([] { return false; }, 100);
                QAbstractButton *button = barButton(name);
                if (!button)
                    continue;
                QSet<QWidget *> before;
                for (QWidget *shown : QApplication::topLevelWidgets())
                    if (shown->isVisible())
                        before.insert(shown);
                click(button);
                QPointer<QWidget> sheet;
                waitFor([&] {
                    for (QWidget *shown : QApplication::topLevelWidgets())
                        if (shown->isVisible() && !before.contains(shown))
                            sheet = shown;
                    return sheet != nullptr;
                }, 3000);
                ASSERT_TRUE(sheet) << "no sheet opened";
                ++opened;
                waitFor([] { return false; }, 150);
                grab(QStringLiteral("sheet-%1-%2x%3-%4-%5").arg(day ? "day" : "night").arg(size.width()).arg(size.height()).arg(tab, name), sheet);
                const QStringList faults = TestLayout::unreadableTexts(sheet);
                EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
                // The settings' switches and fields stand in one column, whatever group they are in.
                QSet<int> columns;
                for (QWidget *group : sheet->findChildren<QWidget *>(QStringLiteral("settingsGroup")))
                    for (QWidget *editor : group->findChildren<QWidget *>())
                        if (editor->isVisible() && (qobject_cast<QCheckBox *>(editor) || qobject_cast<QLineEdit *>(editor)))
                            columns.insert(editor->mapTo(sheet, QPoint(0, 0)).x());
                EXPECT_LE(columns.size(), 1) << "the settings' switches and fields stand in " << columns.size() << " columns";
                sheet->close();
                waitFor([&] { return !sheet || !sheet->isVisible(); }, 2000);
            }
        }
    }
    // Every sheet of the table opened at one size at least.
    EXPECT_GE(opened, 2 * int(sheets.size()));
}


// With crew messages waiting, the bar's envelope (with its dot) is drawn in the bar's tint by
// night and by day, never in the image file's black.
TEST_F(CrewFaceRoad, TheNewMessagesEnvelopeIsDrawnInTheBarsTintInBothThemes)
{
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    useTheme(false);
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    ASSERT_TRUE(openTab(QStringLiteral("Home")));
    auto *home = findVisible<OVHomeViewController>();
    ASSERT_TRUE(home);
    // A crew message waits, unread, as the notifications' fetch leaves it.
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (CoreDataHelper::countNewMessages(context) == 0) {
        Message *message = Message::insertNewObjectInContext(context);
        message->setOvUIID(QStringLiteral("m-night"));
        message->setTitle(QStringLiteral("Crew briefing moved"));
        message->setIsNew(true);
        ASSERT_TRUE(context->save());
    }
    ASSERT_TRUE(waitFor([home] { return home->messageButtonIconName() == QStringLiteral("messageFullIcon"); }, 15000))
        << "no crew message waits";
    for (const bool day : {false, true}) {
        SCOPED_TRACE(day ? "day" : "night");
        useTheme(day);
        waitFor([] { return false; }, 100);
        const QColor tint = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("textColor"));
        ASSERT_TRUE(tint.isValid());
        const QImage drawn = home->messageButton()->icon().pixmap(QSize(24, 24)).toImage();
        int opaque = 0;
        int away = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                if (pixel.alpha() <= 200)
                    continue;
                ++opaque;
                if (qAbs(pixel.red() - tint.red()) + qAbs(pixel.green() - tint.green()) + qAbs(pixel.blue() - tint.blue()) > 60)
                    ++away;
            }
        EXPECT_GT(opaque, 0);
        EXPECT_EQ(away, 0) << "the envelope is not drawn in the tint " << tint.name().toStdString();
        grab(QStringLiteral("messages-envelope-%1").arg(day ? "day" : "night"));
    }
}

}
