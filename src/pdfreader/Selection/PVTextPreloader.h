#pragma once

#include <QtGlobal>

class PVPageView;

// Parses a shown page's text in the background, so that text selection and smart zoom find it
// ready: only while the reader selects text or zooms smartly, for documents of at most 1000
// pages, one load per page view at a time. The reader's current page goes first, the others at
// the lowest priority, on the page views' pool of at most four workers. A page view that shows
// another page (or goes) cancels its load. Main thread.
class PVTextPreloader
{
public:
    static constexpr quint64 kMaximumPageCount = 1000;

    // Whether a load was started.
    static bool preloadTextParser(PVPageView *pageView);
    // Whether the page view's load is still under way (cleared on the main thread once done).
    static bool isLoading(const PVPageView *pageView);
    static void cancel(PVPageView *pageView);
};
