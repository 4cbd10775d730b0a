#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QObject;
class QWidget;

// One app-wide action of the shell's "Actions" group: brightness, favourites, settings, system
// information, bug report, when configured the help documentation, and Quit.
struct OVCustomTabGroupAction
{
    // The group shows its actions as sidebar buttons and as the rows of its own screen; the two
    // differ in the bug-report image and in when the help row is offered.
    enum class Form { Sidebar, Table };

    QString title;
    QIcon image;
    std::function<void()> handler;

    // The actions in their fixed order. The help action is offered in the sidebar while the
    // preference helpContent is a non-empty text, on the screen while it makes a URL. Screens
    // that are not part of this build open as a placeholder sheet.
    static QList<OVCustomTabGroupAction> standardActions(Form form = Form::Table);
    // The preference helpContent as a URL: nothing when it is empty or makes no URL.
    static std::optional<QUrl> helpContentURL();
    // Hands the help URL, read afresh, to the app's URL handler; nothing without one.
    static void openHelpContent();
    // A symbol drawn in the night theme's "synchronizeButtonColor" into a square of the given
    // height; it keeps that colour whatever tint the place it is shown in uses.
    static QIcon tintedSymbolImage(const QString &symbolName, int weight, int pointSize, int height);
};
