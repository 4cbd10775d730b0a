/*
 * Drives the app's chat through its store manager and room view model. chat-start fills in the
 * preferences and starts the store, and the room is opened once the store reports that it is
 * initialised. Sending text or an image needs that room and answers "chat-error no room" before it
 * exists. Much of the outcome arrives later through signals and callbacks, so the return value
 * tells only whether the command is known.
 */
#include "support/peer/TransferPeerChatCommands.h"

#include "chat/OVPeerStoreChatDataManager.h"
#include "chat/OVPeerStoreChatLocalStoreService.h"
#include "chat/OVPeerStoreChatViewModel.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"

#include <QImage>
#include <memory>

namespace {

// Returns a reference to the owning pointer, so that opening a room can replace the one held. It
// is empty until the first opening.
std::unique_ptr<OVPeerStoreChatViewModel> &transferPeerChatRoom()
{
    static std::unique_ptr<OVPeerStoreChatViewModel> room;
    return room;
}

void transferPeerChatOpen(const std::function<void(const QString &)> &emitEvent)
{
    auto &room = transferPeerChatRoom();
    room = std::make_unique<OVPeerStoreChatViewModel>(OVPeerStoreChatRoom::publicRoom());
    if (room->openError()) {
        emitEvent(QStringLiteral("chat-error ") + room->openError()->localizedDescription());
        return;
    }
    OVPeerStoreChatViewModel *model = room.get();
    // The handler outlives this call, so it holds its own copy of emitEvent. The model is both
    // sender and context, which ends the connection with it and keeps the captured pointer valid.
    QObject::connect(model, &OVPeerStoreChatViewModel::messagesWithUsersChanged, model, [model, emitEvent] {
        const auto &messages = model->messagesWithUsers();
        emitEvent(QStringLiteral("chat-messages %1").arg(messages.size()));
        // An event must stay on one line, so line breaks in a text become spaces, in a copy that
        // leaves the message untouched: "a\nb" is reported as "a b".
        for (const OVPeerStoreChatMessageWithUser &pair : messages)
            emitEvent(QStringLiteral("chat-message %1 %2 %3")
                          .arg(pair.user.id, pair.message.hasImage() ? QStringLiteral("1") : QStringLiteral("0"),
                               QString(pair.message.text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    });
    emitEvent(QStringLiteral("chat-started ") + OVPeerStoreChatDataManager::shared()->localStore()->userId().value_or(QString()));
}

}

bool TransferPeerChatCommands::run(const QString &command, const QString &argument, const std::function<void(const QString &)> &emitEvent)
{
    if (command == QLatin1String("chat-start")) {
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setString(argument.section(QLatin1Char(' '), 0, 0), QStringLiteral("peerStoreDiscoveryPort"));
        preferences->setString(argument.section(QLatin1Char(' '), 1, 1), QStringLiteral("peerStoreDiscoveryTargets"));
        preferences->setString(QStringLiteral("orvanta-test-app"), QStringLiteral("peerStoreAppID"));
        preferences->setString(QStringLiteral("crew-shared-key"), QStringLiteral("peerStoreSharedKey"));
        OVPeerStoreManager *store = OVPeerStoreManager::shared();
        // Connected before start is called, so that a signal sent during the start is not missed.
        QObject::connect(store, &OVPeerStoreManager::initializationFinished, store, [emitEvent](bool opened) {
            if (!opened) {
                emitEvent(QStringLiteral("chat-error store not opened"));
                return;
            }
            transferPeerChatOpen(emitEvent);
        });
        preferences->setPeerStoreEnabled(true);
        store->start();
    } else if (command == QLatin1String("chat-send")) {
        if (OVPeerStoreChatViewModel *room = transferPeerChatRoom().get()) {
            room->setInputText(argument);
            room->sendMessage();
        } else {
            emitEvent(QStringLiteral("chat-error no room"));
        }
    } else if (command == QLatin1String("chat-image")) {
        OVPeerStoreChatViewModel *room = transferPeerChatRoom().get();
        if (!room) {
            emitEvent(QStringLiteral("chat-error no room"));
            return true;
        }
        // A size that is not a number reads as 0 and gives a null image, for which the loops below
        // do nothing.
        QImage image(argument.section(QLatin1Char(' '), 0, 0).toInt(), argument.section(QLatin1Char(' '), 1, 1).toInt(),
                     QImage::Format_RGB32);
        // Noise, so the JPEGs are of a photo's size rather than a flat colour's.
        quint32 seed = 12345;
        // The fixed seed gives the same picture for the same size on each run, and the unsigned
        // arithmetic wraps at 32 bits. The first step turns 12345 into 87628868, so the first
        // pixel has red 5, green 57 and blue 0. Blue is a plain ramp over x + y that repeats after
        // 256.
        for (int y = 0; y < image.height(); ++y) {
            // The cast fits because Format_RGB32 stores 32 bits a pixel, the size of a QRgb.
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                line[x] = qRgb(int(seed >> 24), int((seed >> 16) & 0xff), (x + y) & 0xff);
            }
        }
        room->setSelectedImage(image);
        room->sendImageMessage([emitEvent](std::optional<OVPeerStoreChatError> error) {
            emitEvent(error ? QStringLiteral("chat-image-failed ") + error->localizedDescription() : QStringLiteral("chat-image-sent"));
        });
    } else {
        return false;
    }
    return true;
}
