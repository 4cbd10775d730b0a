// A page with 500 links: the reader's page view given 500 link annotations, their views laid out
// over the page and the page painted, then zoomed (every view placed again) and painted; against a
// bare QWidget with 500 plain child widgets at the same rectangles, resized and painted the same
// way, in the same run. Ratio: BM_PageWith500LinkViews over BM_BareWidgetWith500Children.
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/PVDocument.h"
#include "pdfreader/Annotations/PVLinkAnnotationView.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "support/BenchAppHome.h"
#include "support/PDFFixtureBuilder.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLinkViewsBenchLinks = 500;

QRectF linkViewsBenchBox(int i)
{
    // 20 columns of 25 rows over a letter page.
    return QRectF(20 + (i % 20) * 29, 40 + (i / 20) * 29, 24, 12);
}

QByteArray linkViewsBenchPDF()
{
    const QByteArray content = "BT /F1 12 Tf 72 712 Td (Links) Tj ET";
    const QList<QByteArray> bodies{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    return PDFFixtureBuilder::classicPDF(bodies);
}

void paintInto(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    widget->render(&painter);
}

void BM_PageWith500LinkViews(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithData(linkViewsBenchPDF()));
            QList<PVAnnotationRef> links;
            for (int i = 0; i < kLinkViewsBenchLinks; ++i) {
                auto link = PVLinkAnnotation::createWithPageIndex(0);
                link->setBoundingBox(linkViewsBenchBox(i));
                links.append(link);
            }
            document->addAnnotations(links, 0);
            PVViewController controller(document);
            PVPageView page;
            page.setSuspendUpdate(true);
            state.ResumeTiming();
            page.displayDocument(document, 0, QRectF(0, 0, 612, 792), 1.25, false, &controller);
            paintInto(&page);
            page.setZoomScale(2);
            paintInto(&page);
            state.PauseTiming();
            if (page.visibleAnnotationViews().size() != kLinkViewsBenchLinks) {
                state.SkipWithError("the page lacks link views");
                return;
            }
            // Taking the page down (the reader saves its 500 new links as it goes) is not measured.
            page.prepareForReuse();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLinkViewsBenchLinks);
}

void BM_BareWidgetWith500Children(benchmark::State &state)
{
    for (auto _ : state) {
        {
            QWidget page;
            page.resize(765, 990);
            for (int i = 0; i < kLinkViewsBenchLinks; ++i) {
                auto *child = new QWidget(&page);
                const QRectF box = linkViewsBenchBox(i);
                child->setGeometry(QRectF(box.x() * 1.25, (792 - box.bottom()) * 1.25, box.width() * 1.25, box.height() * 1.25).toRect());
            }
            paintInto(&page);
            page.resize(1530, 1980);
            for (QObject *object : page.children()) {
                auto *child = static_cast<QWidget *>(object);
                child->setGeometry(QRect(child->geometry().topLeft() * 2, child->geometry().size() * 2));
            }
            paintInto(&page);
            // Taken down unmeasured, as the page view is.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLinkViewsBenchLinks);
}

}

BENCHMARK(BM_PageWith500LinkViews)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BareWidgetWith500Children)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

int main(int argc, char **argv)
{
    return benchRunWithWidgetsInAppHome(argc, argv);
}
