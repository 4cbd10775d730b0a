// What the ePub reader makes of the layout values it reads back from a book's stored settings,
// which a damaged or edited settings file can set to any number: the first eight bytes are the
// stored scroll direction, the next eight the stored media-overlay style. A value the reader
// does not know must give no direction (the reader then takes its default); a known one must
// give a page style and a collection layout that agree.
#include "support/FuzzSupport.h"

#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

qint64 storedValue(const uint8_t *data, size_t size)
{
    qint64 value = 0;
    std::memcpy(&value, data, std::min(size, sizeof value));
    return value;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const qint64 direction = storedValue(data, size);
    const std::optional<BookReaderScrollDirection> known = BookReaderScrollDirections::fromRawValue(direction);
    if (known.has_value() != (direction >= 0 && direction <= 3))
        std::abort();
    if (known) {
        const QString overflow = BookReaderScrollDirections::pageOverflow(*known);
        const bool paged = BookReaderScrollDirections::pagingEnabled(*known);
        if (overflow.isEmpty() || (paged && !BookReaderScrollDirections::collectionScrollsHorizontally(*known)))
            std::abort();
    }
    if (size > sizeof(qint64))
        MediaOverlayStyles::fromRawValue(storedValue(data + sizeof(qint64), size - sizeof(qint64)));
    return 0;
}
