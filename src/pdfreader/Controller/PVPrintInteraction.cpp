/*
 * Printing goes in two passes: the first opens every item and adds up the page counts, the second
 * walks the same documents with one running page number and paints those inside the requested
 * range. The range is settled between the passes, because it can only be clamped once the total is
 * known. One painter stays open on the device for the whole job, and each way out after it has
 * begun ends it first.
 */
#include "pdfreader/Controller/PVPrintInteraction.h"

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVOnDemandModule.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <vector>

namespace {

// A local file wins over bytes when an item has both. Null means the item has neither, and
// printItems reports that as it does a document that fails to open.
std::unique_ptr<PVDocument> printRendererOpen(const PVPrintItem &item)
{
    if (item.fileURL.isLocalFile())
        return PVDocument::documentWithURL(item.fileURL);
    if (!item.data.isEmpty())
        return PVDocument::documentWithData(item.data);
    return nullptr;
}

} // namespace

int PVPrintRenderer::printItems(QPagedPaintDevice &device, const QList<PVPrintItem> &items, int fromPage, int toPage,
                                const Progress &progress, OVError *error)
{
    // All documents are open before the painter begins, so one bad item fails the job before a
    // single page is drawn.
    std::vector<std::unique_ptr<PVDocument>> documents;
    int total = 0;
    for (const PVPrintItem &item : items) {
        std::unique_ptr<PVDocument> document = printRendererOpen(item);
        if (!document || !document->isValid()) {
            PVError(810, QStringLiteral("Cannot open %1 for printing").arg(item.fileURL.toDisplayString()), error);
            return -1;
        }
        total += int(document->pageCount());
        documents.push_back(std::move(document));
    }
    // With items of 3 and 4 pages, a range of 3 to 5 gives first 3, last 5 and count 3: the last
    // page of the first item and two of the second. A range from 9 gives 7 - 9 + 1 = -1, clamped
    // to 0, and no job is started.
    const int first = fromPage > 0 ? fromPage : 1;
    const int last = toPage > 0 ? std::min(toPage, total) : total;
    const int count = std::max(0, last - first + 1);
    if (count == 0)
        return 0;

    QPainter painter;
    if (!painter.begin(&device)) {
        PVError(800, QStringLiteral("The printer refused the job"), error);
        return -1;
    }
    const quint64 everythingButLinks = PVAnnotationTypeAll & ~quint64(PVAnnotationTypeLink);
    int number = 0;
    int drawn = 0;
    for (const std::unique_ptr<PVDocument> &document : documents) {
        for (quint64 page = 0; page < document->pageCount(); ++page) {
            ++number;
            if (number < first || number > last)
                continue;
            // Stopping is no error: the pages finished so far stay in the job and their number is
            // returned.
            if (progress && !progress(drawn, count)) {
                painter.end();
                return drawn;
            }
            // The device already stands on its first page when painting begins, so a new one is
            // asked for only between drawn pages.
            if (drawn > 0 && !device.newPage()) {
                painter.end();
                PVError(800, QStringLiteral("The printer refused a new page"), error);
                return -1;
            }
            // The page upright (its own turn applied) fitted into the printable area, centred.
            const std::shared_ptr<const PVPageInfo> info = document->pageInfoForPage(page);
            const QRectF pageRect = info ? info->rotatedPageRect() : document->rectBoxForPage(page);
            const QRectF area(0, 0, device.width(), device.height());
            if (pageRect.width() <= 0 || pageRect.height() <= 0)
                continue;
            // The smaller ratio keeps the whole page visible. A 600 x 800 page on a 1200 x 1200
            // area gets min(2, 1.5) = 1.5, so it is drawn 900 x 1200 and moved 150 to the right.
            const double scale = std::min(area.width() / pageRect.width(), area.height() / pageRect.height());
            const QSizeF size(pageRect.width() * scale, pageRect.height() * scale);
            painter.save();
            painter.translate((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
            document->renderPage(page, painter, size, QRectF(), document->annotationsForPage(page, everythingButLinks), {});
            painter.restore();
            ++drawn;
        }
    }
    painter.end();
    return drawn;
}

std::unique_ptr<PVPrintInteraction> PVPrintInteraction::create(OVError *error)
{
    return OVOnDemandModule::create<PVPrintInteraction>(error);
}
