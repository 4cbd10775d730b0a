// The visible text of an HTML file as the search index reads it: libxml2's lenient HTML parser
// behind the attribute budget, and the text nodes it gives.
#include "support/FuzzSupport.h"

#include "platform/xml/OVHTMLText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray html = FuzzSupport::bytes(data, size);
    OVHTMLText::textNodes(html);
    int asked = 0;
    bool cancelled = false;
    OVHTMLText::textNodes(html, [&asked] { return ++asked > 3; }, &cancelled);
    return 0;
}
