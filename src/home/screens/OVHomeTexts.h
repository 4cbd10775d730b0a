#pragma once

#include "core/OVLocalized.h"

#include <QString>
#include <QStringList>

// The home tab's composite texts: a localised format ("%@: %@", "%@: %lld", "%@: %ld") whose
// placeholders take the values in order. The values are put in as they are, so a value that
// holds a placeholder itself stays text.
namespace OVHomeTexts {

inline QString format(const char *key, const QStringList &values)
{
    const QString format = OVLocalizedString(key);
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) != QLatin1Char('%') || i + 1 >= format.size()) {
            result += format.at(i);
            continue;
        }
        qsizetype end = i + 1;
        while (end < format.size() && format.at(end) == QLatin1Char('l'))
            ++end;
        if (end < format.size() && (format.at(end) == QLatin1Char('@') || format.at(end) == QLatin1Char('d'))) {
            result += next < values.size() ? values.at(next) : QString();
            ++next;
            i = end;
            continue;
        }
        result += format.at(i);
    }
    return result;
}

// "%@: %@" of the localised word and the value.
inline QString wordAndValue(const char *word, const QString &value)
{
    return format("%@: %@", {OVLocalizedString(word), value});
}

}
