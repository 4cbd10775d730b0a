#include "transfer/devices/OVProtocolMessageManager.h"

#include "core/OVUtilities.h"
#include "platform/foundation/OVSharedInstance.h"
#include "transfer/devices/OVProtocolJson.h"

#include <QUuid>

namespace {
QString OVProtocolMessageManagerUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
}

OVProtocolMessageManager *OVProtocolMessageManager::shared()
{
    return OVSharedInstance<OVProtocolMessageManager>::get([] { return new OVProtocolMessageManager; });
}

nlohmann::json OVProtocolMessageManager::createProtocolMessage(int status, const std::optional<QByteArray> &data,
                                                               const std::optional<QString> &module,
                                                               const std::optional<QString> &fileName,
                                                               const std::optional<qint64> &size,
                                                               const nlohmann::json &customProperties) const
{
    nlohmann::json message = nlohmann::json::object();
    message["InstanceID"] = OVProtocolMessageManagerUuid().toStdString();
    message["Version"] = m_version;
    message["MessageId"] = OVProtocolMessageManagerUuid().toStdString();
    message["Status"] = status;
    message["Module"] = module ? nlohmann::json(module->toStdString()) : nlohmann::json(nullptr);
    message["Size"] = size.value_or(0);

    nlohmann::json properties = customProperties.is_object() ? customProperties : nlohmann::json::object();
    QString name = fileName ? *fileName : OVProtocolJson::text(properties, "FileName");
    name.remove(QLatin1Char(' '));
    properties["FileName"] = name.toStdString();
    message["CustomProperties"] = std::move(properties);

    if (data) {
        const QByteArray base64 = data->toBase64();
        message["Data"] = std::string(base64.constData(), size_t(base64.size()));
        message["DataHash"] = OVUtilities::md5FromData(*data).toStdString();
    } else {
        message["Data"] = nullptr;
        message["DataHash"] = nullptr;
    }
    return message;
}

QVariantMap OVProtocolMessageManager::messageDictionary(const OVProtocolMessage &message) const
{
    QVariantMap dictionary;
    dictionary.insert(QStringLiteral("InstanceID"), message.instanceID);
    dictionary.insert(QStringLiteral("Size"), message.size);
    dictionary.insert(QStringLiteral("Status"), static_cast<int>(message.protocolStatus));
    dictionary.insert(QStringLiteral("CustomProperties"), OVProtocolJson::toVariantMap(message.customProperties));
    dictionary.insert(QStringLiteral("Version"), message.version);
    dictionary.insert(QStringLiteral("OriginFileType"), message.customPropertyText("OriginFileType"));
    dictionary.insert(QStringLiteral("FileName"), message.customPropertyText("FileName"));
    dictionary.insert(QStringLiteral("MessageId"), message.messageID);
    dictionary.insert(QStringLiteral("Module"), message.module);
    if (message.data)
        dictionary.insert(QStringLiteral("Data"), *message.data);
    if (message.dataFile) {
        // A large file stays on disk: its path, size and MD5 stand in for "Data".
        dictionary.insert(QStringLiteral("DataFile"), message.dataFile->filePath);
        dictionary.insert(QStringLiteral("DataFileSize"), message.dataFile->size);
        dictionary.insert(QStringLiteral("DataFileMD5"), message.dataFile->md5);
    }
    if (message.dataHash)
        dictionary.insert(QStringLiteral("DataHash"), *message.dataHash);
    return dictionary;
}

QString OVProtocolMessageManager::originFileType(const QString &extension)
{
    static const std::pair<const char *, const char *> table[] = {
        {"unknown", "application/octet-stream"},
        {"mp4", "video/mp4"},
        {"xml", "text/plain"},
        {"epub", "application/epub+zip"},
        {"zip", "application/zip"},
        {"pdf", "application/pdf"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"mpeg", "audio/mpeg"},
        {"gif", "image/gif"},
    };
    for (const auto &[ext, type] : table) {
        if (extension == QLatin1String(ext))
            return QString::fromLatin1(type);
    }
    return {};
}

QByteArray OVProtocolMessageManager::appendingEndOfMessage(const QByteArray &data)
{
    QByteArray bytes = data;
    bytes.append(endOfMessage);
    return bytes;
}
