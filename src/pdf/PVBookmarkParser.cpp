#include "pdf/PVBookmarkParser.h"

#include "platform/foundation/OVError.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFile>

namespace {
const int kBookmarkModelVersion = 1;
}

PVBookmarkParser::PVBookmarkParser(QString dataDirectory) : m_dataDirectory(std::move(dataDirectory)) {}

QString PVBookmarkParser::bookmarkPath() const
{
    if (m_dataDirectory.isEmpty())
        return {};
    return QDir(m_dataDirectory).filePath(QStringLiteral("bookmarks.zazuveda"));
}

QList<PVBookmark> PVBookmarkParser::bookmarks()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_loaded) {
        m_bookmarks = loadBookmarksWithError().value_or(QList<PVBookmark>());
        m_loaded = true;
    }
    return m_bookmarks;
}

void PVBookmarkParser::setBookmarks(const QList<PVBookmark> &bookmarks)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bookmarks = bookmarks;
        m_loaded = true;
    }
    saveBookmarksWithError();
}

bool PVBookmarkParser::saveBookmarksWithError(OVError *error)
{
    const QString path = bookmarkPath();
    if (path.isEmpty())
        return true;
    QList<PVBookmark> list;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        list = m_bookmarks;
    }
    if (list.isEmpty()) {
        QFile::remove(path);
        return true;
    }
    QVariantList items;
    for (const PVBookmark &bookmark : list) {
        QVariantMap action{{QStringLiteral("type"), QStringLiteral("GoTo")}, {QStringLiteral("pageIndex"), QVariant::fromValue<qint64>(qint64(bookmark.page()))}};
        QVariantMap representation{{QStringLiteral("action"), action}};
        if (!bookmark.name().isEmpty())
            representation.insert(QStringLiteral("name"), bookmark.name());
        items.append(QVariantMap{{QStringLiteral("externalRepresentation"), representation},
                                 {QStringLiteral("PVModelVersion"), kBookmarkModelVersion}});
    }
    const QVariantMap root{{QStringLiteral("root"), items}};
    if (!OVPropertyList::writeFile(root, path, OVPropertyList::Format::Binary)) {
        OVLog::warning(QStringLiteral("Failed to write bookmarks to %1").arg(path));
        return OVError::fail(error, OVError(OVError::appDomain(), 450, QStringLiteral("Failed to save bookmarks"), path));
    }
    return true;
}

std::optional<QList<PVBookmark>> PVBookmarkParser::loadBookmarksWithError(OVError *error) const
{
    const QString path = bookmarkPath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    OVError readError;
    const std::optional<QVariant> root = OVPropertyList::read(file.readAll(), &readError);
    const QVariant items = root ? root->toMap().value(QStringLiteral("root")) : QVariant();
    if (items.typeId() != QMetaType::QVariantList) {
        OVError::fail(error, OVError(OVError::appDomain(), 450, QStringLiteral("Bookmarks are not of type NSArray"), path));
        return std::nullopt;
    }
    QList<PVBookmark> out;
    for (const QVariant &item : items.toList()) {
        const QVariantMap representation = item.toMap().value(QStringLiteral("externalRepresentation")).toMap();
        const QVariantMap action = representation.value(QStringLiteral("action")).toMap();
        out.append(PVBookmark(action.value(QStringLiteral("pageIndex")).toULongLong(), representation.value(QStringLiteral("name")).toString()));
    }
    return out;
}
