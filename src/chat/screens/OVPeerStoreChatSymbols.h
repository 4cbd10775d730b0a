#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The few symbols the chat screens draw ("camera.fill", "arrow.up", "xmark.circle", "qrcode" and
// the failed-attachment warning), painted in the colour asked for at any size. Main thread only.
class OVPeerStoreChatSymbols
{
public:
    static QIcon icon(const QString &name, const QColor &color);
    static bool hasSymbol(const QString &name);
};
