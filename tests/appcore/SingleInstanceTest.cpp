/*
 * Runs OVSingleInstance over real local sockets: one instance listens on serverName() and reports
 * links through urlReceived, while a sender hands links to that same name. Both ends live in one
 * process, so blocking senders run on a std::thread while the test thread serves events. The later
 * tests put a raw AF_UNIX socket, a QLocalSocket or a QLocalServer on one side, to check the
 * socket file and the encoded OVLaunchRequest that travels over it.
 */
#include "AppCoreFixture.h"

#include "platform/application/OVSingleInstance.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class SingleInstance : public AppCoreFixture
{
protected:
    // The name is also a file path: the stale socket test takes its folder and binds a plain
    // socket at it.
    QString serverName() const { return OVSingleInstance::defaultServerName(); }
};

TEST_F(SingleInstance, SecondLaunchHandsItsLinksToTheRunningApp)
{
    OVSingleInstance primary(serverName());
    ASSERT_TRUE(primary.listen());
    QStringList received;
    QObject::connect(&primary, &OVSingleInstance::urlReceived, [&](const QString &url) { received << url; });

    OVSingleInstance second(serverName());
    EXPECT_FALSE(second.listen()) << "only one instance listens";

    // The sender blocks on its socket, so it runs on a worker while this thread serves the server.
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        // The second link carries a line break. It must arrive as one link with the break removed,
        // so two links are received and not three.
        sent = OVSingleInstance::sendToRunningInstance(serverName(), {"orvanta://documentation/viewer?serverid=1",
                                                                      "orvanta://config?x=1\norvanta://injected"});
    });
    // EXPECT rather than ASSERT until the join: an early return would destroy a joinable
    // std::thread, which terminates the process.
    EXPECT_TRUE(waitFor([&] { return received.size() == 2; }));
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(received, (QStringList{"orvanta://documentation/viewer?serverid=1", "orvanta://config?x=1orvanta://injected"}));
}

TEST_F(SingleInstance, OversizedMessagesAreDropped)
{
    OVSingleInstance primary(serverName());
    ASSERT_TRUE(primary.listen());
    QStringList received;
    QObject::connect(&primary, &OVSingleInstance::urlReceived, [&](const QString &url) { received << url; });
    std::thread sender([&] {
        // The link alone is 10 characters over the limit, so the message is too long whatever the
        // encoding adds around it.
        OVSingleInstance::sendToRunningInstance(serverName(), {QString(OVSingleInstance::maximumMessageBytes + 10, 'a')});
    });
    // A dropped message gives no signal to wait for, so the server is served for a bounded number
    // of rounds, and once more after the join, before the list is checked.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    drainEvents();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(SingleInstance, NoRunningInstanceMeansNoHandOver)
{
    EXPECT_FALSE(OVSingleInstance::sendToRunningInstance(serverName() + "-absent", {"orvanta://x"}, 200));
}

// A killed app leaves its socket file behind, bound by nobody: the next launch takes the place.
// The socket it makes is the user's alone, as the older app made it.
TEST_F(SingleInstance, AStaleSocketIsReplacedByOneOnlyTheUserMayUse)
{
    const QByteArray path = QFile::encodeName(serverName());
    // bind() creates the socket file but not the folders above it.
    QDir().mkpath(QFileInfo(serverName()).absolutePath());
    {
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The extra byte copies the terminating zero that QByteArray keeps after its data.
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
        // Binding creates the file, and closing the descriptor does not remove it; that leaves the
        // stale socket this test needs.
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(stale);
    }
    ASSERT_TRUE(QFileInfo::exists(serverName()));

    // Private whatever the process's creation mask lets through.
    const mode_t mask = ::umask(022);
    OVSingleInstance primary(serverName());
    const bool listens = primary.listen();
    ::umask(mask);
    // Asserted after the mask is put back, so a failure here cannot leave the changed mask to
    // later tests.
    ASSERT_TRUE(listens);
    struct stat status{};
    ASSERT_EQ(::lstat(path.constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // A mask of 022 alone would turn 0777 into 0755, so 0700 shows that the group and others are
    // shut out by the instance itself.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    const QDir folder(QFileInfo(serverName()).absolutePath());
    // Hidden is needed for a name that starts with a dot, and System for sockets, which QDir
    // otherwise leaves out.
    const QStringList beside = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // filter() matches parts of names, so a leftover such as ".instance.tmp" would lengthen the
    // list and fail the comparison.
    EXPECT_EQ(beside.filter(".instance"), QStringList{".instance"}) << "nothing is left beside the socket";

    primary.close();
    EXPECT_FALSE(QFileInfo::exists(serverName())) << "closing removes the socket";
}

// A launch of an older app and a running newer one, and the other way round, hand links over:
// the older app's side is Qt's local socket.
TEST_F(SingleInstance, LaunchesOfTheOlderAppUnderstandThisOne)
{
    OVSingleInstance primary(serverName());
    ASSERT_TRUE(primary.listen());
    QStringList received;
    QObject::connect(&primary, &OVSingleInstance::urlReceived, [&](const QString &url) { received << url; });
    {
        // Connecting and writing need no worker here: the kernel queues both until the wait below
        // lets the primary accept and read.
        QLocalSocket older;
        older.connectToServer(serverName());
        ASSERT_TRUE(older.waitForConnected(3000));
        OVLaunchRequest request;
        request.links = {"orvanta://weblinks?id=7"};
        older.write(request.encoded());
        ASSERT_TRUE(older.waitForBytesWritten(3000));
        older.disconnectFromServer();
    }
    EXPECT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received, QStringList{"orvanta://weblinks?id=7"});
    // Frees the name, so that the QLocalServer below can listen on it.
    primary.close();

    QLocalServer olderApp;
    olderApp.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(olderApp.listen(serverName()));
    QByteArray message;
    bool ended = false;
    QObject::connect(&olderApp, &QLocalServer::newConnection, [&] {
        QLocalSocket *socket = olderApp.nextPendingConnection();
        // The message may come in several pieces, so they are gathered and decoded after the
        // sender has disconnected.
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] { message += socket->readAll(); });
        QObject::connect(socket, &QLocalSocket::disconnected, [&, socket] {
            // Takes what is still buffered before the end is flagged, since the wait below stops
            // at that flag.
            message += socket->readAll();
            ended = true;
        });
    });
    std::atomic<bool> sent{false};
    std::thread sender([&] { sent = OVSingleInstance::sendToRunningInstance(serverName(), {"orvanta://news"}); });
    EXPECT_TRUE(waitFor([&] { return ended; }));
    sender.join();
    EXPECT_TRUE(sent);
    OVLaunchRequest request;
    QString reason;
    ASSERT_TRUE(OVLaunchRequest::decode(message, &request, &reason)) << reason.toStdString();
    EXPECT_EQ(request.links, QStringList{"orvanta://news"});
}
