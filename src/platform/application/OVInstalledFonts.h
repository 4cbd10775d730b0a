#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One face of an installed font family.
struct OVFontFace
{
    QString family;
    // The face's own style name ("Bold Italic"); empty where the font names none.
    QString style;
    QString postScriptName;
};

// The fonts installed on the desktop, as fontconfig lists them (the library Qt's font database
// reads too, already loaded into the process; nothing is linked for it). Each face once, by its
// PostScript name; a face is listed under the first of its family names. Any thread.
namespace OVInstalledFonts {

// Listed once per process, then kept.
QList<OVFontFace> faces();
// Asks fontconfig anew.
QList<OVFontFace> listFaces();
// Every family, sorted without regard to case (by the locale's collation).
QStringList familyNames();
// The family's faces, sorted by PostScript name without regard to case.
QList<OVFontFace> facesOfFamily(const QString &family);
// The locale's case-blind order of two names (negative, 0, positive).
int compareNames(const QString &a, const QString &b);

}
