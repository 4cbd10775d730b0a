/*
 * Implements tree handles over libxml2 nodes: a handle pairs a raw node pointer with a shared tree
 * that keeps it alive, or else holds only namespace data. Methods whose result depends on the node
 * type branch on kind(), since libxml2 uses one pointer type for several structures. Navigation
 * wraps neighbouring nodes with the same tree pointer, while a loose new node goes through the
 * consuming constructor, which gives it a tree of its own. Replacing an element's content and
 * detach() park the removed nodes in the tree, so that other handles to them stay valid. Both
 * XPath queries run through evaluate().
 */
#include "platform/xml/OVXMLNode.h"

#include "platform/xml/OVXMLElement.h"
#include "platform/xml/OVXMLMemory.h"
#include "platform/xml/OVXMLSupport_p.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

using namespace OVXMLSupport;

namespace {

// Generous, but it stops an expression that would run for minutes.
constexpr unsigned long kXPathOperationLimit = 50'000'000;

// Joins the namespace prefix and the stored name: prefix "a" and name "b" give "a:b". In a default
// namespace the prefix is null and the name stands alone.
QString qualifiedName(const xmlNode *node, const xmlNs *ns)
{
    const QString local = toQString(node->name);
    if (ns && ns->prefix)
        return toQString(ns->prefix) + QLatin1Char(':') + local;
    return local;
}

// Called by libxml2 for each error of one XPath evaluation; userData is the QString that
// evaluate() owns. Messages are joined by line breaks, and none is added once the text has reached
// 2000 characters, so a flood of errors cannot grow it without end.
void collectXPathError(void *userData, xmlErrorPtr error)
{
    auto *messages = static_cast<QString *>(userData);
    const QString text = messageOf(error);
    if (!text.isEmpty() && messages->size() < 2000)
        *messages += (messages->isEmpty() ? QString() : QStringLiteral("\n")) + text;
}

std::shared_ptr<OVXMLTree> looseTree(xmlNodePtr node)
{
    return node ? std::make_shared<OVXMLTree>(node) : nullptr;
}

} // namespace

// A null argument leaves a null handle, so factories can pass on a failed libxml2 allocation
// unchecked.
OVXMLNode::OVXMLNode(_xmlNode *consumedNode)
{
    if (!consumedNode)
        return;
    ensureInitialised();
    // The node must leave its old parent first, or two owners would refer to it.
    if (consumedNode->parent)
        xmlUnlinkNode(consumedNode);
    m_tree = looseTree(consumedNode);
    m_node = consumedNode;
}

// The namespace test comes first because a namespace handle has no libxml2 node and would
// otherwise count as invalid.
OVXMLNode::Kind OVXMLNode::kind() const
{
    if (m_namespace)
        return NamespaceKind;
    if (!m_node)
        return InvalidKind;
    switch (m_node->type) {
    case XML_ELEMENT_NODE: return ElementKind;
    case XML_ATTRIBUTE_NODE: return AttributeKind;
    case XML_TEXT_NODE: return TextKind;
    case XML_CDATA_SECTION_NODE: return CDATASectionKind;
    case XML_COMMENT_NODE: return CommentKind;
    case XML_PI_NODE: return ProcessingInstructionKind;
    case XML_DTD_NODE: return DTDKind;
    case XML_DOCUMENT_FRAG_NODE: return DocumentFragmentKind;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return DocumentKind;
    case XML_ENTITY_REF_NODE: return EntityReferenceKind;
    default: return OtherKind;
    }
}

OVXMLElement OVXMLNode::toElement() const
{
    return isElement() ? OVXMLElement(m_tree, m_node) : OVXMLElement();
}

QString OVXMLNode::name() const
{
    switch (kind()) {
    // The default namespace has an empty but non-null name, which keeps it apart from the null
    // name of nodes that have none.
    case NamespaceKind: return m_namespace->prefix.isNull() ? QStringLiteral("") : m_namespace->prefix;
    case ElementKind: return qualifiedName(m_node, m_node->ns);
    // An attribute is an xmlAttr, which shares only its leading fields with xmlNode, so its
    // namespace is read through its own type.
    case AttributeKind: return qualifiedName(m_node, reinterpret_cast<xmlAttrPtr>(m_node)->ns);
    case ProcessingInstructionKind:
    case DTDKind:
    case EntityReferenceKind: return toQString(m_node->name);
    default: return {};
    }
}

QString OVXMLNode::localName() const
{
    const Kind k = kind();
    if (k != ElementKind && k != AttributeKind)
        return name();
    const QString local = toQString(m_node->name);
    // A node made without a resolved namespace can hold its prefix inside the stored name.
    // attributeWithName("a:b", ...) stores "a:b" with no namespace; the local name is then "b",
    // and prefix() finds "a" in the same way.
    const qsizetype colon = local.indexOf(QLatin1Char(':'));
    return colon >= 0 ? local.mid(colon + 1) : local;
}

QString OVXMLNode::prefix() const
{
    switch (kind()) {
    case NamespaceKind: return m_namespace->prefix;
    case ElementKind:
    case AttributeKind: {
        const xmlNs *ns = kind() == ElementKind ? m_node->ns : reinterpret_cast<xmlAttrPtr>(m_node)->ns;
        if (ns && ns->prefix)
            return toQString(ns->prefix);
        const QString local = toQString(m_node->name);
        const qsizetype colon = local.indexOf(QLatin1Char(':'));
        // An element or attribute without a prefix gives an empty string; kinds that cannot have
        // one give a null string.
        return colon >= 0 ? local.left(colon) : QStringLiteral("");
    }
    default: return {};
    }
}

QString OVXMLNode::URI() const
{
    switch (kind()) {
    case NamespaceKind: return m_namespace->URI;
    case ElementKind: return m_node->ns ? toQString(m_node->ns->href) : QString();
    case AttributeKind: {
        const xmlNs *ns = reinterpret_cast<xmlAttrPtr>(m_node)->ns;
        return ns ? toQString(ns->href) : QString();
    }
    default: return {};
    }
}

QString OVXMLNode::stringValue() const
{
    if (m_namespace)
        return m_namespace->URI;
    if (!m_node)
        return {};
    // libxml2 returns a newly allocated string, which the caller has to give back through
    // OVXMLMemory. For an element it joins the text of all descendants.
    xmlChar *content = xmlNodeGetContent(m_node);
    if (!content)
        return {};
    const QString text = toQString(content);
    OVXMLMemory::release(content);
    return text;
}

// Null and namespace handles are left unchanged, as are kinds not listed in the switch, such as
// documents.
void OVXMLNode::setStringValue(const QString &value)
{
    if (!m_node)
        return;
    const QByteArray utf8 = toUtf8(value);
    switch (kind()) {
    case ElementKind:
    case DocumentFragmentKind: {
        // Children are parked, not freed: handles to them must stay valid.
        while (m_node->children)
            m_tree->park(m_node->children);
        // The loop above ends only because parking unlinks the child from this node. An empty
        // value adds no text node, so the element is left with no children.
        if (!value.isEmpty())
            xmlAddChild(m_node, xmlNewDocTextLen(m_node->doc, xc(utf8), int(utf8.size())));
        break;
    }
    case AttributeKind:
    case TextKind:
    case CDATASectionKind:
    case CommentKind:
    case ProcessingInstructionKind: {
        // Content is literal text; xmlNodeSetContent would read entity references in it.
        if (kind() == AttributeKind) {
            // The old value can be freed at once, since children() and childAtIndex() give out no
            // handles to the text below an attribute.
            xmlAttrPtr attribute = reinterpret_cast<xmlAttrPtr>(m_node);
            while (attribute->children) {
                xmlNodePtr old = attribute->children;
                xmlUnlinkNode(old);
                xmlFreeNode(old);
            }
            xmlNodePtr text = xmlNewDocTextLen(m_node->doc, xc(utf8), int(utf8.size()));
            // The text is linked by hand, so both ends of the child list and the parent pointer
            // have to be set. An empty value still gets a text node here, unlike an element.
            attribute->children = attribute->last = text;
            text->parent = m_node;
        } else {
            xmlNodeSetContentLen(m_node, xc(utf8), int(utf8.size()));
        }
        break;
    }
    default: break;
    }
}

QString OVXMLNode::XMLString() const
{
    if (m_namespace) {
        // Namespace data is written as a declaration: prefix "a" with URI "u?x&y" becomes
        // xmlns:a="u?x&amp;y".
        const QString attribute = m_namespace->prefix.isEmpty() ? QStringLiteral("xmlns")
                                                                : QStringLiteral("xmlns:") + m_namespace->prefix;
        QString uri = m_namespace->URI;
        // The ampersand has to be replaced first, or the ones brought in by the other replacements
        // would be escaped again.
        uri.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('"'), QLatin1String("&quot;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"));
        return attribute + QStringLiteral("=\"") + uri + QLatin1Char('"');
    }
    if (!m_node)
        return {};
    if (kind() == DocumentKind) {
        // A document is written as its root element alone, without an XML declaration; with no
        // root the result is null.
        xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(m_node));
        return root ? OVXMLNode(m_tree, root).XMLString() : QString();
    }
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, m_node->doc, m_node, 0, 0);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    // libxml2 writes a space in front of a dumped attribute, as it would inside a tag; trimming
    // removes it.
    return kind() == AttributeKind ? text.trimmed() : text;
}

int OVXMLNode::childCount() const
{
    // In libxml2 the children pointer of an entity reference leads to the entity's declaration,
    // and that of an attribute to the text of its value. Neither counts as a child, here or in the
    // two methods below.
    if (!m_node || kind() == EntityReferenceKind || kind() == AttributeKind)
        return 0;
    int count = 0;
    for (xmlNodePtr child = m_node->children; child; child = child->next)
        ++count;
    return count;
}

QList<OVXMLNode> OVXMLNode::children() const
{
    QList<OVXMLNode> list;
    if (!m_node || kind() == EntityReferenceKind || kind() == AttributeKind)
        return list;
    // Every handle shares this tree pointer, so the list keeps the tree alive even after this
    // node's handle is gone.
    for (xmlNodePtr child = m_node->children; child; child = child->next)
        list.append(OVXMLNode(m_tree, child));
    return list;
}

OVXMLNode OVXMLNode::childAtIndex(int index) const
{
    if (!m_node || index < 0 || kind() == EntityReferenceKind || kind() == AttributeKind)
        return {};
    xmlNodePtr child = m_node->children;
    // Siblings form a linked list, so each call walks from the first child. Visiting all children
    // by index takes quadratic time; children() walks the list once. An index past the end gives a
    // null handle.
    for (int i = 0; child && i < index; ++i)
        child = child->next;
    return child ? OVXMLNode(m_tree, child) : OVXMLNode();
}

OVXMLNode OVXMLNode::parent() const
{
    // For the root element of a document the parent is the document node, not a null handle.
    return (m_node && m_node->parent) ? OVXMLNode(m_tree, m_node->parent) : OVXMLNode();
}

OVXMLNode OVXMLNode::nextSibling() const
{
    return (m_node && m_node->next) ? OVXMLNode(m_tree, m_node->next) : OVXMLNode();
}

OVXMLNode OVXMLNode::previousSibling() const
{
    return (m_node && m_node->prev) ? OVXMLNode(m_tree, m_node->prev) : OVXMLNode();
}

// Counts the siblings before this node, of whatever kind, so the first child has index 0. Text and
// comments count too: in <r>x<b/></r> the index of b is 1. Null and namespace handles give -1.
int OVXMLNode::index() const
{
    if (!m_node)
        return -1;
    int i = 0;
    for (xmlNodePtr sibling = m_node->prev; sibling; sibling = sibling->prev)
        ++i;
    return i;
}

OVXMLNode OVXMLNode::copy() const
{
    if (m_namespace) {
        OVXMLNode node;
        // The namespace data is const, so sharing it is as good as copying it.
        node.m_namespace = m_namespace;
        return node;
    }
    switch (kind()) {
    case InvalidKind: return {};
    // Copying a document gives a copy of its root element, not of the document node.
    case DocumentKind: {
        xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(m_node));
        return root ? OVXMLNode(m_tree, root).copy() : OVXMLNode();
    }
    case ElementKind: {
        // A copied element sits in a document of its own, so XPath from it works.
        xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
        xmlNodePtr node = xmlDocCopyNode(m_node, doc, 1);
        if (!node) {
            // The new document has no owner yet, so it has to be freed by hand when the copy
            // fails.
            xmlFreeDoc(doc);
            return {};
        }
        xmlDocSetRootElement(doc, node);
        return OVXMLNode(std::make_shared<OVXMLTree>(doc), node);
    }
    case AttributeKind:
        // With no target element the copied attribute has no parent, which is what the consuming
        // constructor expects. A failed copy gives null and so a null handle.
        return OVXMLNode(reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(m_node))));
    case DTDKind:
        return OVXMLNode(reinterpret_cast<xmlNodePtr>(xmlCopyDtd(reinterpret_cast<xmlDtdPtr>(m_node))));
    default:
        return OVXMLNode(xmlDocCopyNode(m_node, nullptr, 1));
    }
}

void OVXMLNode::detach()
{
    if (!m_node || !m_node->parent || kind() == DocumentKind)
        return;
    m_tree->park(m_node);
    // Declarations on former ancestors are out of reach once the element is parked, so those it
    // uses are added to it. This has to follow the parking, while the old ancestors would still
    // satisfy the lookup before it. Detaching a:b from <r xmlns:a="u"><a:b/></r> leaves <a:b
    // xmlns:a="u"/>.
    if (m_node->type == XML_ELEMENT_NODE)
        xmlReconciliateNs(m_node->doc, m_node);
}

// Passing no table makes evaluate() gather the declarations from the tree.
QList<OVXMLNode> OVXMLNode::nodesForXPath(const QString &xpath, OVError *error) const
{
    return evaluate(m_tree, m_node, xpath, nullptr, error);
}

// Only the given prefixes are known to the expression. An empty map still counts as a table, so
// nothing is gathered from the tree.
QList<OVXMLNode> OVXMLNode::nodesForXPath(const QString &xpath, const QMap<QString, QString> &namespaces,
                                          OVError *error) const
{
    return evaluate(m_tree, m_node, xpath, &namespaces, error);
}

// Runs one expression and wraps the selected nodes as handles on the given tree, which must be the
// one that contextNode belongs to. Errors carry code 10 for no node, 11 for no memory, 12 for a
// failed expression and 13 for a result that is not a node set.
QList<OVXMLNode> OVXMLNode::evaluate(const std::shared_ptr<OVXMLTree> &tree, _xmlNode *contextNode,
                                     const QString &xpath, const QMap<QString, QString> *namespaces, OVError *error)
{
    QList<OVXMLNode> result;
    if (!contextNode) {
        OVError::fail(error, makeError(10, QStringLiteral("XPath error"), QStringLiteral("There is no node to search from.")));
        return result;
    }
    ensureInitialised();
    xmlDocPtr doc = contextNode->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(contextNode) : contextNode->doc;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    if (!context) {
        OVError::fail(error, makeError(11, QStringLiteral("XPath error"), QStringLiteral("Out of memory.")));
        return result;
    }
    // Relative expressions start at this node, while absolute ones start at the top of its
    // document.
    context->node = contextNode;
    QString messages;
    // The context keeps a pointer to this local string, so it must not be used after this
    // function; it is freed before the return.
    context->userData = &messages;
    context->error = collectXPathError;
    context->opLimit = kXPathOperationLimit;

    QMap<QString, QString> table;
    if (namespaces) {
        table = *namespaces;
    } else {
        // XPath 1.0 reads an unprefixed name as one in no namespace, so a default namespace needs
        // a prefix of its own. With xmlns="u" on the root, an item element is found by
        // //_def_ns:item and not by //item. The first entry for a prefix wins.
        const auto addDeclarations = [&](const xmlNs *ns) {
            for (; ns; ns = ns->next) {
                const QString prefix = ns->prefix ? toQString(ns->prefix) : QStringLiteral("_def_ns");
                if (!table.contains(prefix))
                    table.insert(prefix, toQString(ns->href));
            }
        };
        // The root is read first, so its declaration of a prefix wins over another one made nearer
        // to the context node.
        if (xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr)
            addDeclarations(root->nsDef);
        if (contextNode->type == XML_ELEMENT_NODE) {
            if (xmlNsPtr *inScope = xmlGetNsList(doc, contextNode)) {
                for (xmlNsPtr *ns = inScope; *ns; ++ns) {
                    const QString prefix = (*ns)->prefix ? toQString((*ns)->prefix) : QStringLiteral("_def_ns");
                    if (!table.contains(prefix))
                        table.insert(prefix, toQString((*ns)->href));
                }
                // Only the array was allocated for the caller; the declarations it points to
                // belong to the tree.
                OVXMLMemory::release(inScope);
            }
        }
    }
    for (auto it = table.begin(); it != table.end(); ++it) {
        // A given table may hold an empty prefix, which no XPath name can refer to.
        if (it.key().isEmpty())
            continue;
        const QByteArray prefix = toUtf8(it.key());
        const QByteArray uri = toUtf8(it.value());
        // libxml2 copies both strings, so the byte arrays may end with this pass of the loop.
        xmlXPathRegisterNs(context, xc(prefix), xc(uri));
    }

    const QByteArray expression = toUtf8(xpath);
    // An empty expression is not evaluated and is reported as not valid. Syntax errors and running
    // past the operation limit also end with a null value.
    xmlXPathObjectPtr value = xpath.isEmpty() ? nullptr : xmlXPathEvalExpression(xc(expression), context);
    if (!value) {
        if (messages.isEmpty())
            messages = QStringLiteral("The XPath expression \"%1\" is not valid.").arg(xpath);
        OVError::fail(error, makeError(12, QStringLiteral("XPath error"), messages));
    } else if (value->type != XPATH_NODESET) {
        // An expression such as count(//a) is valid but gives a number, so it ends here.
        OVError::fail(error, makeError(13, QStringLiteral("XPath error"),
                                      QStringLiteral("The XPath expression \"%1\" does not select nodes.").arg(xpath)));
    } else if (value->nodesetval) {
        // When nothing matches, the node set may be null or have no entries; both give an empty
        // list and no error.
        for (int i = 0; i < value->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = value->nodesetval->nodeTab[i];
            // Namespace entries in a node set are xmlNs structures, recognised by the type field
            // that both structures have in the same place. They are freed with the result object,
            // so their strings are copied into a handle.
            if (node->type == XML_NAMESPACE_DECL) {
                const xmlNs *ns = reinterpret_cast<const xmlNs *>(node);
                OVXMLNode nsNode;
                nsNode.m_namespace = std::make_shared<NamespaceData>(
                    NamespaceData{ns->prefix ? toQString(ns->prefix) : QStringLiteral(""), toQString(ns->href)});
                result.append(nsNode);
            } else {
                result.append(OVXMLNode(tree, node));
            }
        }
    }
    if (value)
        xmlXPathFreeObject(value);
    xmlXPathFreeContext(context);
    return result;
}

// Namespace handles are compared by value, since each query makes new data for them; other handles
// compare by node address. Two null handles are equal, and a namespace never equals another kind
// of node.
bool OVXMLNode::operator==(const OVXMLNode &other) const
{
    if (m_namespace || other.m_namespace) {
        return m_namespace && other.m_namespace && m_namespace->prefix == other.m_namespace->prefix
            && m_namespace->URI == other.m_namespace->URI;
    }
    return m_node == other.m_node;
}

OVXMLNode OVXMLNode::cDataSectionWithStringValue(const QString &value)
{
    ensureInitialised();
    const QByteArray utf8 = toUtf8(value);
    return OVXMLNode(xmlNewCDataBlock(nullptr, xc(utf8), int(utf8.size())));
}

OVXMLNode OVXMLNode::commentWithStringValue(const QString &value)
{
    ensureInitialised();
    return OVXMLNode(xmlNewDocComment(nullptr, xc(toUtf8(value))));
}

OVXMLNode OVXMLNode::processingInstructionWithTarget(const QString &target, const QString &data)
{
    ensureInitialised();
    // A processing instruction cannot exist without a target, so the result is a null handle.
    if (target.isEmpty())
        return {};
    const QByteArray content = toUtf8(data);
    // Null data gives an instruction without content, an empty string one with empty content.
    return OVXMLNode(xmlNewDocPI(nullptr, xc(toUtf8(target)), data.isNull() ? nullptr : xc(content)));
}

OVXMLNode OVXMLNode::dtdWithQualifiedName(const QString &name, const QString &publicId, const QString &sysId)
{
    ensureInitialised();
    const QByteArray n = toUtf8(name), p = toUtf8(publicId), s = toUtf8(sysId);
    // Empty identifiers are passed as null, so that the declaration is made without them. With no
    // document given, the declaration stands alone.
    xmlDtdPtr dtd = xmlCreateIntSubset(nullptr, xc(n), publicId.isEmpty() ? nullptr : xc(p),
                                       sysId.isEmpty() ? nullptr : xc(s));
    return OVXMLNode(reinterpret_cast<xmlNodePtr>(dtd));
}

OVXMLNode OVXMLNode::createNewDocFragment()
{
    ensureInitialised();
    return OVXMLNode(xmlNewDocFragment(nullptr));
}

OVXMLNode OVXMLNode::textWithStringValue(const QString &value)
{
    ensureInitialised();
    const QByteArray utf8 = toUtf8(value);
    return OVXMLNode(xmlNewTextLen(xc(utf8), int(utf8.size())));
}

OVXMLNode OVXMLNode::attributeWithName(const QString &name, const QString &value)
{
    ensureInitialised();
    if (name.isEmpty())
        return {};
    // The name is stored whole, with any prefix in it, and no namespace is attached. The temporary
    // byte arrays last until the call ends, by when libxml2 has copied them.
    return OVXMLNode(reinterpret_cast<xmlNodePtr>(xmlNewProp(nullptr, xc(toUtf8(name)), xc(toUtf8(value)))));
}

// Makes no libxml2 node, so xmlNode() is null and the handle has no parent, siblings or children.
OVXMLNode OVXMLNode::namespaceWithName(const QString &prefix, const QString &URI)
{
    OVXMLNode node;
    node.m_namespace = std::make_shared<NamespaceData>(NamespaceData{prefix.isNull() ? QStringLiteral("") : prefix, URI});
    return node;
}

OVXMLNode OVXMLNode::nodeConsumingXMLNode(_xmlNode *node)
{
    return OVXMLNode(node);
}
