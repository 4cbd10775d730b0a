#pragma once

#include "platform/xml/OVXMLNode.h"

// An element node: attributes, namespace declarations and children.
class OVXMLElement : public OVXMLNode
{
public:
    OVXMLElement() = default;

    // A new element that belongs to no document. A qualified name keeps its prefix; it is
    // bound when a declaration of that prefix is in scope where the element is added.
    static OVXMLElement elementWithName(const QString &name);
    static OVXMLElement elementWithName(const QString &name, const QString &stringValue);
    // Parses one element from XML text (outside text: the same limits as documents).
    static OVXMLElement elementWithXMLString(const QString &xmlString, OVError *error = nullptr);

    QList<OVXMLNode> attributes() const;
    OVXMLNode attributeForName(const QString &name) const;
    // The value of the attribute, null when there is none.
    QString attributeValue(const QString &name) const;
    // Adds a copy of the attribute, replacing one of the same name.
    void addAttribute(const OVXMLNode &attribute);
    void setAttribute(const QString &name, const QString &value);
    void removeAttributeForName(const QString &name);

    // Declarations made on this element, in order.
    QList<OVXMLNode> namespaces() const;
    // Declares the namespace here; a declaration of the same prefix gets the new URI.
    void addNamespace(const OVXMLNode &aNamespace);
    void removeNamespaceForPrefix(const QString &prefix);
    // The declaration in scope here for the prefix (empty: the default namespace); null when none.
    OVXMLNode namespaceForPrefix(const QString &prefix) const;

    // Child elements with this qualified name.
    QList<OVXMLElement> elementsForName(const QString &name) const;
    // Child elements with this local name in this namespace URI.
    QList<OVXMLElement> elementsForLocalName(const QString &localName, const QString &URI) const;

    // Adds a deep copy of child at the end and returns the copy as it stands in the tree (null
    // when a text was merged into the text before it, or the child cannot be added).
    OVXMLNode addChild(const OVXMLNode &child);
    // Makes a new, empty element the last child and returns it, without the copy addChild makes:
    // the way to build a large tree. A qualified name is bound as for elementWithName.
    OVXMLElement addChildElementWithName(const QString &name);
    OVXMLNode insertChild(const OVXMLNode &child, int index);
    void removeChildAtIndex(int index);
    // Takes the child out; false when it is not a child of this element.
    bool removeChild(const OVXMLNode &child);
    void setChildren(const QList<OVXMLNode> &children);

private:
    static constexpr int kAppendIndex = -1;
    friend class OVXMLNode;
    friend class OVXMLDocument;
    friend class OVXMLStreamReader;
    friend class OVXMLStreamWriter;
    OVXMLElement(std::shared_ptr<OVXMLTree> tree, _xmlNode *node) : OVXMLNode(std::move(tree), node) {}
};
