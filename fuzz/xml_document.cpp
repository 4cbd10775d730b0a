// XML documents from servers and packages: the document parser, its header reader and what the
// app does with a parsed tree (namespaces, XPath, writing back, the page includes).
#include "support/FuzzSupport.h"

#include "platform/xml/OVXMLDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    OVXMLDocument::headerEntriesFromXMLData(bytes);
    OVXMLDocument::headerStringFromXMLData(bytes);
    for (const unsigned options : {0u, unsigned(OVXMLDocument::PreserveWhitespace | OVXMLDocument::PreserveCDATA)}) {
        OVXMLDocument document(bytes, options);
        if (document.isNull())
            continue;
        document.allNamespaces();
        document.defaultNamespaceNode();
        document.xsltHref();
        document.nodesForXPath(QStringLiteral("//*[local-name()='Fault']"));
        document.description();
        const QByteArray written = document.XMLData();
        OVXMLDocument(written, options);
        document.injectOrvantaIncludes();
        document.XMLString();
    }
    return 0;
}
