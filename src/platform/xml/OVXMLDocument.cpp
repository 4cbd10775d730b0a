/*
 * Holds an XML document as two parts: a libxml2 tree for the content and a separate table of
 * header instructions read from the raw bytes. Parsing fills both; output joins them again,
 * writing a declaration built from the tree's version and encoding, then the table's entries, then
 * the serialised root element. What else stands beside the root in the tree, such as a comment or
 * a document type, is not written. A document without private data is a null document: readers
 * return empty results for it and setters do nothing.
 */
#include "platform/xml/OVXMLDocument.h"

#include "platform/xml/OVXMLMemory.h"
#include "platform/xml/OVXMLSupport_p.h"

#include <QFile>
#include <QRegularExpression>

#include <libxml/xmlsave.h>

using namespace OVXMLSupport;

struct OVXMLDocument::Private
{
    // Held by its own shared pointer because rootElement() and the XPath calls pass it on with the
    // nodes they work with, while the header entries concern this document alone.
    std::shared_ptr<OVXMLTree> tree;
    OVXMLHeaderEntries headerEntries;
};

namespace {

// An empty name counts as UTF-8 because headerText() declares UTF-8 when the document names no
// encoding, so declaration and bytes agree.
bool isUtf8Name(const QString &encoding)
{
    const QString e = encoding.toLower();
    return e.isEmpty() || e == QLatin1String("utf-8") || e == QLatin1String("utf8");
}

// Pseudo-attribute values are written between double quotes with nothing decoded on reading;
// only what would end the value or the instruction early is replaced.
QString headerValueText(QString value)
{
    // An ampersand stays as it is: values are read undecoded, so replacing it would change "&amp;"
    // a little more at every read and write. For example, a"b?>c becomes a&quot;b?&gt;c.
    return value.replace(QLatin1Char('"'), QLatin1String("&quot;")).replace(QLatin1String("?>"), QLatin1String("?&gt;"));
}

// Serialises the root element in the given encoding, without declaration or indentation.
QByteArray serialiseRoot(xmlNodePtr root, const char *encoding)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    // Grown by doubling: the library's default grows to the exact size at every write, which
    // turns a large document into thousands of reallocations.
    if (buffer)
        xmlBufferSetAllocationScheme(buffer, XML_BUFFER_ALLOC_DOUBLEIT);
    // XML_SAVE_NO_DECL is needed because headerText() writes the declaration itself, and a second
    // one would make the output malformed. XML_SAVE_AS_XML keeps XML syntax even for a tree marked
    // as HTML.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding, XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (!save) {
        xmlBufferFree(buffer);
        return {};
    }
    xmlSaveTree(save, root);
    // Closing flushes what the save context still holds into the buffer, so it has to come before
    // the content is read. The bytes are then copied out before the buffer is freed.
    xmlSaveClose(save);
    QByteArray bytes(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return std::move(bytes).trimmed();
}

const QString kLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

// A small scanner that skips blanks and line ends before each step, like the header format
// was always read.
class HeaderScanner
{
public:
    // The text is kept by value, since the parser passes in a temporary string.
    explicit HeaderScanner(const QString &text) : m_text(text) {}

    bool isAtEnd()
    {
        skip();
        return m_pos >= m_text.size();
    }
    // Takes the longest run of characters from the set. An empty result means the next character
    // that isn't blank is not in the set, or the text has ended; the parser uses that as its
    // signal to stop.
    QString scanCharacters(const QString &set)
    {
        skip();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && set.contains(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }
    // Stops in front of the stop character without consuming it, or at the end of the text when
    // there is none. Blanks at the start of the result are lost to skip(), those inside it are
    // kept.
    QString scanUpTo(QChar stop)
    {
        skip();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text.at(m_pos) != stop)
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

private:
    void skip()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace

OVXMLDocument::OVXMLDocument(const QByteArray &data, unsigned options, OVError *error)
{
    int parserOptions = 0;
    // Both options work by exception: with options 0 the parser drops ignorable blank nodes and
    // turns CDATA sections into plain text nodes.
    if (!(options & PreserveWhitespace))
        parserOptions |= XML_PARSE_NOBLANKS;
    if (!(options & PreserveCDATA))
        parserOptions |= XML_PARSE_NOCDATA;
    xmlDocPtr doc = parseSafely(data, parserOptions, error);
    // d stays null after a failed parse, which makes this a null document.
    if (!doc)
        return;
    d = std::make_shared<Private>();
    d->tree = std::make_shared<OVXMLTree>(doc);
    // Read from the original bytes and not from the tree, so the pseudo-attributes come out
    // separately and undecoded.
    d->headerEntries = headerEntriesFromXMLData(data);
}

OVXMLDocument::OVXMLDocument(const OVXMLElement &rootElement)
{
    ensureInitialised();
    d = std::make_shared<Private>();
    d->tree = std::make_shared<OVXMLTree>(xmlNewDoc(BAD_CAST "1.0"));
    // Must follow the two lines that create the tree, since setRootElement() does nothing while d
    // is null. An argument that is no element leaves a document without a root.
    setRootElement(rootElement);
}

OVXMLDocument OVXMLDocument::xmlDocumentWithData(const QByteArray &data, unsigned options, OVError *error)
{
    return OVXMLDocument(data, options, error);
}

OVXMLDocument OVXMLDocument::xmlDocumentWithRootElement(const OVXMLElement &rootElement)
{
    return OVXMLDocument(rootElement);
}

OVXMLDocument OVXMLDocument::xmlDocumentWithContentsOfFile(const QString &path)
{
    QFile file(path);
    // The size is tested before readAll(), so an oversized file is never loaded. An unreadable
    // file, an oversized one and a failed parse all give a null document, with no error reported
    // to the caller.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumDataSize)
        return {};
    return OVXMLDocument(file.readAll(), 0, nullptr);
}

OVXMLDocument OVXMLDocument::xmlDocumentWithContentsOfURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    return xmlDocumentWithContentsOfFile(url.toLocalFile());
}

OVXMLElement OVXMLDocument::rootElement() const
{
    if (!d)
        return {};
    xmlNodePtr root = xmlDocGetRootElement(d->tree->doc());
    return root ? OVXMLElement(d->tree, root) : OVXMLElement();
}

void OVXMLDocument::setRootElement(const OVXMLElement &rootElement)
{
    if (!d || !rootElement.isElement())
        return;
    xmlDocPtr doc = d->tree->doc();
    // A deep copy, with attributes, namespaces and descendants, so the caller's element stays
    // where it is and later changes to it don't reach this document. Copying comes first: the
    // element may lie inside the root about to be replaced, and a failed copy leaves the document
    // unchanged.
    xmlNodePtr copy = xmlDocCopyNode(rootElement.xmlNode(), doc, 1);
    if (!copy)
        return;
    // xmlDocSetRootElement() does not free a root it replaces, and elements from rootElement()
    // were made from that node, so the tree takes charge of it first.
    if (xmlNodePtr old = xmlDocGetRootElement(doc))
        d->tree->park(old);
    xmlDocSetRootElement(doc, copy);
}

QString OVXMLDocument::version() const
{
    return d ? toQString(d->tree->doc()->version) : QString();
}

void OVXMLDocument::setVersion(const QString &version)
{
    if (!d)
        return;
    xmlDocPtr doc = d->tree->doc();
    if (doc->version)
        OVXMLMemory::release(const_cast<xmlChar *>(doc->version));
    // The document owns this string and releases it with libxml2's allocator, hence xmlStrdup(). A
    // null version clears the field, and headerText() then writes 1.0.
    doc->version = version.isNull() ? nullptr : xmlStrdup(xc(toUtf8(version)));
}

QString OVXMLDocument::characterEncoding() const
{
    return d ? toQString(d->tree->doc()->encoding) : QString();
}

void OVXMLDocument::setCharacterEncoding(const QString &encoding)
{
    if (!d)
        return;
    xmlDocPtr doc = d->tree->doc();
    if (doc->encoding)
        OVXMLMemory::release(const_cast<xmlChar *>(doc->encoding));
    // Changes only the name. libxml2 keeps node text in UTF-8 whatever stands here, and the
    // conversion happens in XMLData().
    doc->encoding = encoding.isNull() ? nullptr : xmlStrdup(xc(toUtf8(encoding)));
}

// The declaration and the header entries other than "xml", in the entries' order.
static QString headerText(const OVXMLDocument &document)
{
    const QString version = document.version().isEmpty() ? QStringLiteral("1.0") : document.version();
    const QString encoding = document.characterEncoding().isEmpty() ? QStringLiteral("UTF-8") : document.characterEncoding();
    QString text = QStringLiteral("<?xml version=\"%1\" encoding=\"%2\"?>\n").arg(version, encoding);
    const OVXMLHeaderEntries &entries = document.headerEntries();
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        // The declaration is already written from version() and characterEncoding(), and a second
        // one would be malformed. Changing the attributes of the "xml" entry therefore has no
        // effect on the output.
        if (entry.key().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
            continue;
        text += QStringLiteral("<?") + entry.key();
        for (auto attribute = entry->cbegin(); attribute != entry->cend(); ++attribute)
            text += QStringLiteral(" %1=\"%2\"").arg(attribute.key(), headerValueText(attribute.value()));
        text += QStringLiteral("?>");
    }
    return text;
}

QByteArray OVXMLDocument::XMLData() const
{
    if (!d)
        return {};
    const QString encoding = characterEncoding();
    xmlNodePtr root = xmlDocGetRootElement(d->tree->doc());
    // Without a root the result is the header alone.
    if (!root)
        return XMLString().toUtf8();
    // UTF-8 bytes go out as the serialiser made them, without a round trip through a QString
    // (a flight folder of 50 MB would take four times that on the way).
    if (isUtf8Name(encoding))
        return headerText(*this).toUtf8() + serialiseRoot(root, "UTF-8");
    // The declaration names another encoding: the bytes must be in it, or a reader would
    // misread every character outside ASCII. What the encoding cannot hold becomes a
    // character reference.
    const QByteArray encodingName = toUtf8(encoding);
    // Only a test that libxml2 knows the name: with an unknown one xmlSaveToBuffer() fails and
    // serialiseRoot() would return nothing, losing the whole content.
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encodingName.constData());
    if (!handler)
        return XMLString().toUtf8();
    // The handler found for the test is given back at once, as serialiseRoot() passes the name and
    // libxml2 looks it up again.
    xmlCharEncCloseFunc(handler);
    return headerText(*this).toUtf8() + serialiseRoot(root, encodingName.constData());
}

// The root is always serialised as UTF-8 here, because the result is a QString; the declaration
// still names the document's own encoding. Callers who write bytes in that encoding need
// XMLData().
QString OVXMLDocument::XMLString() const
{
    if (!d)
        return {};
    QString text = headerText(*this);
    if (xmlNodePtr root = xmlDocGetRootElement(d->tree->doc()))
        text += QString::fromUtf8(serialiseRoot(root, "UTF-8"));
    return text;
}

const OVXMLHeaderEntries &OVXMLDocument::headerEntries() const
{
    // A static empty table, so that a null document can also return a reference that stays valid.
    static const OVXMLHeaderEntries none;
    return d ? d->headerEntries : none;
}

void OVXMLDocument::setHeaderEntries(const OVXMLHeaderEntries &entries)
{
    if (d)
        d->headerEntries = entries;
}

std::optional<OVXMLHeaderAttributes> OVXMLDocument::attributesForHeaderEntry(const QString &target) const
{
    // Tells a missing entry (no value) from one that is present without attributes (an empty
    // table).
    if (!d || !d->headerEntries.contains(target))
        return std::nullopt;
    return d->headerEntries.value(target);
}

void OVXMLDocument::setAttributes(const std::optional<OVXMLHeaderAttributes> &attributes, const QString &headerEntry)
{
    if (!d)
        return;
    if (!attributes) {
        d->headerEntries.remove(headerEntry);
        return;
    }
    // Merges into the entry, creating it if needed: given names are set, the others stay. To
    // replace an entry whole, remove it first by passing no attributes.
    OVXMLHeaderAttributes &entry = d->headerEntries[headerEntry];
    for (auto it = attributes->cbegin(); it != attributes->cend(); ++it)
        entry.insert(it.key(), it.value());
}

void OVXMLDocument::setXsltHref(const QString &href, const QString &type)
{
    // Starts from the present attributes, so others such as media or title survive. Only a null
    // type selects text/xsl; an empty one is stored as given.
    OVXMLHeaderAttributes attributes = attributesForHeaderEntry(QStringLiteral("xml-stylesheet")).value_or(OVXMLHeaderAttributes());
    attributes.insert(QStringLiteral("href"), href);
    attributes.insert(QStringLiteral("type"), type.isNull() ? QStringLiteral("text/xsl") : type);
    setAttributes(attributes, QStringLiteral("xml-stylesheet"));
}

QString OVXMLDocument::xsltHref() const
{
    const auto entry = attributesForHeaderEntry(QStringLiteral("xml-stylesheet"));
    return entry ? entry->value(QStringLiteral("href")) : QString();
}

bool OVXMLDocument::hasXMLStyleSheet() const
{
    // Tests for null, not for empty: a stylesheet entry whose href was set to an empty, non-null
    // string still counts.
    return !xsltHref().isNull();
}

OVXMLNode OVXMLDocument::defaultNamespaceNode() const
{
    // Looks only at what the root element reports; a default namespace declared further down is
    // not found here.
    for (const OVXMLNode &ns : rootElement().namespaces()) {
        if (ns.name().isEmpty())
            return ns;
    }
    return {};
}

QMap<QString, QString> OVXMLDocument::allNamespaces() const
{
    QMap<QString, QString> table;
    // A std::function, since the lambda has to call itself by name. It loops over siblings and
    // recurses only into children, so the stack grows with nesting depth and not with the number
    // of elements.
    const std::function<void(xmlNodePtr)> visit = [&](xmlNodePtr node) {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            // The table is flat, so a prefix declared more than once keeps the last declaration in
            // document order: an outer a bound to urn:1 and an inner a bound to urn:2 give urn:2.
            // The default namespace is listed under "xmlns".
            for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
                table.insert(ns->prefix ? toQString(ns->prefix) : QStringLiteral("xmlns"), toQString(ns->href));
            visit(node->children);
        }
    };
    if (d)
        visit(xmlDocGetRootElement(d->tree->doc()));
    return table;
}

void OVXMLDocument::injectOrvantaIncludes()
{
    if (!d)
        return;
    // The link added below matches this test, so a second call changes nothing. local-name() makes
    // the search work with or without an XHTML namespace.
    if (!nodesForXPath(QStringLiteral("//*[local-name()='link'][@*[local-name()='href']='orvanta.css']")).isEmpty())
        return;
    const QList<OVXMLNode> heads = nodesForXPath(QStringLiteral("//*[local-name()='head']"));
    if (heads.isEmpty())
        return;
    OVXMLElement head = heads.first().toElement();

    // The old children are copied, removed and appended again after the new elements, which puts
    // the includes first in the head and so ahead of the page's own styles and scripts. The copies
    // must be made before the removal loop empties the head.
    QList<OVXMLNode> former;
    for (const OVXMLNode &child : head.children())
        former.append(child.copy());
    while (head.childCount() > 0)
        head.removeChildAtIndex(0);

    OVXMLElement link = OVXMLElement::elementWithName(QStringLiteral("link"));
    link.setAttribute(QStringLiteral("rel"), QStringLiteral("stylesheet"));
    link.setAttribute(QStringLiteral("href"), QStringLiteral("orvanta.css"));
    link.setAttribute(QStringLiteral("type"), QStringLiteral("text/css"));
    link.setAttribute(QStringLiteral("media"), QStringLiteral("screen"));
    head.addChild(link);
    for (const char *script : {"orvanta_Handler.js", "orvanta.js"}) {
        OVXMLElement element = OVXMLElement::elementWithName(QStringLiteral("script"));
        element.setAttribute(QStringLiteral("type"), QStringLiteral("text/javascript"));
        element.setAttribute(QStringLiteral("src"), QString::fromLatin1(script));
        head.addChild(element);
    }
    for (const OVXMLNode &child : former)
        head.addChild(child);
}

QList<OVXMLNode> OVXMLDocument::nodesForXPath(const QString &xpath, OVError *error) const
{
    if (!d)
        return {};
    // libxml2 lays out the start of xmlDoc like xmlNode, which allows the cast. With the document
    // as context node, a relative path starts above the root element.
    return OVXMLNode::evaluate(d->tree, reinterpret_cast<xmlNodePtr>(d->tree->doc()), xpath, nullptr, error);
}

QList<OVXMLNode> OVXMLDocument::nodesForXPath(const QString &xpath, const QMap<QString, QString> &namespaces,
                                              OVError *error) const
{
    if (!d)
        return {};
    return OVXMLNode::evaluate(d->tree, reinterpret_cast<xmlNodePtr>(d->tree->doc()), xpath, &namespaces, error);
}

QString OVXMLDocument::description() const
{
    QStringList lines;
    lines << QStringLiteral("<OVXMLDocument %1>").arg(quintptr(d.get()), 0, 16);
    if (d) {
        xmlDocPtr doc = d->tree->doc();
        lines << QStringLiteral("xmlDoc_") << QStringLiteral("->name:%1").arg(QString::fromUtf8(doc->name))
              << QStringLiteral("->URL:%1").arg(toQString(doc->URL))
              << QStringLiteral("->version:%1").arg(toQString(doc->version))
              << QStringLiteral("->encoding:%1").arg(toQString(doc->encoding));
    }
    QStringList entries;
    for (auto entry = headerEntries().cbegin(); entry != headerEntries().cend(); ++entry) {
        QStringList attributes;
        for (auto attribute = entry->cbegin(); attribute != entry->cend(); ++attribute)
            attributes << attribute.key() + QStringLiteral(" = ") + attribute.value();
        entries << entry.key() + QStringLiteral(" = {") + attributes.join(QStringLiteral("; ")) + QLatin1Char('}');
    }
    lines << QStringLiteral("headerEntries:{%1}").arg(entries.join(QStringLiteral("; ")));
    // The whole document is serialised to show these 20 characters, which costs time on a large
    // one.
    lines << QStringLiteral("XMLData:%1...").arg(XMLString().left(20));
    return lines.join(QLatin1Char('\n'));
}

QString OVXMLDocument::headerStringFromXMLData(const QByteArray &data)
{
    // Takes everything from the first "<?" to the last "?>" as one span, including whatever lies
    // between.
    const qsizetype start = data.indexOf("<?");
    const qsizetype end = data.lastIndexOf("?>");
    // The last "?>" may stand before the first "<?": in "?><?a" start is 2 and end is 0, so the
    // span would be empty.
    if (start < 0 || end < 0 || end + 2 <= start)
        return {};
    const QByteArray span = data.mid(start, end + 2 - start);
    // One byte outside ASCII anywhere in the span drops the whole header, and the document then
    // gets no header entries.
    for (const char c : span) {
        if (static_cast<unsigned char>(c) > 127)
            return {};
    }
    return QString::fromLatin1(span);
}

OVXMLHeaderEntries OVXMLDocument::headerEntriesFromXMLData(const QByteArray &data)
{
    OVXMLHeaderEntries entries;
    const QString header = headerStringFromXMLData(data);
    if (header.isEmpty())
        return entries;
    // One instruction per match, never across a line end.
    static const QRegularExpression instruction(QStringLiteral("<\\?[^\\r\\n]*?\\?>"),
                                                QRegularExpression::CaseInsensitiveOption);
    // A target may contain "_" and "-", as xml-stylesheet does, but no digits. Attribute names
    // below are limited to letters.
    static const QString targetCharacters = QStringLiteral("_-") + kLetters;
    auto matches = instruction.globalMatch(header);
    while (matches.hasNext()) {
        const QString match = matches.next().captured(0);
        // Cuts off "<?" and "?>", four characters that the pattern guarantees. From the XML
        // declaration this leaves: xml version="1.0" encoding="UTF-8".
        HeaderScanner scanner(match.mid(2, match.size() - 4));
        const QString target = scanner.scanCharacters(targetCharacters);
        if (target.isEmpty())
            continue;
        OVXMLHeaderAttributes attributes;
        // Each round reads one name, the equals sign with the opening quote, the value and the
        // closing quote: version, then =", then 1.0, then ". The first piece that doesn't fit ends
        // the loop, and the attributes read until then are kept.
        while (!scanner.isAtEnd()) {
            const QString name = scanner.scanCharacters(kLetters);
            if (name.isEmpty())
                break;
            if (scanner.scanCharacters(QStringLiteral("=\"")).isEmpty())
                break;
            const QString value = scanner.scanUpTo(QLatin1Char('"'));
            if (value.isEmpty())
                break;
            attributes.insert(name, value);
            if (scanner.scanCharacters(QStringLiteral("\"")).isEmpty())
                break;
        }
        entries.insert(target, attributes);
    }
    return entries;
}

_xmlDoc *OVXMLDocument::xmlDocument() const
{
    // The tree keeps ownership, so the caller must not free the pointer.
    return d ? d->tree->doc() : nullptr;
}
