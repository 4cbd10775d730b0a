#pragma once

#include <QString>
#include <QStringList>

// Orders version texts such as "1.2.10" and "1.2b": digit runs compare as numbers, letter runs
// as text, and any separator ("." "-" blank, punctuation) equals any other. A letter suffix marks
// a pre-release: "1.2b" orders before "1.2".
class OVVersionComparison
{
public:
    enum class PartKind { Number = 0, Text = 1, Separator = 2 };

    // The kind of the part's first character (Text for the empty part).
    static PartKind typeOfCharacter(const QString &part);
    // Maximal runs of digits and of letters; every separator is a part of its own.
    static QStringList splitVersionString(const QString &text);
    // -1 when version orders before toVersion, 0 when equal, 1 when after.
    static int compareVersion(const QString &version, const QString &toVersion);
};
