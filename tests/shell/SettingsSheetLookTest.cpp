// The Settings sheet, opened from Home by a click, takes its look from one style sheet over its
// form, not one per group and header, and the sheet's edge is drawn without a style sheet over the
// whole sheet: each would make every widget below it polished again at each open. What it shows is
// the same: the group colours, the edge in the theme's separator colour, by day and by night.
#include "support/AssembledApp.h"

#include "diagnostics/screens/OVSettingsViewController.h"
#include "home/screens/OVHomeViewController.h"
#include "preferences/OVPreferences.h"
#include "support/WindowInput.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

class SettingsSheetLook : public AssembledAppFixture
{
protected:
    OVSettingsViewController *openSettings()
    {
        OVHomeViewController *home = findVisible<OVHomeViewController>();
        if (!home || !WindowInput::click(home->settingsButton()))
            return nullptr;
        OVSettingsViewController *settings = nullptr;
        waitFor([&] { return (settings = findVisible<OVSettingsViewController>()); });
        return settings;
    }
};

TEST_F(SettingsSheetLook, OneStyleSheetOverTheFormAndTheEdgeInTheSeparatorColour)
{
    publishDemoContent();
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(signInByClicks());
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        useTheme(day);
        for (int open = 0; open < 2; ++open) {
            OVSettingsViewController *settings = openSettings();
            ASSERT_NE(settings, nullptr);
            QWidget *sheet = settings->window();
            ASSERT_NE(sheet, window());
            QStringList styled;
            for (const QString &name : {QStringLiteral("settingsGroup"), QStringLiteral("groupHeader")}) {
                for (QWidget *widget : settings->findChildren<QWidget *>(name)) {
                    if (!widget->styleSheet().isEmpty())
                        styled << name;
                }
            }
            if (!sheet->styleSheet().isEmpty())
                styled << QStringLiteral("the sheet");
            EXPECT_TRUE(styled.isEmpty()) << styled.join(QStringLiteral(", ")).toStdString();
            QList<QLabel *> headers = settings->findChildren<QLabel *>(QStringLiteral("groupHeader"));
            ASSERT_FALSE(headers.isEmpty());
            const QColor text = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("textColor"));
            const QColor edge = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("tableFolderSeperatorColor"));
            const QImage shot = grab(QStringLiteral("settings-sheet-%1").arg(day ? QStringLiteral("day") : QStringLiteral("night")), sheet);
            ASSERT_FALSE(shot.isNull());
            for (const QPoint at : {QPoint(0, shot.height() / 2), QPoint(1, 1), QPoint(shot.width() - 1, shot.height() / 2), QPoint(shot.width() / 2, shot.height() - 2)})
                EXPECT_EQ(shot.pixelColor(at).rgb(), edge.rgb()) << at.x() << "," << at.y();
            // A header's letters in the text colour.
            const QImage header = headers.first()->grab().toImage();
            bool textColoured = false;
            for (int y = 0; y < header.height() && !textColoured; ++y) {
                for (int x = 0; x < header.width() && !textColoured; ++x)
                    textColoured = header.pixelColor(x, y).rgb() == text.rgb();
            }
            EXPECT_TRUE(textColoured);
            sheet->close();
            ASSERT_TRUE(waitFor([] { return findVisible<OVSettingsViewController>() == nullptr; }));
        }
    }
}

} // namespace

namespace {

// Closed and opened again, the sheet shows what a new one shows: the values as the preferences
// hold them now (not as they were when it closed), the theme chosen meanwhile, the form at its top
// and no values list left open, drawn pixel for pixel as a sheet made anew.
TEST_F(SettingsSheetLook, ReopenedSheetShowsWhatANewSheetShows)
{
    publishDemoContent();
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(signInByClicks());
    useTheme(true);
    OVSettingsViewController *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    QString toggleKey;
    QString listKey;
    for (const QVariantMap &specifier : settings->specifiers()) {
        const QString type = specifier.value(QStringLiteral("Type")).toString();
        const QString key = specifier.value(QStringLiteral("Key")).toString();
        auto *toggle = qobject_cast<QCheckBox *>(settings->editorForKey(key));
        if (toggleKey.isEmpty() && toggle && toggle->isEnabled())
            toggleKey = key;
        if (listKey.isEmpty() && type == QStringLiteral("PSMultiValueSpecifier"))
            listKey = key;
    }
    ASSERT_FALSE(toggleKey.isEmpty());
    ASSERT_FALSE(listKey.isEmpty());
    const bool wasOn = qobject_cast<QCheckBox *>(settings->editorForKey(toggleKey))->isChecked();
    auto *scroll = settings->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settings->presentValuesForKey(listKey);
    ASSERT_NE(settings->currentScreen(), scroll);
    settings->window()->close();
    ASSERT_TRUE(waitFor([] { return findVisible<OVSettingsViewController>() == nullptr; }));
    OVPreferences::sharedInstance()->setBool(!wasOn, toggleKey);
    useTheme(false);

    OVSettingsViewController *again = openSettings();
    ASSERT_NE(again, nullptr);
    auto *toggle = qobject_cast<QCheckBox *>(again->editorForKey(toggleKey));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->isChecked(), !wasOn);
    auto *againScroll = again->findChild<QScrollArea *>();
    ASSERT_NE(againScroll, nullptr);
    EXPECT_EQ(again->currentScreen(), againScroll);
    EXPECT_EQ(againScroll->verticalScrollBar()->value(), 0);
    waitFor([] { return false; }, 100);
    const QImage reopened = grab(QStringLiteral("settings-sheet-reopened"), again->window());
    // What is on the screen is that too, not the pixels the sheet had when it closed.
    QWidget *againSheet = again->window();
    const QImage painted = againSheet->screen()->grabWindow(againSheet->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(painted == reopened.convertToFormat(QImage::Format_RGB32)) << "the reopened sheet's pixels are stale";
    again->window()->close();
    ASSERT_TRUE(waitFor([] { return findVisible<OVSettingsViewController>() == nullptr; }));

    OVHomeViewController *home = findVisible<OVHomeViewController>();
    ASSERT_NE(home, nullptr);
    auto *fresh = new OVSettingsViewController;
    QDialog *freshSheet = OVUIUtilities::showControllerAsFormSheet(fresh, home);
    ASSERT_NE(freshSheet, nullptr);
    ASSERT_TRUE(waitFor([&] { return freshSheet->isVisible(); }));
    waitFor([] { return false; }, 100);
    const QImage made = grab(QStringLiteral("settings-sheet-new"), freshSheet);
    freshSheet->close();
    ASSERT_EQ(reopened.size(), made.size());
    EXPECT_TRUE(reopened == made) << "the reopened sheet is drawn otherwise than a new one";
}

} // namespace
