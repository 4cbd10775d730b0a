// A book's media overlay as the audio player reads it: the input is the first chapter's SMIL
// document inside the audio book of the tests (unpacked once, then reused), read by the parser as
// it reads every book. The player then looks up the clip of a fragment and walks the fragments
// on from there into the next chapter, reading each clip's times as playing it would.
#include "support/FuzzSupport.h"

#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/model/BREpubParser.h"
#include "epub/util/BRClockValue.h"
#include "platform/files/OVZipArchive.h"

#include <QDir>
#include <QFile>

namespace {

QString overlayBook()
{
    const QString epub = FuzzSupport::path(QStringLiteral("overlay.epub"));
    if (!QFile::exists(epub))
        OVZipArchive::zipFolder(QStringLiteral(ORVANTA_SOURCE_ROOT "/tests/epub/audiobook"), epub);
    return epub;
}

void readClip(const BRSmilElementRef &par)
{
    const BRSmilElementRef audio = par->firstChild(QStringLiteral("audio"));
    if (!audio)
        return;
    BRClockValue::secondsFromClockValue(audio->attribute(QStringLiteral("clipBegin"), QString()).value_or(QString()));
    BRClockValue::secondsFromClockValue(audio->attribute(QStringLiteral("clipEnd"), QString()).value_or(QString()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QString epub = overlayBook();
    const QString unzip = FuzzSupport::path(QStringLiteral("overlay-books"));
    BREpubParser first;
    if (!first.readEpub(epub, false, unzip))
        return 0;
    QFile overlay(first.resourcesBasePath() + QStringLiteral("/ch1.smil"));
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    if (!overlay.open(QIODevice::WriteOnly | QIODevice::Truncate) || overlay.write(bytes) != bytes.size())
        return 0;
    overlay.close();
    BREpubParser parser;
    const BRBookRef book = parser.readEpub(epub, false, unzip);
    if (!book)
        return 0;
    BookReaderAudioPlayer player(nullptr, book);
    player.currentHref = QStringLiteral("ch1.xhtml");
    // The first clip, one named in the fixture, then the walk on through the book; a bounded
    // number of steps, as an overlay may name one fragment twice.
    if (const std::optional<BRSmilFile> file = book->smilFile(book->resources.resourceWithHref(QStringLiteral("ch1.xhtml")))) {
        if (const BRSmilElementRef par = file->parContainingFragment(QStringLiteral("#c1s2")))
            readClip(par);
    }
    for (int step = 0; step < 256; ++step) {
        const BRSmilElementRef par = player.nextFragment();
        if (!par)
            break;
        readClip(par);
    }
    return 0;
}
