#pragma once

#include <QString>
#include <functional>

// The peer program's commands for briefing transfers through the peer-to-peer store.
// transfers-start PORT TARGETS: opens the store (shared key of the tests) discovering on the UDP port
//   and announcing to TARGETS ("HOST:PORT,..."), with the transfer layer's hooks; event
//   transfers-started KEY once open (KEY: this device's store peer key).
// transfers-peers: event transfers-peers N (the nearby devices the transfer manager knows).
// transfers-send: sends the active briefing to the only nearby device; event transfers-sending.
// transfers-overlay: event transfers-overlay TEXT (what the transfer overlay shows, "-" for nothing).
// Status writes of this device show as transfers-status ID STATUS.
// Returns false for a command that is not one of these.
bool transferPeerTransfersCommand(const QString &command, const QString &argument, const std::function<void(const QString &)> &emitEvent);
