#pragma once

#include "platform/foundation/OVError.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

struct _xmlNode;
class OVXMLElement;
class OVXMLTree;

// One node of an XML tree over libxml2: element, attribute, text, CDATA section, comment,
// processing instruction, document type declaration, document fragment or namespace
// declaration. A node is a cheap handle: copies refer to the same node, and the tree it belongs
// to stays alive while any handle refers into it. Nodes removed from a tree stay valid (as
// nodes without a parent) for as long as that tree lives. Adding a node anywhere adds a deep
// copy of it, so a node never belongs to two trees.
class OVXMLNode
{
public:
    enum Kind {
        InvalidKind = 0,
        DocumentKind,
        ElementKind,
        AttributeKind,
        NamespaceKind,
        ProcessingInstructionKind,
        CommentKind,
        TextKind,
        CDATASectionKind,
        DTDKind,
        DocumentFragmentKind,
        EntityReferenceKind,
        OtherKind,
    };

    OVXMLNode() = default;

    // Takes over a libxml2 node that belongs to no tree and frees it with the last handle
    // (initConsumingXMLNode:).
    explicit OVXMLNode(_xmlNode *consumedNode);

    bool isNull() const { return !m_node && !m_namespace; }
    Kind kind() const;
    bool isElement() const { return kind() == ElementKind; }
    // The same node as an element; a null element when it is none.
    OVXMLElement toElement() const;

    // Qualified name ("prefix:local") of an element or attribute; target of a processing
    // instruction; prefix of a namespace (empty for the default namespace); name of a document
    // type declaration; null for other nodes.
    QString name() const;
    QString localName() const;
    QString prefix() const;
    // Namespace URI of an element or attribute, the URI of a namespace node.
    QString URI() const;

    // Text content of the node and all its descendants; the value of an attribute; the URI of
    // a namespace; null when the node has none.
    QString stringValue() const;
    // Replaces the content with one text (children of an element are removed).
    void setStringValue(const QString &value);

    // The node serialised without indentation.
    QString XMLString() const;

    int childCount() const;
    QList<OVXMLNode> children() const;
    OVXMLNode childAtIndex(int index) const;
    OVXMLNode parent() const;
    OVXMLNode nextSibling() const;
    OVXMLNode previousSibling() const;
    int index() const;

    // A deep copy that belongs to no tree.
    OVXMLNode copy() const;
    // Takes the node out of its parent.
    void detach();

    // XPath 1.0 from this node. Without a namespace table the root element's declarations and
    // those in scope here are used, a default namespace under the prefix "_def_ns". Nodes in
    // document order; an empty list when nothing matches; an empty list and an error when the
    // expression fails or does not select nodes.
    QList<OVXMLNode> nodesForXPath(const QString &xpath, OVError *error = nullptr) const;
    QList<OVXMLNode> nodesForXPath(const QString &xpath, const QMap<QString, QString> &namespaces,
                                   OVError *error = nullptr) const;

    // Same node (namespaces: same prefix and URI).
    bool operator==(const OVXMLNode &other) const;
    bool operator!=(const OVXMLNode &other) const { return !(*this == other); }

    // Node factories; each new node belongs to no tree and is freed with its last handle.
    static OVXMLNode cDataSectionWithStringValue(const QString &value);
    static OVXMLNode commentWithStringValue(const QString &value);
    static OVXMLNode processingInstructionWithTarget(const QString &target, const QString &data);
    static OVXMLNode dtdWithQualifiedName(const QString &name, const QString &publicId, const QString &sysId);
    static OVXMLNode createNewDocFragment();
    static OVXMLNode textWithStringValue(const QString &value);
    static OVXMLNode attributeWithName(const QString &name, const QString &value);
    static OVXMLNode namespaceWithName(const QString &prefix, const QString &URI);
    // Wraps a consumed libxml2 node: an element handle when it is an element, a plain node otherwise.
    static OVXMLNode nodeConsumingXMLNode(_xmlNode *node);

    // The libxml2 node, for other parts of the XML layer; null for namespace nodes.
    _xmlNode *xmlNode() const { return m_node; }

protected:
    friend class OVXMLDocument;
    friend class OVXMLElement;
    OVXMLNode(std::shared_ptr<OVXMLTree> tree, _xmlNode *node) : m_tree(std::move(tree)), m_node(node) {}
    static QList<OVXMLNode> evaluate(const std::shared_ptr<OVXMLTree> &tree, _xmlNode *context, const QString &xpath,
                                     const QMap<QString, QString> *namespaces, OVError *error);

    struct NamespaceData
    {
        QString prefix;
        QString URI;
    };

    std::shared_ptr<OVXMLTree> m_tree;
    _xmlNode *m_node = nullptr;
    std::shared_ptr<const NamespaceData> m_namespace;
};
