#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

class OVError;

// One message of the server status. Every text field may be absent (a null QString), which is
// not the same as an empty text. Two messages are equal when identifier, title and Base64 body
// agree, an absent value equalling only an absent one; the date and the attachments take no part.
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
    // Attachment guid to attachment type (texts).
    QVariantMap attachments() const { return m_attachments; }
    void setAttachments(const QVariantMap &value) { m_attachments = value; }
    // The body decoded from base64Text (UTF-8); none when it is absent, no Base64 of a length
    // that is a multiple of 4, or not UTF-8. Decoded at every call.
    std::optional<QString> text() const;

    bool operator==(const OVStatusMessage &other) const;

    // The keyed-archive form ("$class" "OVStatusMessage" and the keys "messageID",
    // "messageTitle", "base64Text", "created", "attachments").
    QVariantMap encodeWithCoder() const;
    // Refuses only an archive of another class. Each field is read on its own: a missing key or a
    // value of another kind leaves that field absent; attachments are kept only when every key
    // and value is text.
    static std::optional<OVStatusMessage> initWithCoder(const QVariantMap &archive, OVError *error = nullptr);

private:
    QString m_messageID;
    QString m_title;
    QString m_base64Text;
    QDateTime m_created;
    QVariantMap m_attachments;
};
