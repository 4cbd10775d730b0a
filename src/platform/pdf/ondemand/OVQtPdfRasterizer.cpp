// The rasteriser backend over Qt Pdf, the one part of liborvanta_pdfdraw.so (see OVPDFRasterizer).
#include "platform/pdf/OVPDFRasterizer.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

namespace {

class OVQtPdfRasterizer : public OVPDFRasterizer
{
public:
    bool open(std::unique_ptr<QIODevice> device, const QString &password, OVError *error) override
    {
        if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)))
            return OVError::fail(error, OVError(QStringLiteral("OVPDFRasterizer"), 1, QStringLiteral("Cannot open PDF"),
                                                QStringLiteral("the PDF bytes cannot be read")));
        m_device = std::move(device);
        m_document = std::make_unique<QPdfDocument>();
        if (!password.isEmpty())
            m_document->setPassword(password);
        m_document->load(m_device.get());
        if (m_document->status() != QPdfDocument::Status::Ready) {
            const int code = int(m_document->error());
            m_document.reset();
            m_device.reset();
            return OVError::fail(error, OVError(QStringLiteral("OVPDFRasterizer"), 2, QStringLiteral("Cannot open PDF"),
                                                QStringLiteral("the drawing library refused the PDF (%1)").arg(code)));
        }
        return true;
    }

    int pageCount() const override { return m_document ? m_document->pageCount() : 0; }

    QImage renderPage(int pageIndex, const QSize &size) override
    {
        if (!m_document || pageIndex < 0 || pageIndex >= m_document->pageCount() || size.isEmpty())
            return {};
        // No render flags: the library's own annotation drawing stays off.
        QImage image = m_document->render(pageIndex, size, QPdfDocumentRenderOptions());
        if (image.isNull())
            return {};
        // The library leaves transparent what the page does not paint.
        QImage page(image.size(), QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.drawImage(0, 0, image);
        painter.end();
        return page;
    }

    QImage renderPageArea(int pageIndex, const QSize &fullSize, const QRect &clip, int extraRotation) override
    {
        if (!m_document || pageIndex < 0 || pageIndex >= m_document->pageCount() || fullSize.isEmpty() || clip.isEmpty())
            return {};
        QPdfDocumentRenderOptions options;
        switch (((extraRotation % 360) + 360) % 360) {
        case 90:
            options.setRotation(QPdfDocumentRenderOptions::Rotation::Clockwise90);
            break;
        case 180:
            options.setRotation(QPdfDocumentRenderOptions::Rotation::Clockwise180);
            break;
        case 270:
            options.setRotation(QPdfDocumentRenderOptions::Rotation::Clockwise270);
            break;
        default:
            break;
        }
        options.setScaledSize(fullSize);
        options.setScaledClipRect(clip);
        QImage image = m_document->render(pageIndex, clip.size(), options);
        // Converted where it lies, on this thread. A converted copy costs a second image of the
        // full size (fresh pages the kernel must fault in) and a pass that Qt hands to its global
        // thread pool while this thread waits: about half of the page's wall time.
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return image;
    }

private:
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<QPdfDocument> m_document;
};

}

extern "C" __attribute__((visibility("default"))) OVPDFRasterizer *ovPDFQtPdfRasterizer()
{
    return new OVQtPdfRasterizer;
}
