#pragma once

#include <QtGlobal>

// The reader's modes. Their numbers are those the reader has always used (0, 1, ...), so that a
// number from elsewhere (a log line, a table) still means the same mode: convert once, where it
// comes in or goes out, with static_cast.

// How many pages sit side by side: one; two always; two in landscape, when the first page is
// upright (a tablet's default).
enum class PVPageMode : qint64 { Single = 0, Double = 1, DoubleInLandscape = 2 };

// Where a page view takes its picture from before its render: a picture in memory of the frame's
// size, else a small one read from the disk at once, then the frame's from the disk in the
// background (ThumbnailThenFull); memory, then the disk in the background (FullAsynchronous);
// memory, then the frame's from the disk at once, with far page jumps not animated
// (FullSynchronous); only the small one from the disk (ThumbnailOnly); none (RenderOnly); memory
// only (MemoryOnly).
enum class PVRenderingMode : qint64 {
    ThumbnailThenFull = 0,
    FullAsynchronous = 1,
    FullSynchronous = 2,
    ThumbnailOnly = 3,
    RenderOnly = 4,
    MemoryOnly = 5
};

// The pages, or the grid of their thumbnails.
enum class PVViewMode : qint64 { Document = 0, Thumbnails = 1 };

// When the bars over the pages show: always; by taps and on the first and last page; by taps
// only; never.
enum class PVHUDViewMode : qint64 { Always = 0, Automatic = 1, ByTaps = 2, Never = 3 };

// The bar at the bottom: none, the scrobble bar, the strip of thumbnails.
enum class PVThumbnailBarMode : qint64 { None = 0, ScrobbleBar = 1, Thumbnails = 2 };

// Which way the pages follow each other: side by side, or one below the other (a stored number
// other than 0 reads as vertical).
enum class PVScrollDirection : qint64 { Horizontal = 0, Vertical = 1 };

// What a press on a link to the web does: nothing; ask before leaving the app; open it with the
// desktop; open it in the built-in web view.
enum class PVLinkAction : qint64 { DoNothing = 0, Ask = 1, OpenWithSystem = 2, OpenInApp = 3 };

// How the bars over the pages come and go: at once; fading; sliding in and out.
enum class PVHUDViewAnimation : qint64 { None = 0, Fade = 1, Slide = 2 };

// How one page gives way to the next: paging, one page or pair per scroll page; a continuous
// scroll; a page curl (a stored number outside these reads as paging).
enum class PVPageTransition : qint64 { PageScroll = 0, ContinuousScroll = 1, PageCurl = 2 };
