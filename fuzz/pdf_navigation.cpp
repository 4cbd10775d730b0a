// PDF files as the reader's navigation sees them: the outline with its actions and named
// destinations, page labels, destination arrays and page-tree positions, the name tree and the
// actions of link annotations.
#include "support/FuzzSupport.h"

#include "pdf/Model/PVAction.h"
#include "pdf/Model/PVLabelParser.h"
#include "pdf/Model/PVOutlineParser.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/OVPDFObject.h"

// One provider serves the whole input: its outline and label parsers run first, then a block works
// on the underlying document. Results are discarded, so an input passes as long as nothing crashes
// or hangs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    auto provider = PVDocumentProvider::createWithData(bytes, nullptr);
    if (const auto root = provider->outlineParser()->outline()) {
        const auto all = root->allFlattenedChildren();
        provider->outlineParser()->outlineElementForPage(1, false);
        // An outline can exist with no children, and first() must not be called on an empty list.
        if (!all.isEmpty())
            provider->outlineParser()->resolveDestinationNameForOutlineElement(all.first());
    }
    provider->labelParser()->labels();
    provider->labelParser()->pageForPageLabel(QStringLiteral("iv"), true);
    provider->performBlock([](PVDocumentProvider *, OVPDFDocumentRef *document) {
        if (!document)
            return;
        // Shared by every page and annotation below, so later lookups run with whatever earlier
        // ones left in it.
        PVPageCache cache;
        // Page numbers start at 1 here: a 3-page file visits 1 to 3, a 500-page file stops at 8.
        const qint64 count = std::min<qint64>(document->pageCount(), 8);
        for (qint64 number = 1; number <= count; ++number) {
            const OVPDFObject page = document->page(number);
            PVAction::pageIndexForPageTreeNode(page, document, &cache);
            const OVPDFObject annots = page.dictionaryValue("Annots");
            // Without a count, value_or(0) skips the loop.
            for (qint64 i = 0; i < std::min<qint64>(annots.count().value_or(0), 8); ++i)
                PVAction::actionWithPDFDictionary(annots.arrayItem(i), document, &cache);
        }
        QMap<QString, qint64> names;
        PVAction::parseNamedDestinations(document->catalog().dictionaryValue("Names").dictionaryValue("Dests"), names, {}, document);
        // Ten parsed names give five lookups, the first four in key order plus "missing"; with
        // none parsed, "missing" is still looked up.
        PVAction::resolveDestNames(QStringList(names.keys().mid(0, 4)) << QStringLiteral("missing"), document);
    });
    return 0;
}
