#pragma once

class QBackingStore;
class QSize;

// The pixels of a top-level window: the buffer its first paint draws into is as large as the
// window (4 MiB at 1280x800), and the first paint's first fill makes the system hand it over a page
// at a time, about a thousand page faults on the GUI thread. Asked for ahead, the buffer is made
// at its size from here and a worker has the system map its pages meanwhile (their contents stay
// as they are), so that the first paint finds them there. Only where the window paints into an
// image of the process that is the window's size (the raster backing stores); elsewhere, or when
// the system cannot map ahead, nothing changes. The store is the window's (QWidget::backingStore(),
// there once the window is created), the size the window's.
namespace OVWindowBuffer {

void prepareAhead(QBackingStore *store, const QSize &size);

}
