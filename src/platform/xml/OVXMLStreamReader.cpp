#include "platform/xml/OVXMLStreamReader.h"

#include "platform/xml/OVXMLMemory.h"
#include "platform/xml/OVXMLSupport_p.h"

#include <libxml/xmlreader.h>

#include <cstring>

using namespace OVXMLSupport;

OVXMLStreamReader::OVXMLStreamReader(const QByteArray &data)
    : m_data(data)
    , m_view(std::make_shared<OVXMLTree>(OVXMLTree::Borrowed{}))
{
    ensureInitialised();
    if (m_data.isEmpty()) {
        fail(1, QStringLiteral("The XML data is empty."));
        return;
    }
    if (m_data.size() > kMaximumDataSize) {
        fail(2, QStringLiteral("The XML data is larger than %1 bytes.").arg(kMaximumDataSize));
        return;
    }
    // The options of parseSafely, with blank text dropped and CDATA merged as documents read by
    // default; entities stay references (see hasDocumentType).
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA;
#if LIBXML_VERSION >= 21300
    options |= XML_PARSE_NO_XXE;
#endif
    m_reader = xmlReaderForMemory(m_data.constData(), int(m_data.size()), nullptr, nullptr, options);
    if (!m_reader) {
        fail(3, QStringLiteral("Out of memory."));
        return;
    }
    xmlTextReaderSetStructuredErrorHandler(m_reader, collectError, this);
}

OVXMLStreamReader::~OVXMLStreamReader()
{
    if (m_reader)
        xmlFreeTextReader(m_reader);
}

void OVXMLStreamReader::collectError(void *reader, xmlErrorPtr error)
{
    auto *self = static_cast<OVXMLStreamReader *>(reader);
    if (error && error->level >= XML_ERR_ERROR)
        self->m_lastMessage = messageOf(error);
}

void OVXMLStreamReader::fail(int code, const QString &text)
{
    m_state = Invalid;
    m_ended = true;
    m_error = makeError(code, QStringLiteral("Invalid XML"), text);
}

OVXMLStreamReader::Token OVXMLStreamReader::readNext()
{
    if (m_ended)
        return m_state;
    if (m_pendingEnd && !m_skipPending) {
        m_pendingEnd = false;
        return m_state = EndElement;
    }
    // Nothing may be loaded from anywhere while the parser runs.
    LoadGuard guard;
    if (m_skipPending) {
        m_skipPending = false;
        if (m_pendingEnd) {
            // An empty element has nothing more to pass over.
            m_pendingEnd = false;
        } else {
            m_positionedResult = xmlTextReaderNext(m_reader);
            m_positioned = true;
        }
    }
    for (;;) {
        const int result = m_positioned ? m_positionedResult : xmlTextReaderRead(m_reader);
        m_positioned = false;
        if (result == 0) {
            m_ended = true;
            return m_state = EndOfDocument;
        }
        if (result < 0) {
            QString message = m_lastMessage.isEmpty() ? guard.messages() : m_lastMessage;
            if (message.isEmpty())
                message = QStringLiteral("The data is not well-formed XML.");
            fail(4, message);
            return m_state;
        }
        switch (xmlTextReaderNodeType(m_reader)) {
        case XML_READER_TYPE_DOCUMENT_TYPE:
            m_hasDocumentType = true;
            fail(6, QStringLiteral("The document declares a document type."));
            return m_state;
        case XML_READER_TYPE_ELEMENT:
            m_depth = xmlTextReaderDepth(m_reader);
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
    xmlChar *uri = xmlTextReaderLookupNamespace(m_reader, prefix.isEmpty() ? nullptr : xc(bytes));
    const QString text = toQString(uri);
    if (uri)
        OVXMLMemory::release(uri);
    return text;
}

bool OVXMLStreamReader::isUnprefixed(const char *localName) const
{
    if (!m_reader || xmlTextReaderConstPrefix(m_reader))
        return false;
    const xmlChar *name = xmlTextReaderConstLocalName(m_reader);
    return name && std::strcmp(reinterpret_cast<const char *>(name), localName) == 0;
}

OVXMLElement OVXMLStreamReader::element() const
{
    if (!m_reader || m_state != StartElement)
        return OVXMLElement();
    xmlNodePtr node = xmlTextReaderCurrentNode(m_reader);
    return node && node->type == XML_ELEMENT_NODE ? OVXMLElement(m_view, node) : OVXMLElement();
}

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
    m_skipPending = true;
    return node->type == XML_ELEMENT_NODE ? OVXMLElement(m_view, node) : OVXMLElement();
}

void OVXMLStreamReader::skipElement()
{
    if (m_reader && m_state == StartElement)
        m_skipPending = true;
}
