// New PDFs whose pages stand upright: each source page becomes a form XObject placed on a page of
// its turned size, so its text and vectors stay as they are; an overlay PDF drawn by the caller
// (annotations flattened) is laid over it, and links, named destinations, /Info and AES-256
// encryption are added here.
#include "platform/pdf/qpdf/OVQpdfBackend.h"

#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/qpdf/OVPDFDocumentCore_p.h"

#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

// The failures of writeUprightPages all end here, so they share one domain and code and differ
// only in text. The result of OVError::fail is passed on, which lets a caller report and return in
// one statement.
bool ovQpdfUprightFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(QStringLiteral("OVPDFDocumentRef"), OVPDFDocumentRef::kErrorCannotWritePages,
                                        QStringLiteral("Cannot write PDF"), text));
}

// Takes the box of a page shown turned clockwise by rotation onto (0, 0, width, height) upright.
QPDFMatrix ovQpdfUprightMatrix(const QRectF &box, int rotation, double *width, double *height)
{
    const double w = box.width();
    const double h = box.height();
    const double x = box.x();
    const double y = box.y();
    // Take a box at (10, 20), 100 wide and 200 high, with rotation 90: x' = y - 20 and y' = 110 -
    // x, so (10, 20) lands on (0, 100) and (110, 220) on (200, 0), filling a page 200 by 100. Only
    // 90, 180 and 270 turn; any other value, -90 and 450 included, just shifts the box to the
    // origin, so the rotation must arrive normalized.
    switch (rotation) {
    case 90:
        *width = h;
        *height = w;
        return QPDFMatrix(0, -1, 1, 0, -y, w + x);
    case 180:
        *width = w;
        *height = h;
        return QPDFMatrix(-1, 0, 0, -1, w + x, h + y);
    case 270:
        *width = h;
        *height = w;
        return QPDFMatrix(0, 1, -1, 0, h + y, -x);
    default:
        *width = w;
        *height = h;
        return QPDFMatrix(1, 0, 0, 1, -x, -y);
    }
}

QPDFObjectHandle ovQpdfUprightRectangle(double llx, double lly, double urx, double ury)
{
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(llx, lly, urx, ury));
}

// Builds a link annotation in the new page's space. It takes the same matrix that places the page
// content, so the clickable area stays over the text it belongs to.
QPDFObjectHandle ovQpdfUprightLink(QPDF &output, const QPDFMatrix &matrix, const OVPDFPageLink &link)
{
    // The rectangle is in PDF space, where y grows upwards, so top() is the smaller y and serves
    // as the lower edge. Normalizing first guarantees that order.
    const QRectF rect = link.rect.normalized();
    // The result encloses the turned corners and so keeps its lower left below its upper right.
    // With rotation 90 and the box (10, 20, 100, 200), a link from (20, 30) to (60, 40) becomes
    // (10, 50) to (20, 90).
    const QPDFObjectHandle::Rectangle mapped =
        matrix.transformRectangle(QPDFObjectHandle::Rectangle(rect.left(), rect.top(), rect.right(), rect.bottom()));
    QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
    annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
    annotation.replaceKey("/Rect", ovQpdfUprightRectangle(mapped.llx, mapped.lly, mapped.urx, mapped.ury));
    // A border of width 0 keeps viewers from drawing a frame around the link.
    annotation.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 0]"));
    // A URL wins over a destination. The destination is written as UTF-8 bytes, just as
    // writeUprightPages writes the keys of its name tree, so the two match byte for byte.
    if (!link.url.isEmpty()) {
        QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
        action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
        action.replaceKey("/URI", QPDFObjectHandle::newString(link.url.toEncoded().toStdString()));
        annotation.replaceKey("/A", action);
    } else {
        annotation.replaceKey("/Dest", QPDFObjectHandle::newString(link.destination.toStdString()));
    }
    return output.makeIndirectObject(annotation);
}

} // namespace

// givenCores and pages run in parallel: entry i of one belongs to entry i of the other, and a
// document may appear many times. With a destination path the result goes to that file and data is
// left untouched; with an empty path it goes into data.
bool OVQpdfBackend::writeUprightPages(const QList<const OVPDFDocumentCore *> &givenCores,
                                      const QList<OVPDFUprightPage> &pages, const OVPDFWriteSettings &settings,
                                      const QString &destinationPath, QByteArray *data,
                                      const std::function<void(qsizetype)> &pageStarted, OVError *error)
{
    if (givenCores.size() != pages.size())
        return ovQpdfUprightFail(error, QStringLiteral("every page needs its document"));
    if (destinationPath.isEmpty() && !data)
        return ovQpdfUprightFail(error, QStringLiteral("no place to write to"));
    // The copied pages read their streams from the sources while the file is written, so every
    // source stays locked until then; locks are taken in one order so two writers cannot deadlock.
    std::vector<const OVPDFDocumentCore *> cores;
    // Null and closed documents are refused here because the locking below dereferences each
    // pointer.
    for (const OVPDFDocumentCore *core : givenCores) {
        if (!core || !core->qpdf)
            return ovQpdfUprightFail(error, QStringLiteral("a document is not open"));
        cores.push_back(core);
    }
    // unique() drops only neighbouring duplicates, so it depends on the sort: A, B, A becomes A,
    // A, B and then A, B, one lock for each document.
    std::sort(cores.begin(), cores.end());
    cores.erase(std::unique(cores.begin(), cores.end()), cores.end());
    std::vector<std::unique_lock<std::recursive_mutex>> locks;
    for (const OVPDFDocumentCore *core : cores)
        locks.emplace_back(core->mutex);

    // An empty partial name marks output to memory for the rest of the function. Otherwise the
    // file is built beside its destination, so the final rename stays within one directory.
    const QString partial = destinationPath.isEmpty() ? QString() : destinationPath + QStringLiteral(".part");
    try {
        // The pages go as the whole tree has them: the tree is walked.
        for (const OVPDFDocumentCore *core : cores) {
            // The walk has to come before the page numbers are checked against core->pages.
            // Pushing inherited attributes down gives each page its own /Resources and /MediaBox,
            // which a page copied alone would lack if only an ancestor held them.
            ovQpdfWalkPages(*core);
            core->qpdf->pushInheritedAttributesToPage();
        }

        // Forms copied from the overlay still read their streams from it during write(), so it has
        // to live as long as the writer. It also reads straight from the bytes in
        // settings.overlay, which must not change meanwhile.
        QPDF overlay;
        std::vector<QPDFPageObjectHelper> overlayPages;
        if (!settings.overlay.isEmpty()) {
            overlay.processMemoryFile("overlay", settings.overlay.constData(), size_t(settings.overlay.size()));
            overlayPages = QPDFPageDocumentHelper(overlay).getAllPages();
        }

        QPDF output;
        output.emptyPDF();
        QPDFPageDocumentHelper outputPages(output);
        // Named destinations, sorted as a name tree wants them.
        std::map<std::string, QPDFObjectHandle> destinations;
        for (qsizetype position = 0; position < pages.size(); ++position) {
            const OVPDFUprightPage &page = pages.at(position);
            const OVPDFDocumentCore *core = givenCores.at(position);
            // The callback gets the zero-based position in pages, not the page number, and runs
            // while the source documents are locked.
            if (pageStarted)
                pageStarted(position);
            if (page.pageNumber < 1 || page.pageNumber > qint64(core->pages.size()))
                return ovQpdfUprightFail(error, QStringLiteral("page %1 is not in the document").arg(page.pageNumber));
            // Overlay indexes count from 0 and a negative one means no overlay, so -1 passes. With
            // three overlay pages, index 3 is refused and reported as page 4. Without overlay data
            // every index from 0 up is refused.
            for (const qsizetype overlayPage : {page.overlayPage, page.multipliedOverlayPage})
                if (overlayPage >= qsizetype(overlayPages.size()))
                    return ovQpdfUprightFail(error, QStringLiteral("the overlay has no page %1").arg(overlayPage + 1));
            const QRectF box = page.box.normalized();
            // isEmpty() catches zero sizes but not NaN or infinity, which would otherwise end up
            // in the matrix and the /MediaBox.
            if (box.isEmpty() || !std::isfinite(box.width()) || !std::isfinite(box.height()))
                return ovQpdfUprightFail(error, QStringLiteral("page %1 has no area").arg(page.pageNumber));

            // The form keeps the page's content and resources (not its annotations) and shows the
            // box; the new page shows the form turned upright.
            QPDFObjectHandle copied = output.copyForeignObject(core->pages[size_t(page.pageNumber - 1)]);
            // Passing false leaves the page's own /Rotate out of the form; the matrix below does
            // the turning, and with both the page would turn twice.
            QPDFObjectHandle form = QPDFPageObjectHelper(copied).getFormXObjectForPage(false);
            // The form clips to this box in the source page's coordinates, because the matrix is
            // applied outside the form.
            form.getDict().replaceKey("/BBox", ovQpdfUprightRectangle(box.left(), box.top(), box.right(), box.bottom()));
            double width = 0;
            double height = 0;
            const QPDFMatrix matrix = ovQpdfUprightMatrix(box, page.rotation, &width, &height);

            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/Fx0", form);
            // Drawing order is stacking order: page, multiplied overlay, plain overlay. Each sits
            // in its own q/Q pair, so the matrix set here does not reach the overlays. For the 90
            // degree box above the matrix part reads 0 -1 1 0 -20 110.
            std::string contents = "q " + matrix.unparse() + " cm /Fx0 Do Q\n";
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            // Multiply blending lets the page show through: white in the overlay changes nothing
            // and darker colours darken what lies below, as a highlighter does.
            if (page.multipliedOverlayPage >= 0) {
                // Overlay forms are drawn without a matrix, so their pages must already be laid
                // out upright, with the origin at the lower left of the new page.
                QPDFObjectHandle foreign = overlayPages[size_t(page.multipliedOverlayPage)].getFormXObjectForPage(false);
                xobjects.replaceKey("/Fy1", output.copyForeignObject(foreign));
                QPDFObjectHandle multiply = QPDFObjectHandle::newDictionary();
                multiply.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
                multiply.replaceKey("/BM", QPDFObjectHandle::newName("/Multiply"));
                QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
                states.replaceKey("/Gm0", multiply);
                resources.replaceKey("/ExtGState", states);
                contents += "q /Gm0 gs /Fy1 Do Q\n";
            }
            if (page.overlayPage >= 0) {
                QPDFObjectHandle foreign = overlayPages[size_t(page.overlayPage)].getFormXObjectForPage(false);
                xobjects.replaceKey("/Fy0", output.copyForeignObject(foreign));
                contents += "q /Fy0 Do Q\n";
            }
            resources.replaceKey("/XObject", xobjects);
            QPDFObjectHandle pageDictionary = QPDFObjectHandle::newDictionary();
            pageDictionary.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            // Width and height are already swapped for quarter turns, and no /Rotate is written,
            // so viewers show the page as it stands.
            pageDictionary.replaceKey("/MediaBox", ovQpdfUprightRectangle(0, 0, width, height));
            pageDictionary.replaceKey("/Resources", resources);
            pageDictionary.replaceKey("/Contents", QPDFObjectHandle::newStream(&output, contents));
            QPDFObjectHandle newPage = output.makeIndirectObject(pageDictionary);

            if (!page.links.isEmpty()) {
                QPDFObjectHandle annotations = QPDFObjectHandle::newArray();
                for (const OVPDFPageLink &link : page.links)
                    annotations.appendItem(ovQpdfUprightLink(output, matrix, link));
                newPage.replaceKey("/Annots", annotations);
            }
            // False appends at the end, which keeps the output in the order of pages and makes
            // back() below the page just added.
            outputPages.addPage(QPDFPageObjectHelper(newPage), false);
            if (!page.destination.isEmpty()) {
                // addPage may hand in a copy: the destination names the page in the tree.
                QPDFObjectHandle added = outputPages.getAllPages().back().getObjectHandle();
                QPDFObjectHandle destination = QPDFObjectHandle::newArray();
                destination.appendItem(added);
                destination.appendItem(QPDFObjectHandle::newName("/XYZ"));
                // The target is the middle of the page, and the zoom of 0 keeps the viewer's
                // current zoom. A page of 595 by 842 gives 298 and 421.
                destination.appendItem(QPDFObjectHandle::newReal(std::round(width * 0.5), 0));
                destination.appendItem(QPDFObjectHandle::newReal(std::round(height * 0.5), 0));
                destination.appendItem(QPDFObjectHandle::newInteger(0));
                // If two pages carry the same destination name, the later one replaces the
                // earlier.
                destinations[page.destination.toStdString()] = destination;
            }
        }
        if (!destinations.empty()) {
            // One flat array alternating name and destination serves as the whole tree. Viewers
            // may search it by halving, so it relies on the map's byte order.
            QPDFObjectHandle names = QPDFObjectHandle::newArray();
            for (const auto &[name, destination] : destinations) {
                names.appendItem(QPDFObjectHandle::newString(name));
                names.appendItem(destination);
            }
            QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
            tree.replaceKey("/Names", names);
            QPDFObjectHandle nameDictionary = QPDFObjectHandle::newDictionary();
            nameDictionary.replaceKey("/Dests", output.makeIndirectObject(tree));
            output.getRoot().replaceKey("/Names", nameDictionary);
        }
        if (!settings.info.isEmpty()) {
            QPDFObjectHandle infoDictionary = QPDFObjectHandle::newDictionary();
            // Keys come without the slash, so Title becomes /Title.
            for (auto entry = settings.info.cbegin(); entry != settings.info.cend(); ++entry)
                infoDictionary.replaceKey("/" + entry.key().toStdString(),
                                          QPDFObjectHandle::newUnicodeString(entry.value().toStdString()));
            output.getTrailer().replaceKey("/Info", output.makeIndirectObject(infoDictionary));
        }

        // The writer keeps the file name until write(): the bytes must outlive the statement.
        const QByteArray partialName = QFile::encodeName(partial);
        std::unique_ptr<QPDFWriter> writer = partial.isEmpty() ? std::make_unique<QPDFWriter>(output)
                                                               : std::make_unique<QPDFWriter>(output, partialName.constData());
        if (partial.isEmpty())
            writer->setOutputMemory();
        // One password is enough to encrypt. With only a user password, it serves as owner
        // password too; with only an owner password, the file opens without asking. The true flags
        // and qpdf_r3p_full grant every permission, and the last true encrypts the metadata as
        // well.
        if (!settings.userPassword.isEmpty() || !settings.ownerPassword.isEmpty()) {
            const QByteArray owner = settings.ownerPassword.isEmpty() ? settings.userPassword : settings.ownerPassword;
            writer->setR6EncryptionParameters(settings.userPassword.constData(), owner.constData(), true, true, true, true,
                                              true, true, qpdf_r3p_full, true);
        }
        // The source and overlay streams are read here, so the locks must not be released any
        // earlier.
        writer->write();
        if (partial.isEmpty()) {
            std::shared_ptr<Buffer> buffer = writer->getBufferSharedPointer();
            *data = QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
        }
    } catch (const std::exception &e) {
        // The partial file first appears when the writer is created, so the plain returns inside
        // the loop have nothing to remove.
        if (!partial.isEmpty())
            QFile::remove(partial);
        return ovQpdfUprightFail(error, QString::fromUtf8(e.what()));
    }
    // The output is complete, so other users of the source documents need not wait for the move.
    locks.clear();
    if (partial.isEmpty())
        return true;
    // rename(2) replaces an earlier file in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destinationPath).constData()) != 0) {
        // A failed rename leaves an earlier file at the destination as it was; only the partial
        // one goes.
        QFile::remove(partial);
        return ovQpdfUprightFail(error, QStringLiteral("the file cannot be moved into place"));
    }
    return true;
}
