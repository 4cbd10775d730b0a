#pragma once

#include "platform/web/OVWebView.h"
#include "support/FuzzSupport.h"

#include <QJsonDocument>

// A page bridge's messages as a page posts them, for the fuzz targets of both bridges: the
// handler name on the first line, the body (JSON, as the page's script gave it) after it. Neither
// a page nor a form is shown, so what reads or writes files finds no working folder; every message
// is answered or refused without a crash.
namespace FuzzPageMessages {

inline OVScriptMessage message(const QByteArray &input)
{
    const qsizetype newline = input.indexOf('\n');
    OVScriptMessage message;
    message.name = QString::fromUtf8(newline < 0 ? input : input.left(newline));
    const QByteArray body = newline < 0 ? QByteArray() : input.mid(newline + 1);
    if (!body.isEmpty())
        message.body = QJsonDocument::fromJson(body).toVariant();
    return message;
}

// One input to a new bridge of the given kind; an answer that comes later (an upload, a
// stylesheet job) arrives while the bridge lives.
template <typename Bridge>
int deliver(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const OVScriptMessage received = message(FuzzSupport::bytes(data, size));
    {
        Bridge bridge;
        bridge.didReceiveScriptMessage(received);
        FuzzSupport::settle();
    }
    FuzzSupport::settle();
    return 0;
}

}
