#pragma once

#include <QIcon>
#include <QString>

// What a bar item is made from: its title and its image.
struct OVBarButtonDescriptor
{
    QString title;
    QIcon image;
};
