/*
 * Compares status messages, decodes their body and converts them to and from a keyed map. Both
 * directions keep an absent text apart from an empty one: encoding leaves a null field out, and
 * decoding a missing key yields a null QString again. The class marker and the key names are
 * written in one method and looked up in the other, so a change to either must be made in both.
 */
#include "news/OVStatusMessage.h"

#include "core/OVUtilities.h"
#include "platform/foundation/OVError.h"

namespace {

const QString statusMessageClassKey = QStringLiteral("$class");

OVError statusMessageArchiveError(const QString &text)
{
    return OVError(OVError::appDomain(), 4864, QStringLiteral("Archive error"), text);
}

// The text under the key; absent when missing or of another kind.
QString statusMessageText(const QVariantMap &archive, const QString &key)
{
    // The type test keeps toString() from turning a number into text; a value of another kind
    // reads as absent.
    const QVariant value = archive.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool statusMessageSameText(const QString &a, const QString &b)
{
    // QString's == takes a null and an empty string as equal, so nullness is compared as well:
    // null against "" is false, null against null is true.
    return a.isNull() == b.isNull() && a == b;
}

}

bool OVStatusMessage::operator==(const OVStatusMessage &other) const
{
    return statusMessageSameText(m_title, other.m_title) && statusMessageSameText(m_base64Text, other.m_base64Text)
        && statusMessageSameText(m_messageID, other.m_messageID);
}

std::optional<QString> OVStatusMessage::text() const
{
    if (m_base64Text.isNull())
        return std::nullopt;
    return OVUtilities::decodeBase64String(m_base64Text);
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
    // An invalid date gets no key, so decoding the map leaves the date invalid again.
    if (m_created.isValid())
        archive.insert(QStringLiteral("created"), m_created.toUTC());
    if (!m_attachments.isEmpty())
        archive.insert(QStringLiteral("attachments"), m_attachments);
    return archive;
}

std::optional<OVStatusMessage> OVStatusMessage::initWithCoder(const QVariantMap &archive, OVError *error)
{
    // A missing marker converts to an empty string and is refused like a wrong one.
    if (archive.value(statusMessageClassKey).toString() != QLatin1String("OVStatusMessage")) {
        OVError::fail(error, statusMessageArchiveError(QStringLiteral("The archive does not hold a status message")));
        return std::nullopt;
    }
    OVStatusMessage message;
    message.m_messageID = statusMessageText(archive, QStringLiteral("messageID"));
    message.m_title = statusMessageText(archive, QStringLiteral("messageTitle"));
    message.m_base64Text = statusMessageText(archive, QStringLiteral("base64Text"));
    const QVariant created = archive.value(QStringLiteral("created"));
    // A date held as text is not converted; the message then stays undated.
    if (created.typeId() == QMetaType::QDateTime)
        message.m_created = created.toDateTime().toUTC();
    const QVariant attachments = archive.value(QStringLiteral("attachments"));
    if (attachments.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = attachments.toMap();
        // The attachments are taken whole or not at all: {"a": "pdf", "b": 3} leaves none, not
        // just "a".
        bool allText = true;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            allText = allText && it.value().typeId() == QMetaType::QString;
        if (allText)
            message.m_attachments = map;
    }
    return message;
}
