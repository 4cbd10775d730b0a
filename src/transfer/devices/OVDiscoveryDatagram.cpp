/*
 * Decodes the bytes as UTF-8, strips U+0004 and parses the JSON; when decoding or parsing fails it
 * returns early with deviceName unset and the reason in problem.
 */
#include "transfer/devices/OVDiscoveryDatagram.h"

#include "transfer/devices/OVProtocolJson.h"

#include <QStringDecoder>

OVDiscoveryDatagram::Reading OVDiscoveryDatagram::read(const QByteArray &bytes)
{
    Reading reading;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        reading.problem = QStringLiteral("not UTF-8");
        return reading;
    }
    // Must come before parsing, since JSON forbids raw control characters inside strings. A filled
    // problem does not mean failure, so callers have to test deviceName.
    if (text.contains(QChar(0x0004))) {
        text.remove(QChar(0x0004));
        reading.problem = QStringLiteral("U+0004 characters removed");
    }
    QString parseError;
    const std::optional<nlohmann::json> json = OVProtocolJson::parse(text.toUtf8(), &parseError);
    if (!json) {
        reading.problem = QStringLiteral("not JSON: ") + parseError;
        return reading;
    }
    const nlohmann::json *name = nullptr;
    if (json->is_object()) {
        const auto properties = json->find("CustomProperties");
        if (properties != json->end() && properties->is_object()) {
            const auto member = properties->find("DeviceName");
            if (member != properties->end())
                name = &*member;
        }
    }
    // The array [] and a DeviceName of JSON null both end here as the text "null", so any datagram
    // that parses yields a name.
    if (!name || name->is_null())
        reading.deviceName = QStringLiteral("null");
    else if (name->is_object() || name->is_array())
        reading.deviceName = QString::fromUtf8(OVProtocolJson::serialize(*name));
    else
        reading.deviceName = OVProtocolJson::text(name);
    return reading;
}
