/*
 * Reads XML without building the whole tree, either token by token or as one pass over its tags.
 * The constructors run open(), which checks the size, counts attributes for in-memory data and
 * creates the libxml2 reader; readNext() then moves it from tag to tag. expandElement() and
 * skipElement() only mark the current element as done with, and the next readNext() moves past it.
 * Any failure goes through fail() and is final, so one raised during construction shows up at the
 * first readNext(). The static scan() uses a SAX parser instead and shares only the options and
 * limits.
 */
#include "platform/xml/OVXMLStreamReader.h"

#include "platform/xml/OVXMLAttributeBudget.h"
#include "platform/xml/OVXMLMemory.h"
#include "platform/xml/OVXMLSupport_p.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>

#include <cstring>

using namespace OVXMLSupport;

namespace {

// The parse options of the reader.
int streamReaderOptions()
{
    // Network access is off and libxml2 prints nothing itself; errors are collected by handlers.
    // Blank text is dropped and CDATA arrives as plain text.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA;
#if LIBXML_VERSION >= 21300
    options |= XML_PARSE_NO_XXE;
#endif
    return options;
}

// State of one scan() call, which the SAX callbacks reach through the parser's _private pointer.
struct StreamScan
{
    const std::function<void(const OVXMLStreamReader::ScanTag &)> *visit;
    // Number of elements open at this point, which is also the depth of the next start tag.
    int depth = 0;
    bool documentType = false;
};

void streamScanStart(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri, int namespaceCount,
                     const xmlChar **namespaces, int, int, const xmlChar **)
{
    auto *scan = static_cast<StreamScan *>(static_cast<xmlParserCtxtPtr>(context)->_private);
    OVXMLStreamReader::ScanTag tag;
    tag.start = true;
    // The old value is the tag's depth, and streamScanEnd() lowers the count before reading it, so
    // both tags of an element agree. For <a><b/></a> the depths are 0, 1, 1, 0.
    tag.depth = scan->depth++;
    tag.localName = reinterpret_cast<const char *>(localName);
    tag.prefix = reinterpret_cast<const char *>(prefix);
    tag.namespaceURI = reinterpret_cast<const char *>(uri);
    // The array holds pairs of prefix and URI, and a null prefix marks the default namespace. With
    // xmlns="u" xmlns:a="v" it is null, "u", "a", "v" and the count is 2, so "u" is taken.
    for (int i = 0; i < namespaceCount; ++i) {
        if (!namespaces[2 * i])
            tag.declaredDefaultNamespace = reinterpret_cast<const char *>(namespaces[2 * i + 1]);
    }
    (*scan->visit)(tag);
}

void streamScanEnd(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri)
{
    auto *scan = static_cast<StreamScan *>(static_cast<xmlParserCtxtPtr>(context)->_private);
    OVXMLStreamReader::ScanTag tag;
    tag.depth = --scan->depth;
    tag.localName = reinterpret_cast<const char *>(localName);
    tag.prefix = reinterpret_cast<const char *>(prefix);
    tag.namespaceURI = reinterpret_cast<const char *>(uri);
    (*scan->visit)(tag);
}

// A document type declaration ends the scan, as it ends the reader.
void streamScanDocumentType(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *parser = static_cast<xmlParserCtxtPtr>(context);
    // The flag lets scan() tell this stop from malformed data and report code 6 instead of 4.
    static_cast<StreamScan *>(parser->_private)->documentType = true;
    xmlStopParser(parser);
}

} // namespace

qint64 OVXMLStreamReader::maximumDataSize()
{
    return kMaximumDataSize;
}

// The libxml2 reader works on a pointer into m_data, so that member must stay unchanged for as
// long as the reader exists.
OVXMLStreamReader::OVXMLStreamReader(const QByteArray &data)
    : m_data(data)
    , m_view(std::make_shared<OVXMLTree>(OVXMLTree::Borrowed{}))
{
    open();
}

// Bytes are pulled from the device while tokens are read, so it must stay alive and open until
// reading is over.
OVXMLStreamReader::OVXMLStreamReader(QIODevice *device)
    : m_device(device)
    , m_view(std::make_shared<OVXMLTree>(OVXMLTree::Borrowed{}))
{
    open();
}

// Called by libxml2 when it needs more input; reader is the object passed in by open(), which
// therefore must keep its address. Returns the number of bytes read, 0 at the end and -1 to make
// the parse fail.
int OVXMLStreamReader::readDevice(void *reader, char *buffer, int length)
{
    auto *self = static_cast<OVXMLStreamReader *>(reader);
    const qint64 read = self->m_device->read(buffer, length);
    if (read < 0)
        return -1;
    // A device that grows (or never ends) is held to the limit all the same.
    self->m_deviceBytes += read;
    if (self->m_deviceBytes > kMaximumDataSize)
        return -1;
    // The attributes are counted before libxml2 sees the bytes.
    if (!self->m_attributeBudget.feed(buffer, read) || (read == 0 && !self->m_attributeBudget.finish()))
        return -1;
    // The count is at most length, so it fits an int.
    return int(read);
}

void OVXMLStreamReader::open()
{
    ensureInitialised();
    // For a device only the bytes after its current position count. One that is closed or not
    // readable counts as empty.
    const qint64 size = m_device ? (m_device->isOpen() && m_device->isReadable() ? m_device->size() - m_device->pos() : 0)
                                 : m_data.size();
    // A sequential device may report no size although data is still to come, so it is let through;
    // readDevice() then applies the limit.
    if (size <= 0 && !(m_device && m_device->isSequential() && m_device->isReadable())) {
        fail(1, QStringLiteral("The XML data is empty."));
        return;
    }
    if (size > kMaximumDataSize) {
        fail(2, QStringLiteral("The XML data is larger than %1 bytes.").arg(kMaximumDataSize));
        return;
    }
    // In-memory data is counted in one go before parsing, while a device is counted piece by piece
    // in readDevice().
    if (!m_device && !(m_attributeBudget.feed(m_data) && m_attributeBudget.finish())) {
        fail(OVXMLAttributeBudget::errorCode, OVXMLAttributeBudget::exceededMessage());
        return;
    }
    // The options of parseSafely, with blank text dropped and CDATA merged as documents read by
    // default; entities stay references (see hasDocumentType).
    m_reader = m_device ? xmlReaderForIO(readDevice, nullptr, this, nullptr, nullptr, streamReaderOptions())
                        : xmlReaderForMemory(m_data.constData(), int(m_data.size()), nullptr, nullptr, streamReaderOptions());
    if (!m_reader) {
        fail(3, QStringLiteral("Out of memory."));
        return;
    }
    xmlTextReaderSetStructuredErrorHandler(m_reader, collectError, this);
}

// Freeing the reader also frees the nodes it built, so elements obtained from it must not be used
// afterwards.
OVXMLStreamReader::~OVXMLStreamReader()
{
    if (m_reader)
        xmlFreeTextReader(m_reader);
}

void OVXMLStreamReader::collectError(void *reader, xmlErrorPtr error)
{
    auto *self = static_cast<OVXMLStreamReader *>(reader);
    // Warnings are passed over, and a later error replaces an earlier one. The text is used only
    // when a read fails.
    if (error && error->level >= XML_ERR_ERROR)
        self->m_lastMessage = messageOf(error);
}

void OVXMLStreamReader::fail(int code, const QString &text)
{
    // Setting m_ended as well makes every later readNext() return Invalid without touching the
    // reader.
    m_state = Invalid;
    m_ended = true;
    m_error = makeError(code, QStringLiteral("Invalid XML"), text);
}

// Returns the next start or end tag, the end of the document, or Invalid. After either of the last
// two, further calls return the same token.
OVXMLStreamReader::Token OVXMLStreamReader::readNext()
{
    if (m_ended)
        return m_state;
    // libxml2 reports <a/> as a single start, so its end is supplied here without moving the
    // reader. Depth and names are still those of the element.
    if (m_pendingEnd && !m_skipPending) {
        m_pendingEnd = false;
        return m_state = EndElement;
    }
    // Nothing may be loaded from anywhere while the parser runs.
    LoadGuard guard;
    if (m_skipPending) {
        m_skipPending = false;
        // A skipped or expanded element gets no EndElement, whether it was empty or not. In
        // <r><a>x</a><b/></r>, skipping a makes the start of b the next token.
        if (m_pendingEnd) {
            // An empty element has nothing more to pass over.
            m_pendingEnd = false;
        } else {
            // This already moves to the node after the element, so the loop must take its result
            // instead of reading again, or that node would be lost.
            m_positionedResult = xmlTextReaderNext(m_reader);
            m_positioned = true;
        }
    }
    // Text, comments and other nodes that are not tags are passed over until a token is found.
    for (;;) {
        const int result = m_positioned ? m_positionedResult : xmlTextReaderRead(m_reader);
        m_positioned = false;
        if (result == 0) {
            m_ended = true;
            return m_state = EndOfDocument;
        }
        // To libxml2 an exceeded budget is only a failed read, so it is checked first to report
        // the real cause.
        if (result < 0 && m_attributeBudget.exceeded()) {
            fail(OVXMLAttributeBudget::errorCode, OVXMLAttributeBudget::exceededMessage());
            return m_state;
        }
        if (result < 0) {
            // The parser's own error is preferred, then what the guard collected, then a general
            // message.
            QString message = m_lastMessage.isEmpty() ? guard.messages() : m_lastMessage;
            if (message.isEmpty())
                message = QStringLiteral("The data is not well-formed XML.");
            fail(4, message);
            return m_state;
        }
        switch (xmlTextReaderNodeType(m_reader)) {
        case XML_READER_TYPE_DOCUMENT_TYPE:
            // A document type stands before the root element, so reading ends before any element
            // has been returned.
            m_hasDocumentType = true;
            fail(6, QStringLiteral("The document declares a document type."));
            return m_state;
        case XML_READER_TYPE_ELEMENT:
            m_depth = xmlTextReaderDepth(m_reader);
            // True for <a/> only; <a></a> brings an end tag of its own.
            m_pendingEnd = xmlTextReaderIsEmptyElement(m_reader) == 1;
            return m_state = StartElement;
        case XML_READER_TYPE_END_ELEMENT:
            m_depth = xmlTextReaderDepth(m_reader);
            return m_state = EndElement;
        default:
            break;
        }
    }
}

QString OVXMLStreamReader::localName() const
{
    return m_reader ? toQString(xmlTextReaderConstLocalName(m_reader)) : QString();
}

QString OVXMLStreamReader::prefix() const
{
    return m_reader ? toQString(xmlTextReaderConstPrefix(m_reader)) : QString();
}

QString OVXMLStreamReader::namespaceURI() const
{
    return m_reader ? toQString(xmlTextReaderConstNamespaceUri(m_reader)) : QString();
}

QString OVXMLStreamReader::namespaceURIForPrefix(const QString &prefix) const
{
    if (!m_reader)
        return QString();
    const QByteArray bytes = toUtf8(prefix);
    // A null prefix asks for the default namespace. The URI comes back as a new string that has to
    // be released.
    xmlChar *uri = xmlTextReaderLookupNamespace(m_reader, prefix.isEmpty() ? nullptr : xc(bytes));
    const QString text = toQString(uri);
    if (uri)
        OVXMLMemory::release(uri);
    return text;
}

// Compares the raw bytes and so avoids making a QString for each tag. The namespace is not
// checked, so an element in a default namespace matches as well.
bool OVXMLStreamReader::isUnprefixed(const char *localName) const
{
    if (!m_reader || xmlTextReaderConstPrefix(m_reader))
        return false;
    const xmlChar *name = xmlTextReaderConstLocalName(m_reader);
    return name && std::strcmp(reinterpret_cast<const char *>(name), localName) == 0;
}

// Gives the current element with its attributes, while its children may not have been read yet.
// The reader owns the node and may free it as it moves on, so the handle must not be kept past the
// next readNext().
OVXMLElement OVXMLStreamReader::element() const
{
    if (!m_reader || m_state != StartElement)
        return OVXMLElement();
    xmlNodePtr node = xmlTextReaderCurrentNode(m_reader);
    return node && node->type == XML_ELEMENT_NODE ? OVXMLElement(m_view, node) : OVXMLElement();
}

// Reads the whole element into memory and leaves the reader on its start tag. The result lasts
// until the next readNext(), and a second call on the same element gives a null element.
OVXMLElement OVXMLStreamReader::expandElement()
{
    if (!m_reader || m_state != StartElement || m_skipPending)
        return OVXMLElement();
    LoadGuard guard;
    xmlNodePtr node = xmlTextReaderExpand(m_reader);
    if (!node) {
        // The rest of the element is not well-formed: the next read reports it.
        m_pendingEnd = false;
        return OVXMLElement();
    }
    // The content has been handed out as a tree, so the next readNext() passes over it instead of
    // returning its tags.
    m_skipPending = true;
    return node->type == XML_ELEMENT_NODE ? OVXMLElement(m_view, node) : OVXMLElement();
}

// Has an effect only while the current token is a start tag.
void OVXMLStreamReader::skipElement()
{
    if (m_reader && m_state == StartElement)
        m_skipPending = true;
}

// Calls visit for each start and end tag in document order. Tags in front of an error have already
// been visited when the call fails, so the caller has to discard what it gathered.
bool OVXMLStreamReader::scan(const QByteArray &data, const std::function<void(const ScanTag &)> &visit, bool *hasDocumentType,
                             OVError *error)
{
    ensureInitialised();
    // Set before the checks, so that it also has a defined value when one of them fails.
    if (hasDocumentType)
        *hasDocumentType = false;
    if (data.isEmpty())
        return OVError::fail(error, makeError(1, QStringLiteral("Invalid XML"), QStringLiteral("The XML data is empty.")));
    if (data.size() > kMaximumDataSize)
        return OVError::fail(error, makeError(2, QStringLiteral("Invalid XML"),
                                              QStringLiteral("The XML data is larger than %1 bytes.").arg(kMaximumDataSize)));
    if (!OVXMLAttributeBudget::allows(data))
        return OVError::fail(error, makeError(OVXMLAttributeBudget::errorCode, QStringLiteral("Invalid XML"),
                                              OVXMLAttributeBudget::exceededMessage()));
    LoadGuard guard; // nothing may be loaded from anywhere
    xmlParserCtxtPtr parser = xmlCreateMemoryParserCtxt(data.constData(), int(data.size()));
    if (!parser)
        return OVError::fail(error, makeError(3, QStringLiteral("Invalid XML"), QStringLiteral("Out of memory.")));
    xmlCtxtUseOptions(parser, streamReaderOptions());
    // Only the tags are wanted: no tree, no text.
    xmlSAXHandler handler = {};
    // Without this mark libxml2 would not call the namespace-aware element handlers.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = streamScanStart;
    handler.endElementNs = streamScanEnd;
    handler.internalSubset = streamScanDocumentType;
    // The error handler has to be carried over before the parser's handler table is overwritten in
    // the next step.
    handler.serror = parser->sax->serror;
    *parser->sax = handler;
    StreamScan state{&visit};
    // The state is a local variable, which is enough because the callbacks run only inside
    // xmlParseDocument().
    parser->_private = &state;
    xmlParseDocument(parser);
    // Entity declarations make a document even without a tree handler; it is ours to free.
    if (parser->myDoc) {
        xmlFreeDoc(parser->myDoc);
        parser->myDoc = nullptr;
    }
    const bool wellFormed = parser->wellFormed && !state.documentType;
    // The last error belongs to the parser, so its text is taken before the parser is freed.
    QString message = state.documentType ? QStringLiteral("The document declares a document type.")
                                         : messageOf(xmlCtxtGetLastError(parser));
    if (message.isEmpty())
        message = guard.messages();
    if (message.isEmpty())
        message = QStringLiteral("The data is not well-formed XML.");
    xmlFreeParserCtxt(parser);
    if (hasDocumentType)
        *hasDocumentType = state.documentType;
    if (!wellFormed)
        return OVError::fail(error, makeError(state.documentType ? 6 : 4, QStringLiteral("Invalid XML"), message));
    return true;
}
