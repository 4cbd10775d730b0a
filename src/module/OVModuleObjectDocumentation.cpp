/*
 * Turns a link's query values into the optional fields of a document request, keeping "not given"
 * apart from "given but empty".
 */
#include "module/OVModuleObjectDocumentation.h"

#include <QVariantMap>

std::optional<int> OVModuleObjectDocumentation::pageFromLinkValue(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const int page = value.toString().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    // "5" gives 4 and "1" gives 0; 0 and negative numbers pass unchanged.
    return page > 0 ? page - 1 : page;
}

OVModuleObjectDocumentation::Fields OVModuleObjectDocumentation::fieldsFromQueryDictionary(const QVariantMap &query,
                                                                                           bool withChapter)
{
    auto text = [&query](const char *key) -> std::optional<QString> {
        // An absent key gives none, a key without text an empty text. The lookup is
        // case-sensitive, so the dictionary's keys must be lower-case.
        const auto it = query.constFind(QLatin1String(key));
        if (it == query.constEnd())
            return std::nullopt;
        return it->toString();
    };
    Fields fields;
    fields.searchText = text("searchtext");
    fields.page = pageFromLinkValue(query.value(QStringLiteral("page")));
    if (withChapter) {
        fields.chapterName = text("chaptername");
        fields.chapterId = text("chapterid");
        fields.chapterFileName = text("chapterfile");
    }
    return fields;
}
