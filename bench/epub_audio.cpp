// The audio player's walk through a chapter's media overlay: nextFragment() from the first to
// the last of 5,000 "par" elements, each step searching the overlay from its start as the player
// does; against xmllint counting the same "par" elements of the overlay file in one pass (parse
// included), in the same run.
#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/model/BRBook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// One overlay is built twice, as a SMIL file for xmllint and as a tree of objects for the player.
// Each iteration walks the tree and then runs xmllint on the file, timing each with its own clock
// and reporting both, with their ratio, as counters. The two builders must stay in step in the
// number, ids and clips of their pars, or the comparison loses its meaning.
constexpr int kAudioBenchFragments = 5000;

// The chapter's overlay: one "seq" of pars, each a sentence of the chapter and its clip.
QByteArray audioBenchSmil()
{
    QByteArray smil = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body>"
                      "<seq id=\"s\" textref=\"ch1.xhtml\">\n";
    for (int i = 0; i < kAudioBenchFragments; ++i) {
        // The clips are two seconds long and follow on without a gap: i = 3 gives par3, text s3
        // and the clip from 6s to 8s. The first arg() fills every %1.
        smil += QStringLiteral("<par id=\"par%1\"><text src=\"ch1.xhtml#s%1\"/><audio src=\"audio/ch1.ogg\" clipBegin=\"%2s\" "
                               "clipEnd=\"%3s\"/></par>\n")
                    .arg(i)
                    .arg(i * 2)
                    .arg(i * 2 + 2)
                    .toUtf8();
    }
    smil += "</seq></body></smil>\n";
    return smil;
}

// The same overlay as the parser leaves it in the book.
BRBookRef audioBenchBook()
{
    auto book = std::make_shared<BRBook>();
    auto chapter = std::make_shared<BRResource>();
    chapter->id = QStringLiteral("ch1");
    chapter->href = QStringLiteral("ch1.xhtml");
    // The chapter names its overlay by resource id, so this must equal the id given to the overlay
    // below.
    chapter->mediaOverlay = QStringLiteral("ov");
    auto overlay = std::make_shared<BRResource>();
    overlay->id = QStringLiteral("ov");
    overlay->href = QStringLiteral("ch1.smil");
    overlay->mediaType = MediaType::smil();
    book->resources.add(chapter);
    book->resources.add(overlay);
    book->spine.spineReferences << Spine{true, chapter};
    auto seq = std::make_shared<BRSmilElement>(QStringLiteral("seq"), QMap<QString, QString>{{QStringLiteral("id"), QStringLiteral("s")}});
    for (int i = 0; i < kAudioBenchFragments; ++i) {
        auto par = std::make_shared<BRSmilElement>(QStringLiteral("par"), QMap<QString, QString>{{QStringLiteral("id"), QStringLiteral("par%1").arg(i)}});
        // Text before audio, the order the elements have in the file.
        par->children << std::make_shared<BRSmilElement>(QStringLiteral("text"),
                                                         QMap<QString, QString>{{QStringLiteral("src"), QStringLiteral("ch1.xhtml#s%1").arg(i)}});
        par->children << std::make_shared<BRSmilElement>(
            QStringLiteral("audio"), QMap<QString, QString>{{QStringLiteral("src"), QStringLiteral("audio/ch1.ogg")},
                                                            {QStringLiteral("clipBegin"), QStringLiteral("%1s").arg(i * 2)},
                                                            {QStringLiteral("clipEnd"), QStringLiteral("%1s").arg(i * 2 + 2)}});
        seq->children << par;
    }
    BRSmilFile file;
    file.resource = overlay;
    file.data << seq;
    // The overlays are keyed by href, here ch1.smil. The href was set above, so it can be
    // dereferenced.
    book->smils.smils.insert(*overlay->href, file);
    return book;
}

void BM_AudioNextFragmentWalk(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString smilPath = folder.filePath(QStringLiteral("ch1.smil"));
    QFile smil(smilPath);
    if (!smil.open(QIODevice::WriteOnly) || smil.write(audioBenchSmil()) < 0) {
        state.SkipWithError("the overlay file cannot be written");
        return;
    }
    // Closing writes out what is still buffered; xmllint is another process and reads only what
    // has reached the file.
    smil.close();
    const BRBookRef book = audioBenchBook();
    BookReaderAudioPlayer player(nullptr, book);
    for (auto _ : state) {
        QElapsedTimer walk;
        walk.start();
        player.currentHref = QStringLiteral("ch1.xhtml");
        // The previous iteration left the player at the last fragment. Without a current fragment
        // the walk begins again at the first.
        player.currentFragment.reset();
        int walked = 0;
        // The loop ends when no fragment follows. As each step searches from the start, the time
        // grows roughly with the square of the count: twice the pars, about four times the work.
        while (player.nextFragment())
            ++walked;
        const double walkSeconds = walk.nsecsElapsed() / 1e9;
        if (walked != kAudioBenchFragments)
            state.SkipWithError("the walk missed fragments");

        // Started before the process is, so the figure includes starting xmllint as well as
        // reading and parsing the file.
        QElapsedTimer lint;
        lint.start();
        QProcess xmllint;
        // The elements belong to the SMIL namespace, so a plain //par would match none of them;
        // local-name() compares the name without it.
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("count(//*[local-name()='par'])"), smilPath});
        xmllint.waitForFinished(60000);
        const double lintSeconds = lint.nsecsElapsed() / 1e9;
        // This also catches a missing or stuck xmllint, whose output would not be the expected
        // number. Trimming drops the newline after the count.
        if (xmllint.readAllStandardOutput().trimmed() != QByteArray::number(kAudioBenchFragments))
            state.SkipWithError("xmllint counted otherwise");
        // Each iteration overwrites the counters, so those reported are from the last one, whereas
        // the benchmark's own time covers walk and xmllint together.
        state.counters["fragments"] = walked;
        state.counters["walk_s"] = walkSeconds;
        state.counters["xmllint_s"] = lintSeconds;
        state.counters["walk_x_xmllint"] = walkSeconds / lintSeconds;
    }
}

}

BENCHMARK(BM_AudioNextFragmentWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
