#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

// One file of the transfer area, with its attributes as they were on disk when the item was made
// (never refreshed: lists make new items when the folder changes).
class OVFileItem
{
public:
    struct Attributes
    {
        qint64 size = 0;
        QDateTime creationDate;
        QDateTime modificationDate;
    };

    OVFileItem() = default;
    // A missing or unreadable file still gives an item, without attributes.
    explicit OVFileItem(const QUrl &url);
    // From attributes the caller has just read (a folder listing).
    explicit OVFileItem(const QFileInfo &info);

    const QUrl &url() const { return m_url; }
    const std::optional<Attributes> &attributes() const { return m_attributes; }
    // The label a caller chose; empty unless set.
    const QString &displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }

    QString name() const;
    qint64 size() const { return m_attributes ? m_attributes->size : 0; }
    // The extension as spelled; empty when there is none.
    QString type() const;
    QDateTime creationDate() const { return m_attributes ? m_attributes->creationDate : QDateTime(); }
    QDateTime modificationDate() const { return m_attributes ? m_attributes->modificationDate : QDateTime(); }
    QString description() const;

    // "name", "size", "type", "creationDate" or "modificationDate", for sorting by key; an
    // invalid value for any other key.
    QVariant valueForKey(const QString &key) const;

private:
    QUrl m_url;
    std::optional<Attributes> m_attributes;
    QString m_displayName;
};
