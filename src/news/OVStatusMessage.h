#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

class OVError;

// One message of the server status. Two messages are equal when identifier, title and text
// agree; the date and the attachments take no part.
class OVStatusMessage
{
public:
    QString messageID() const { return m_messageID; }
    void setMessageID(const QString &value) { m_messageID = value; }
    QString title() const { return m_title; }
    void setTitle(const QString &value) { m_title = value; }
    QString base64Text() const { return m_base64Text; }
    void setBase64Text(const QString &value) { m_base64Text = value; }
    QDateTime created() const { return m_created; }
    void setCreated(const QDateTime &value) { m_created = value; }
    QVariantMap attachments() const { return m_attachments; }
    void setAttachments(const QVariantMap &value) { m_attachments = value; }

    bool operator==(const OVStatusMessage &other) const;

    // The keyed-archive form ("$class" "OVStatusMessage" and the keys "messageID",
    // "messageTitle", "base64Text", "created", "attachments").
    QVariantMap encodeWithCoder() const;
    // Refuses an archive of another class or with values of the wrong kind.
    static std::optional<OVStatusMessage> initWithCoder(const QVariantMap &archive, OVError *error = nullptr);

private:
    QString m_messageID;
    QString m_title;
    QString m_base64Text;
    QDateTime m_created;
    QVariantMap m_attachments;
};
