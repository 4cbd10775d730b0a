#include "platform/foundation/OVNetworkSignals.h"

#include "platform/logging/OVLog.h"
#include "platform/foundation/OVNetworkSignals_p.h"

#include <QMetaMethod>
#include <QThread>

QMetaObject::Connection OVNetworkSignals::connect(QObject *sender, const char *signal, QObject *context,
                                                  std::function<void()> slot, Qt::ConnectionType type)
{
    const QMetaObject *senderClass = sender->metaObject();
    const int index = senderClass->indexOfSignal(QMetaObject::normalizedSignature(signal).constData());
    if (index < 0) {
        OVLog::warning(QStringLiteral("No signal %1 in %2").arg(QLatin1String(signal), QLatin1String(senderClass->className())));
        return {};
    }
    // The relay is the context's child, so it must be made on the context's thread.
    Q_ASSERT(context->thread() == QThread::currentThread());
    auto *relay = new OVNetworkSignalRelay(std::move(slot), context);
    const QMetaMethod relayMethod = relay->metaObject()->method(relay->metaObject()->indexOfSlot("relay()"));
    const QMetaObject::Connection connection = QObject::connect(sender, senderClass->method(index), relay, relayMethod, type);
    // The relay lives as long as the connection can fire: it goes with the context (its parent),
    // or with the sender.
    QObject::connect(sender, &QObject::destroyed, relay, &QObject::deleteLater);
    QObject::connect(context, &QObject::destroyed, relay, [relay] { relay->stop(); });
    return connection;
}

void OVNetworkSignals::disconnect(QObject *sender, QObject *context)
{
    sender->disconnect(context);
    for (OVNetworkSignalRelay *relay : context->findChildren<OVNetworkSignalRelay *>(Qt::FindDirectChildrenOnly))
        sender->disconnect(relay);
}
