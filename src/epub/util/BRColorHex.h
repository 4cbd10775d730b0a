#pragma once

#include <QColor>
#include <QString>

// Colours from and to hexadecimal text ("#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA") and the pale
// tint that marks the fragment read aloud. Pure; any thread.
namespace BRColorHex {

// Malformed text never fails: it gives opaque black.
QColor colorFromHexString(const QString &text);
// "#RRGGBB", or "#RRGGBBAA" with alpha; each component times 255, cut toward zero.
QString hexString(const QColor &color, bool includeAlpha);
// The same hue and alpha at saturation 0.3 and full brightness.
QColor highlightTint(const QColor &color);

}
