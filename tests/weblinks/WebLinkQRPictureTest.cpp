// A link of the app's scheme read from a QR picture in the settings, in the app as its main
// builds it: a web link's free address opens only web pages.
#include "diagnostics/screens/OVSettingsViewController.h"
#include "preferences/OVPreferences.h"
#include "support/AssembledApp.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

class WebLinkQRPicture : public AssembledAppFixture
{
protected:
    // A PNG of the text drawn by the qrencode tool.
    QString qrPicture(const QString &text, const QString &name) const
    {
        const QString path = appHome().path(name);
        QProcess qrencode;
        qrencode.start(QStandardPaths::findExecutable(QStringLiteral("qrencode")), {"-o", path, "-s", "6", text});
        qrencode.waitForFinished(10000);
        EXPECT_EQ(qrencode.exitCode(), 0) << qrencode.readAllStandardError().toStdString();
        return path;
    }
    // Settings from the window's "Settings" button, the QR button, the picture picked.
    bool readPictureInSettings(const QString &picture)
    {
        // The sheet stays open after a picture was read; the next one is picked from it again.
        OVSettingsViewController *settings = findVisible<OVSettingsViewController>();
        if (!settings) {
            auto *open = findVisible<QAbstractButton>([](QAbstractButton *b) {
                return b->text() == QLatin1String("Settings") || b->toolTip() == QLatin1String("Settings");
            });
            if (!open)
                return false;
            click(open);
            if (!waitFor([&] { return (settings = findVisible<OVSettingsViewController>()) != nullptr; }))
                return false;
        }
        if (!settings->qrCodeButton())
            return false;
        click(settings->qrCodeButton());
        QFileDialog *picker = nullptr;
        if (!waitFor([&] { return (picker = settings->findChild<QFileDialog *>(QStringLiteral("qrCodePicker"))) && picker->isVisible(); }))
            return false;
        return pickFile(picker, picture);
    }
};

TEST_F(WebLinkQRPicture, APictureOpensOnlyWebPagesFromALinksAddress)
{
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
    QStringList requests;
    QObject::connect(&web, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = web.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&requests, socket] {
                const QByteArray bytes = socket->readAll();
                requests << QString::fromLatin1(bytes.left(bytes.indexOf("\r\n")));
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 20\r\nConnection: close\r\n\r\n"
                              "<p>Crew briefing</p>");
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // The links' tab, as an operator's configuration turns it on.
    const QVariantList modules{QVariantMap{{"class", "OVModuleWebInterface"}, {"name", "moduleWebInterface"}, {"title", "Links"}, {"enabled", true}}};
    ASSERT_TRUE(startApp(Generation::Second, QSize(1280, 800), {{"Modules", modules}}));
    // The settings offer the QR reader once the preference is on.
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("displaySettingsQRCodeButton"));

    const auto link = [](const QString &address) {
        return QStringLiteral("orvanta://weblinks/viewer?url=") + QString::fromLatin1(QUrl::toPercentEncoding(address));
    };
    const QString refused[] = {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                               QStringLiteral("data:text/html,<b>x</b>"), QStringLiteral("Library/Private/Logs")};
    for (const QString &address : refused) {
        ASSERT_TRUE(readPictureInSettings(qrPicture(link(address), QStringLiteral("code.png")))) << address.toStdString();
        EXPECT_TRUE(waitFor([&] {
            return visibleAlerts().join('\n').contains(QStringLiteral("Only web addresses (http or https) can be opened from a link: ") + address);
        })) << address.toStdString() << visibleAlerts().join('|').toStdString();
        clickAlertButton(QStringLiteral("OK"));
    }
    EXPECT_FALSE(logText().contains(QStringLiteral("opens in the popup")));

    const QString page = QStringLiteral("http://127.0.0.1:%1/briefing").arg(web.serverPort());
    ASSERT_TRUE(readPictureInSettings(qrPicture(link(page), QStringLiteral("page.png"))));
    EXPECT_TRUE(waitFor([&] { return requests.contains(QStringLiteral("GET /briefing HTTP/1.1")); }, 60000)) << requests.join('|').toStdString();
    // The page's sheet stands over the settings: the crew member closes it before the next picture.
    QPointer<QAbstractButton> done = findVisible<QAbstractButton>([](QAbstractButton *b) {
        return b->objectName() == QLatin1String("doneButton") && !b->window()->findChild<OVSettingsViewController *>();
    });
    ASSERT_TRUE(done);
    click(done);
    ASSERT_TRUE(waitFor([&] { return !done || !done->isVisible(); }));
    const QString secure = QStringLiteral("https://127.0.0.1:%1/secure").arg(web.serverPort());
    ASSERT_TRUE(readPictureInSettings(qrPicture(link(secure), QStringLiteral("secure.png"))));
    EXPECT_TRUE(waitFor([&] { return logText().count(QStringLiteral("Web link: a page of 127.0.0.1 opens in the popup")) == 2; }, 30000));
}
