#pragma once

#include <QImage>
#include <QString>

// The glyphs of the page menus' entries, drawn in code (the app ships no images): the create
// menu's kinds ("ZAZUVEda.bundle/freetext", "newcomment", "sketch", "rectangle", "ellipse", "line",
// "signature", "stamp", "newimage"), the markup kinds ("highlight", "underline", "strikeout") and
// the text alignments ("textAlignmentLeft", "textAlignmentCenter", "textAlignmentRight"). 20 × 20
// points at the screen's scale, one opaque colour on a clear ground (the menu tints them); a
// null image for an unknown name. Main thread.
class PVMenuImages
{
public:
    static QImage imageNamed(const QString &name);
};
