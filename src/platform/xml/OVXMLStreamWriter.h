#pragma once

#include "platform/foundation/OVError.h"
#include "platform/xml/OVXMLElement.h"

#include <QByteArray>
#include <QByteArrayView>

struct _xmlSaveCtxt;
class QIODevice;

// Writes one XML document to a device piece by piece, in UTF-8 and without indentation, byte for
// byte as OVXMLDocument::XMLData() writes the same tree: start tags and end tags written apart,
// elements in between written whole. A large document is made one part at a time in a small
// tree, each part written and freed before the next is made, so that the whole tree never is.
// As there, attribute values keep their characters when the elements' document has an encoding,
// and characters outside ASCII become character references when it has none.
class OVXMLStreamWriter
{
public:
    explicit OVXMLStreamWriter(QIODevice *device);
    ~OVXMLStreamWriter();
    OVXMLStreamWriter(const OVXMLStreamWriter &) = delete;
    OVXMLStreamWriter &operator=(const OVXMLStreamWriter &) = delete;

    // <?xml version="1.0" encoding="UTF-8"?> and a line end.
    void writeDeclaration();
    // The element's start tag: its name, declarations and attributes (its children are not written).
    void writeStartElement(const OVXMLElement &element);
    void writeEndElement(const OVXMLElement &element);
    // The element with everything in it.
    void writeElement(const OVXMLElement &element);
    // Bytes the caller serialised itself, as this writer would have (well-formed where they go).
    void writeRaw(QByteArrayView bytes);
    // Writes the element's children in order, then frees them: handles to them must be gone.
    void writeAndReleaseChildren(const OVXMLElement &element);
    // Frees the element's children without writing them (handles to them must be gone).
    static void releaseChildren(const OVXMLElement &element);

    // Hands what is left to the device; false, with the device's reason, when any write failed.
    bool finish(OVError *error = nullptr);
    bool hasFailed() const { return m_failed; }

private:
    static int collect(void *writer, const char *buffer, int length);
    void append(const QByteArray &bytes);
    void flushChunk();

    QIODevice *m_device;
    _xmlSaveCtxt *m_save = nullptr;
    QByteArray m_chunk;
    bool m_failed = false;
};
