// A configuration read from a QR code: a picture made by qrencode applies the link only after
// the user confirms, exactly as the link would; anything unreadable ends in a clear error.

#include "SettingsFixture.h"

#include "diagnostics/screens/OVSettingsViewController.h"
#include "preferences/OVQRCodeDecoder.h"
#include "shell/OVAppRoot.h"
#include "shell/OVDiagnosticsShellHooks.h"

#include <QProcess>
#include <QStandardPaths>
#include <QFileDialog>
#include <QListWidget>
#include <QToolButton>

class QRConfigurationTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        OVAppRoot::fillSeams();
        preferences()->setDefaultServerUrl(QStringLiteral("https://before.example.test"));
    }

    // A PNG of the text drawn by the qrencode tool.
    QString qrPicture(const QString &text, const QString &name)
    {
        const QString path = appHome().path(name);
        QProcess qrencode;
        qrencode.start(QStandardPaths::findExecutable(QStringLiteral("qrencode")), {"-o", path, "-s", "6", text});
        qrencode.waitForFinished(10000);
        EXPECT_EQ(qrencode.exitCode(), 0) << qrencode.readAllStandardError().toStdString();
        return path;
    }

    static QString link() { return QStringLiteral("orvanta://config?serverurl=https%3A%2F%2Fops.crew.example.test&clientid=efb"); }
};

TEST_F(QRConfigurationTest, TheQrEncodeToolIsInstalled)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("qrencode")).isEmpty()) << "scripts/setup.sh installs qrencode";
}

TEST_F(QRConfigurationTest, ALinkReadFromAPictureIsAppliedOnlyAfterConfirmation)
{
    const QString picture = qrPicture(link(), QStringLiteral("config.png"));
    EXPECT_EQ(OVQRCodeDecoder::decodeFile(picture).value_or(QString()), link());

    OVSettingsViewController settings;
    SignalRecorder applied(&settings, &OVSettingsViewController::configurationApplied);
    // Declined: nothing changes, no success is claimed.
    presenter.answer = false;
    settings.readQRCodeFromFile(picture);
    EXPECT_EQ(presenter.confirmations.size(), 1);
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(preferences()->defaultServerUrl(), QStringLiteral("https://before.example.test"));
    // Confirmed: the same confirmation, then the configuration is in force.
    presenter.answer = true;
    settings.readQRCodeFromFile(picture);
    EXPECT_EQ(presenter.confirmations.size(), 2);
    EXPECT_EQ(applied.count(), 1);
    // The tenant comes out of the server's host name, as with a link.
    EXPECT_EQ(preferences()->defaultServerUrl(), QStringLiteral("https://example.test"));
    EXPECT_EQ(preferences()->tenant(), QStringLiteral("crew"));
    EXPECT_EQ(preferences()->oAuthClientID(), QStringLiteral("efb"));
}

TEST_F(QRConfigurationTest, UnreadablePicturesAndForeignCodesEndInAClearError)
{
    OVSettingsViewController settings;
    SignalRecorder refused(&settings, &OVSettingsViewController::configurationRefused);
    const QString good = qrPicture(link(), QStringLiteral("good.png"));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = goodFile.readAll();

    // A PNG cut in half, a PNG of garbage after its signature, a picture without a code, a code
    // with another scheme and one with the scheme in other letters.
    const QString cut = appHome().path("cut.png");
    {
        QFile f(cut);
        f.open(QIODevice::WriteOnly);
        f.write(bytes.left(bytes.size() / 2));
    }
    const QString garbage = appHome().path("garbage.png");
    {
        QFile f(garbage);
        f.open(QIODevice::WriteOnly);
        f.write(bytes.left(16) + QByteArray(4096, '\x5a'));
    }
    const QString blank = appHome().path("blank.png");
    QImage white(200, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    white.save(blank);
    const QString web = qrPicture(QStringLiteral("https://example.org/config?serverurl=x"), QStringLiteral("web.png"));
    const QString upper = qrPicture(QStringLiteral("Orvanta://config?serverurl=https%3A%2F%2Fa.b.c"), QStringLiteral("upper.png"));

    for (const QString &path : {cut, garbage, blank, web, upper, appHome().path("missing.png")})
        settings.readQRCodeFromFile(path);
    EXPECT_EQ(refused.count(), 6);
    for (const QList<QVariant> &signal : refused)
        EXPECT_TRUE(signal.at(0).toString().startsWith(OVLocalizedString("Configuration parameters cannot be read from QR Code.")));
    EXPECT_TRUE(presenter.confirmations.isEmpty());
    EXPECT_EQ(preferences()->defaultServerUrl(), QStringLiteral("https://before.example.test"));
}

TEST_F(QRConfigurationTest, TheButtonFollowsThePreferenceAndTogglesWriteThePreferences)
{
    preferences()->setBool(false, QStringLiteral("displaySettingsQRCodeButton"));
    {
        OVSettingsViewController settings;
        EXPECT_EQ(settings.qrCodeButton(), nullptr);
        EXPECT_NE(settings.closeButton(), nullptr);
    }
    preferences()->setBool(true, QStringLiteral("displaySettingsQRCodeButton"));
    OVSettingsViewController settings;
    ASSERT_NE(settings.qrCodeButton(), nullptr);
    // Without a camera (as on this machine) the button lets the user pick a picture of the code.
    settings.show();
    settings.qrCodeButton()->click();
    auto *picker = settings.findChild<QFileDialog *>(QStringLiteral("qrCodePicker"));
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    picker->reject();
    auto *verbose = qobject_cast<QAbstractButton *>(settings.editorForKey(QStringLiteral("verboseLogging")));
    ASSERT_TRUE(verbose);
    const bool before = preferences()->boolForKey(QStringLiteral("verboseLogging"));
    verbose->click();
    EXPECT_EQ(preferences()->boolForKey(QStringLiteral("verboseLogging")), !before);
    // A multi-value row opens its list; choosing a row stores its value.
    auto *view = qobject_cast<QAbstractButton *>(settings.editorForKey(QStringLiteral("documentationViewColumn")));
    ASSERT_TRUE(view);
    view->click();
    auto *values = qobject_cast<OVSpecifierValuesViewController *>(settings.currentScreen());
    ASSERT_TRUE(values);
    QListWidgetItem *grid = values->tableView()->item(1);
    Q_EMIT values->tableView()->itemClicked(grid);
    EXPECT_EQ(preferences()->stringForKey(QStringLiteral("documentationViewColumn")), QStringLiteral("Grid"));
    EXPECT_NE(qobject_cast<OVSpecifierValuesViewController *>(settings.currentScreen()), values);
    // Its Back leaves the list without choosing.
    view->click();
    values = qobject_cast<OVSpecifierValuesViewController *>(settings.currentScreen());
    ASSERT_TRUE(values);
    ASSERT_TRUE(values->backButton());
    EXPECT_TRUE(values->backButton()->isVisibleTo(&settings));
    values->backButton()->click();
    EXPECT_EQ(qobject_cast<OVSpecifierValuesViewController *>(settings.currentScreen()), nullptr);
    EXPECT_EQ(preferences()->stringForKey(QStringLiteral("documentationViewColumn")), QStringLiteral("Grid"));
}

// The full-text switch promises only what the operator allows: without the managed
// configuration's "FTSEnabled" it shows off and cannot be changed, whatever is stored.
TEST_F(QRConfigurationTest, TheFullTextSwitchIsOffAndLockedWhileTheOperatorDoesNotAllowTheIndex)
{
    const struct
    {
        bool operatorAllows;
        bool stored;
        bool shownOn;
    } cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
    for (const auto &c : cases) {
        preferences()->setFtsEnabled(c.operatorAllows);
        preferences()->setBool(c.stored, QStringLiteral("fullTextSearchEnabled"));
        OVSettingsViewController settings;
        auto *toggle = qobject_cast<QAbstractButton *>(settings.editorForKey(QStringLiteral("fullTextSearchEnabled")));
        ASSERT_TRUE(toggle);
        EXPECT_EQ(toggle->isChecked(), c.shownOn) << c.operatorAllows << c.stored;
        EXPECT_EQ(toggle->isEnabled(), c.operatorAllows) << c.operatorAllows << c.stored;
        EXPECT_EQ(preferences()->isFTSEnabled(), c.shownOn);
    }
}
