#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

// Template rendering: an image drawn only through its alpha, filled with a tint, so one icon
// serves every theme. Re-tinting an already tinted image gives the same result as tinting the
// original, so callers need not keep the original around.
namespace OVTemplateImage {

QImage tinted(const QImage &image, const QColor &tint);
QPixmap tinted(const QPixmap &pixmap, const QColor &tint);
// Every size the icon offers (or 16 to 64 points when it names none), tinted. The sizes are drawn
// when the icon is first drawn or measured, not before.
QIcon tinted(const QIcon &icon, const QColor &tint);
// One icon whose "off" state is tinted with one colour and "on" (selected) state with another.
QIcon tintedForStates(const QIcon &icon, const QColor &offTint, const QColor &onTint);

}
