/*
 * Edits and queries one element of a libxml2 tree through handles that pair a raw node pointer
 * with a shared reference to its tree. Children and attributes given by the caller are copied into
 * the target document and the caller's nodes stay where they were, while what is taken out goes to
 * the tree instead of being freed on the spot. Names may hold a prefix that nothing declares yet,
 * so the paths that add elements or prefixed declarations end by binding such names. That step
 * looks upward through parents and therefore has to run after the node is linked in.
 */
#include "platform/xml/OVXMLElement.h"

#include "platform/xml/OVXMLMemory.h"
#include "platform/xml/OVXMLSupport_p.h"

using namespace OVXMLSupport;

namespace {

// Compares a UTF-8 text of the tree with a name: 1 equal, 0 different, -1 when the text leaves
// ASCII before a difference shows (then only a conversion can tell).
int asciiCompare(const xmlChar *utf8, QStringView name)
{
    qsizetype i = 0;
    for (; utf8[i]; ++i) {
        // UTF-8 bytes from 0x80 up belong to multi-byte characters and cannot be compared with one
        // UTF-16 unit. A difference found earlier still answers 0 without a conversion.
        if (utf8[i] >= 0x80)
            return -1;
        if (i >= name.size() || name[i].unicode() != utf8[i])
            return 0;
    }
    // The tree's text has ended, but the name may go on: "id" against "idx" stops at i = 2 with
    // size 3 and gives 0.
    return i == name.size() ? 1 : 0;
}

// Whether the node's qualified name ("prefix:local") is the name, without making texts: looking
// an attribute up by name is done for every attribute of every element read.
bool hasQualifiedName(const xmlNode *node, const xmlNs *ns, const QString &name)
{
    if (!node->name)
        return false;
    // The slow path for names outside ASCII: it builds the full qualified name once and compares
    // that.
    const auto converted = [&] {
        const QString local = toQString(node->name);
        return name == ((ns && ns->prefix) ? toQString(ns->prefix) + QLatin1Char(':') + local : local);
    };
    QStringView wanted(name);
    if (ns && ns->prefix) {
        // A node bound to a prefixed namespace matches only a name with a colon. For "xlink:href"
        // the prefix is compared with "xlink" first, then the node's name with "href". A node
        // without such a binding skips this, so an unbound "a:b" is compared whole.
        const qsizetype colon = wanted.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        const int prefix = asciiCompare(ns->prefix, wanted.left(colon));
        if (prefix < 0)
            return converted();
        if (prefix == 0)
            return false;
        wanted = wanted.sliced(colon + 1);
    }
    const int local = asciiCompare(node->name, wanted);
    return local < 0 ? converted() : local == 1;
}

// Elements made by name carry "prefix:local" as their name until a declaration of the prefix
// is in scope; bind them then, so XPath and namespace queries see what the text says.
void bindPrefixedNames(xmlDocPtr doc, xmlNodePtr node)
{
    if (node->type != XML_ELEMENT_NODE)
        return;
    // Elements that already have a namespace are left alone, which makes repeated calls harmless
    // to them. A colon at position 0 gives no prefix to look up.
    if (!node->ns) {
        // The name is copied because xmlNodeSetName replaces the string that node->name points to,
        // and the part after the colon is needed for that very call.
        const QByteArray name(reinterpret_cast<const char *>(node->name));
        const qsizetype colon = name.indexOf(':');
        if (colon > 0) {
            if (xmlNsPtr ns = xmlSearchNs(doc, node, xc(name.left(colon)))) {
                xmlNodeSetName(node, xc(name.mid(colon + 1)));
                xmlSetNs(node, ns);
            }
        }
    }
    for (xmlNodePtr child = node->children; child; child = child->next)
        bindPrefixedNames(doc, child);
}

// Compares declarations by pointer, not by URI, so only nodes bound to exactly this xmlNs move.
// Attributes hold their own namespace pointer and need the same change.
void redirectNamespace(xmlNodePtr node, xmlNsPtr from, xmlNsPtr to)
{
    if (node->type != XML_ELEMENT_NODE)
        return;
    if (node->ns == from)
        node->ns = to;
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
        if (attribute->ns == from)
            attribute->ns = to;
    }
    for (xmlNodePtr child = node->children; child; child = child->next)
        redirectNamespace(child, from, to);
}

// A copy made elsewhere carries the declarations it needed there; those that say again what
// is already in scope at the new place are dropped, so the text stays as it was written.
void dropRedundantDeclarations(xmlNodePtr added)
{
    if (added->type != XML_ELEMENT_NODE || !added->parent)
        return;
    xmlNsPtr *link = &added->nsDef;
    while (xmlNsPtr ns = *link) {
        // The search starts at the parent; starting at the added element would find the
        // declaration being tested.
        xmlNsPtr outer = xmlSearchNs(added->doc, added->parent, ns->prefix);
        if (outer && xmlStrEqual(outer->href, ns->href)) {
            // All users in the subtree must move to the outer declaration before this one is
            // freed, or they would keep a dangling pointer. After the unlink, link already refers
            // to the next declaration and is not advanced.
            redirectNamespace(added, ns, outer);
            *link = ns->next;
            ns->next = nullptr;
            xmlFreeNs(ns);
        } else {
            link = &ns->next;
        }
    }
}

} // namespace

OVXMLElement OVXMLElement::elementWithName(const QString &name)
{
    ensureInitialised();
    if (name.isEmpty())
        return {};
    // A node needs a document to live in, so a free-standing element becomes the root of a small
    // one of its own, held through the handle's tree pointer.
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr node = xmlNewDocNode(doc, nullptr, xc(toUtf8(name)), nullptr);
    xmlDocSetRootElement(doc, node);
    return OVXMLElement(std::make_shared<OVXMLTree>(doc), node);
}

OVXMLElement OVXMLElement::elementWithName(const QString &name, const QString &stringValue)
{
    OVXMLElement element = elementWithName(name);
    element.setStringValue(stringValue);
    return element;
}

OVXMLElement OVXMLElement::elementWithXMLString(const QString &xmlString, OVError *error)
{
    xmlDocPtr doc = parseSafely(toUtf8(xmlString), XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA, error);
    if (!doc)
        return {};
    auto tree = std::make_shared<OVXMLTree>(doc);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    return root ? OVXMLElement(tree, root) : OVXMLElement();
}

QList<OVXMLNode> OVXMLElement::attributes() const
{
    QList<OVXMLNode> list;
    if (!isElement())
        return list;
    // libxml2 gives xmlAttr and xmlNode the same leading fields, so an attribute can travel as a
    // node pointer.
    for (xmlAttrPtr attribute = m_node->properties; attribute; attribute = attribute->next)
        list.append(OVXMLNode(m_tree, reinterpret_cast<xmlNodePtr>(attribute)));
    return list;
}

OVXMLNode OVXMLElement::attributeForName(const QString &name) const
{
    if (!isElement())
        return {};
    for (xmlAttrPtr attribute = m_node->properties; attribute; attribute = attribute->next) {
        if (hasQualifiedName(reinterpret_cast<xmlNodePtr>(attribute), attribute->ns, name))
            return OVXMLNode(m_tree, reinterpret_cast<xmlNodePtr>(attribute));
    }
    return {};
}

QString OVXMLElement::attributeValue(const QString &name) const
{
    if (!isElement())
        return {};
    for (xmlAttrPtr attribute = m_node->properties; attribute; attribute = attribute->next) {
        if (!hasQualifiedName(reinterpret_cast<xmlNodePtr>(attribute), attribute->ns, name))
            continue;
        // A value read from a file is one text; others (entity references) are joined.
        const _xmlNode *text = attribute->children;
        const QString value = text && !text->next && text->type == XML_TEXT_NODE
                                  ? toQString(text->content)
                                  : OVXMLNode(m_tree, reinterpret_cast<xmlNodePtr>(attribute)).stringValue();
        // Null is kept for "no such attribute"; an attribute that is present but empty gives a
        // non-null empty string.
        return value.isNull() ? QStringLiteral("") : value;
    }
    return {};
}

void OVXMLElement::addAttribute(const OVXMLNode &attribute)
{
    if (attribute.kind() == NamespaceKind) {
        addNamespace(attribute);
        return;
    }
    if (attribute.kind() != AttributeKind)
        return;
    // Only name and value are carried over. A prefix is looked up again in this element's scope,
    // not taken from where the attribute came from.
    const QString value = attribute.stringValue();
    setAttribute(attribute.name(), value.isNull() ? QStringLiteral("") : value);
}

void OVXMLElement::setAttribute(const QString &name, const QString &value)
{
    if (!isElement() || name.isEmpty())
        return;
    // Declarations are not attributes in libxml2 and are kept in nsDef. mid(6) turns "xmlns:a"
    // into "a" and plain "xmlns" into an empty prefix, the default namespace.
    if (name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:"))) {
        addNamespace(namespaceWithName(name.mid(6), value));
        return;
    }
    // xmlNewProp and xmlNewNsProp append without looking for an existing attribute, so the old one
    // must go first or the name would appear twice. A replaced attribute therefore moves to the
    // end.
    removeAttributeForName(name);
    const QByteArray utf8Value = toUtf8(value);
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        const QByteArray prefix = toUtf8(name.left(colon));
        // With the prefix in scope the attribute is stored as local name plus namespace; otherwise
        // the whole "prefix:local" text becomes its name below. attributeForName finds both forms.
        if (xmlNsPtr ns = xmlSearchNs(m_node->doc, m_node, xc(prefix))) {
            xmlNewNsProp(m_node, ns, xc(toUtf8(name.mid(colon + 1))), xc(utf8Value));
            return;
        }
    }
    xmlNewProp(m_node, xc(toUtf8(name)), xc(utf8Value));
}

void OVXMLElement::removeAttributeForName(const QString &name)
{
    OVXMLNode attribute = attributeForName(name);
    // Not freed here, because handles hold raw pointers and others to this attribute may still
    // exist.
    if (!attribute.isNull())
        m_tree->park(attribute.m_node);
}

QList<OVXMLNode> OVXMLElement::namespaces() const
{
    QList<OVXMLNode> list;
    if (!isElement())
        return list;
    for (xmlNsPtr ns = m_node->nsDef; ns; ns = ns->next)
        list.append(namespaceWithName(toQString(ns->prefix), toQString(ns->href)));
    return list;
}

void OVXMLElement::addNamespace(const OVXMLNode &aNamespace)
{
    if (!isElement() || aNamespace.kind() != NamespaceKind)
        return;
    const QString prefix = aNamespace.name();
    const QByteArray uri = toUtf8(aNamespace.stringValue());
    const QByteArray prefixBytes = toUtf8(prefix);
    // Only this element's own declarations count. A prefix declared on an ancestor gets a new
    // declaration here, which hides the outer one.
    for (xmlNsPtr ns = m_node->nsDef; ns; ns = ns->next) {
        if (toQString(ns->prefix) == prefix) {
            // The URI is swapped inside the existing xmlNs, so every element and attribute bound
            // to it follows without a walk over the tree.
            OVXMLMemory::release(const_cast<xmlChar *>(ns->href));
            ns->href = xmlStrdup(xc(uri));
            return;
        }
    }
    xmlNsPtr ns = xmlNewNs(m_node, xc(uri), prefix.isEmpty() ? nullptr : xc(prefixBytes));
    if (!ns)
        return;
    if (prefix.isEmpty()) {
        // A default namespace declared on an unqualified element that has none is its own.
        if (!m_node->ns && !toQString(m_node->name).contains(QLatin1Char(':')))
            xmlSetNs(m_node, ns);
    } else {
        // Names in this subtree may have been waiting for the prefix: with "p" declared, an
        // unbound "p:item" becomes "item" in that namespace.
        bindPrefixedNames(m_node->doc, m_node);
    }
}

void OVXMLElement::removeNamespaceForPrefix(const QString &prefix)
{
    if (!isElement())
        return;
    xmlNsPtr previous = nullptr;
    for (xmlNsPtr ns = m_node->nsDef; ns; previous = ns, ns = ns->next) {
        if (toQString(ns->prefix) == prefix) {
            (previous ? previous->next : m_node->nsDef) = ns->next;
            // Cuts the declaration off from those after it, which stay on the element.
            ns->next = nullptr;
            // Nodes may still point at it; it goes with the tree.
            m_tree->parkNamespace(ns);
            return;
        }
    }
}

OVXMLNode OVXMLElement::namespaceForPrefix(const QString &prefix) const
{
    if (!isElement())
        return {};
    const QByteArray bytes = toUtf8(prefix);
    // Unlike namespaces(), this also searches the ancestors. libxml2 wants a null prefix for the
    // default namespace, not an empty string.
    xmlNsPtr ns = xmlSearchNs(m_node->doc, m_node, prefix.isEmpty() ? nullptr : xc(bytes));
    return ns ? namespaceWithName(toQString(ns->prefix), toQString(ns->href)) : OVXMLNode();
}

QList<OVXMLElement> OVXMLElement::elementsForName(const QString &name) const
{
    QList<OVXMLElement> list;
    if (!isElement())
        return list;
    for (xmlNodePtr child = m_node->children; child; child = child->next) {
        // Direct children only, matched by the prefix as written; two prefixes for the same URI
        // count as different names here, and elementsForLocalName compares the URI instead.
        if (child->type == XML_ELEMENT_NODE && hasQualifiedName(child, child->ns, name))
            list.append(OVXMLElement(m_tree, child));
    }
    return list;
}

QList<OVXMLElement> OVXMLElement::elementsForLocalName(const QString &localName, const QString &URI) const
{
    QList<OVXMLElement> list;
    if (!isElement())
        return list;
    for (xmlNodePtr child = m_node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        OVXMLElement element(m_tree, child);
        // An empty URI is no wildcard: it matches only elements whose own URI is empty.
        if (element.localName() == localName && element.URI() == (URI.isEmpty() ? QString() : URI))
            list.append(element);
    }
    return list;
}

OVXMLNode OVXMLElement::addChild(const OVXMLNode &child)
{
    // Appending needs no walk over the children: a tree is built child by child.
    return insertChild(child, kAppendIndex);
}

OVXMLElement OVXMLElement::addChildElementWithName(const QString &name)
{
    if (!isElement() || name.isEmpty())
        return {};
    xmlNodePtr added = xmlNewDocNode(m_node->doc, nullptr, xc(toUtf8(name)), nullptr);
    if (!added)
        return {};
    // Linked before binding, because the prefix is searched through the parents. If linking fails,
    // the node has no owner yet and is freed here.
    if (!xmlAddChild(m_node, added)) {
        xmlFreeNode(added);
        return {};
    }
    bindPrefixedNames(m_node->doc, added);
    return OVXMLElement(m_tree, added);
}

OVXMLNode OVXMLElement::insertChild(const OVXMLNode &child, int index)
{
    if (!isElement() || child.isNull())
        return {};
    switch (child.kind()) {
    case AttributeKind:
    case NamespaceKind:
        addAttribute(child);
        // The index has no meaning for attributes and declarations. setAttribute creates a new
        // attribute, so it is looked up again to return the one in this tree.
        return child.kind() == AttributeKind ? attributeForName(child.name()) : OVXMLNode();
    case DocumentKind:
    case DTDKind:
    case InvalidKind:
        return {};
    case DocumentFragmentKind: {
        OVXMLNode last;
        int at = index;
        // The parts keep their order: a fragment of three at index 2 is inserted at 2, 3 and 4,
        // while the append index stays as it is. The result is that of the last part, null for an
        // empty fragment.
        for (const OVXMLNode &part : child.children())
            last = insertChild(part, at == kAppendIndex ? at : at++);
        return last;
    }
    default: break;
    }
    // The deep copy is made for the target document, so a child may come from another tree, or
    // from this one, and stays in place there.
    xmlNodePtr copy = xmlDocCopyNode(child.m_node, m_node->doc, 1);
    if (!copy)
        return {};
    // An index at which childAtIndex finds nothing leads to an append.
    xmlNodePtr before = index == kAppendIndex ? nullptr : childAtIndex(index).m_node;
    xmlNodePtr added = before ? xmlAddPrevSibling(before, copy) : xmlAddChild(m_node, copy);
    if (!added) {
        xmlFreeNode(copy);
        return {};
    }
    if (added != copy) // merged into an adjacent text; the copy is gone
        return {};
    if (added->type == XML_ELEMENT_NODE) {
        dropRedundantDeclarations(added);
        bindPrefixedNames(m_node->doc, added);
    }
    return OVXMLNode(m_tree, added);
}

void OVXMLElement::removeChildAtIndex(int index)
{
    OVXMLNode child = childAtIndex(index);
    if (!child.isNull())
        child.detach();
}

bool OVXMLElement::removeChild(const OVXMLNode &child)
{
    // An attribute's parent is also this element, so the parent test alone would accept one.
    if (!isElement() || !child.m_node || child.m_node->parent != m_node || child.kind() == AttributeKind)
        return false;
    OVXMLNode(child).detach();
    return true;
}

void OVXMLElement::setChildren(const QList<OVXMLNode> &children)
{
    if (!isElement())
        return;
    // Copies first: a new child may be one of the children being replaced.
    QList<OVXMLNode> copies;
    for (const OVXMLNode &child : children)
        copies.append(child.copy());
    // Detaching the first child moves the next one to the front, so the loop ends when the list is
    // empty.
    while (m_node->children)
        OVXMLNode(m_tree, m_node->children).detach();
    for (const OVXMLNode &child : copies)
        addChild(child);
}
