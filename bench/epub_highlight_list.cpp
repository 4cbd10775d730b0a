// Opening the highlight list of the live manual with 2,000 stored highlights: the store read,
// every row measured for its whole text and note, the list shown and painted at 540 x 620;
// against a plain QTableWidget given the same date, text and note of each highlight, its rows
// measured for their contents (resizeRowsToContents) and shown and painted the same way.
// Offscreen.

#include "epub/highlights/Highlight.h"
#include "epub/model/BRBook.h"
#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderHighlightList.h"
#include "support/BenchAppHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The app's highlight list and a plain Qt table are opened in turn on the same stored highlights.
// A bench object, built once, opens the book, stores the highlights through the app's own
// persistence and reads them back; both benchmarks refuse to run unless it is ready. Each
// iteration makes a new widget, shows and paints it, and reports its own elapsed time, so the
// widget's deletion is not measured.
constexpr int kListHighlights = 2000;
const QString kListBook = QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub");
// Both widgets get this size, because the width decides where text wraps and so how tall the rows
// become.
const QSize kListSize(540, 620);

struct HighlightListBench
{
    QTemporaryDir home;
    std::shared_ptr<BookReaderConfig> config;
    BookReaderContainer *container = nullptr;
    QList<Highlight> stored;
    // Stays false on each early return of the constructor, so a failed set-up is reported by the
    // benchmarks instead of being timed.
    bool ready = false;

    HighlightListBench()
    {
        benchUseAppHome(home);
        config = std::make_shared<BookReaderConfig>(QStringLiteral("highlight-list-bench"));
        // The database lies in the temporary home and goes with it. The path is set before the
        // container receives the configuration.
        config->databaseConfiguration.filePath = home.filePath(QStringLiteral("highlights.sqlite"));
        config->databaseConfiguration.schemaVersion = 0;
        container = new BookReaderContainer(config, new BookReader, kListBook, home.filePath(QStringLiteral("unzip")), false);
        container->resize(800, 900);
        container->show();
        // The book opens while events are processed, hence the wait, for at most two minutes. The
        // order of the tests matters: center() is checked before its page is asked for.
        if (!benchWaitInEventLoop([&] { return container->book() && container->center() && container->center()->currentReaderPage(); }, 120000)) {
            fprintf(stderr, "the live manual did not open\n");
            return;
        }
        // Only the last suffix is dropped, so a name such as live-manual.en.epub gives
        // live-manual.en. Highlights stored under an id other than the one the list looks up would
        // not appear in it.
        const QString bookId = QFileInfo(*container->book()->name).completeBaseName();
        for (int i = 0; i < kListHighlights; ++i) {
            Highlight highlight;
            highlight.highlightId = QStringLiteral("list-%1").arg(i);
            highlight.bookId = bookId;
            // Pages run from 1 to 190 and then start again: i = 190 is back on page 1.
            highlight.page = 1 + i % 190;
            highlight.type = i % 5;
            highlight.date = QDateTime::fromMSecsSinceEpoch(1766140000000 + qint64(i) * 60000);
            // One, two or three copies of the sentence, so row heights differ and have to be
            // measured one by one: i = 5 gives 1 + 2 = 3 copies.
            highlight.content = QStringLiteral("Before every flight the cabin crew checks item %1 of the emergency equipment list and reports it. ")
                                    .repeated(1 + i % 3);
            // Every fourth highlight, 500 in all, carries a note of three lines.
            if (i % 4 == 0)
                highlight.noteForHighlight = QStringLiteral("Ask the purser\nabout item %1\nbefore boarding").arg(i);
            bool saved = false;
            // The flag is read as soon as persist() returns, so this relies on the callback having
            // run by then. It starts as false, and a callback that never came counts as a failure.
            highlight.persist(*config, [&](const std::optional<OVError> &error) { saved = !error; });
            if (!saved) {
                fprintf(stderr, "highlight %d was not stored\n", i);
                return;
            }
        }
        // Reading back proves that the rows can be found by book id, not merely that each write
        // reported success.
        stored = Highlight::allByBookId(*config, bookId);
        ready = stored.size() == kListHighlights;
        if (!ready)
            fprintf(stderr, "%d highlights read back\n", int(stored.size()));
    }
};

HighlightListBench &highlightListBench()
{
    static HighlightListBench bench;
    return bench;
}

void BM_EpubHighlightListOpens(benchmark::State &state)
{
    HighlightListBench &bench = highlightListBench();
    if (!bench.ready) {
        state.SkipWithError("the highlights were not stored");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto *list = new BookReaderHighlightList(bench.container->bookReader(), bench.config.get());
        list->resize(kListSize);
        list->show();
        // Shown at its width: the rows measured again for it, then painted.
        QApplication::processEvents();
        // repaint() paints at once, whereas update() would leave the painting to a later event,
        // outside the measured time.
        list->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Checked after the time is taken, so it costs the measurement nothing.
        if (list->highlights().size() != kListHighlights)
            state.SkipWithError("the list is not whole");
        delete list;
    }
    state.counters["rows"] = kListHighlights;
}
// Five iterations in each of three repetitions make 15 openings.
BENCHMARK(BM_EpubHighlightListOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_PlainTableWidgetOfTheSameTexts(benchmark::State &state)
{
    HighlightListBench &bench = highlightListBench();
    if (!bench.ready) {
        state.SkipWithError("the highlights were not stored");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The same store read as the list's.
        const QList<Highlight> highlights = Highlight::allByBookId(*bench.config, *bench.stored.first().bookId);
        auto *table = new QTableWidget(int(highlights.size()), 1);
        // The single column fills the table's width, so its text wraps in about the space the list
        // has.
        table->horizontalHeader()->setStretchLastSection(true);
        table->setWordWrap(true);
        table->resize(kListSize);
        for (int row = 0; row < highlights.size(); ++row) {
            const Highlight &highlight = highlights.at(row);
            // The text goes through the list's own displayText(), so both widgets lay out the same
            // words; date, text and note are put on separate lines of one cell.
            QString text = highlight.date->toString(QStringLiteral("MMM dd, yyyy | HH:mm")) + QLatin1Char('\n')
                + BookReaderHighlightList::displayText(highlight.content.value_or(QString()));
            if (highlight.noteForHighlight)
                text += QLatin1Char('\n') + *highlight.noteForHighlight;
            // The table takes ownership of the item and frees it when it is deleted.
            table->setItem(row, 0, new QTableWidgetItem(text));
        }
        table->show();
        // Called once the table is shown and the stretched column has its width, since the height
        // of wrapped text depends on it.
        table->resizeRowsToContents();
        QApplication::processEvents();
        table->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        delete table;
    }
    state.counters["rows"] = kListHighlights;
}
BENCHMARK(BM_PlainTableWidgetOfTheSameTexts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}

int main(int argc, char **argv)
{
    return benchRunWithWebPages(argc, argv);
}
