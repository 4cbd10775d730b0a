#pragma once

#include <QFont>
#include <QString>

// The one place where the font names the themes use are mapped to families this desktop has.
// The themes speak of "HelveticaNeue" and "HelveticaNeue-Bold"; Debian ships neither, so both
// become Noto Sans (DejaVu Sans when Noto is missing), the bold name with bold weight.
namespace OVThemeFonts {

inline constexpr const char *regularFontName = "HelveticaNeue";
inline constexpr const char *boldFontName = "HelveticaNeue-Bold";

// The installed family that stands for a theme font name.
QString familyForName(const QString &fontName);
// The theme font of that name at a point size.
QFont fontWithName(const QString &fontName, qreal pointSize);
// The regular theme font keeping the point size of an existing font ("same size").
QFont themeFontKeepingSize(const QFont &current);
// The platform's standard text size: the application font's point size.
qreal systemFontSize();

}
