/*
 * Exports the stored news as a JSON document in the newsticker folder. writeNewsDocument fetches
 * the entries, documentForNews turns them into bytes in the order that shownNews sets, and the
 * file is replaced only when those bytes differ from what is on disk. The comparison works because
 * unchanged news in the same order gives the same bytes.
 */
#include "news/OVNewsPageDocument.h"

#include "core/OVDateFormatter.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

namespace {

QJsonValue ovNewsPageDate(const QDateTime &date)
{
    // A missing date is written as an empty string, whereas a missing text below becomes a JSON
    // null.
    return date.isValid() ? OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(date) : QString(QLatin1String(""));
}

QJsonValue ovNewsPageTextOrNull(const QString &text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QString OVNewsPageDocument::documentPath()
{
    return QDir(OVPathUtilities::orvantaNewstickerFolderPath()).filePath(QStringLiteral("news.json"));
}

QString OVNewsPageDocument::pagePath()
{
    return QDir(OVPathUtilities::orvantaNewstickerFolderPath()).filePath(QStringLiteral("newsticker.html"));
}

QList<OVNews *> OVNewsPageDocument::shownNews(const QList<OVNews *> &news)
{
    QList<OVNews *> shown;
    for (OVNews *item : news) {
        // An entry is dropped only when both title and content are empty; one of them is enough to
        // show it.
        if (item && (!item->title().isEmpty() || !item->content().isEmpty()))
            shown.append(item);
    }
    auto modified = [](OVNews *item) {
        OVNewsVersion *version = item->lastVersion();
        return version ? version->fileModifiedAt() : QDateTime();
    };
    // The sort is stable, so entries equal in sort order and date keep the order they came in.
    std::stable_sort(shown.begin(), shown.end(), [&](OVNews *a, OVNews *b) {
        // An unset sort order counts as 0: entries with 2, none and 1 come out as none, 1, 2.
        const qint64 left = a->sortOrder().isValid() ? a->sortOrder().toLongLong() : 0;
        const qint64 right = b->sortOrder().isValid() ? b->sortOrder().toLongLong() : 0;
        if (left != right)
            return left < right;
        const QDateTime x = modified(a), y = modified(b);
        // Dated entries go before undated ones. Settling this first keeps the comparison
        // consistent, as the last line then sees two valid dates or two invalid ones, and the
        // latter count as equal.
        if (x.isValid() != y.isValid())
            return x.isValid();
        return x.isValid() && x > y;
    });
    return shown;
}

QByteArray OVNewsPageDocument::documentForNews(const QList<OVNews *> &news)
{
    QJsonArray items;
    for (OVNews *item : shownNews(news)) {
        OVNewsVersion *newest = item->lastestVersion();
        const QString content = item->content();
        QJsonObject entry;
        entry.insert(QStringLiteral("id"), ovNewsPageTextOrNull(item->newsEntryID()));
        entry.insert(QStringLiteral("header"),
                     QJsonObject{{QStringLiteral("encoded"), false}, {QStringLiteral("content"), ovNewsPageTextOrNull(item->title())}});
        // The flag matches the form of the content: Base64 here, plain text for the header above.
        entry.insert(QStringLiteral("message"),
                     QJsonObject{{QStringLiteral("encoded"), true},
                                 {QStringLiteral("content"), content.isEmpty() ? QString(QLatin1String("")) : OVUtilities::base64FromString(content)}});
        // Three states are kept apart: true, false and, when never set, null.
        entry.insert(QStringLiteral("fixed"), item->isFixed().isValid() ? QJsonValue(item->isFixed().toBool()) : QJsonValue(QJsonValue::Null));
        entry.insert(QStringLiteral("validity"), ovNewsPageDate(item->validFrom()));
        entry.insert(QStringLiteral("expiration"), ovNewsPageDate(item->validTo()));
        entry.insert(QStringLiteral("created"), ovNewsPageDate(newest ? newest->createdAt() : QDateTime()));
        entry.insert(QStringLiteral("modified"), ovNewsPageDate(newest ? newest->fileModifiedAt() : QDateTime()));
        items.append(entry);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("news"), items}}).toJson(QJsonDocument::Indented);
}

bool OVNewsPageDocument::writeNewsDocument(OVManagedObjectContext *context, bool *changed)
{
    // Cleared before anything else, so every early return reports that nothing was written.
    if (changed)
        *changed = false;
    if (!context)
        return false;
    const QList<OVNews *> news = CoreDataHelper::allNewsInManagedObjectContext(context);
    // With no stored news the call ends here and an earlier document stays untouched.
    if (news.isEmpty())
        return false;
    const QByteArray document = documentForNews(news);
    QFile current(documentPath());
    // Comparing sizes first avoids reading a file that cannot match. A missing file has size 0 and
    // the document is never empty, so it fails this test and gets written.
    if (current.size() == document.size() && current.open(QIODevice::ReadOnly) && current.readAll() == document)
        return true;
    // Closed before the replacement, since some platforms refuse to replace a file that is open.
    current.close();
    QDir().mkpath(OVPathUtilities::orvantaNewstickerFolderPath());
    // The bytes go to a temporary file that takes the real name only on commit. A reader never
    // sees half a document, and a failed write leaves the old one in place.
    QSaveFile file(documentPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit()) {
        OVLog::error(QStringLiteral("The news page's document could not be written: %1").arg(documentPath()));
        return false;
    }
    if (changed)
        *changed = true;
    return true;
}
