#include "sync/OVServerStatus.h"

#include "platform/foundation/OVError.h"

namespace {

const QString serverStatusClassKey = QStringLiteral("$class");

OVError serverStatusArchiveError(const QString &text)
{
    return OVError(OVError::appDomain(), 4864, QStringLiteral("Archive error"), text);
}

}

// The integer keys in archive order, with the field each one fills.
struct OVServerStatusFields
{
    static const std::vector<std::pair<QString, qint64 OVServerStatus::*>> &integers()
    {
        static const std::vector<std::pair<QString, qint64 OVServerStatus::*>> table = {
            {QStringLiteral("newContentLibrary"), &OVServerStatus::m_newContentLibrary},
            {QStringLiteral("newContentEForms"), &OVServerStatus::m_newContentEForms},
            {QStringLiteral("newContentWebLinks"), &OVServerStatus::m_newContentWebLinks},
            {QStringLiteral("newContentAppStore"), &OVServerStatus::m_newContentAppStore},
            {QStringLiteral("newContentNewsTicker"), &OVServerStatus::m_newContentNewsTicker},
            {QStringLiteral("newContentBriefing"), &OVServerStatus::m_newContentBriefing},
            {QStringLiteral("newContentEnvironment"), &OVServerStatus::m_newContentEnvironment},
            {QStringLiteral("newContentNotices"), &OVServerStatus::m_newContentNotices},
            {QStringLiteral("newContentCrewMemo"), &OVServerStatus::m_newContentCrewMemo},
            {QStringLiteral("newContentStatusMessages"), &OVServerStatus::m_newContentStatusMessages},
            {QStringLiteral("checkStatusIntervalMinutes"), &OVServerStatus::m_checkStatusIntervalMinutes},
            {QStringLiteral("uploadLogs"), &OVServerStatus::m_uploadLogs},
        };
        return table;
    }
};

bool OVServerStatus::isEqualWithoutEnvironment(const OVServerStatus &other) const
{
    return m_newContentLibrary == other.m_newContentLibrary && m_newContentEForms == other.m_newContentEForms
        && m_newContentWebLinks == other.m_newContentWebLinks && m_newContentAppStore == other.m_newContentAppStore
        && m_newContentBriefing == other.m_newContentBriefing && m_newContentNewsTicker == other.m_newContentNewsTicker
        && m_newContentNotices == other.m_newContentNotices && m_newContentCrewMemo == other.m_newContentCrewMemo
        && m_newContentStatusMessages == other.m_newContentStatusMessages && m_uploadLogs == other.m_uploadLogs
        && m_minAppVersion.isNull() == other.m_minAppVersion.isNull() && m_minAppVersion == other.m_minAppVersion
        && m_statusMessages == other.m_statusMessages;
}

bool OVServerStatus::isEqual(const OVServerStatus &other) const
{
    return this == &other || (m_newContentEnvironment == other.m_newContentEnvironment && isEqualWithoutEnvironment(other));
}

QVariantMap OVServerStatus::encodeWithCoder() const
{
    QVariantMap archive;
    archive.insert(serverStatusClassKey, QStringLiteral("OVServerStatus"));
    for (const auto &[key, field] : OVServerStatusFields::integers())
        archive.insert(key, this->*field);
    if (!m_minAppVersion.isNull())
        archive.insert(QStringLiteral("minAppVersion"), m_minAppVersion);
    QVariantList messages;
    for (const OVStatusMessage &message : m_statusMessages)
        messages << message.encodeWithCoder();
    archive.insert(QStringLiteral("statusMessages"), messages);
    if (m_timeStamp.isValid())
        archive.insert(QStringLiteral("timeStamp"), m_timeStamp.toUTC());
    return archive;
}

std::optional<OVServerStatus> OVServerStatus::initWithCoder(const QVariantMap &archive, OVError *error)
{
    if (archive.value(serverStatusClassKey).toString() != QLatin1String("OVServerStatus")) {
        OVError::fail(error, serverStatusArchiveError(QStringLiteral("The archive does not hold a server status")));
        return std::nullopt;
    }
    OVServerStatus status;
    for (const auto &[key, field] : OVServerStatusFields::integers()) {
        const QVariant value = archive.value(key);
        if (!value.isValid())
            continue;
        const int type = value.typeId();
        if (type != QMetaType::LongLong && type != QMetaType::Int && type != QMetaType::ULongLong
            && type != QMetaType::UInt) {
            OVError::fail(error, serverStatusArchiveError(QStringLiteral("Value of %1 is not an integer").arg(key)));
            return std::nullopt;
        }
        status.*field = value.toLongLong();
    }
    const QVariant minAppVersion = archive.value(QStringLiteral("minAppVersion"));
    if (minAppVersion.isValid()) {
        if (minAppVersion.typeId() != QMetaType::QString) {
            OVError::fail(error, serverStatusArchiveError(QStringLiteral("Value of minAppVersion is not text")));
            return std::nullopt;
        }
        status.m_minAppVersion = minAppVersion.toString();
    }
    const QVariant messages = archive.value(QStringLiteral("statusMessages"));
    if (messages.isValid()) {
        if (messages.typeId() != QMetaType::QVariantList) {
            OVError::fail(error, serverStatusArchiveError(QStringLiteral("Value of statusMessages is not a list")));
            return std::nullopt;
        }
        for (const QVariant &entry : messages.toList()) {
            if (entry.typeId() != QMetaType::QVariantMap) {
                OVError::fail(error, serverStatusArchiveError(QStringLiteral("A status message is not an archived object")));
                return std::nullopt;
            }
            const auto message = OVStatusMessage::initWithCoder(entry.toMap(), error);
            if (!message)
                return std::nullopt;
            status.m_statusMessages << *message;
        }
    }
    const QVariant timeStamp = archive.value(QStringLiteral("timeStamp"));
    if (timeStamp.isValid()) {
        if (timeStamp.typeId() != QMetaType::QDateTime) {
            OVError::fail(error, serverStatusArchiveError(QStringLiteral("Value of timeStamp is not a date")));
            return std::nullopt;
        }
        status.m_timeStamp = timeStamp.toDateTime().toUTC();
    }
    return status;
}
