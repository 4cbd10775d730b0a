#include "news/OVStatusMessage.h"

#include "platform/foundation/OVError.h"

namespace {

const QString statusMessageClassKey = QStringLiteral("$class");

OVError statusMessageArchiveError(const QString &text)
{
    return OVError(OVError::appDomain(), 4864, QStringLiteral("Archive error"), text);
}

bool readText(const QVariantMap &archive, const QString &key, QString *out, OVError *error)
{
    const QVariant value = archive.value(key);
    if (!value.isValid())
        return true;
    if (value.typeId() != QMetaType::QString)
        return OVError::fail(error, statusMessageArchiveError(QStringLiteral("Value of %1 is not text").arg(key)));
    *out = value.toString();
    return true;
}

}

bool OVStatusMessage::operator==(const OVStatusMessage &other) const
{
    return m_title == other.m_title && m_base64Text == other.m_base64Text && m_messageID == other.m_messageID;
}

QVariantMap OVStatusMessage::encodeWithCoder() const
{
    QVariantMap archive;
    archive.insert(statusMessageClassKey, QStringLiteral("OVStatusMessage"));
    if (!m_messageID.isNull())
        archive.insert(QStringLiteral("messageID"), m_messageID);
    if (!m_title.isNull())
        archive.insert(QStringLiteral("messageTitle"), m_title);
    if (!m_base64Text.isNull())
        archive.insert(QStringLiteral("base64Text"), m_base64Text);
    if (m_created.isValid())
        archive.insert(QStringLiteral("created"), m_created.toUTC());
    if (!m_attachments.isEmpty())
        archive.insert(QStringLiteral("attachments"), m_attachments);
    return archive;
}

std::optional<OVStatusMessage> OVStatusMessage::initWithCoder(const QVariantMap &archive, OVError *error)
{
    if (archive.value(statusMessageClassKey).toString() != QLatin1String("OVStatusMessage")) {
        OVError::fail(error, statusMessageArchiveError(QStringLiteral("The archive does not hold a status message")));
        return std::nullopt;
    }
    OVStatusMessage message;
    if (!readText(archive, QStringLiteral("messageID"), &message.m_messageID, error)
        || !readText(archive, QStringLiteral("messageTitle"), &message.m_title, error)
        || !readText(archive, QStringLiteral("base64Text"), &message.m_base64Text, error))
        return std::nullopt;
    const QVariant created = archive.value(QStringLiteral("created"));
    if (created.isValid()) {
        if (created.typeId() != QMetaType::QDateTime) {
            OVError::fail(error, statusMessageArchiveError(QStringLiteral("Value of created is not a date")));
            return std::nullopt;
        }
        message.m_created = created.toDateTime().toUTC();
    }
    const QVariant attachments = archive.value(QStringLiteral("attachments"));
    if (attachments.isValid()) {
        if (attachments.typeId() != QMetaType::QVariantMap) {
            OVError::fail(error, statusMessageArchiveError(QStringLiteral("Value of attachments is not a dictionary")));
            return std::nullopt;
        }
        message.m_attachments = attachments.toMap();
    }
    return message;
}
