#include "platform/xml/OVXMLSupport_p.h"

#include "platform/xml/OVXMLMemory.h"

#include <libxml/entities.h>
#include <libxml/parser.h>

#include <QHash>

namespace {

// What one node of an expansion costs besides its text: the budget bounds memory, and an entity
// of a few characters of markup makes a node of a hundred bytes.
constexpr qint64 kExpansionNodeCost = 32;
// Entities standing in other entities, deeper than this, fail the document.
constexpr int kMaximumEntityNesting = 16;

// Replaces the references to internal entities of one document by what they stand for, within
// one budget for the whole document. The replacement text of each entity is parsed once (a
// template, itself expanded) and copied at each reference; in attribute values it is decoded to
// text once. References to external or undeclared entities stay: nothing is loaded.
class OVXMLEntityExpander
{
public:
    OVXMLEntityExpander(xmlDocPtr doc, qint64 budget) : m_doc(doc), m_budget(budget) {}
    ~OVXMLEntityExpander()
    {
        for (const Template &t : std::as_const(m_templates))
            xmlFreeNodeList(t.nodes);
    }
    OVXMLEntityExpander(const OVXMLEntityExpander &) = delete;
    OVXMLEntityExpander &operator=(const OVXMLEntityExpander &) = delete;

    bool run()
    {
        for (xmlNodePtr node = m_doc->children; node; node = node->next) {
            if (node->type == XML_ELEMENT_NODE && !expandElement(node, 0, true))
                return false;
        }
        return true;
    }

    QString failure() const { return m_failure; }

private:
    struct Template
    {
        xmlNodePtr nodes = nullptr;
        qint64 cost = 0;
        bool ready = false;
    };
    struct Text
    {
        QByteArray value;
        bool ready = false;
    };

    bool fail(const QString &text)
    {
        if (m_failure.isEmpty())
            m_failure = text;
        return false;
    }

    bool spend(qint64 amount)
    {
        m_budget -= amount;
        if (m_budget >= 0)
            return true;
        return fail(QStringLiteral("The entity references of the document expand to more than its limit allows."));
    }

    xmlEntityPtr internalEntity(const xmlChar *name) const
    {
        xmlEntityPtr entity = xmlGetDocEntity(m_doc, name);
        return entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY && entity->content ? entity : nullptr;
    }

    static qint64 costOf(xmlNodePtr list)
    {
        qint64 cost = 0;
        for (xmlNodePtr node = list; node; node = node->next) {
            cost += kExpansionNodeCost;
            if (node->type == XML_ELEMENT_NODE) {
                for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                    cost += kExpansionNodeCost + costOf(attribute->children);
                cost += costOf(node->children);
            } else if (node->content) {
                cost += xmlStrlen(node->content);
            }
        }
        return cost;
    }

    // The element's attributes and content, expanded. inTree: the element stands in the
    // document (not in a template), so copies put in get their namespaces from where they land.
    bool expandElement(xmlNodePtr element, int depth, bool inTree)
    {
        if (!expandAttributes(element, depth))
            return false;
        bool replaced = false;
        for (xmlNodePtr child = element->children; child;) {
            xmlNodePtr next = child->next;
            if (child->type == XML_ENTITY_REF_NODE) {
                if (xmlEntityPtr entity = internalEntity(child->name)) {
                    if (!replaceReference(child, entity, depth, inTree))
                        return false;
                    replaced = true;
                }
            } else if (child->type == XML_ELEMENT_NODE) {
                if (!expandElement(child, depth, inTree))
                    return false;
            }
            child = next;
        }
        if (replaced)
            mergeAdjacentTexts(element);
        return true;
    }

    bool replaceReference(xmlNodePtr reference, xmlEntityPtr entity, int depth, bool inTree)
    {
        const Template *t = contentTemplate(entity, depth + 1);
        if (!t || !spend(t->cost))
            return false;
        xmlNodePtr copies = t->nodes ? xmlDocCopyNodeList(m_doc, t->nodes) : nullptr;
        if (t->nodes && !copies)
            return fail(QStringLiteral("Out of memory while expanding the entity \"%1\".").arg(OVXMLSupport::toQString(entity->name)));
        xmlNodePtr parent = reference->parent;
        xmlNodePtr last = nullptr;
        // Linked by hand: xmlAddPrevSibling would merge each text into its neighbour, one copy of
        // the growing text per reference.
        for (xmlNodePtr node = copies; node;) {
            xmlNodePtr following = node->next;
            node->parent = parent;
            node->prev = last ? last : reference->prev;
            node->next = nullptr;
            if (last)
                last->next = node;
            else if (reference->prev)
                reference->prev->next = node;
            else
                parent->children = node;
            last = node;
            node = following;
        }
        if (last) {
            last->next = reference->next;
            if (reference->next)
                reference->next->prev = last;
            else
                parent->last = last;
        } else {
            if (reference->prev)
                reference->prev->next = reference->next;
            else
                parent->children = reference->next;
            if (reference->next)
                reference->next->prev = reference->prev;
            else
                parent->last = reference->prev;
        }
        reference->parent = reference->prev = reference->next = nullptr;
        xmlFreeNode(reference);
        if (inTree) {
            for (xmlNodePtr node = copies; node; node = node->next) {
                bindNamespaces(node);
                if (node == last)
                    break;
            }
        }
        return true;
    }

    // The entity's expansion made earlier, or whether one may start now: a reference met while
    // the entity itself is being expanded is a loop, and nesting is bounded. Nothing, with
    // `proceed` false, when the expansion must fail.
    template <typename Cache>
    const typename Cache::mapped_type *cachedExpansion(const Cache &cache, xmlEntityPtr entity, int depth, bool *proceed)
    {
        *proceed = false;
        const auto found = cache.constFind(entity);
        if (found != cache.constEnd()) {
            if (!found->ready) {
                fail(QStringLiteral("The entity \"%1\" refers to itself.").arg(OVXMLSupport::toQString(entity->name)));
                return nullptr;
            }
            return &found.value();
        }
        if (depth > kMaximumEntityNesting) {
            fail(QStringLiteral("The entities of the document are nested more than %1 deep.").arg(kMaximumEntityNesting));
            return nullptr;
        }
        *proceed = true;
        return nullptr;
    }

    // The replacement text parsed as content, its own references expanded; null on failure.
    const Template *contentTemplate(xmlEntityPtr entity, int depth)
    {
        bool proceed = false;
        if (const Template *cached = cachedExpansion(m_templates, entity, depth, &proceed))
            return cached;
        if (!proceed)
            return nullptr;
        if (!spend(xmlStrlen(entity->content)))
            return nullptr;
        m_templates.insert(entity, Template());
        xmlNodePtr list = nullptr;
        if (*entity->content && xmlParseBalancedChunkMemory(m_doc, nullptr, nullptr, 0, entity->content, &list) != 0) {
            xmlFreeNodeList(list);
            fail(QStringLiteral("The entity \"%1\" is not well-formed.").arg(OVXMLSupport::toQString(entity->name)));
            return nullptr;
        }
        // In a holder, so that the template's own references are replaced like any others.
        xmlNodePtr holder = xmlNewDocNode(m_doc, nullptr, BAD_CAST "holder", nullptr);
        if (!holder) {
            xmlFreeNodeList(list);
            fail(QStringLiteral("Out of memory while expanding entities."));
            return nullptr;
        }
        if (list)
            xmlAddChildList(holder, list);
        const bool expanded = expandElement(holder, depth, false);
        Template &t = m_templates[entity];
        if (expanded) {
            t.nodes = holder->children;
            for (xmlNodePtr node = holder->children; node; node = node->next)
                node->parent = nullptr;
            holder->children = holder->last = nullptr;
            t.cost = costOf(t.nodes);
            t.ready = true;
        }
        xmlFreeNode(holder);
        return expanded ? &t : nullptr;
    }

    // The replacement text decoded for an attribute value: character references and predefined
    // entities read, other entities expanded in turn. Markup cannot stand in an attribute.
    const Text *attributeText(xmlEntityPtr entity, int depth)
    {
        bool proceed = false;
        if (const Text *cached = cachedExpansion(m_texts, entity, depth, &proceed))
            return cached;
        if (!proceed)
            return nullptr;
        m_texts.insert(entity, Text());
        QByteArray value;
        const QByteArray content(reinterpret_cast<const char *>(entity->content));
        for (qsizetype i = 0; i < content.size();) {
            const char c = content.at(i);
            if (c == '<') {
                fail(QStringLiteral("The entity \"%1\" holds markup and stands in an attribute.").arg(OVXMLSupport::toQString(entity->name)));
                return nullptr;
            }
            const qsizetype end = c == '&' ? content.indexOf(';', i) : -1;
            if (end < 0) {
                value += c;
                ++i;
                continue;
            }
            const QByteArray name = content.mid(i + 1, end - i - 1);
            i = end + 1;
            if (name.startsWith('#')) {
                bool ok = false;
                const uint code = name.startsWith("#x") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
                if (ok && code > 0 && code <= 0x10FFFF)
                    value += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1).toUtf8();
                continue;
            }
            xmlEntityPtr inner = xmlGetDocEntity(m_doc, reinterpret_cast<const xmlChar *>(name.constData()));
            if (inner && inner->etype == XML_INTERNAL_PREDEFINED_ENTITY && inner->content) {
                value += reinterpret_cast<const char *>(inner->content);
                continue;
            }
            if (!inner || inner->etype != XML_INTERNAL_GENERAL_ENTITY || !inner->content) {
                fail(QStringLiteral("The entity \"%1\" cannot stand in an attribute.").arg(QString::fromUtf8(name)));
                return nullptr;
            }
            const Text *nested = attributeText(inner, depth + 1);
            if (!nested || !spend(nested->value.size()))
                return nullptr;
            value += nested->value;
        }
        Text &t = m_texts[entity];
        t.value = std::move(value);
        t.ready = true;
        return &t;
    }

    bool expandAttributes(xmlNodePtr element, int depth)
    {
        for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
            bool hasReference = false;
            for (xmlNodePtr part = attribute->children; part && !hasReference; part = part->next)
                hasReference = part->type == XML_ENTITY_REF_NODE && internalEntity(part->name);
            if (!hasReference)
                continue;
            QByteArray value;
            for (xmlNodePtr part = attribute->children; part; part = part->next) {
                if (part->type == XML_TEXT_NODE && part->content) {
                    value += reinterpret_cast<const char *>(part->content);
                } else if (part->type == XML_ENTITY_REF_NODE) {
                    xmlEntityPtr entity = internalEntity(part->name);
                    if (!entity)
                        continue; // an entity that cannot be read stands for nothing here
                    const Text *text = attributeText(entity, depth + 1);
                    if (!text || !spend(text->value.size()))
                        return false;
                    value += text->value;
                }
            }
            xmlNodePtr text = xmlNewDocTextLen(m_doc, reinterpret_cast<const xmlChar *>(value.constData()), int(value.size()));
            if (!text)
                return fail(QStringLiteral("Out of memory while expanding entities."));
            xmlFreeNodeList(attribute->children);
            text->parent = reinterpret_cast<xmlNodePtr>(attribute);
            attribute->children = attribute->last = text;
        }
        return true;
    }

    // Runs of text nodes become one node, in one pass.
    static void mergeAdjacentTexts(xmlNodePtr parent)
    {
        for (xmlNodePtr node = parent->children; node; node = node->next) {
            if (node->type != XML_TEXT_NODE || !node->next || node->next->type != XML_TEXT_NODE)
                continue;
            QByteArray merged(reinterpret_cast<const char *>(node->content ? node->content : BAD_CAST ""));
            while (node->next && node->next->type == XML_TEXT_NODE) {
                xmlNodePtr following = node->next;
                if (following->content)
                    merged += reinterpret_cast<const char *>(following->content);
                xmlUnlinkNode(following);
                xmlFreeNode(following);
            }
            xmlNodeSetContentLen(node, reinterpret_cast<const xmlChar *>(merged.constData()), int(merged.size()));
        }
    }

    // The replacement text of an entity is read where the reference stands: its elements take
    // the namespaces declared there, as they would had the text been written in place.
    void bindNamespaces(xmlNodePtr node)
    {
        if (node->type != XML_ELEMENT_NODE)
            return;
        if (!node->ns) {
            const QByteArray name(reinterpret_cast<const char *>(node->name));
            const qsizetype colon = name.indexOf(':');
            if (colon > 0) {
                if (xmlNsPtr ns = xmlSearchNs(m_doc, node, reinterpret_cast<const xmlChar *>(name.left(colon).constData()))) {
                    xmlNodeSetName(node, reinterpret_cast<const xmlChar *>(name.mid(colon + 1).constData()));
                    node->ns = ns;
                }
            } else {
                xmlNsPtr ns = xmlSearchNs(m_doc, node, nullptr);
                if (ns && ns->href && *ns->href)
                    node->ns = ns;
            }
        }
        for (xmlNodePtr child = node->children; child; child = child->next)
            bindNamespaces(child);
    }

    xmlDocPtr m_doc;
    qint64 m_budget;
    QString m_failure;
    QHash<xmlEntityPtr, Template> m_templates;
    QHash<xmlEntityPtr, Text> m_texts;
};

bool declaresEntities(xmlDocPtr doc)
{
    return doc->intSubset && doc->intSubset->entities;
}

} // namespace

bool OVXMLSupport::expandInternalEntities(xmlDocPtr doc, qint64 budget, QString *failure)
{
    if (!doc || !declaresEntities(doc))
        return true;
    OVXMLEntityExpander expander(doc, budget);
    if (expander.run())
        return true;
    if (failure)
        *failure = expander.failure();
    return false;
}
