// A book's table of contents, in its two forms: the first byte chooses the NCX document or the
// navigation document, the rest is that document inside an otherwise well-formed book, read by
// the parser as it reads every book (the book folder is unpacked once and then reused).
#include "support/FuzzSupport.h"

#include "epub/model/BREpubParser.h"
#include "platform/files/OVZipArchive.h"

#include <QDir>
#include <QFile>

namespace {

bool writeContentsFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A small book whose package names both a navigation document and an NCX document; which one
// is the contents resource depends on the NCX item's media type.
QString contentsBook(bool ncx)
{
    const QString name = ncx ? QStringLiteral("ncx") : QStringLiteral("nav");
    const QString source = FuzzSupport::path(QStringLiteral("contents-source-") + name);
    const QString epub = FuzzSupport::path(QStringLiteral("contents-") + name + QStringLiteral(".epub"));
    if (QFile::exists(epub))
        return epub;
    QDir().mkpath(source + QStringLiteral("/META-INF"));
    QDir().mkpath(source + QStringLiteral("/OEBPS"));
    writeContentsFile(source + QStringLiteral("/mimetype"), "application/epub+zip");
    writeContentsFile(source + QStringLiteral("/META-INF/container.xml"),
                      "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                      "<rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>");
    const QByteArray ncxType = ncx ? "application/x-dtbncx+xml" : "text/plain";
    writeContentsFile(source + QStringLiteral("/OEBPS/content.opf"),
                      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><manifest>"
                      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
                      "<item id=\"toc\" href=\"toc.txt\" media-type=\""
                          + ncxType
                          + "\"/><item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                            "</manifest><spine><itemref idref=\"c1\"/></spine></package>");
    writeContentsFile(source + QStringLiteral("/OEBPS/nav.xhtml"), "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>");
    writeContentsFile(source + QStringLiteral("/OEBPS/toc.txt"), "<ncx/>");
    writeContentsFile(source + QStringLiteral("/OEBPS/c1.xhtml"), "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>");
    OVZipArchive::zipFolder(source, epub);
    return epub;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    if (size < 1)
        return 0;
    const bool ncx = data[0] & 1;
    const QString epub = contentsBook(ncx);
    const QString unzip = FuzzSupport::path(QStringLiteral("contents-books"));
    BREpubParser first;
    if (!first.readEpub(epub, false, unzip))
        return 0;
    // The unpacked book stays; its contents document becomes the input.
    const QString contents = first.resourcesBasePath() + (ncx ? QStringLiteral("/toc.txt") : QStringLiteral("/nav.xhtml"));
    if (!writeContentsFile(contents, FuzzSupport::bytes(data + 1, size - 1)))
        return 0;
    BREpubParser parser;
    parser.readEpub(epub, false, unzip);
    return 0;
}
