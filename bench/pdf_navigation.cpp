// Reading what the reader navigates by in a PDF of about 1,000 pages (the joined Debian PDF
// manuals of BenchJoinedPDF): the outline with every destination, all page labels and the target
// page of every link annotation, against `qpdf --json` reporting outlines and page labels of the
// same file in the same run.
#include "pdf/Model/PVAction.h"
#include "pdf/Model/PVLabelParser.h"
#include "pdf/Model/PVOutlineParser.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/OVPDFObject.h"
#include "support/BenchJoinedPDF.h"

#include <QProcess>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

// Times two ways of getting at a PDF's navigation data, one in-process through a fresh document
// provider per iteration, the other by running qpdf as a child process. Both take the path of one
// joined sample held in a function-local static, constructed on the first call and kept until the
// process exits. Each benchmark looks at the sample's error before its loop, which also keeps that
// construction out of the measured time.
BenchJoinedPDF &navigationJoinedPDF()
{
    static BenchJoinedPDF joined(1000);
    return joined;
}

void BM_OutlineLabelsAndLinkDestinations(benchmark::State &state)
{
    if (!navigationJoinedPDF().error.isEmpty()) {
        state.SkipWithError(navigationJoinedPDF().error.toStdString().c_str());
        return;
    }
    qint64 elements = 0, labels = 0, links = 0;
    for (auto _ : state) {
        auto provider = PVDocumentProvider::createWithFileURL(QUrl::fromLocalFile(navigationJoinedPDF().joinedPath), nullptr);
        const auto root = provider->outlineParser()->outline();
        elements = root ? root->allFlattenedChildren().size() : 0;
        labels = provider->labelParser()->labels().count();
        links = 0;
        provider->performBlock([&](PVDocumentProvider *, OVPDFDocumentRef *document) {
            if (!document)
                return;
            // One cache serves the actions of all pages in a pass and is new in each iteration, so
            // no pass profits from an earlier one.
            PVPageCache cache;
            QList<std::shared_ptr<PVActionGoTo>> named;
            // Page numbers start at 1 here, so the last page is pageCount() itself.
            for (qint64 number = 1; number <= document->pageCount(); ++number) {
                const OVPDFObject annots = document->page(number).dictionaryValue("Annots");
                // A page without an annotation array gives no count, which value_or(0) turns into
                // zero rounds.
                for (qint64 i = 0; i < annots.count().value_or(0); ++i) {
                    const auto action = PVAction::actionWithPDFDictionary(annots.arrayItem(i), document, &cache);
                    if (!action)
                        continue;
                    // Counts actions of every type, while only go-to actions with a destination
                    // name are collected. A web link, a named go-to and an annotation without an
                    // action give links 2 and named 1.
                    ++links;
                    if (action->type() == PVActionTypeGoTo && !std::static_pointer_cast<PVActionGoTo>(action)->namedDestination().isEmpty())
                        named << std::static_pointer_cast<PVActionGoTo>(action);
                }
            }
            // Names are looked up in one call after the page walk, not link by link.
            PVActionGoTo::resolveActionsWithNamedDestinations(named, document);
        });
        benchmark::DoNotOptimize(elements);
    }
    state.counters["outline"] = double(elements);
    state.counters["labels"] = double(labels);
    state.counters["links"] = double(links);
}

void BM_QpdfOutlinesAndLabels(benchmark::State &state)
{
    if (!navigationJoinedPDF().error.isEmpty()) {
        state.SkipWithError(navigationJoinedPDF().error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"),
                                            QStringLiteral("--json-key=pagelabels"), navigationJoinedPDF().joinedPath});
        qpdf.waitForFinished(-1);
        benchmark::DoNotOptimize(qpdf.readAllStandardOutput());
        // qpdf exits with 3 when it succeeded with warnings, so that counts as success too.
        if (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)
            state.SkipWithError("qpdf failed");
    }
}

} // namespace

BENCHMARK(BM_OutlineLabelsAndLinkDestinations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpdfOutlinesAndLabels)->Unit(benchmark::kMillisecond);
