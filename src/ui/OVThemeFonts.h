#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The one place where the font names the themes use are mapped to families this desktop has,
// and where sizes are set. The themes speak of "HelveticaNeue" and "HelveticaNeue-Bold"; Debian
// ships neither, so both become Noto Sans (DejaVu Sans when Noto is missing), the bold name with
// bold weight. One tablet point is one device-independent pixel: a size given in points is set
// as a pixel size, so text is as large on a cockpit screen as on the tablet the sizes were
// chosen for, whatever the screen's dots per inch.
namespace OVThemeFonts {

inline constexpr const char *regularFontName = "HelveticaNeue";
inline constexpr const char *boldFontName = "HelveticaNeue-Bold";
// The body text size where the screens use the platform's standard size.
inline constexpr int systemPixelSize = 17;

// The family every theme font name stands for.
inline constexpr const char *themeFamily = "Noto Sans";

// The families that stand for a theme font name: the theme family alone (naming the font asks
// nothing of the font configuration, which a worker reads while the first widgets are made).
QStringList familiesForName(const QString &fontName);
// Where the theme family is not installed, DejaVu Sans and then the desktop's sans serif stand in
// for it. Said once the font configuration is read and before the first text is laid out.
void configureFamilySubstitutes();
// The theme font of that name at a size in points (set as pixels).
QFont fontWithName(const QString &fontName, qreal pointSize);
// The regular theme font keeping the size of an existing font ("same size").
QFont themeFontKeepingSize(const QFont &current);
// The platform's standard text size: the body text size.
qreal systemFontSize();
// The size of a font in device-independent pixels, whether it was set in pixels or in points.
qreal pixelSizeOf(const QFont &font);
// The font made larger or smaller by a factor, as a pixel size.
QFont scaledFont(const QFont &font, qreal factor);
// The application's default font: the regular theme family at the body text size.
void configureApplicationFont();

}
