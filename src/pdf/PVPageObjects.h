#pragma once

#include "pdf/TextParser/PVGlyph.h"
#include "pdf/TextParser/PVImageInfo.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class PVAnnotation;

// The answer of PVDocument::objectsAtPDFRect: one list per kind asked for (present, maybe
// empty, exactly when asked for), and the text of the glyphs found when text was asked for.
struct PVPageObjects
{
    std::optional<PVGlyphList> glyphs;
    std::optional<QString> text;
    std::optional<QList<PVWordRef>> words;
    std::optional<QList<PVTextBlockRef>> textBlocks;
    std::optional<QList<std::shared_ptr<PVAnnotation>>> annotations;
    std::optional<QList<PVImageInfo>> images;
};
