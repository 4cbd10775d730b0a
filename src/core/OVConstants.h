#pragma once

#include "core/OVPathExtension.h"

#include <QString>

// Fixed file names and formats shared between the home module, the news screens and the reader.
// Each name is joined with its extension as a path extension ("newsticker" + "html").
class OVConstants
{
public:
    static QString newstickerFileName() { return QStringLiteral("newsticker"); }
    static QString newstickerFileExtension() { return QStringLiteral("html"); }
    static QString newsJsonFileName() { return QStringLiteral("news"); }
    static QString newsJsonFileExtension() { return QStringLiteral("json"); }
    static QString newsLocalJsonFileName() { return QStringLiteral("news_local"); }
    static QString newsLocalJsonFileExtension() { return QStringLiteral("json"); }
    static QString newsReadedLocalJsonFileName() { return QStringLiteral("news_readed"); }

    // The date pattern of the reader's highlights list. Calendar year ("yyyy"): the week-based
    // year would show the next year for the last days of December.
    static QString localizedHighlightsDateFormat() { return QStringLiteral("MMM dd, yyyy | HH:mm"); }

    // "name.extension"
    static QString fileName(const QString &name, const QString &extension)
    {
        return OVAddingPathExtension(name, extension);
    }
};
