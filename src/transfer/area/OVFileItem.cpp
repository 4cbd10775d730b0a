/*
 * Takes a file's size and dates once, when the item is made, and works out the name and extension
 * from the URL on each call, so these two are there even for a file that could not be read.
 */
#include "transfer/area/OVFileItem.h"

#include <QFileInfo>

OVFileItem::OVFileItem(const QUrl &url) : OVFileItem(QFileInfo(url.toLocalFile()))
{
    // The delegated constructor has stored a URL rebuilt from the absolute path; the caller's own
    // spelling replaces it.
    m_url = url;
}

OVFileItem::OVFileItem(const QFileInfo &info) : m_url(QUrl::fromLocalFile(info.absoluteFilePath()))
{
    if (!info.exists() || !info.isReadable())
        return;
    Attributes attributes;
    attributes.size = info.size();
    // Some file systems record no birth time. The metadata change time then stands in, and it can
    // be later than the real creation.
    attributes.creationDate = info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
    attributes.modificationDate = info.lastModified();
    m_attributes = attributes;
}

QString OVFileItem::name() const
{
    const QString path = m_url.path();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString OVFileItem::type() const
{
    const QString fileName = name();
    // The last dot counts: "a.tar.gz" gives "gz".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot alone names a hidden file, not an extension.
    return dot <= 0 ? QString() : fileName.mid(dot + 1);
}

QString OVFileItem::description() const
{
    return QStringLiteral("{\nurl:%1\nname:%2\nsize:%3\ncreationDate:%4\nmodificationDate:%5\ntype:%6\n}\n")
        .arg(m_url.toString(), name(), QString::number(size()), creationDate().toString(Qt::ISODate),
             modificationDate().toString(Qt::ISODate), type());
}

QVariant OVFileItem::valueForKey(const QString &key) const
{
    if (key == QLatin1String("name"))
        return name();
    if (key == QLatin1String("size"))
        return size();
    if (key == QLatin1String("type"))
        return type();
    if (key == QLatin1String("creationDate"))
        return creationDate();
    if (key == QLatin1String("modificationDate"))
        return modificationDate();
    return {};
}
