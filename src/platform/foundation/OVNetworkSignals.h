#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

// Connections to the signals of Qt Network's classes (sockets, servers, the network
// information), for the library's own code. The library reaches Qt Network through stubs of its
// functions that load it on their first call (docs/ondemand.md), so a start that uses no network
// never maps it. A connection by member pointer would break that twice: it names the class's
// meta-object, a variable only a linked Qt Network provides, and the member pointer is the
// stub's address, which Qt Network does not know as its signal. These connect by the signal's
// signature instead ("encrypted()", "errorOccurred(QAbstractSocket::SocketError)").
//
// The slot gets none of the signal's arguments: it asks the sender (socket->error()). It runs in
// the context's thread like a connection to a functor, and goes with the sender or the context
// (nothing reaches a context being destroyed).
// Any thread, for a sender and context of that thread.
namespace OVNetworkSignals {

// The connection; an invalid one (and a warning) when the sender has no such signal.
QMetaObject::Connection connect(QObject *sender, const char *signal, QObject *context, std::function<void()> slot,
                                Qt::ConnectionType type = Qt::AutoConnection);

// Cuts every connection from the sender to the context, those made by connect() included (what
// sender->disconnect(context) does for connections to the context itself).
void disconnect(QObject *sender, QObject *context);

}
