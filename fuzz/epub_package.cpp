// An ePub as it comes from the library or the transfer area: unpacked into its book folder and
// read (container, package, manifest, overlays, table of contents, spine), then its cover looked
// up. Each input is a new archive under the same name, so it is unpacked anew.
#include "support/FuzzSupport.h"

#include "epub/model/BREpubParser.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QString epub = FuzzSupport::path(QStringLiteral("book.epub"));
    const QString unzip = FuzzSupport::path(QStringLiteral("books"));
    QDir(unzip).removeRecursively();
    QFile file(epub);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(FuzzSupport::bytes(data, size));
    file.close();
    BREpubParser parser;
    OVError error;
    if (const BRBookRef book = parser.readEpub(epub, false, unzip, &error)) {
        BREpubParser cover;
        cover.readCover(epub, unzip, &error);
    }
    return 0;
}
