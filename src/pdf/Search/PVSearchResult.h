#pragma once

#include "pdf/Helper/PVModel.h"
#include "pdf/TextParser/PVGlyph.h"

#include <QString>

#include <memory>

class PVDocument;

// One match of a text search: the page, the match's range in the page text, a preview snippet
// with the match's range in it, and the matched glyphs for highlighting. Two results are equal
// when they are on the same page of the same document object with the same range. Made on the
// search's thread and then only read; the document is not owned and must outlive its results.
class PVSearchResult : public PVModel
{
public:
    struct Range
    {
        quint64 location = 0;
        quint64 length = 0;
        bool operator==(const Range &) const = default;
    };

    PVSearchResult();
    static void registerModelClass();

    QString className() const override { return QStringLiteral("PVSearchResult"); }
    QStringList propertyKeysInFormat(const QString &format) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    bool isEqualToSearchResult(const PVSearchResult &other) const;
    quint64 searchResultHash() const;

    quint64 pageIndex = 0;
    QString previewText;
    std::shared_ptr<PVTextBlock> selection;
    // Filled by the search screen with the outline title of the page; the search leaves it empty.
    QString cachedOutlineTitle;
    PVDocument *document = nullptr;
    Range range;
    Range rangeInPreviewText;
};

using PVSearchResultRef = std::shared_ptr<PVSearchResult>;
