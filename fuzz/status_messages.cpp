// The notification list of the second-generation server: mirrored into the store's messages as
// a server changes check reads it, then read again over what the first read left; and the
// keyed archive of one status message as the stored server status holds it.
#include "support/FuzzSupport.h"

#include "news/OVStatusMessage.h"
#include "news/OVStatusMessagesSynchronizer.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray body = FuzzSupport::bytes(data, size);
    std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    OVStatusMessagesSynchronizer synchronizer;
    synchronizer.parseNotificationsInContext(body, context.get());
    OVStatusMessagesSynchronizer again;
    again.parseNotificationsInContext(body, context.get());
    const QJsonDocument archive = QJsonDocument::fromJson(body);
    if (archive.isObject()) {
        QVariantMap map = archive.object().toVariantMap();
        map.insert(QStringLiteral("$class"), QStringLiteral("OVStatusMessage"));
        if (const std::optional<OVStatusMessage> message = OVStatusMessage::initWithCoder(map))
            (void)message->text();
    }
    return 0;
}
