// The manifest of an HTML-zip document ("manifest.xml"), read from an expanded folder: the table of
// contents, stylesheet, index and file map it names, and the table of contents built from it.
// Every name it gives must stay inside the folder.
#include "support/FuzzSupport.h"

#include "viewers/HTMLZip/OVHTMLZipManager.h"

#include <QDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QString folder = FuzzSupport::path(QStringLiteral("htmlzip"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/pages"));
    FuzzSupport::writeFile(folder + QStringLiteral("/manifest.xml"), FuzzSupport::bytes(data, size));
    FuzzSupport::writeFile(folder + QStringLiteral("/pages/one.html"), "<html><head><title>One</title></head><body><h1>One</h1></body></html>");
    FuzzSupport::writeFile(folder + QStringLiteral("/index.html"), "<html><body><a href=\"pages/one.html\">One</a></body></html>");
    OVHTMLZipManager manager(FuzzSupport::path(QStringLiteral("no-such.zip")), folder);
    manager.prepareHTMLZipSynchronously();
    manager.tocPath();
    if (manager.prepareHTMLZipForReading()) {
        manager.tocXML();
        for (const QString &name : {manager.tocDocument(), manager.stylesheet(), manager.indexFile()})
            manager.fileData(name);
    }
    if (QDir(FuzzSupport::rootPath()).exists(QStringLiteral("escaped")))
        std::abort();
    return 0;
}
