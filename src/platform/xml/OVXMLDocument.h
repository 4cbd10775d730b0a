#pragma once

#include "platform/foundation/OVError.h"
#include "platform/xml/OVXMLElement.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

struct _xmlDoc;

// Pseudo-attributes of one processing instruction in front of the root, name -> value.
using OVXMLHeaderAttributes = QMap<QString, QString>;
// Processing instructions in front of the root by target ("xml", "xml-stylesheet", ...).
using OVXMLHeaderEntries = QMap<QString, OVXMLHeaderAttributes>;

// The app's XML document: a libxml2 tree plus what that tree loses when it is written back, the
// processing instructions in front of the root (the declaration and, above all, the
// "xml-stylesheet" reference), and the injection of the app's stylesheet and scripts into the
// head of an XHTML page. A document is a handle: copies share the same tree and header entries.
//
// Bytes are outside input: parsing never touches the network, loads no DTD and no external
// entity, and refuses data above a size limit. References to internal entities are expanded once,
// while parsing, within one budget for the document; a document that needs more does not parse.
//
// Different documents may be used on different threads at once; one document (and its nodes)
// belongs to one thread at a time.
class OVXMLDocument
{
public:
    enum Option : unsigned {
        PreserveWhitespace = 1u << 0, // keep blank text between elements (dropped by default)
        PreserveCDATA = 1u << 1,      // keep CDATA sections (merged into text by default)
    };

    OVXMLDocument() = default;
    // Parses data (initWithData:options:error:); a null document and the parser's error when the
    // bytes are empty, too big or not well-formed.
    explicit OVXMLDocument(const QByteArray &data, unsigned options = 0, OVError *error = nullptr);
    // A new document around a copy of the element, version "1.0", no encoding, no header entries.
    explicit OVXMLDocument(const OVXMLElement &rootElement);

    static OVXMLDocument xmlDocumentWithData(const QByteArray &data, unsigned options = 0, OVError *error = nullptr);
    static OVXMLDocument xmlDocumentWithRootElement(const OVXMLElement &rootElement);
    static OVXMLDocument xmlDocumentWithContentsOfFile(const QString &path);
    // Local file URLs only: documents are never fetched from the network here.
    static OVXMLDocument xmlDocumentWithContentsOfURL(const QUrl &url);

    bool isNull() const { return !d; }

    OVXMLElement rootElement() const;
    // Replaces the root with a copy of the element.
    void setRootElement(const OVXMLElement &rootElement);

    QString version() const;
    void setVersion(const QString &version);
    QString characterEncoding() const;
    void setCharacterEncoding(const QString &encoding);

    // Declaration, header entries other than "xml", then the root element without indentation.
    QByteArray XMLData() const;
    QString XMLString() const;

    const OVXMLHeaderEntries &headerEntries() const;
    void setHeaderEntries(const OVXMLHeaderEntries &entries);
    std::optional<OVXMLHeaderAttributes> attributesForHeaderEntry(const QString &target) const;
    // Merges into the entry (keys not given stay); no attributes removes the entry.
    void setAttributes(const std::optional<OVXMLHeaderAttributes> &attributes, const QString &headerEntry);

    void setXsltHref(const QString &href, const QString &type = QString());
    QString xsltHref() const;
    bool hasXMLStyleSheet() const;

    // The root element's first declaration without a prefix; null when none.
    OVXMLNode defaultNamespaceNode() const;
    // Every declaration in the document, prefix -> URI, later ones winning; the default
    // namespace under "xmlns".
    QMap<QString, QString> allNamespaces() const;

    // Puts "orvanta.css", "orvanta_Handler.js" and "orvanta.js" first in the page's head.
    void injectOrvantaIncludes();

    QList<OVXMLNode> nodesForXPath(const QString &xpath, OVError *error = nullptr) const;
    QList<OVXMLNode> nodesForXPath(const QString &xpath, const QMap<QString, QString> &namespaces,
                                   OVError *error = nullptr) const;

    // A multi-line text for debugging.
    QString description() const;

    static OVXMLHeaderEntries headerEntriesFromXMLData(const QByteArray &data);
    static QString headerStringFromXMLData(const QByteArray &data);

    // The libxml2 document, for other parts of the XML layer.
    _xmlDoc *xmlDocument() const;

private:
    struct Private;
    std::shared_ptr<Private> d;
};
