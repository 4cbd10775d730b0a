#pragma once

#include <QString>
#include <functional>

// The peer-to-peer store side of the transfer peer: a store instance of its own on loopback that
// follows the briefings collection. Commands: store-open OWN-PORT TARGET-PORT (discovery on the
// own port, announcing to both), store-row ID (reports the row), store-fetch ID (fetches the
// row's attachment), store-close. Events: store-ready, store-rows N (every delivery),
// store-row ID STATE RECEIVED-FROM|-, store-fetched PATH BYTES, store-fetch-failed TEXT.
// store-activate OVID SERVERPATH STATE [PACKAGE] and store-attach OVID SERVERPATH PACKAGE write
// the row of an activated briefing (events store-activated ID, store-attached ID).
// store-receive: the app's receiving side follows the collection (event store-receiving, then
// store-peers N whenever the count of remote peers changes and store-package ID HASH for every
// package fetched for the import).
namespace TransferPeerStoreCommands {
void run(const QString &command, const QString &argument, const std::function<void(const QString &)> &emitEvent);
}
