#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>

// What one row of the new-content sheet shows: an icon in a square frame (none: the texts start
// the row), a first line in 16 points and further lines in 13.
struct OVNewContentRowContent
{
    QIcon icon;
    int iconFrame = 48;
    // Drawn stretched to the frame (the briefing icon) rather than at its own size.
    bool iconStretched = false;
    QStringList lines;
};
