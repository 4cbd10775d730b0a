#pragma once

#include <QByteArray>
#include <QString>

// One entry of a briefing package's hash list while it is being packed: the path relative to the
// EFF folder and the 16 raw bytes of its MD5 digest (empty for a folder). A plain value, used on
// the packing thread only.
class HashedFile
{
public:
    HashedFile() = default;
    HashedFile(QString hrefString, QByteArray hashData)
        : m_hrefString(std::move(hrefString)), m_hashData(std::move(hashData))
    {
    }

    const QString &hrefString() const { return m_hrefString; }
    void setHrefString(const QString &value) { m_hrefString = value; }
    const QByteArray &hashData() const { return m_hashData; }
    void setHashData(const QByteArray &value) { m_hashData = value; }

    // "href:<href> hash(base64-string):<Base64 of the digest>".
    QString description() const
    {
        return QStringLiteral("href:%1 hash(base64-string):%2")
            .arg(m_hrefString, QString::fromLatin1(m_hashData.toBase64()));
    }

private:
    QString m_hrefString;
    QByteArray m_hashData;
};
