#pragma once

#include <functional>

// A lower floor that waits for a higher one to open pages, with a setter the root would fill and
// no registration beside it: the walk would never see it empty.
class Lower
{
public:
    using PageOpener = std::function<void(const QString &page)>;
    static void setPageOpener(PageOpener opener);
    // Registered: the walk sees this one.
    static void setCloser(std::function<void()> closer);
};
