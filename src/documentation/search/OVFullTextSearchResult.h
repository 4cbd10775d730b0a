#pragma once

#include <QString>
#include <QUrl>

// One file that an in-document search found the search text in: the file's name, how many text
// nodes hold the text, the text as the user typed it and, for briefing documents, the file's URL.
// A plain value; any thread.
class OVFullTextSearchResult
{
public:
    OVFullTextSearchResult() = default;
    static OVFullTextSearchResult searchResultWithFileName(const QString &fileName, quint64 matchesCount);

    QString fileName;
    QString searchText;
    QUrl fileURL;
    quint64 matchescount = 0;

    // "Search text:<text> \n matches:<count>i \n fileName:<name>"
    QString description() const;
};
