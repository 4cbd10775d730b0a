/*
 * Turns stored raw numbers into fonts and sizes, and those into style sheet classes and menu
 * titles, by using the enum value as an index into fixed tables.
 */
#include "epub/reader/BookReaderFont.h"

#include <array>

namespace {

// The order of these tables must follow the enums' raw values: lora is 2 and so finds "lora" and
// "Lora".
constexpr std::array<const char *, 4> bookReaderFontClasses = {"andada", "lato", "lora", "raleway"};
constexpr std::array<const char *, 4> bookReaderFontTitles = {"Andada", "Lato", "Lora", "Raleway"};
constexpr std::array<const char *, 5> bookReaderSizeClasses = {"textSizeOne", "textSizeTwo", "textSizeThree",
                                                               "textSizeFour", "textSizeFive"};

}

std::optional<BookReaderFont> BookReaderFonts::fontFromRawValue(qint64 raw)
{
    // The table's size is the limit, cast to signed so that both comparisons treat negative
    // numbers correctly.
    if (raw < 0 || raw >= qint64(bookReaderFontClasses.size()))
        return std::nullopt;
    return static_cast<BookReaderFont>(raw);
}

std::optional<BookReaderFontSize> BookReaderFonts::sizeFromRawValue(qint64 raw)
{
    if (raw < 0 || raw >= qint64(bookReaderSizeClasses.size()))
        return std::nullopt;
    return static_cast<BookReaderFontSize>(raw);
}

QString BookReaderFonts::cssClass(BookReaderFont font)
{
    return QLatin1String(bookReaderFontClasses[size_t(font)]);
}

QString BookReaderFonts::menuTitle(BookReaderFont font)
{
    return QLatin1String(bookReaderFontTitles[size_t(font)]);
}

QString BookReaderFonts::cssClass(BookReaderFontSize size)
{
    return QLatin1String(bookReaderSizeClasses[size_t(size)]);
}
