// The Settings sheet, opened from Home by a click, takes its look from one style sheet over its
// form, not one per group and header, and the sheet's edge is drawn without a style sheet over the
// whole sheet: each would make every widget below it polished again at each open. What it shows is
// the same: the group colours, the edge in the theme's separator colour, by day and by night.
#include "support/AssembledApp.h"

#include "diagnostics/screens/OVSettingsViewController.h"
#include "home/screens/OVHomeViewController.h"
#include "support/WindowInput.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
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
