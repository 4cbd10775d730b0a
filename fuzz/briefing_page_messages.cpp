// The briefing page bridge's messages as a page posts them: the handler name on the first line, the body (JSON,
// as the page's script gave it) after it. Neither a page nor a form is shown, so what reads or
// writes files finds no working folder; every message is answered or refused without a crash.
#include "support/FuzzSupport.h"

#include "briefings/bridge/OVBriefingOrvantaHandlerJS20.h"
#include "platform/web/OVWebView.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initializeWithWidgets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray input = FuzzSupport::bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    OVScriptMessage message;
    message.name = QString::fromUtf8(newline < 0 ? input : input.left(newline));
    const QByteArray body = newline < 0 ? QByteArray() : input.mid(newline + 1);
    if (!body.isEmpty())
        message.body = QJsonDocument::fromJson(body).toVariant();
    {
        OVBriefingOrvantaHandlerJS20 bridge;
        bridge.didReceiveScriptMessage(message);
        // An answer that comes later (an upload, a stylesheet job) arrives while the bridge lives.
        FuzzSupport::settle();
    }
    FuzzSupport::settle();
    return 0;
}
