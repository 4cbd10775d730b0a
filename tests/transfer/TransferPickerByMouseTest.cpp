// The transfer area's folder picker as a newcomer uses it with the mouse, on the main window as
// app/main.cpp builds it: every click given to the window of the sheet or the main window, so
// that Qt's hit-testing decides who takes it.
#include "core/OVPathUtilities.h"
#include "preferences/OVPreferences.h"
#include "TransferScreensSupport.h"
#include "support/AssembledApp.h"
#include "support/FixtureBuilders.h"
#include "support/TestLayout.h"
#include "support/WindowInput.h"
#include "support/operator/OperatorIdentityService.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/area/screens/OVFolderPickerViewController.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSectionHeaderView.h"
#include "ui/OVTableView.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <gtest/gtest.h>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;

namespace {

// startInTheArea() brings the app up to the open Transfer Area tab and fills `area` and `split`,
// which rowNames() and the test body rely on, so it has to come first.
class TransferPickerByMouse : public AssembledAppFixture
{
protected:
    void TearDown() override
    {
        // The base class tears down first and the hooks go back to their defaults afterwards, so
        // they stay in place until then.
        AssembledAppFixture::TearDown();
        OVTransferAreaHooks::shared() = OVTransferAreaHooks();
    }
    void startInTheArea()
    {
        publishDemoContent();
        // Set before the app starts and signs in. The tab is then waited for by its title, since
        // it may appear later than the sign-in returns.
        server().identity().setPermissions({QStringLiteral("modules.homepage.show"), QStringLiteral("modules.document.show"),
                                            QStringLiteral("modules.transfer.show")});
        ASSERT_NE(startApp(), nullptr);
        ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        area = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(QDir(area).filePath(QStringLiteral("Sub"))));
        waitFor([this] { return tabTitles().contains(QStringLiteral("Transfer Area")); }, 20000);
        ASSERT_TRUE(openTab(QStringLiteral("Transfer Area"))) << tabTitles().join(", ").toStdString();
        split = findVisible<OVTransferSplitViewController>();
        ASSERT_NE(split, nullptr);
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (const OVFileItem &item : split->filesViewController()->documentFileItems())
            names << item.name();
        return names;
    }
    // The bar's button for the item, as the bar shows it.
    static QWidget *barButtonOf(QWidget *screen, QAction *item)
    {
        QWidget *button = nullptr;
        // The widget is fetched anew on each try, because the bar may show it later than the
        // screen. It stays null when the screen has no navigation controller or the item is null.
        waitFor([&] {
            OVNavigationController *navigation = OVNavigationController::navigationControllerOf(screen);
            button = navigation && item ? navigation->widgetForBarButtonItem(item) : nullptr;
            return button && button->isVisible();
        });
        return button;
    }
    static bool clickAlertButtonByMouse(const QString &title)
    {
        OVAlertController *alert = nullptr;
        if (!waitFor([&] { return (alert = visibleAlert()); }))
            return false;
        // Button texts can carry an & for the keyboard shortcut, so it is taken out before
        // comparing: "&Copy to" matches "Copy to". text() returns a copy, so the button keeps its
        // label. No match gives false, which also ends the loop that closes alerts at the end of a
        // round.
        for (QAbstractButton *button : alert->buttons())
            if (button->text().remove(QLatin1Char('&')) == title)
                return WindowInput::click(button);
        return false;
    }

    QString area;
    OVTransferSplitViewController *split = nullptr;
};

TEST_F(TransferPickerByMouse, AClickOrADoubleClickOnASubFolderMakesItTheTargetAndCopyLandsThere)
{
    ASSERT_NO_FATAL_FAILURE(startInTheArea());
    const struct
    {
        const char *file;
        bool twice;
    } gestures[] = {{"by-mouse-click.txt", false}, {"by-mouse-double-click.txt", true}};
    // The file's name is also its content, so reading the copy in Sub later shows that it is this
    // round's file.
    for (const auto &gesture : gestures)
        ASSERT_TRUE(writeFile(QDir(area).filePath(QString::fromLatin1(gesture.file)), gesture.file));
    TransferViewController *list = split->filesViewController();
    int round = 0;
    for (const auto &gesture : gestures) {
        const QString file = QString::fromLatin1(gesture.file);
        // Round 0 runs by day with the single click, round 1 by night with the double click, so
        // the two pictures get different names.
        const bool day = round++ % 2 == 0;
        useTheme(day);
        ASSERT_TRUE(waitFor([&] { return rowNames().contains(file); }, 15000));
        QWidget *edit = barButtonOf(list, list->editButton());
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(WindowInput::click(edit));
        ASSERT_TRUE(waitFor([&] { return list->isEditing(); }));
        // The row is tapped on the list's own surface (the table chooses rows there).
        TransferScreens::tapRow(list->tableView(), 0, int(rowNames().indexOf(file)));
        QWidget *move = barButtonOf(list, list->moveButton());
        ASSERT_NE(move, nullptr);
        // A click on a disabled button does nothing, so the test waits until the chosen row has
        // enabled it.
        ASSERT_TRUE(waitFor([&] { return list->moveButton()->isEnabled(); })) << file.toStdString() << " selected "
                                                                                  << list->tableView()->indexPathsForSelectedRows().size();
        ASSERT_TRUE(WindowInput::click(move));
        ASSERT_TRUE(clickAlertButtonByMouse(QStringLiteral("Copy to")));
        OVFolderPickerViewController *picker = nullptr;
        ASSERT_TRUE(waitFor([&] { return (picker = split->folderPickerViewController()) && picker->isVisible(); }));
        // An alert still on screen could take the mouse click meant for the folder, so it has to
        // be gone first.
        ASSERT_TRUE(waitFor([] { return !visibleAlert(); })) << visibleAlerts().join('\n').toStdString();
        OVSectionHeaderView *sub = nullptr;
        ASSERT_TRUE(waitFor([&] {
            // Cleared on every try, so that a header found earlier and since hidden or deleted is
            // not used.
            sub = nullptr;
            for (OVSectionHeaderView *h : picker->findChildren<OVSectionHeaderView *>())
                if (h->isVisible() && h->titleLabel()->text() == QLatin1String("Sub"))
                    sub = h;
            return sub != nullptr;
        }));
        // Either gesture must end in Sub: the second press of a double click may not lead further
        // down or back out.
        ASSERT_TRUE(gesture.twice ? WindowInput::doubleClick(sub->titleLabel()) : WindowInput::click(sub->titleLabel()));
        EXPECT_TRUE(waitFor([&] { return picker->windowTitle() == QStringLiteral("Sub"); }, 3000))
            << file.toStdString() << ": " << picker->windowTitle().toStdString();

        // Cancel and Copy stand whole beside the title.
        QWidget *cancel = barButtonOf(picker, picker->cancelButton());
        QWidget *copy = barButtonOf(picker, picker->moveButton());
        ASSERT_TRUE(cancel && copy);
        // The bar lays its items out again on its next pass after the title changed.
        EXPECT_TRUE(waitFor([&] { return TestLayout::unreadableTexts(picker->window()).isEmpty(); }, 3000))
            << file.toStdString() << ": " << TestLayout::unreadableTexts(picker->window()).join('\n').toStdString();
        OVNavigationController *navigation = OVNavigationController::navigationControllerOf(picker);
        QLabel *title = navigation->titleLabel();
        // The rectangles are mapped to the sheet's window so that they can be compared. A title 80
        // wide at x 100 covers 100 to 179, so a button beside it starting at 180 does not
        // intersect it, while one starting at 179 does.
        const QRect titleRect(title->mapTo(picker->window(), QPoint()), title->size());
        for (QWidget *button : {cancel, copy}) {
            const QRect buttonRect(button->mapTo(picker->window(), QPoint()), button->size());
            // A title label without text may still have a size, so an overlap with it does not
            // count.
            EXPECT_FALSE(buttonRect.intersects(titleRect) && !title->text().isEmpty())
                << file.toStdString() << ": a bar button under the title";
            EXPECT_TRUE(picker->window()->rect().contains(buttonRect)) << file.toStdString() << ": a bar button cut by the sheet";
        }
        grab(QStringLiteral("transfer-picker-by-mouse-%1").arg(day ? "day" : "night"), picker->window());

        ASSERT_TRUE(WindowInput::click(copy));
        EXPECT_TRUE(waitFor([&] { return readFile(QDir(area).filePath(QStringLiteral("Sub/") + file)) == QByteArray(gesture.file); }, 15000))
            << file.toStdString() << " / " << visibleAlerts().join('\n').toStdString();
        EXPECT_TRUE(visibleAlerts().filter(QStringLiteral("could not be copied")).isEmpty()) << visibleAlerts().join('\n').toStdString();
        // Closes one OK alert after another. The condition that never holds makes waitFor() a
        // short pause, which gives a closing alert time to go before the next look.
        while (visibleAlert() && clickAlertButtonByMouse(QStringLiteral("OK")))
            waitFor([] { return false; }, 50);
        // The next round clicks Edit again and waits for editing to begin, so this round's editing
        // has to be over by then.
        waitFor([&] { return !list->isEditing(); });
    }
}

}
