/*
 * Gathers the serialised document in one memory chunk and passes it to the device about a mebibyte
 * at a time. Trees go through libxml2's save context, whose output reaches the chunk by the
 * collect() callback; end tags and raw bytes are appended directly, after the library's buffer has
 * been emptied, so that the order holds. The first failure sticks: later calls write nothing more
 * and finish() reports it. finish() has to come last, since the destructor does not itself send a
 * partly filled chunk to the device.
 */
#include "platform/xml/OVXMLStreamWriter.h"

#include "platform/xml/OVXMLSupport_p.h"

#include <libxml/xmlsave.h>

#include <QFileDevice>
#include <QIODevice>

using namespace OVXMLSupport;

namespace {
// What is gathered before it goes to the device.
constexpr qsizetype kStreamWriterChunk = 1024 * 1024;
}

OVXMLStreamWriter::OVXMLStreamWriter(QIODevice *device)
    : m_device(device)
{
    ensureInitialised();
    // Room beyond the threshold, because collect() and append() add first and check the size
    // afterwards, so a chunk may overshoot.
    m_chunk.reserve(kStreamWriterChunk + 64 * 1024);
    // The options of OVXMLDocument::XMLData: no declaration from the library, XML rules.
    m_save = xmlSaveToIO(collect, nullptr, this, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (!m_save || !m_device)
        m_failed = true;
}

OVXMLStreamWriter::~OVXMLStreamWriter()
{
    if (m_save)
        xmlSaveClose(m_save);
}

int OVXMLStreamWriter::collect(void *writer, const char *buffer, int length)
{
    auto *self = static_cast<OVXMLStreamWriter *>(writer);
    self->m_chunk.append(buffer, length);
    if (self->m_chunk.size() >= kStreamWriterChunk)
        self->flushChunk();
    // A negative count tells libxml2 that its output failed.
    return self->m_failed ? -1 : length;
}

void OVXMLStreamWriter::flushChunk()
{
    if (m_chunk.isEmpty() || m_failed)
        return;
    // A short write counts as a failure too; the rest is not tried again.
    if (m_device->write(m_chunk) != m_chunk.size())
        m_failed = true;
    m_chunk.clear();
}

void OVXMLStreamWriter::append(const QByteArray &bytes)
{
    if (m_failed)
        return;
    // What the library still holds goes first.
    xmlSaveFlush(m_save);
    m_chunk.append(bytes);
    if (m_chunk.size() >= kStreamWriterChunk)
        flushChunk();
}

void OVXMLStreamWriter::writeDeclaration()
{
    append(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
}

void OVXMLStreamWriter::writeStartElement(const OVXMLElement &element)
{
    xmlNodePtr node = element.xmlNode();
    if (m_failed || !node || node->type != XML_ELEMENT_NODE)
        return;
    // The element serialised without its children is its start tag closed as an empty element.
    xmlNodePtr children = node->children;
    xmlNodePtr last = node->last;
    // The children are hidden only while the tag is serialised, neither copied nor freed; both
    // links must be put back before the method returns, or the subtree would be lost to its
    // parent.
    node->children = node->last = nullptr;
    xmlSaveTree(m_save, node);
    xmlSaveFlush(m_save);
    node->children = children;
    node->last = last;
    // The closing slash and bracket are cut and a plain bracket is added, which leaves the element
    // open for what is written next.
    if (m_chunk.endsWith("/>")) {
        m_chunk.chop(2);
        m_chunk.append('>');
    } else {
        m_failed = true;
    }
}

void OVXMLStreamWriter::writeEndElement(const OVXMLElement &element)
{
    xmlNodePtr node = element.xmlNode();
    if (!node || node->type != XML_ELEMENT_NODE)
        return;
    QByteArray tag = "</";
    if (node->ns && node->ns->prefix)
        tag += reinterpret_cast<const char *>(node->ns->prefix) + QByteArray(":");
    tag += reinterpret_cast<const char *>(node->name);
    append(tag + '>');
}

void OVXMLStreamWriter::writeElement(const OVXMLElement &element)
{
    if (m_failed || !element.xmlNode())
        return;
    // The output may wait in the library's buffer until the next append() or finish() flushes it.
    xmlSaveTree(m_save, element.xmlNode());
}

void OVXMLStreamWriter::writeRaw(QByteArrayView bytes)
{
    append(bytes.toByteArray());
}

void OVXMLStreamWriter::writeAndReleaseChildren(const OVXMLElement &element)
{
    xmlNodePtr node = element.xmlNode();
    if (!node)
        return;
    // A failure ends the writing but not the freeing: the children are released either way.
    for (xmlNodePtr child = node->children; child && !m_failed; child = child->next)
        xmlSaveTree(m_save, child);
    releaseChildren(element);
}

void OVXMLStreamWriter::releaseChildren(const OVXMLElement &element)
{
    xmlNodePtr node = element.xmlNode();
    if (!node)
        return;
    for (xmlNodePtr child = node->children; child;) {
        // Taken before the node is freed, since its links go with it.
        xmlNodePtr next = child->next;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
        child = next;
    }
}

bool OVXMLStreamWriter::finish(OVError *error)
{
    // Bytes move one stage at a time: library buffer to chunk, chunk to device, then the file's
    // own buffer.
    if (m_save && !m_failed)
        xmlSaveFlush(m_save);
    flushChunk();
    // A file keeps small writes in a buffer of its own; what the disk refuses shows on its flush.
    if (auto *file = qobject_cast<QFileDevice *>(m_device); file && !m_failed && !file->flush())
        m_failed = true;
    if (m_failed)
        return OVError::fail(error, makeError(7, QStringLiteral("The XML document cannot be written"),
                                             m_device ? m_device->errorString() : QStringLiteral("There is no file to write into.")));
    return true;
}
