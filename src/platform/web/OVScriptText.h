#pragma once

#include <QString>

// Values placed into page scripts: a text goes in as the body of a script string literal with
// backslash, both quotes, CR, LF, U+2028 and U+2029 escaped, so that nothing in it can end the
// literal and change the call. Pure; any thread.
namespace OVScriptText {

QString escaped(const QString &text);
// 'text', escaped.
QString singleQuoted(const QString &text);

}
