/*
 * Holds the counts, minimum app version and messages of a server status, and moves them between
 * three forms. fromStatusDocument checks the server's XML and fills a new status through
 * configureWithXmlDocument. encodeWithCoder and initWithCoder convert to and from a variant map,
 * sharing one table of integer fields so that both use the same keys. The comparisons and
 * isNewContentAvailable work on the fields alone, apart from one preference.
 */
#include "sync/OVServerStatus.h"

#include "preferences/OVPreferences.h"

#include "platform/foundation/OVError.h"
#include "core/OVDateFormatter.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"

namespace {

// encodeWithCoder writes the class name under this key, and initWithCoder refuses a map without
// it.
const QString serverStatusClassKey = QStringLiteral("$class");

OVError serverStatusArchiveError(const QString &text)
{
    return OVError(OVError::appDomain(), 4864, QStringLiteral("Archive error"), text);
}

}

// The integer keys in archive order, with the field each one fills.
struct OVServerStatusFields
{
    // Writing and reading an archive both walk this table, so an integer field added here is
    // handled in both directions. The keys are part of the stored format: after a rename, the
    // value in an existing archive is no longer found and the field keeps its default.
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

// The check interval and the time stamp are left out as well as the environment count, so two
// statuses that differ in nothing else compare as equal.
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
    // A null version is left out of the archive, so it reads back as null; an empty one is written
    // and stays distinct.
    if (!m_minAppVersion.isNull())
        archive.insert(QStringLiteral("minAppVersion"), m_minAppVersion);
    QVariantList messages;
    for (const OVStatusMessage &message : m_statusMessages)
        messages << message.encodeWithCoder();
    archive.insert(QStringLiteral("statusMessages"), messages);
    // Written in UTC and converted to UTC again on reading, so the archive does not depend on the
    // device's time zone.
    if (m_timeStamp.isValid())
        archive.insert(QStringLiteral("timeStamp"), m_timeStamp.toUTC());
    return archive;
}

// Keys that are absent are accepted and leave the field at its default, so an archive written
// without a newer field still loads. A key with a value of the wrong type fails the whole archive,
// and no partly filled status is returned.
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
        // The stored type is checked because QVariant would convert by itself: the text "12" would
        // turn into 12 and unreadable text into 0. Signed and unsigned integers of both sizes are
        // accepted.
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
            // The message's own decoding fills error, so it is passed on unchanged; one unreadable
            // message rejects the whole status.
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

namespace {
// Leading blanks, an optional sign and decimal digits; anything else reads as 0.
qint64 ovServerStatusCount(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    int start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    int digits = i;
    // isDigit also accepts the decimal digits of other scripts; the comparison with 128 limits the
    // run to ASCII 0 to 9.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    if (i == digits)
        return 0;
    bool ok = false;
    const qint64 value = text.mid(start, i - start).toLongLong(&ok);
    // Digits beyond the 64-bit range make the conversion fail and count as 0, not as the largest
    // value.
    return ok ? value : 0;
}
} // namespace

// Overlays the document on the present values: a count whose element is absent keeps its value,
// and unknown element names are skipped. The XML names are not the archive keys; "Memos", for
// example, fills the crew memo count. If an element occurs twice, the later one wins.
void OVServerStatus::configureWithXmlDocument(const OVXMLDocument &document)
{
    for (const OVXMLNode &node : document.nodesForXPath(QStringLiteral("//Status/*"))) {
        const OVXMLElement element = node.toElement();
        const QString name = element.name();
        const qint64 count = ovServerStatusCount(element.attributeValue(QStringLiteral("Count")));
        if (name == QLatin1String("Library"))
            m_newContentLibrary = count;
        else if (name == QLatin1String("eForms"))
            m_newContentEForms = count;
        else if (name == QLatin1String("AppStore"))
            m_newContentAppStore = count;
        else if (name == QLatin1String("WebLinks"))
            m_newContentWebLinks = count;
        else if (name == QLatin1String("NewsTicker"))
            m_newContentNewsTicker = count;
        else if (name == QLatin1String("Briefing"))
            m_newContentBriefing = count;
        else if (name == QLatin1String("Environment"))
            m_newContentEnvironment = count;
        else if (name == QLatin1String("Notices"))
            m_newContentNotices = count;
        else if (name == QLatin1String("Memos"))
            m_newContentCrewMemo = count;
        else if (name == QLatin1String("Interval"))
            m_checkStatusIntervalMinutes = count;
        else if (name == QLatin1String("UploadLogs"))
            m_uploadLogs = count;
    }
    // The first match is used, wherever it stands in the document; without one, the version
    // already held stays.
    const QList<OVXMLNode> versions = document.nodesForXPath(QStringLiteral("//MinAppVersion-iOS"));
    if (!versions.isEmpty())
        m_minAppVersion = versions.first().stringValue();
    // Unlike the counts, the messages are replaced as a whole, so a document without any empties
    // the list.
    QList<OVStatusMessage> messages;
    for (const OVXMLNode &node : document.nodesForXPath(QStringLiteral("//Message"))) {
        const OVXMLElement element = node.toElement();
        OVStatusMessage message;
        message.setMessageID(element.attributeValue(QStringLiteral("ID")));
        message.setTitle(element.attributeValue(QStringLiteral("Title")));
        message.setBase64Text(element.stringValue());
        const QString created = element.attributeValue(QStringLiteral("Created"));
        // Without a creation text the setter is not called, and the message keeps its initial
        // date.
        if (!created.isEmpty())
            message.setCreated(OVDateFormatter::createDateFromString(created));
        messages.append(message);
    }
    m_statusMessages = messages;
}

std::optional<OVServerStatus> OVServerStatus::fromStatusDocument(const QByteArray &data, OVError *error)
{
    const OVXMLDocument document(data);
    // Well-formed XML of another kind, such as an error page, would otherwise pass as a status
    // with default counts. An empty Status element is accepted and gives exactly those defaults.
    if (document.isNull() || document.nodesForXPath(QStringLiteral("//Status")).isEmpty()) {
        if (error)
            *error = OVError(OVError::appDomain(), -1, QStringLiteral("Error"),
                             QStringLiteral("The server's answer is not a status document"));
        return std::nullopt;
    }
    OVServerStatus status;
    status.configureWithXmlDocument(document);
    return status;
}

// The check interval and the logs to upload do not count as new content.
bool OVServerStatus::isNewContentAvailable() const
{
    if (m_newContentNewsTicker > 0 || m_newContentLibrary > 0 || m_newContentEForms > 0 || m_newContentWebLinks > 0
        || m_newContentAppStore > 0 || m_newContentBriefing > 0 || m_newContentNotices > 0 || m_newContentCrewMemo > 0)
        return true;
    // With automated sync on, environment changes alone are not reported: an environment count of
    // 2 and nothing else gives false, and true when automated sync is off.
    if (m_newContentEnvironment >= 1 && !OVPreferences::sharedInstance()->isEnvironmentVarsAutomatedSyncEnabled())
        return true;
    // The list and the count are tested separately because configureWithXmlDocument fills the list
    // but does not set the count.
    if (!m_statusMessages.isEmpty())
        return true;
    return m_newContentStatusMessages > 0;
}
