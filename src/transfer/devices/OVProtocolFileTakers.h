#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>

// Who keeps the files that other devices send for a module. A taker hears the received message
// in its dictionary form (a large file lies at its "DataFile" until the taker returns, and is
// removed after) and answers whether it stored the file. A module with a taker is answered by
// what the taker did: the sender hears "received" only for a file that was stored, a refusal
// otherwise. Files of a module without a taker are acknowledged as soon as they are delivered
// (the briefing hand-over answers with its own reply).
//
// The table may be read from any thread; takers run on the main thread.
class OVProtocolFileTakers
{
public:
    using Taker = std::function<bool(const QVariantMap &protocolMessage)>;

    // An empty taker removes the module's.
    static void setTaker(const QString &module, Taker taker);
    static bool hasTaker(const QString &module);
    // The module's taker's answer; false when the module has none. Main thread.
    static bool take(const QString &module, const QVariantMap &protocolMessage);
};
