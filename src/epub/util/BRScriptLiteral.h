#pragma once

#include <QString>

// Page script calls are joined from pieces; a value from a book or the reader goes in as a
// string literal of the script's own grammar, so that no quote, backslash or line break in it
// can end the literal and change the call.
namespace BRScriptLiteral {

// 'value', with ', ", \, line breaks and the two script line separators escaped.
QString singleQuoted(const QString &value);

}
