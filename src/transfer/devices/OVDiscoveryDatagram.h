#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reads a discovery datagram: UTF-8 JSON of a status-0 protocol message, possibly with U+0004
// characters anywhere (they are dropped). Gives the announced device name: "DeviceName" of
// "CustomProperties" rendered as text (an object or array as its JSON text), "null" when it is
// missing. Pure; any thread.
namespace OVDiscoveryDatagram {

struct Reading
{
    std::optional<QString> deviceName; // nothing: the datagram is not reported
    QString problem;                   // why it was ignored, or what was repaired, for the log
};

Reading read(const QByteArray &bytes);

}
