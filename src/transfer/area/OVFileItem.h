#pragma once

#include <QString>
#include <QUrl>

// One file of the transfer area: where it is and the name it is shown (and sent) under.
class OVFileItem
{
public:
    OVFileItem() = default;
    // The name starts as the last component of the URL's path.
    explicit OVFileItem(const QUrl &url);

    const QUrl &url() const { return m_url; }
    const QString &name() const { return m_name; }
    const QString &displayName() const { return m_name; }
    void setDisplayName(const QString &name) { m_name = name; }

private:
    QUrl m_url;
    QString m_name;
};
