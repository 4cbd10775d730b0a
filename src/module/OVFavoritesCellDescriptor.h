#pragma once

#include <QImage>
#include <QString>

// What a module's favourites handler shows for one row of the favourites and history lists.
// Empty and disabled until the handler fills it in.
struct OVFavoritesCellDescriptor
{
    QString title;
    QImage icon;
    QImage lastOpenedImage;
    QString lastOpenedText;
    QImage revisionImage;
    QString revisionText;
    bool enabled = false;
};
