#pragma once

#include "platform/foundation/OVError.h"

#include <QImage>
#include <QIODevice>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// Draws the pages of a PDF into images. The drawing library is heavy and loads on first use, so
// it stays behind this interface: the backend is in the on-demand module, and callers
// (OVPDFDocumentRef) see only this class. When the module cannot be had nothing is drawn.
//
// Thread contract: one rasteriser is used by one thread at a time (its document serialises);
// create may be called from any thread.
class OVPDFRasterizer
{
public:
    virtual ~OVPDFRasterizer() = default;

    // Opens the PDF from the device, which the rasteriser takes over and reads at random; the
    // password (empty for none) as UTF-8. False, with the error, when the PDF cannot be opened.
    virtual bool open(std::unique_ptr<QIODevice> device, const QString &password, OVError *error) = 0;
    virtual int pageCount() const = 0;
    // The page drawn to fill size (page annotations are not drawn: the framework draws its own);
    // a null image on failure.
    virtual QImage renderPage(int pageIndex, const QSize &size) = 0;
    // Only the part clip of the page as drawn to fill fullSize, turned clockwise by extraRotation
    // degrees (0, 90, 180 or 270) beyond the page's own rotation; transparent where the page
    // paints nothing. A null image on failure. The base draws the whole page and cuts it out.
    virtual QImage renderPageArea(int pageIndex, const QSize &fullSize, const QRect &clip, int extraRotation);

    // A new rasteriser from the on-demand module; null when it gives none.
    static std::unique_ptr<OVPDFRasterizer> create();
    // Loads the drawing library if nothing else will provide the rasteriser. A worker's first
    // load waits for the main thread, so callers do this before taking any lock the main
    // thread may also wait for (the PDF global lock above all).
    static bool prepare(OVError *error = nullptr);
    // Once per process, on the first create: large freed blocks stay in the heap for the next
    // page instead of going back to the kernel (glibc only).
    static void keepPageBuffersInTheHeap();
};
