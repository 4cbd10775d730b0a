#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PVPageView;
namespace benchmark {
class State;
}

// A PDF of about a target number of pages made at benchmark time: every PDF manual of the
// installed Debian documentation (plain or gzipped) joined with `qpdf --pages`, again from the
// first, until the pages reach the target. Shared by the PDF benchmarks.
struct BenchJoinedPDF
{
    explicit BenchJoinedPDF(int targetPages = 1000);
    // A PDF of about a target size instead: the manuals joined from the first of part `part` of
    // `parts` equal parts of their list on (from the first again after the last, each at most
    // once), until their sizes add up to the target. Files made from other parts differ.
    BenchJoinedPDF(qint64 targetBytes, int part, int parts);

    QTemporaryDir dir;
    QString joinedPath;
    int pages = 0;
    QString error;

    // The joined PDF of about 1,000 pages the benchmarks of one run share, made on first use.
    static BenchJoinedPDF &thousandPages();

    // Whether the file was made with at least `needed` pages (any, when 0); otherwise the
    // benchmark is skipped with the reason. The counter "pages" says `counted` (0: all pages).
    bool readyFor(benchmark::State &state, int needed = 0, int counted = 0) const;

    // qpdf --show-npages; 0 when it fails.
    static int pageCount(const QString &path);

private:
    QStringList collectSources();
    bool join(const QStringList &sources, int targetPages);
    bool joinPages(const QStringList &arguments);
};

// Whether the page view shows its final picture: rendered, at the device pixel size of its frame.
bool benchPageViewSettled(PVPageView *view);

// One round of pdftoppm over the PDF with the options, its pages written into a scratch folder
// that goes with the round; false, with the benchmark skipped, when it failed.
bool benchPdftoppmRound(benchmark::State &state, const QStringList &options, const QString &pdf);
