#pragma once

#include <QString>
#include <optional>

// The reader's font families and text sizes, stored in the settings as raw values; each maps to
// the class the chapter pages' style sheet knows.
enum class BookReaderFont : int { andada = 0, lato = 1, lora = 2, raleway = 3 };
enum class BookReaderFontSize : int { xs = 0, s = 1, m = 2, l = 3, xl = 4 };

namespace BookReaderFonts {
// Nothing for a raw value outside 0 to 3 (fonts) or 0 to 4 (sizes).
std::optional<BookReaderFont> fontFromRawValue(qint64 raw);
std::optional<BookReaderFontSize> sizeFromRawValue(qint64 raw);
// "andada", "lato", "lora", "raleway".
QString cssClass(BookReaderFont font);
// "Andada", "Lato", "Lora", "Raleway".
QString menuTitle(BookReaderFont font);
// "textSizeOne" to "textSizeFive".
QString cssClass(BookReaderFontSize size);
}
