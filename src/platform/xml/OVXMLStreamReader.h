#pragma once

#include "platform/foundation/OVError.h"
#include "platform/xml/OVXMLAttributeBudget.h"
#include "platform/xml/OVXMLElement.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

// Reads outside XML element by element, without ever holding more of its tree than the element
// in hand and the start tags around it: the way to read a document of many megabytes. The same
// rules as for OVXMLDocument: no network, no DTD loading, no external entity, the size limit,
// the attribute budget (counted on the bytes as they come);
// blank text between elements is dropped and CDATA merged into text.
//
// Entities are not expanded here. A document with a document type declaration (the only place
// entities are declared) is read up to it and then reported by hasDocumentType(): such documents
// go to OVXMLDocument, which expands them within its budget.
//
// Elements handed out (element(), expandElement()) are views into the reader's partial tree:
// valid until the next readNext(), read-only, with the namespaces of their ancestors in scope.
// One reader belongs to one thread.
class OVXMLStreamReader
{
public:
    enum Token {
        StartElement,
        EndElement, // also after an empty element
        EndOfDocument,
        Invalid,    // not well-formed, too big, or a document type declaration (see hasDocumentType)
    };

    // The biggest document accepted (as for OVXMLDocument): a file above it need not be read.
    static qint64 maximumDataSize();

    // The bytes are shared, not copied, and must not change while the reader lives.
    explicit OVXMLStreamReader(const QByteArray &data);
    // Reads the open device from where it stands, a piece at a time, so that a file of many
    // megabytes is never held whole; the device must outlive the reader. Its size (when known)
    // is held to the same limit.
    explicit OVXMLStreamReader(QIODevice *device);
    ~OVXMLStreamReader();
    OVXMLStreamReader(const OVXMLStreamReader &) = delete;
    OVXMLStreamReader &operator=(const OVXMLStreamReader &) = delete;

    // The next start or end tag; text, comments and processing instructions are passed over.
    // After Invalid or EndOfDocument every call answers the same.
    Token readNext();

    // Of the current tag: the root element is at depth 0.
    int depth() const { return m_depth; }
    QString localName() const;
    QString prefix() const;
    // The namespace URI, null when the element is in none.
    QString namespaceURI() const;
    // The URI the prefix (empty: the default namespace) is bound to at the current tag.
    QString namespaceURIForPrefix(const QString &prefix) const;
    // Cheaper tests on the current tag, against UTF-8 bytes: an unprefixed element of that name.
    bool isUnprefixed(const char *localName) const;

    // The current start tag as an element with its attributes and declarations, no children.
    OVXMLElement element() const;
    // The whole current element, read to its end tag; the next readNext() goes on after it
    // (its end tag is not reported).
    OVXMLElement expandElement();
    // Passes over the rest of the current element, its end tag included.
    void skipElement();

    bool hasDocumentType() const { return m_hasDocumentType; }

    // One tag as scan() meets it; texts are the parser's UTF-8, null when absent, valid during
    // the call only.
    struct ScanTag
    {
        bool start = false;
        int depth = 0;
        const char *localName = nullptr;
        const char *prefix = nullptr;
        const char *namespaceURI = nullptr;
        const char *declaredDefaultNamespace = nullptr; // declared on this start tag
    };
    // Walks the whole document once without making any node, under the rules of the reader:
    // the cheap way to judge a large document before reading it. False with the reason (and
    // hasDocumentType set when that was the reason) when the reader would answer Invalid.
    static bool scan(const QByteArray &data, const std::function<void(const ScanTag &)> &visit,
                     bool *hasDocumentType = nullptr, OVError *error = nullptr);
    // Why the document is Invalid; empty otherwise.
    OVError error() const { return m_error; }

private:
    void fail(int code, const QString &text);
    static void collectError(void *reader, struct _xmlError *error);

    void open();
    static int readDevice(void *device, char *buffer, int length);

    QByteArray m_data;
    QIODevice *m_device = nullptr;
    qint64 m_deviceBytes = 0;
    OVXMLAttributeBudget m_attributeBudget;
    struct _xmlTextReader *m_reader = nullptr;
    std::shared_ptr<OVXMLTree> m_view;
    Token m_state = StartElement;
    bool m_ended = false;
    int m_depth = -1;
    bool m_pendingEnd = false;  // an empty element was reported; its end comes next
    bool m_skipPending = false; // the current element is passed over before the next read
    bool m_positioned = false;  // the reader already stands on a node not yet looked at
    int m_positionedResult = 0;
    bool m_hasDocumentType = false;
    QString m_lastMessage;
    OVError m_error;
};
