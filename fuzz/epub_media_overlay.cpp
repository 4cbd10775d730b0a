// A book's media overlay (SMIL) as the reader plays it: the input is the overlay of the first of
// two chapters inside an otherwise well-formed book, read by the parser (the book folder is
// unpacked once and then reused), then walked clip by clip as the player steps through it, with
// each clip's clock values read. The walk must end: every step moves on, so it can take no more
// steps than the overlay has clips.
#include "support/FuzzSupport.h"

#include "epub/audio/BookReaderAudioPlayer.h"
#include "epub/model/BREpubParser.h"
#include "epub/reader/BookReader.h"
#include "epub/util/BRClockValue.h"
#include "platform/files/OVZipArchive.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace {

bool writeOverlayFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString overlayBook()
{
    const QString source = FuzzSupport::path(QStringLiteral("overlay-source"));
    const QString epub = FuzzSupport::path(QStringLiteral("overlay.epub"));
    if (QFile::exists(epub))
        return epub;
    QDir().mkpath(source + QStringLiteral("/META-INF"));
    QDir().mkpath(source + QStringLiteral("/OEBPS"));
    writeOverlayFile(source + QStringLiteral("/mimetype"), "application/epub+zip");
    writeOverlayFile(source + QStringLiteral("/META-INF/container.xml"),
                     "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                     "<rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>");
    writeOverlayFile(source + QStringLiteral("/OEBPS/content.opf"),
                     "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><manifest>"
                     "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\" media-overlay=\"o1\"/>"
                     "<item id=\"c2\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/>"
                     "<item id=\"o1\" href=\"o1.smil\" media-type=\"application/smil+xml\"/>"
                     "</manifest><spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine></package>");
    writeOverlayFile(source + QStringLiteral("/OEBPS/c1.xhtml"), "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>");
    writeOverlayFile(source + QStringLiteral("/OEBPS/c2.xhtml"), "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>");
    writeOverlayFile(source + QStringLiteral("/OEBPS/o1.smil"), "<smil xmlns=\"http://www.w3.org/ns/SMIL\"><body/></smil>");
    OVZipArchive::zipFolder(source, epub);
    return epub;
}

int overlayClipCount(const QList<BRSmilElementRef> &elements)
{
    int count = 0;
    for (const BRSmilElementRef &element : elements)
        count += (element->name == QLatin1String("par") ? 1 : 0) + overlayClipCount(element->children);
    return count;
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
    // The unpacked book stays; its overlay becomes the input.
    if (!writeOverlayFile(first.resourcesBasePath() + QStringLiteral("/o1.smil"), FuzzSupport::bytes(data, size)))
        return 0;
    BREpubParser parser;
    const BRBookRef book = parser.readEpub(epub, false, unzip);
    if (!book)
        return 0;
    int clips = 0;
    for (const BRSmilFile &file : book->smils.smils)
        clips += overlayClipCount(file.data);
    BookReader reader;
    BookReaderAudioPlayer player(&reader, book);
    player.currentHref = QStringLiteral("c1.xhtml");
    int steps = 0;
    while (const BRSmilElementRef par = player.nextFragment()) {
        if (++steps > clips)
            std::abort();
        if (const BRSmilElementRef audio = par->firstChild(QStringLiteral("audio"))) {
            BRClockValue::secondsFromClockValue(audio->attribute(QStringLiteral("clipBegin")).value_or(QString()));
            BRClockValue::secondsFromClockValue(audio->attribute(QStringLiteral("clipEnd")).value_or(QString()));
        }
    }
    return 0;
}
