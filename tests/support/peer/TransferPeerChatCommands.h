#pragma once

#include <QString>
#include <functional>

// The chat side of the transfer peer: the app's own store manager and chat room view model on
// the public room. Commands: chat-start OWN-PORT TARGETS (discovery on the own port, announcing
// to the "host:port,..." targets), chat-send TEXT (typed and sent as the room's input),
// chat-image WIDTH HEIGHT (a picked photo of that size sent as an image message). Events:
// chat-started USERID, then on every delivery chat-messages N followed by one
// chat-message SENDERID IMAGE(0|1) TEXT a message, oldest first; chat-image-sent,
// chat-image-failed TEXT, chat-error TEXT.
namespace TransferPeerChatCommands {
bool run(const QString &command, const QString &argument, const std::function<void(const QString &)> &emitEvent);
}
