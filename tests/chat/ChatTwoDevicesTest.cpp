// Two devices in two processes: this one opens the public room the way the chat button does,
// the other runs the app's chat room view model in the transfer peer program. Messages cross
// the peer-to-peer store both ways into the other side's records; a peer that falls silent in
// the middle of an image fetch leaves a preview that still closes and nothing behind.
#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatLocalStoreService.h"
#include "chat/OVPeerStoreChatMessageBubbleViewModel.h"
#include "chat/OVPeerStoreChatViewModel.h"
#include "chat/screens/OVPeerStoreChatAttachmentPreview.h"
#include "chat/screens/OVPeerStoreChatInputView.h"
#include "chat/screens/OVPeerStoreChatMessageListView.h"
#include "chat/screens/OVPeerStoreChatView.h"
#include "chat/screens/OVPeerStoreChatViewFactory.h"
#include "preferences/OVPreferences.h"
#include "shell/SceneDelegate.h"
#include "store/OVPeerStoreManager.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "support/TransferPeerProcess.h"
#include "ui/UiEvents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUdpSocket>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Port 0 makes the system choose a free port, and keeping the earlier sockets bound until the list
// is complete stops it from choosing one twice. The sockets close on return, which leaves the
// ports free for the stores of the two processes.
QList<quint16> chatFreeUdpPorts(int count)
{
    QList<std::shared_ptr<QUdpSocket>> sockets;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_shared<QUdpSocket>();
        socket->bind(QHostAddress::LocalHost, 0);
        ports.append(socket->localPort());
        sockets.append(socket);
    }
    return ports;
}

// Sets this process up as a device with the shared store manager running, and offers the steps the
// tests share. The first entry of ports is this process's discovery port, the second goes to the
// peer, and both sides get the same targets string. peerUserId stays empty until startPeer() has
// run.
class ChatTwoDevicesTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(m_tmp.isValid());
        m_previousTmp = qgetenv("TMPDIR");
        // The temporary folder is switched before the store starts, so that files placed by way of
        // TMPDIR land in m_tmp, where a test can list them.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        ports = chatFreeUdpPorts(2);
        targets = QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(ports.at(0)).arg(ports.at(1));
        // This device, set up as the app is: the store's switches and discovery in the settings.
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // The setters below take the value first and the key second, and all of them run before
        // start().
        preferences->setSignedInUser(QStringLiteral("pilot.one"));
        preferences->setString(QStringLiteral("orvanta-test-app"), QStringLiteral("peerStoreAppID"));
        preferences->setString(QStringLiteral("crew-shared-key"), QStringLiteral("peerStoreSharedKey"));
        preferences->setString(QString::number(ports.at(0)), QStringLiteral("peerStoreDiscoveryPort"));
        preferences->setString(targets, QStringLiteral("peerStoreDiscoveryTargets"));
        preferences->setPeerStoreEnabled(true);
        OVPeerStoreManager::shared()->start();
        ASSERT_TRUE(TestWait::until([] { return OVPeerStoreManager::shared()->peerStore() != nullptr; }, 20000));
    }
    void TearDown() override
    {
        // The widgets go while the shared manager still exists. A test that made no scene or no
        // window leaves that pointer null, which reset() accepts.
        scene.reset();
        window.reset();
        OVPeerStoreManager::resetShared();
        qputenv("TMPDIR", m_previousTmp);
        TestAppHomeFixture::TearDown();
    }
    // The other device, with its chat open on the public room.
    std::unique_ptr<TransferPeerProcess> startPeer()
    {
        auto peer = std::make_unique<TransferPeerProcess>(QStringList{"--user", "bravo"});
        EXPECT_TRUE(peer->isReady());
        peer->command(QStringLiteral("chat-start %1 %2").arg(ports.at(1)).arg(targets));
        // section(' ', 1) keeps what follows the first space: "chat-started abc" gives "abc". An
        // empty line gives an empty id, which the next line reports together with the peer's
        // events.
        peerUserId = peer->waitFor("chat-started", 20000).section(' ', 1);
        EXPECT_FALSE(peerUserId.isEmpty()) << peer->events().join('\n').toStdString();
        return peer;
    }
    // The room as the chat button opens it, over a window.
    OVPeerStoreChatView *openRoom()
    {
        window = std::make_unique<QWidget>();
        window->resize(1024, 768);
        window->show();
        // The cast is unchecked and relies on the factory returning this view type. The view model
        // may be set later than the view, and callers use it at once, hence the wait.
        auto *view = static_cast<OVPeerStoreChatView *>(OVPeerStoreChatViewFactory::presentChat(window.get()));
        EXPECT_TRUE(TestWait::until([&] { return view->viewModel() != nullptr; }));
        return view;
    }
    // Sends one key press per character straight to the field. The key code is Key_A throughout;
    // the character itself travels in the event's text, so spaces and punctuation take the same
    // path as letters. sendEvent() is synchronous, so each press has been delivered when this
    // returns.
    static void type(OVPeerStoreChatView *view, const QString &text)
    {
        OVPeerStoreChatExpandingTextView *field = view->inputView()->textView();
        QApplication::setActiveWindow(field->window());
        field->setFocus();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    }

    QList<quint16> ports;
    QString targets;
    QString peerUserId;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<SceneDelegate> scene;
    QTemporaryDir m_tmp;
    QByteArray m_previousTmp;
};

TEST_F(ChatTwoDevicesTest, AMessageTypedInOneRoomAppearsInTheOtherProcessAndTheAnswerComesBack)
{
    auto peer = startPeer();
    OVPeerStoreChatView *room = openRoom();
    const QString ownId = OVPeerStoreChatDataManager::shared()->localStore()->userId().value_or(QString());
    ASSERT_FALSE(ownId.isEmpty());
    ASSERT_NE(ownId, peerUserId);

    type(room, "Ready for departure?");
    UiEvents::click(room->inputView()->sendButton());
    const QString line = QStringLiteral("chat-message %1 0 Ready for departure?").arg(ownId);
    ASSERT_FALSE(peer->waitFor(line, 30000).isEmpty()) << peer->events().join('\n').toStdString();

    peer->command("chat-send Doors closed");
    // The text alone is not enough: a message whose sender is not known yet is joined with a
    // placeholder user, so the wait also requires the joined user to be the peer.
    ASSERT_TRUE(TestWait::until([&] {
        for (const auto &pair : room->viewModel()->messagesWithUsers())
            if (pair.message.text == "Doors closed" && pair.user.id == peerUserId && pair.message.userId == peerUserId)
                return true;
        return false;
    }, 30000));
    // One typed message and one answer make two rows. last() is valid here because the wait above
    // found a message.
    const int row = room->listModel()->rowOf(room->viewModel()->messagesWithUsers().last().message.id);
    EXPECT_GE(row, 0);
    EXPECT_EQ(room->listModel()->rowCount(), 2);
    peer->command("quit");
}

TEST_F(ChatTwoDevicesTest, APeerThatFallsSilentMidFetchLeavesAPreviewThatClosesAndNoFilesBehind)
{
    OVPeerStoreChatDataManager::shared()->localStore()->setAcceptLargeImages(true);
    auto peer = startPeer();
    OVPeerStoreChatView *room = openRoom();
    peer->command("chat-image 4032 3024");
    ASSERT_FALSE(peer->waitFor("chat-image-sent", 60000).isEmpty()) << peer->events().join('\n').toStdString();
    ASSERT_TRUE(TestWait::until([&] {
        const auto &messages = room->viewModel()->messagesWithUsers();
        return !messages.isEmpty() && messages.last().message.largeImageToken;
    }, 30000));
    // The other device stops answering before this one has asked for the large image.
    const auto tmpEntries = [this] { return QDir(m_tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries); };
    // Taken before the preview asks for the image, so that whatever the fetch adds shows up as a
    // difference. entryList() sorts by name, which makes the two lists comparable.
    const QStringList before = tmpEntries();
    // SIGSTOP suspends the peer without ending it: its sockets stay open but nothing answers,
    // unlike a process that has exited.
    ASSERT_EQ(::kill(pid_t(peer->processId()), SIGSTOP), 0);
    const OVPeerStoreChatMessage message = room->viewModel()->messagesWithUsers().last().message;
    room->viewModel()->handleMessageOperation(OVPeerStoreChatMessageOperation::PresentAttachment, message);
    ASSERT_TRUE(TestWait::until([&] { return room->attachmentPreview() && room->attachmentPreview()->isVisible(); }));
    OVPeerStoreChatAttachmentPreview *preview = room->attachmentPreview();
    TestWait::processEventsFor(1500);
    EXPECT_FALSE(preview->previewController()) << "nothing came, so nothing shows";
    EXPECT_TRUE(preview->closeButton()->isVisible());
    UiEvents::click(preview->closeButton());
    // From here on the preview may be gone, so the test asks the room and no longer uses the
    // preview pointer.
    ASSERT_TRUE(TestWait::until([&] { return !room->attachmentPreview(); }));
    EXPECT_FALSE(room->viewModel()->attachmentMessage());
    // The window stays responsive and nothing half-fetched is left in the temporary folder.
    EXPECT_TRUE(TestWait::until([&] { return tmpEntries() == before; })) << tmpEntries().join(", ").toStdString();
    EXPECT_TRUE(TestWait::until([&] { return room->isVisible(); }));
    ::kill(pid_t(peer->processId()), SIGCONT);
    // The command comes after SIGCONT because a suspended process cannot read it.
    peer->command("quit");
}

// The way a crew member gets there: the app's window, its floating chat button, the room over
// the whole window; what is typed there reaches the other device, and the close button leaves
// the window as it was.
TEST_F(ChatTwoDevicesTest, TheFloatingButtonOpensTheRoomOverTheWindowAndItsMessagesReachTheOtherDevice)
{
    auto peer = startPeer();
    // Written before the scene exists, so that the setting is in place when the scene connects.
    OVPreferences::sharedInstance()->setObject(true, QStringLiteral("peerStoreChatEnabled"));
    scene = std::make_unique<SceneDelegate>();
    scene->sceneWillConnectToSession();
    ASSERT_TRUE(TestWait::until([&] { return scene->isStartUpDone(); }, 20000));
    QMainWindow *main = scene->window();
    main->resize(1366, 1024);
    QPushButton *button = scene->peerStoreChatFloatButton();
    ASSERT_TRUE(button && button->isVisible());
    UiEvents::click(button);
    // The search follows the click without a wait, so the click must have put the room inside the
    // window by the time it returns.
    OVPeerStoreChatView *room = main->findChild<OVPeerStoreChatView *>();
    ASSERT_NE(room, nullptr);
    // geometry() is in the parent's coordinates, so it equals the window's rect() when the room
    // covers it from (0,0): 1366 by 1024 here, 1100 by 800 after the resize below.
    ASSERT_TRUE(TestWait::until([&] { return room->isVisible() && room->geometry() == main->rect() && room->viewModel(); }));
    EXPECT_EQ(room->title(), "Chat - Public room");
    main->resize(1100, 800);
    ASSERT_TRUE(TestWait::until([&] { return room->geometry() == main->rect(); })) << "the room follows the window";

    type(room, "From the cockpit");
    UiEvents::click(room->inputView()->sendButton());
    const QString ownId = OVPeerStoreChatDataManager::shared()->localStore()->userId().value_or(QString());
    ASSERT_FALSE(peer->waitFor(QStringLiteral("chat-message %1 0 From the cockpit").arg(ownId), 30000).isEmpty())
        << peer->events().join('\n').toStdString();

    // The QPointer turns null when the view is destroyed, which the plain pointer could not show.
    // Destruction may come later than the click, so it is polled.
    QPointer<OVPeerStoreChatView> guarded(room);
    UiEvents::click(room->closeButton());
    EXPECT_TRUE(TestWait::until([&] { return guarded.isNull(); }));
    EXPECT_TRUE(button->isVisible());
    peer->command("quit");
}

}
