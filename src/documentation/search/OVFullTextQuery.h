#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <QStringList>

// Builds the FTS match expressions of the two full-text searches from a user's search text.
//
// The text is never read as query syntax: it is cut into terms the way the index's tokenizer cuts
// stored text (runs of ASCII letters and digits and of characters beyond ASCII; everything else
// separates), and the terms are put into one quoted phrase whose last term may be the beginning of
// a word. Quotation marks, parentheses, "*", "-", "NEAR", "OR" and "column:" prefixes in the text
// therefore add no operator and widen nothing. The search of one kind matches the same phrase
// against the content and metadata columns (OVIndexDatabase::matchingIdsOfKind). A text without any term gives an empty expression,
// which callers treat as "finds nothing".
class OVFullTextQuery
{
public:
    OVFullTextQuery() = delete;

    static QStringList terms(const QString &searchText);
    // "t1 t2*" as one quoted phrase (a '"' inside a term is doubled).
    static QString prefixPhrase(const QString &searchText);
    // The documentation search over every column.
    static QString documentationExpression(const QString &searchText);

    static constexpr int ErrorSearchTextTooLong = 1;
    // Whether a search may take the text: one longer than the setting's limit
    // (OVPreferences::fullTextSearchMaximumLength) is refused with a message that says so, before
    // it reaches the index, where a phrase of that many terms would hold every other search up.
    static bool acceptsSearchText(const QString &searchText, OVError *error = nullptr);
};
