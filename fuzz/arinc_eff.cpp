// A flight folder's eff.xml from a package: read into a store context as the app reads it, then
// written back as the app writes it.
#include "support/FuzzSupport.h"

#include "model/arinc/ArincEFF.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QString in = FuzzSupport::path(QStringLiteral("eff.xml"));
    if (!FuzzSupport::writeFile(in, FuzzSupport::bytes(data, size)))
        return 0;
    const std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
    if (ArincEFF *eff = ArincEFF::arincEFFWithContentsOfURL(QUrl::fromLocalFile(in), context.get())) {
        eff->allArincDocuments();
        eff->allArincSubFolders();
        eff->writeToURL(QUrl::fromLocalFile(FuzzSupport::path(QStringLiteral("eff-out.xml"))));
    }
    return 0;
}
