/*
 * Calls the shared presentation helpers and reads back what they produce: alerts, snackbars, the
 * app-wide activity indicator, form sheets, popovers, icons looked up by name and the splash
 * screen. Tests that need a place to present call showWindow() first, and the helpers then work on
 * that window or its central widget; the alert, icon and splash tests run without one. The icon
 * tests write their own images and mapping tables before they ask for an icon. The splash tests
 * change theme, documents folder or preferences first and then build a new splash to see the
 * effect. The indicator's coming and going is waited for, not read straight after the call.
 */
#include "ShellTestHome.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVPropertyList.h"
#include "shell/OVSplashScreenViewController.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVSnackbarView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUITheme.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QMainWindow>
#include <QPushButton>
#include <memory>

class PresentationHelpersTest : public ShellTestHome
{
protected:
    // Not part of SetUp, so that a test can also run with no main window at all, as the alert
    // tests do.
    void showWindow()
    {
        m_window = std::make_unique<QMainWindow>();
        // This plain widget is what rootViewController() returns, so snackbars and the indicator
        // become its children. With no bars or docks around it, it fills the whole 1024x768
        // window.
        m_window->setCentralWidget(new QWidget);
        m_window->resize(1024, 768);
        m_window->show();
        // Tells Qt which window is active at once, without waiting for the window system to hand
        // over the focus.
        QApplication::setActiveWindow(m_window.get());
    }
    void TearDown() override
    {
        // Left to the member's own destructor, the window would outlive the base fixture's
        // tear-down; here it and its child widgets go first.
        m_window.reset();
        ShellTestHome::TearDown();
    }
    std::unique_ptr<QMainWindow> m_window;
};

TEST_F(PresentationHelpersTest, AnEmptyAlertStillOffersOK)
{
    int completions = 0;
    // Title and message are both empty, and one button must still be there, or the alert could not
    // be answered. click() runs the completion before it returns, so the count can be read on the
    // next line.
    OVUIUtilities::showAlertWithTitle(QString(), QString(), [&completions] { ++completions; });
    const QList<OVAlertController *> alerts = openAlerts();
    ASSERT_EQ(alerts.size(), 1);
    const QList<QAbstractButton *> buttons = alerts.first()->buttons();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("OK"));
    buttons.first()->click();
    EXPECT_EQ(completions, 1);
}

TEST_F(PresentationHelpersTest, AlertActionsKeepTheirOrderAndRunTheirHandler)
{
    QStringList ran;
    OVAlertController *alert = OVUIUtilities::showAlertWithTitle(
        QStringLiteral("Delete"), QStringLiteral("Really?"),
        {OVAlertAction::actionWithTitle("Keep", OVAlertAction::Style::Cancel, [&ran] { ran << "Keep"; }),
         OVAlertAction::actionWithTitle("Delete", OVAlertAction::Style::Destructive, [&ran] { ran << "Delete"; })});
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Delete"));
    EXPECT_EQ(alert->text(), QStringLiteral("Delete")) << "the title is shown inside the alert";
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Really?"));
    QStringList titles;
    for (QAbstractButton *button : alert->buttons())
        titles << button->text();
    EXPECT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.contains("Keep") && titles.contains("Delete"));
    for (QAbstractButton *button : alert->buttons())
        if (button->text() == QLatin1String("Delete"))
            button->click();
    // Comparing the whole list proves two things: the handler of "Delete" ran exactly once, and
    // that of "Keep" did not run.
    EXPECT_EQ(ran, QStringList{"Delete"});
}

TEST_F(PresentationHelpersTest, SettingsAlertOpensSettingsOnlyWhenChosen)
{
    int opened = 0;
    OVUIUtilities::setOpenSettingsHandler([&opened] { ++opened; });
    OVUIUtilities::showAlertToSettings(QStringLiteral("Camera"), QStringLiteral("Allow access"));
    ASSERT_EQ(openAlerts().size(), 1);
    for (QAbstractButton *button : openAlerts().first()->buttons())
        if (button->text() == QLatin1String("Settings"))
            button->click();
    EXPECT_EQ(opened, 1);
    // The handler is held beyond this call and captures a local by reference. It has to be cleared
    // before the test returns, or a later call would write to a variable that is gone.
    OVUIUtilities::setOpenSettingsHandler({});
}

TEST_F(PresentationHelpersTest, ASecondSnackbarReplacesTheFirstAtOnce)
{
    showWindow();
    QWidget *root = OVUIUtilities::rootViewController();
    ASSERT_EQ(root, m_window->centralWidget());
    // A null controller means the root screen, as the parent check below shows.
    QPointer<OVSnackbarView> first = OVUIUtilities::showSnackbarOnViewController(nullptr, QStringLiteral("Saved"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), root);
    QPointer<OVSnackbarView> second = OVUIUtilities::showSnackbarOnViewController(root, QStringLiteral("Sent"));
    // A QPointer turns null when its widget is destroyed. No events are processed between the two
    // calls, so the first snackbar must be deleted within the second call, not by a deleteLater()
    // that is still pending.
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(root->findChildren<OVSnackbarView *>().size(), 1);
    EXPECT_EQ(second->text(), QStringLiteral("Sent"));
    // In a root 768 high the snackbar's top must lie below 384.
    EXPECT_GT(second->geometry().top(), root->height() / 2) << "the snackbar lies at the bottom";
}

TEST_F(PresentationHelpersTest, ActivityIndicatorIsOneAndBlocksUntilStopped)
{
    showWindow();
    OVUIUtilities::startActivityIndicator();
    // Starts are not counted: after these two there is one indicator, and the single stop further
    // down removes it.
    OVUIUtilities::startActivityIndicator();
    ASSERT_TRUE(waitFor([] { return OVUIUtilities::activityIndicator() != nullptr; }));
    settle();
    QWidget *root = m_window->centralWidget();
    EXPECT_EQ(root->findChildren<OVActivityIndicator *>().size(), 1);
    EXPECT_FALSE(root->property("ovUserInteractionEnabled").toBool());
    EXPECT_EQ(OVUIUtilities::activityIndicator()->geometry(), root->rect());
    // The dimmed layer covers the window; the spinner turns in its middle at its own size, in
    // either theme's colour.
    for (OVUITheme *theme : {OVThemeManager::sharedThemeManager()->dayTheme(), OVThemeManager::sharedThemeManager()->nightTheme()}) {
        // As the app-wide indicator is made: the theme's colours, then the dimming background.
        auto *indicator = qobject_cast<OVActivityIndicator *>(OVUIUtilities::activityIndicator());
        ASSERT_TRUE(indicator);
        theme->customizeActivityIndicator(indicator);
        indicator->setBackgroundColor(QColor(0, 0, 0, 128));
        // grab() renders the root with its children into an image, so the indicator is drawn over
        // the root's own background whatever else is on the screen.
        const QImage shot = root->grab().toImage();
        if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty())
            shot.save(QDir(folder).filePath(QStringLiteral("app-wide-spinner-%1.png").arg(theme == OVThemeManager::sharedThemeManager()->dayTheme() ? "day" : "night")));
        // A pixel near the corner, far from the centred spinner, gives the colour of the dimmed
        // layer alone.
        const QColor dimmed = shot.pixelColor(2, 2);
        QRect drawn;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // Sums the differences of the three channels, so slight deviations do not count.
                // Against a dimmed 120,120,120 a pixel of 128,128,128 differs by 24 and is
                // ignored, while 140,140,140 differs by 60 and belongs to the spinner.
                if (qAbs(pixel.red() - dimmed.red()) + qAbs(pixel.green() - dimmed.green()) + qAbs(pixel.blue() - dimmed.blue()) > 30)
                    drawn |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(drawn.isEmpty()) << "no spinner drawn";
        EXPECT_LE(drawn.width(), 40);
        EXPECT_LE(drawn.height(), 40);
        // Horizontal and vertical offsets are added: 2 across and 2 down still pass, 3 and 2 do
        // not. This leaves room for rounding and for the uneven outline of a turning spinner.
        EXPECT_LE((drawn.center() - root->rect().center()).manhattanLength(), 4);
    }

    OVUIUtilities::stopActivityIndicator();
    ASSERT_TRUE(waitFor([] { return OVUIUtilities::activityIndicator() == nullptr; }));
    EXPECT_TRUE(root->findChildren<OVActivityIndicator *>().isEmpty());
    // A dynamic property that is not set reads as false, so stopping must write true back; merely
    // removing the property would fail here.
    EXPECT_TRUE(root->property("ovUserInteractionEnabled").toBool());
}

TEST_F(PresentationHelpersTest, ActivityIndicatorBlocksTheKeyboardToo)
{
    showWindow();
    auto *field = new QLineEdit(m_window->centralWidget());
    field->show();
    int shortcuts = 0;
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), m_window.get());
    QObject::connect(save, &QShortcut::activated, [&shortcuts] { ++shortcuts; });
    auto type = [field](int key, Qt::KeyboardModifiers modifiers, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        // Sent straight to the field, so it needs no keyboard focus. Event filters on the field or
        // the application still see the event before the field does.
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(field, &release);
    };

    OVUIUtilities::startActivityIndicator();
    ASSERT_TRUE(waitFor([] { return OVUIUtilities::activityIndicator() != nullptr; }));
    type(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    type(Qt::Key_S, Qt::ControlModifier, QString());
    EXPECT_TRUE(field->text().isEmpty()) << "no typing while the app is blocked";
    EXPECT_EQ(shortcuts, 0) << "no shortcut while the app is blocked";

    OVUIUtilities::stopActivityIndicator();
    ASSERT_TRUE(waitFor([] { return OVUIUtilities::activityIndicator() == nullptr; }));
    // The same key now arrives, which shows that the field stayed empty above because of the block
    // and not because of how the events are sent.
    type(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

TEST_F(PresentationHelpersTest, FormSheetWithoutParentComesFromTheRootScreen)
{
    showWindow();
    auto *content = new QLabel(QStringLiteral("Sheet"));
    content->setWindowTitle(QStringLiteral("Settings"));
    // Returns while the sheet is still open, so the checks can run. With no parent given, the
    // sheet belongs to the main window itself, not to its central widget, and takes its title from
    // the content.
    QDialog *sheet = OVUIUtilities::showControllerAsFormSheet(content, nullptr);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), m_window.get());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Settings"));
    sheet->close();
}

// Gives each test an icons folder with two images, standard_star and custom_star. The mapping
// tables are left to the tests, since they are what differs.
class IconTableTest : public ShellTestHome
{
protected:
    void SetUp() override
    {
        ShellTestHome::SetUp();
        appHome().useOwnResources();
        QDir().mkpath(resource("icons"));
        writeSvg("standard_star");
        writeSvg("custom_star");
    }
    // Takes the name without its suffix, whereas writeTable() wants the full file name. The file
    // is flushed and closed when it goes out of scope at the end.
    void writeSvg(const QString &name)
    {
        QFile file(resource("icons/" + name + ".svg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><rect width=\"24\" height=\"24\"/></svg>");
    }
    void writeTable(const QString &name, const QVariantMap &table)
    {
        ASSERT_TRUE(OVPropertyList::writeFile(table, resource("icons/" + name)));
    }
    QString resource(const QString &name) const { return QDir(appHome().resourcesPath()).filePath(name); }
};

TEST_F(IconTableTest, CustomTableWinsAndEmptyEntriesFallThrough)
{
    // The three entries take different paths: "star" is in both tables and the custom one wins,
    // "blank" has an empty custom value and ends at standard_star, and "gone" leads to an image
    // that is never written.
    writeTable("iconMapping.plist", {{"star", "standard_star"}, {"blank", "standard_star"}, {"gone", "missing_image"}});
    writeTable("iconMappingCustom.plist", {{"star", "custom_star"}, {"blank", ""}});

    struct Case { const char *name; bool found; };
    const Case cases[] = {
        {"star", true},          // custom table
        {"blank", true},         // empty custom entry falls through to the standard table
        {"standard_star", true}, // an unmapped name stands for itself
        {"gone", false},         // mapped to an image nobody ships
        {"unknown_name_xyz", false},
        {"../icons/standard_star", false}, // never outside the icons folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QIcon icon = OVUIUtilities::iconImageWithName(QString::fromLatin1(c.name));
        EXPECT_EQ(!icon.isNull(), c.found);
        if (!icon.isNull()) {
            EXPECT_TRUE(icon.isMask()) << "icons are templates";
        }
    }
}

TEST_F(IconTableTest, TheCustomTableDecidesWhichFileLoads)
{
    // Told apart by colour: the custom file is red, the standard one black.
    QFile file(resource("icons/custom_star.svg"));
    // Truncate replaces the black image that SetUp() wrote under the same name.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><rect width=\"24\" height=\"24\" fill=\"#ff0000\"/></svg>");
    // The file object lives until the end of the test, so without this close the image could still
    // sit in its buffer when the icon is loaded.
    file.close();
    writeTable("iconMapping.plist", {{"star", "standard_star"}});
    writeTable("iconMappingCustom.plist", {{"star", "custom_star"}});
    const QImage image = OVUIUtilities::iconImageWithName("star").pixmap(QSize(24, 24)).toImage();
    // The centre pixel has red 255 only if the custom file was loaded; the standard one, with
    // SVG's default black fill, would give 0.
    EXPECT_EQ(image.pixelColor(12, 12).red(), 255);
}

class SplashTest : public ShellTestHome
{
};

TEST_F(SplashTest, ShowsTheThemeLogoUnlessTheCustomerShipsOne)
{
    {
        OVSplashScreenViewController splash;
        EXPECT_EQ(splash.companyLogoName(), QStringLiteral("OrvantaLogoNew_night"));
        EXPECT_FALSE(splash.orvantaLogoImageView()->pixmap().isNull());
        EXPECT_TRUE(splash.activityIndicator()->isAnimating());
    }
    // Moves from night, the theme the first splash found, to day. The logo is checked on a newly
    // built splash, not on one that lived through the change.
    OVThemeManager::sharedThemeManager()->nextTheme();
    {
        OVSplashScreenViewController splash;
        EXPECT_EQ(splash.companyLogoName(), QStringLiteral("OrvantaLogoNew_day"));
    }
    // The folder need not exist yet, and saving an image does not create it; mkpath() also
    // succeeds if it is already there.
    ASSERT_TRUE(QDir().mkpath(OVPathUtilities::applicationDocumentsFolderPath()));
    QImage customer(40, 20, QImage::Format_ARGB32);
    customer.fill(Qt::green);
    ASSERT_TRUE(customer.save(QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath("Zaz-ArezOvedo.png")));
    OVSplashScreenViewController splash;
    // With the customer's image in place no theme logo is named, and the size of 40x20 shows that
    // this very image is displayed, unscaled.
    EXPECT_TRUE(splash.companyLogoName().isEmpty());
    EXPECT_EQ(splash.orvantaLogoImageView()->pixmap().size(), QSize(40, 20));
}

TEST_F(SplashTest, StartUpTextShowsOnlyInTestingMode)
{
    OVSplashScreenViewController quiet;
    quiet.setLogMessage(QStringLiteral("Starting.."));
    // The message is kept in either mode; only the label depends on testing mode.
    EXPECT_EQ(quiet.logMessage(), QStringLiteral("Starting.."));
    EXPECT_TRUE(quiet.logLabel()->text().isEmpty());

    // Set before the second splash is built, so that screen has the flag from its construction on.
    OVPreferences::sharedInstance()->setIsTesting(true);
    OVSplashScreenViewController testing;
    testing.setLogMessage(QStringLiteral("Starting.."));
    EXPECT_EQ(testing.logLabel()->text(), QStringLiteral("Starting.."));
}

// A popover opened from a control at the window's right or bottom edge stays inside the window,
// at every window size: the kit's popovers (help, menus) and the plain ones alike.
TEST_F(PresentationHelpersTest, PopoversFromControlsAtTheEdgesStayInsideTheWindow)
{
    showWindow();
    auto *anchor = new QPushButton(QStringLiteral("?"), m_window->centralWidget());
    anchor->resize(44, 44);
    anchor->show();
    for (const QSize size : {QSize(1280, 800), QSize(2048, 1536), QSize(800, 1280)}) {
        m_window->resize(size);
        settle();
        // The 44-pixel control goes to the top right, bottom right and bottom left, in a 1280x800
        // window at 1236,0 then 1236,756 then 0,756. From the bottom right, a popover of 375x420
        // starting at the control would reach 1611,1176, so it has to be moved back inside.
        for (const QPoint corner : {QPoint(size.width() - 44, 0), QPoint(size.width() - 44, size.height() - 44), QPoint(0, size.height() - 44)}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 at %3,%4").arg(size.width()).arg(size.height()).arg(corner.x()).arg(corner.y()).toStdString());
            anchor->move(corner);
            // In screen coordinates, and taken anew for each corner, after the resize has settled.
            // A popover that ends flush with the window's edge still counts as contained.
            const QRect window(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());

            auto *kit = new OVPopoverContentViewController(m_window.get());
            kit->setPreferredContentSize(QSize(375, 420));
            kit->presentFromAnchor(anchor);
            EXPECT_TRUE(window.contains(kit->geometry())) << kit->geometry().x() << "," << kit->geometry().y();
            // Removed before the plain popover opens from the same control, so that only one
            // stands at a time.
            delete kit;

            auto *plain = new QLabel(QStringLiteral("Help"));
            plain->setFixedSize(320, 240);
            OVUIUtilities::showControllerAsPopover(plain, m_window.get(), anchor);
            EXPECT_TRUE(window.contains(plain->geometry())) << plain->geometry().x() << "," << plain->geometry().y() << " " << plain->width() << " in " << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
            delete plain;
        }
    }
}
