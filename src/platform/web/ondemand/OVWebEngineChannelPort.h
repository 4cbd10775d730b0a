#pragma once

#include "platform/web/ondemand/OVWebEngineWebView.h"

#include <QObject>
#include <QPointer>
#include <QString>

// The one object a page reaches over the web channel: the page script posts every handler
// message through it. ping() does nothing; it is there to measure the channel itself.
class OVWebEngineChannelPort : public QObject
{
    Q_OBJECT
public:
    OVWebEngineChannelPort(OVWebEngineWebView *view, QObject *parent) : QObject(parent), m_view(view) {}

    Q_INVOKABLE void postMessage(const QString &name, const QString &bodyJSON, const QString &frameURL);
    Q_INVOKABLE void ping() {}

private:
    QPointer<OVWebEngineWebView> m_view;
};
