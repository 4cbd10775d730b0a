/*
 * Gives a search result its keyed access, its equality and its hash. propertyKeysInFormat() names
 * the keys that apply to a format, and valueForKey() and setValueForKey() translate between those
 * keys and the fields, with ranges travelling as small maps of location and length.
 */
#include "pdf/Search/PVSearchResult.h"

#include <QVariantMap>

#include <mutex>

namespace {

QVariantMap pvSearchResultRangeValue(const PVSearchResult::Range &range)
{
    return {{QStringLiteral("location"), range.location}, {QStringLiteral("length"), range.length}};
}

// A value that is not a map, or a map that lacks a key, gives 0 for the numbers it does not hold.
PVSearchResult::Range pvSearchResultRangeFromValue(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    return {map.value(QStringLiteral("location")).toULongLong(), map.value(QStringLiteral("length")).toULongLong()};
}

} // namespace

PVSearchResult::PVSearchResult()
{
    registerModelClass();
}

void PVSearchResult::registerModelClass()
{
    // Each constructor call comes through here, possibly on several search threads at once; the
    // flag lets one of them register while the others wait.
    static std::once_flag once;
    std::call_once(once, [] { PVRegisterModelClass<PVSearchResult>(QStringLiteral("PVSearchResult")); });
}

QStringList PVSearchResult::propertyKeysInFormat(const QString &format) const
{
    QStringList keys{QStringLiteral("pageIndex"), QStringLiteral("previewText"), QStringLiteral("selection"),
                     QStringLiteral("range"), QStringLiteral("rangeInPreviewText")};
    // Archives and the clipboard carry neither the live document nor the screen's cached title.
    if (format.isEmpty())
        keys << QStringLiteral("document") << QStringLiteral("cachedOutlineTitle");
    return keys;
}

QVariant PVSearchResult::valueForKey(const QString &key) const
{
    if (key == QLatin1String("pageIndex"))
        return pageIndex;
    if (key == QLatin1String("previewText"))
        return previewText;
    if (key == QLatin1String("selection"))
        return selection ? QVariant::fromValue(selection->content()) : nullMarker();
    if (key == QLatin1String("range"))
        return pvSearchResultRangeValue(range);
    if (key == QLatin1String("rangeInPreviewText"))
        return pvSearchResultRangeValue(rangeInPreviewText);
    // The pointer leaves as a plain number, which identifies the document but does not keep it
    // alive.
    if (key == QLatin1String("document"))
        return document ? QVariant::fromValue(quintptr(document)) : nullMarker();
    if (key == QLatin1String("cachedOutlineTitle"))
        return cachedOutlineTitle;
    return {};
}

void PVSearchResult::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("pageIndex"))
        pageIndex = value.toULongLong();
    else if (key == QLatin1String("previewText"))
        previewText = value.toString();
    else if (key == QLatin1String("range"))
        range = pvSearchResultRangeFromValue(value);
    else if (key == QLatin1String("rangeInPreviewText"))
        rangeInPreviewText = pvSearchResultRangeFromValue(value);
    else if (key == QLatin1String("cachedOutlineTitle"))
        cachedOutlineTitle = value.toString();
}

bool PVSearchResult::isEqualToSearchResult(const PVSearchResult &other) const
{
    return pageIndex == other.pageIndex && range == other.range && document == other.document;
}

// Built from fields that equality compares, so equal results hash alike; the document is left out,
// so the same place in two documents collides and equality must decide. Page 2, location 10,
// length 4 gives 2 + 124 + 9610 = 9736.
quint64 PVSearchResult::searchResultHash() const
{
    return pageIndex + 31 * range.length + 961 * range.location;
}
