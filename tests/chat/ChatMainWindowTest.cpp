// The chat as a crew member reaches it: the app as app/main.cpp builds it, the peer store switched
// on by the managed configuration alone, the floating chat button clicked, the public room over
// the window. A table of texts (the one reported cut off, a long one, right-to-left, emoji, one
// that ends exactly at the bubble's edge and one a character past it) is typed and sent; each
// reaches the other device (the transfer peer program, a process of its own), and each bubble
// of the room shows its whole text in the font it is painted with, in the day and the night theme.
#include "support/TransferPeerProcess.h"

#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatLocalStoreService.h"
#include "chat/OVPeerStoreChatViewModel.h"
#include "chat/screens/OVPeerStoreChatInputView.h"
#include "chat/screens/OVPeerStoreChatMessageBubbleView.h"
#include "chat/screens/OVPeerStoreChatMessageListView.h"
#include "chat/screens/OVPeerStoreChatView.h"
#include "preferences/OVPreferences.h"
#include "shell/SceneDelegate.h"
#include "store/OVPeerStoreManager.h"
#include "support/AssembledApp.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMainWindow>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <optional>

namespace {

QList<quint16> chatWindowFreeUdpPorts(int count)
{
    QList<std::shared_ptr<QUdpSocket>> sockets;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_shared<QUdpSocket>();
        // The fake operator server's application proxy is for HTTP only; a local port is bound directly.
        socket->setProxy(QNetworkProxy::NoProxy);
        socket->bind(QHostAddress::LocalHost, 0);
        ports.append(socket->localPort());
        sockets.append(socket);
    }
    return ports;
}

// Typed as a keyboard delivers it: one key per character the reader sees (an emoji with its
// variation selector, a surrogate pair, comes as one), Return for a new line.
void chatWindowType(QWidget *field, const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (graphemes.toNextBoundary() != -1) {
        const QString typed = text.mid(start, graphemes.position() - start);
        start = graphemes.position();
        const int key = typed == QLatin1String("\n") ? int(Qt::Key_Return) : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key ? QStringLiteral("\r") : typed);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key ? QStringLiteral("\r") : typed);
        QApplication::sendEvent(field, &release);
    }
}

class ChatMainWindowTest : public AssembledAppFixture
{
protected:
    void SetUp() override
    {
        AssembledAppFixture::SetUp();
        ports = chatWindowFreeUdpPorts(2);
        ASSERT_TRUE(ports.at(0) && ports.at(1)) << "no free local port found";
        targets = QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(ports.at(0)).arg(ports.at(1));
    }
    void TearDown() override
    {
        bravo.reset();
        AssembledAppFixture::TearDown();
        OVPeerStoreManager::resetShared();
    }

    // The app signed in, its store started from the managed configuration, its chat button shown.
    void startWithTheStore()
    {
        // This device's own settings: where its store announces itself (loopback, not the link's
        // multicast group), and the crew member's chat switch.
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setString(QString::number(ports.at(0)), QStringLiteral("peerStoreDiscoveryPort"));
        preferences->setString(targets, QStringLiteral("peerStoreDiscoveryTargets"));
        preferences->setObject(true, QStringLiteral("peerStoreChatEnabled"));
        ASSERT_NE(startApp(Generation::Second, QSize(1280, 800),
                           {{QStringLiteral("PeerStoreEnabled"), QStringLiteral("true")},
                            {QStringLiteral("PeerStoreAppID"), QStringLiteral("orvanta-test-app")},
                            {QStringLiteral("PeerStoreSharedKey"), QStringLiteral("crew-shared-key")}}),
                  nullptr);
        ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        ASSERT_TRUE(waitFor([] { return OVPeerStoreManager::shared()->peerStore() != nullptr; }, 20000))
            << "the store did not start after the sign-in";
        ASSERT_TRUE(waitFor([] { return OVPeerStoreManager::shared()->peerStore()->isSyncActive(); }, 20000))
            << "the store's sync did not start";
        bravo = std::make_unique<TransferPeerProcess>(QStringList{QStringLiteral("--user"), QStringLiteral("bravo")});
        ASSERT_TRUE(bravo->isReady());
        bravo->command(QStringLiteral("chat-start %1 %2").arg(ports.at(1)).arg(targets));
        bravoUserId = bravo->waitFor(QStringLiteral("chat-started"), 20000).section(' ', 1);
        ASSERT_FALSE(bravoUserId.isEmpty()) << bravo->events().join('\n').toStdString();
    }
    // The floating button clicked: the public room over the whole window.
    OVPeerStoreChatView *openRoomByClick()
    {
        QPushButton *button = nullptr;
        EXPECT_TRUE(waitFor([&] {
            button = scene()->peerStoreChatFloatButton();
            return button && button->isVisible();
        })) << "no chat button on the window";
        if (!button)
            return nullptr;
        click(button);
        OVPeerStoreChatView *room = nullptr;
        EXPECT_TRUE(waitFor([&] {
            room = window()->findChild<OVPeerStoreChatView *>();
            return room && room->isVisible() && room->viewModel() && room->geometry() == window()->rect();
        }));
        return room;
    }
    static QStringList texts(OVPeerStoreChatView *room)
    {
        QStringList result;
        for (const auto &pair : room->listModel()->messages())
            result << pair.message.text;
        return result;
    }
    // Every row of the room as tall as its bubble, and every bubble as large as its text needs in
    // the font the row is painted with: a text that fits the row's width on one line takes one
    // line as wide as it is, a longer one every line it wraps into.
    static void expectEveryBubbleWhole(OVPeerStoreChatView *room, const QString &edge)
    {
        // Measured on the device the rows are painted on.
        const QFontMetricsF painted(OVPeerStoreChatMessageBubbleView::textFont(), room->listView()->viewport());
        OVPeerStoreChatMessageListView *list = room->listView();
        QAbstractItemModel *model = list->model();
        std::optional<QRectF> above;
        for (int row = 0; row < model->rowCount(); ++row) {
            const OVPeerStoreChatMessageBubbleView bubble = room->listModel()->bubble(row);
            const QString text = bubble.shownText();
            SCOPED_TRACE(text.toStdString());
            const QRect rect = list->visualRect(model->index(row, 0));
            EXPECT_GE(rect.height() + 0.5, bubble.height(rect.width()));
            const QRectF placed = bubble.bubbleRect(QRectF(rect));
            const qreal textWidth = placed.width() - 2 * 16;
            const OVPeerStoreChatMessageBubbleView::Padding padding = bubble.padding();
            const qreal widest = rect.width() - padding.leading - padding.trailing - 2 * 16;
            const bool oneLine = !text.contains(QLatin1Char('\n')) && painted.horizontalAdvance(text) <= widest;
            if (text == edge) {
                EXPECT_TRUE(oneLine) << "the text that ends at the edge fits one line";
            }
            const QRectF needed = oneLine
                ? painted.boundingRect(QRectF(0, 0, widest, 1e6), Qt::TextSingleLine, text)
                : painted.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
            EXPECT_GE(textWidth, (oneLine ? painted.horizontalAdvance(text) : needed.width()) - 0.01);
            // The bubble is taller than the same bubble without a text by all the lines' height
            // (a glyph of a taller fallback font included), its insets and the spacing.
            OVPeerStoreChatMessageBubbleView empty = bubble;
            empty.messageUser.message.text.clear();
            EXPECT_GE(bubble.height(rect.width()) - empty.height(rect.width()) - 2, qMax(needed.height(), painted.height()) + 6 + 4 - 0.01);
            EXPECT_LE(placed.bottom(), rect.bottom() + 1.0);
            EXPECT_GE(placed.left(), rect.left() - 0.01);
            EXPECT_LE(placed.right(), rect.right() + 0.01);
            // Inside its row (the first one inside the list), and apart from the bubble above.
            EXPECT_GE(placed.top(), rect.top() - 0.01);
            if (above) {
                EXPECT_GE(placed.top() - above->bottom(), 4 - 0.01) << "row " << row << " touches the bubble above";
            }
            above = placed;
        }
    }

    QList<quint16> ports;
    QString targets;
    QString bravoUserId;
    std::unique_ptr<TransferPeerProcess> bravo;
};

TEST_F(ChatMainWindowTest, EveryTextTypedInTheRoomReachesTheOtherDeviceAndShowsWholeInItsBubble)
{
    ASSERT_NO_FATAL_FAILURE(startWithTheStore());
    useTheme(true);
    OVPeerStoreChatView *room = openRoomByClick();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->title(), QStringLiteral("Chat - Public room"));
    const QString ownId = OVPeerStoreChatDataManager::shared()->localStore()->userId().value_or(QString());
    ASSERT_FALSE(ownId.isEmpty());

    OVPeerStoreChatExpandingTextView *field = room->inputView()->textView();
    // Typed key by key and sent; the other device has it, from this device's user, as typed (its
    // log line has no breaks).
    const auto typeAndSend = [&](const QString &text) {
        SCOPED_TRACE(text.toStdString());
        QApplication::setActiveWindow(window());
        field->setFocus();
        ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
        chatWindowType(field, text);
        ASSERT_EQ(room->viewModel()->inputText(), text) << "typed as it is";
        click(room->inputView()->sendButton());
        ASSERT_TRUE(waitFor([&] { return texts(room).contains(text); }, 20000));
        const QString line = QStringLiteral("chat-message %1 0 %2").arg(ownId, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        ASSERT_TRUE(waitFor([&] { return bravo->events().contains(line); }, 30000)) << bravo->events().join('\n').toStdString();
    };
    const QStringList table{
        QStringLiteral("A4 while B is off"),
        QStringLiteral("Fuel 12.4 t, ZFW 61.2 t, TOW 73.6 t, trip 9.8 t, alternate LSZH, final reserve 30 min, contingency 5 %, "
                       "extra 0.5 t at the captain's request; doors closed at 07:42 UTC, pushback approved, taxi via A, B, holding "
                       "point runway 28."),
        QStringLiteral("\u05D4\u05DE\u05D8\u05D5\u05E1 \u05DE\u05D5\u05DB\u05DF \u05DC\u05D4\u05DE\u05E8\u05D0\u05D4 A320"),
        QStringLiteral("\u2708\uFE0F boarding complete \U0001F6EB \U0001F468\u200D\u2708\uFE0F"),
        QStringLiteral("first line\nsecond line, a little longer"),
    };
    for (const QString &text : table)
        ASSERT_NO_FATAL_FAILURE(typeAndSend(text));

    // The other device answers, on the leading side, until the room scrolls: from then on its rows
    // keep their width (the scroll bar has taken its place).
    QScrollBar *scrollBar = room->listView()->verticalScrollBar();
    QStringList answers;
    for (int i = 0; i < 30 && scrollBar->maximum() == 0; ++i) {
        answers << QStringLiteral("\u05E7\u05D9\u05D1\u05DC\u05EA\u05D9 %1, A4 while B is off \U0001F44D").arg(i + 1);
        bravo->command(QStringLiteral("chat-send ") + answers.last());
        ASSERT_TRUE(waitFor([&] { return texts(room).contains(answers.last()); }, 30000));
        waitFor([] { return false; }, 30);
    }
    ASSERT_GT(scrollBar->maximum(), 0);
    EXPECT_FALSE(room->listModel()->bubble(int(texts(room).indexOf(answers.first()))).isOwn());

    // A text that ends exactly at an own bubble's edge, and one two letters past it: the row's
    // width less the bubble's paddings and its text insets (16 a side).
    const QFontMetricsF painted(OVPeerStoreChatMessageBubbleView::textFont());
    const OVPeerStoreChatMessageBubbleView::Padding own = room->listModel()->bubble(int(texts(room).indexOf(table.first()))).padding();
    const qreal lineWidth = room->listView()->visualRect(room->listView()->model()->index(0, 0)).width() - own.leading - own.trailing - 2 * 16;
    QString edge = QStringLiteral("Edge:");
    while (painted.horizontalAdvance(edge + QLatin1Char('m')) <= lineWidth)
        edge += QLatin1Char('m');
    ASSERT_GT(painted.horizontalAdvance(edge), lineWidth - painted.horizontalAdvance(QLatin1Char('m')));
    for (const QString &text : {edge, edge + QStringLiteral("mm")})
        ASSERT_NO_FATAL_FAILURE(typeAndSend(text));
    EXPECT_EQ(texts(room).size(), table.size() + answers.size() + 2);

    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        useTheme(day);
        waitFor([] { return false; }, 50);
        expectEveryBubbleWhole(room, edge);
        grab(day ? QStringLiteral("chat-main-window-texts-day") : QStringLiteral("chat-main-window-texts-night"));
        room->listView()->scrollToTop();
        waitFor([] { return false; }, 50);
        grab(day ? QStringLiteral("chat-main-window-texts-top-day") : QStringLiteral("chat-main-window-texts-top-night"));
        room->listView()->scrollToBottom();
    }
    useTheme(true);

    // The close button leaves the window as it was, with its chat button.
    QPointer<OVPeerStoreChatView> guarded(room);
    click(room->closeButton());
    EXPECT_TRUE(waitFor([&] { return guarded.isNull(); }));
    EXPECT_TRUE(scene()->peerStoreChatFloatButton()->isVisible());
}

}
