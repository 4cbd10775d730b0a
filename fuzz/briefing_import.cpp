// A briefing package imported from the transfer area or received from another device: the file
// is hashed, placed, expanded and verified against its own hash list (eff.lst), and its flight
// folder (eff.xml) read into a new briefing, as the importer does; then once more with a hash the
// sender announced.
#include "support/FuzzSupport.h"

#include "briefings/OVBriefingImporter.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    const QString offered = FuzzSupport::path(QStringLiteral("offered.zip"));
    for (const std::optional<QString> &announced : {std::optional<QString>(), std::optional<QString>(QStringLiteral("0123456789ABCDEF0123456789abcdef"))}) {
        if (!FuzzSupport::writeFile(offered, bytes))
            return 0;
        const std::unique_ptr<OVManagedObjectContext> context = FuzzSupport::makeStoreContext();
        OVError error;
        if (Briefing *briefing = OVBriefingImporter::importEFFFromPath(offered, announced, context.get(), &error))
            OVBriefingImporter::configureBriefingWithEFFAttributes(briefing);
        // Every input starts from empty folders.
        QDir(OVPathUtilities::orvantaBriefingsFolderPath()).removeRecursively();
    }
    return 0;
}
