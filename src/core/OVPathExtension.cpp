/*
 * Text-only helper that trims trailing slashes, then appends the dot and extension, with a
 * fallback to plain joining.
 */
#include "core/OVPathExtension.h"

QString OVAddingPathExtension(const QString &path, const QString &extension)
{
    QString trimmed = path;
    // Stopping at one character keeps "/" from becoming empty: "///" ends as "/" and takes the
    // plain joining below.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed.isEmpty() || trimmed == QLatin1String("/") || extension.contains(QLatin1Char('/')))
        return path + QLatin1Char('.') + extension;
    return trimmed + QLatin1Char('.') + extension;
}
