// A link read from a QR picture in the settings that its module refuses: the refusal is the one
// answer the crew member sees, never "Configuration was successfully applied" beside it.
#include "diagnostics/screens/OVSettingsViewController.h"
#include "preferences/OVPreferences.h"
#include "support/AssembledApp.h"
#include "support/TestWait.h"
#include "ui/OVSnackbarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The texts of the snackbars shown anywhere in the app.
QStringList refusedQRSnackbarTexts()
{
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (OVSnackbarView *snackbar : top->findChildren<OVSnackbarView *>())
            texts << snackbar->text();
        if (auto *snackbar = qobject_cast<OVSnackbarView *>(top))
            texts << snackbar->text();
    }
    return texts;
}

}

class RefusedQRLink : public AssembledAppFixture
{
protected:
    QString refusedQRPicture(const QString &text) const
    {
        const QString path = appHome().path(QStringLiteral("refused.png"));
        QProcess qrencode;
        qrencode.start(QStandardPaths::findExecutable(QStringLiteral("qrencode")), {"-o", path, "-s", "6", text});
        qrencode.waitForFinished(10000);
        EXPECT_EQ(qrencode.exitCode(), 0) << qrencode.readAllStandardError().toStdString();
        return path;
    }
};

TEST_F(RefusedQRLink, OnlyTheRefusalShows)
{
    const QVariantList modules{QVariantMap{{"class", "OVModuleWebInterface"}, {"name", "moduleWebInterface"}, {"title", "Links"}, {"enabled", true}}};
    ASSERT_TRUE(startApp(Generation::Second, QSize(1280, 800), {{"Modules", modules}}));
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("displaySettingsQRCodeButton"));
    const QString picture = refusedQRPicture(QStringLiteral("orvanta://weblinks/viewer?url=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("file:///etc/passwd"))));

    // Settings from the window's own button, its QR button, the picture picked.
    auto *open = findVisible<QAbstractButton>([](QAbstractButton *b) {
        return b->text() == QLatin1String("Settings") || b->toolTip() == QLatin1String("Settings");
    });
    ASSERT_TRUE(open);
    click(open);
    OVSettingsViewController *settings = nullptr;
    ASSERT_TRUE(waitFor([&] { return (settings = findVisible<OVSettingsViewController>()) != nullptr; }));
    ASSERT_TRUE(settings->qrCodeButton());
    click(settings->qrCodeButton());
    QFileDialog *picker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (picker = settings->findChild<QFileDialog *>(QStringLiteral("qrCodePicker"))) && picker->isVisible(); }));
    ASSERT_TRUE(pickFile(picker, picture));

    ASSERT_TRUE(waitFor([] { return visibleAlerts().join('\n').contains(QStringLiteral("Only web addresses (http or https) can be opened from a link:")); }))
        << visibleAlerts().join('|').toStdString();
    // Long enough for a snackbar or a second alert queued behind the refusal to have come up.
    TestWait::processEventsFor(500);
    EXPECT_EQ(visibleAlerts().size(), 1) << visibleAlerts().join('|').toStdString();
    EXPECT_FALSE(refusedQRSnackbarTexts().contains(QStringLiteral("Configuration was successfully applied")))
        << refusedQRSnackbarTexts().join('|').toStdString();
    clickAlertButton(QStringLiteral("OK"));
    TestWait::processEventsFor(300);
    EXPECT_TRUE(visibleAlerts().isEmpty()) << visibleAlerts().join('|').toStdString();
    EXPECT_FALSE(refusedQRSnackbarTexts().contains(QStringLiteral("Configuration was successfully applied")));
}
