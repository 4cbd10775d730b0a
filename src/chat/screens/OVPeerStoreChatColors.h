#pragma once

#include <QColor>
#include <QString>

class OVUITheme;

// The theme colours the chat screens use. A theme that lacks one gives its text colour (for
// colours drawn on the background) or its background colour (for colours drawn behind content)
// instead of an invalid colour.
namespace OVPeerStoreChatColors {

enum class Fallback { Text, Background };

QColor color(const OVUITheme *theme, const QString &name, Fallback fallback);
// A colour of the current theme.
QColor current(const QString &name, Fallback fallback);
// The chat's accent colour: the night theme's "synchronizeButtonColor", whatever theme is in force.
QColor accent();

}
