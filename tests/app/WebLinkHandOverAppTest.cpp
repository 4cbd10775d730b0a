// Links of the app's scheme that a second start hands to the running app: a web link's free
// address opens only web pages, whatever else the sender puts there.
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The links' tab, as an operator's managed configuration turns it on (written by hand: the
// property list writer is in the library whose start this program's load test watches).
const QByteArray webLinkHandOverModules = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Modules</key><array><dict>
<key>class</key><string>OVModuleWebInterface</string>
<key>name</key><string>moduleWebInterface</string>
<key>title</key><string>Links</string>
<key>enabled</key><true/>
</dict></array></dict></plist>
)";

class WebLinkHandOverApp : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        const QString path = appHome().managedConfigurationPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(webLinkHandOverModules), webLinkHandOverModules.size());
        file.close();
        // A web server of its own on 127.0.0.1: it notes the first bytes of every connection.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray bytes = socket->readAll();
                    firstBytes << bytes.left(64);
                    if (bytes.startsWith("GET "))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 20\r\nConnection: close\r\n\r\n"
                                      "<p>Crew briefing</p>");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    void TearDown() override
    {
        TestPaths::stopApp(primary);
        TestAppHomeFixture::TearDown();
    }
    void startPrimary()
    {
        primary.setProcessEnvironment(TestPaths::appEnvironment());
        primary.start(TestPaths::appBinary(), {});
        ASSERT_TRUE(primary.waitForStarted(10000));
        ASSERT_TRUE(TestWait::until([&] { return logText().contains(QStringLiteral("Start-up finished")); }, 60000))
            << primary.readAllStandardError().toStdString();
    }
    // A second start that hands the link over and quits by itself.
    void startSecond(const QString &link)
    {
        QProcess second;
        second.setProcessEnvironment(TestPaths::appEnvironment());
        second.start(TestPaths::appBinary(), {link});
        ASSERT_TRUE(second.waitForStarted(10000));
        ASSERT_TRUE(second.waitForFinished(60000)) << "the second start does not quit";
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    }
    int logCount(const QString &text) const { return logText().count(text); }
    // The first bytes of every connection so far, readable.
    std::string firstBytesSeen() const
    {
        QStringList seen;
        for (const QByteArray &bytes : firstBytes)
            seen << QString::fromLatin1(bytes.left(24).toPercentEncoding(" /.:"));
        return seen.join(QStringLiteral(" | ")).toStdString();
    }

    QProcess primary;
    QTcpServer server;
    QList<QByteArray> firstBytes;
};

TEST_F(WebLinkHandOverApp, ASecondStartOpensOnlyWebPagesFromALinksAddress)
{
    startPrimary();
    const QString port = QString::number(server.serverPort());
    const QString refused[] = {
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("javascript:alert(document.cookie)"),
        QStringLiteral("data:text/html,<script>alert(1)</script>"),
        QStringLiteral("../../Library/Private/Logs"),
    };
    const QString opened[] = {
        QStringLiteral("http://127.0.0.1:%1/briefing").arg(port),
        QStringLiteral("https://127.0.0.1:%1/secure").arg(port),
    };
    const auto link = [](const QString &address) {
        return QStringLiteral("orvanta://weblinks/viewer?url=") + QString::fromLatin1(QUrl::toPercentEncoding(address));
    };
    for (const QString &address : refused)
        startSecond(link(address));
    const QString refusal = QStringLiteral("URL not opened: Only web addresses (http or https) can be opened from a link: ");
    for (const QString &address : refused)
        EXPECT_TRUE(TestWait::until([&] { return logCount(refusal + address) == 1; }, 30000)) << address.toStdString();

    // The popup really asks for each page, one link at a time, each waited for before the next
    // comes: the plain one by GET, the secure one with a TLS greeting (which this plain server
    // cannot answer). A page asked for in the popup while the popup still loads the one before
    // may take its place before that one has asked for anything.
    const QString popup = QStringLiteral("Web link: a page of 127.0.0.1 opens in the popup");
    const auto seen = [this](const char *start) {
        return std::any_of(firstBytes.cbegin(), firstBytes.cend(), [start](const QByteArray &b) { return b.startsWith(start); });
    };
    startSecond(link(opened[0]));
    EXPECT_TRUE(TestWait::until([&] { return logCount(popup) == 1 && seen("GET /briefing "); }, 60000))
        << "popup lines: " << logCount(popup) << ", connections began with: " << firstBytesSeen();
    startSecond(link(opened[1]));
    EXPECT_TRUE(TestWait::until([&] { return logCount(popup) == 2 && seen("\x16\x03"); }, 60000))
        << "popup lines: " << logCount(popup) << ", connections began with: " << firstBytesSeen();
    EXPECT_FALSE(logText().contains(QStringLiteral("root:x:0:0"))) << "nothing of the local file reached the app";
    EXPECT_EQ(primary.state(), QProcess::Running);
}

} // namespace
