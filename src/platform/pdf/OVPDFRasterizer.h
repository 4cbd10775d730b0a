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
// it stays behind this interface: the backend is in a module of its own,
// liborvanta_pdfdraw.so beside the library, which links the library and Qt Pdf and nothing
// heavier (the first page of a manual must not wait for the web engine and the media libraries
// of the on-demand module to map), and callers (OVPDFDocumentRef) see only this class. When the
// module cannot be had nothing is drawn.
//
// Thread contract: one rasteriser is used by one thread at a time (its document serialises);
// prepare and create may be called from any thread.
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

    // A new rasteriser from the drawing module; null when it gives none.
    static std::unique_ptr<OVPDFRasterizer> create();
    // Loads the drawing module if nothing else will provide the rasteriser, so that the first
    // page does not pay for it under the document's lock.
    static bool prepare(OVError *error = nullptr);
    // Starts loading the drawing module on a worker of its own, once, for a page that will soon
    // be drawn; prepare and create then find it loaded or wait for that load to end.
    static void prepareAhead();
    // Where the drawing module is looked for: beside the library that holds this class.
    static QString modulePath();
    // Once per process, on the first create: large freed blocks stay in the heap for the next
    // page instead of going back to the kernel (glibc only).
    static void keepPageBuffersInTheHeap();
    // Hands the heap that freed pages left back to the kernel (kept by the rule above): called
    // once the last document is closed, so its memory does not stay with the process.
    static void giveBackFreedMemory();
};
