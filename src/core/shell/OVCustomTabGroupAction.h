#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <functional>

class QObject;

// One app-wide action of the shell's "Actions" group: brightness, favourites, settings, system
// information, bug report and, when configured, the help documentation.
struct OVCustomTabGroupAction
{
    QString title;
    QIcon image;
    std::function<void()> handler;

    // The actions in their fixed order; the help action only while the preference helpContent
    // makes a URL. Screens that are not part of this build open as a placeholder sheet.
    static QList<OVCustomTabGroupAction> standardActions();
    // The help URL, read afresh; nothing when the preference is empty or no URL.
    static void openHelpContent();
};
