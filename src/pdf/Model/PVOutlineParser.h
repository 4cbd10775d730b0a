#pragma once

#include "pdf/Helper/PVOrderedDictionary.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVBookmark.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

class OVError;
class OVPDFDocumentRef;
class OVPDFObject;
class PVDocumentProvider;

// One entry of a document's table of contents: its title, what it does, its children and its
// depth (0 directly under /Outlines). page() is the page of a go-to action, kNotFound otherwise.
class PVOutlineElement : public PVBookmark
{
public:
    PVOutlineElement(QString title, std::shared_ptr<PVAction> action, QList<std::shared_ptr<PVOutlineElement>> children, quint64 level);
    const QString &title() const { return m_title; }
    const std::shared_ptr<PVAction> &action() const { return m_action; }
    const QList<std::shared_ptr<PVOutlineElement>> &children() const { return m_children; }
    quint64 level() const { return m_level; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded) { m_expanded = expanded; }
    // The page of the go-to action now (a named one reads 0 until resolved); kNotFound otherwise.
    qint64 pageIndex() const;
    // Descendants in display order: the visible ones (branches of expanded elements), or all.
    QList<std::shared_ptr<PVOutlineElement>> flattenedChildren() const { return flattenedChildrenIncludingNonExpandedElements(false); }
    QList<std::shared_ptr<PVOutlineElement>> allFlattenedChildren() const { return flattenedChildrenIncludingNonExpandedElements(true); }
    QList<std::shared_ptr<PVOutlineElement>> flattenedChildrenIncludingNonExpandedElements(bool includeNonExpanded) const;
    QString destinationName() const;
    QString relativePath() const;

private:
    QString m_title;
    std::shared_ptr<PVAction> m_action;
    QList<std::shared_ptr<PVOutlineElement>> m_children;
    quint64 m_level = 0;
    bool m_expanded = false;
};

// The outline of one document provider, read once into elements, with the document's open action
// and a table page → first element pointing there. A hostile outline cannot hang the reader: the
// /First and /Next chains are walked with a visited set, at most kMaxDepth deep and kMaxElements
// items in all.
class PVOutlineParser
{
public:
    static constexpr qint64 kNotFound = PVAction::kNotFound;
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxElements = 100000;
    static constexpr int kErrorNoTitle = 500;

    explicit PVOutlineParser(const std::shared_ptr<PVDocumentProvider> &documentProvider);
    virtual ~PVOutlineParser() = default;
    // The root (no title, the top-level items as children); null while the provider is locked.
    std::shared_ptr<PVOutlineElement> outline();
    void setOutline(const std::shared_ptr<PVOutlineElement> &outline);
    // The top-level elements; none while the provider is locked.
    virtual std::optional<QList<std::shared_ptr<PVOutlineElement>>> parseOutline();
    bool isOutlineParsed();
    bool isOutlineAvailable();
    std::shared_ptr<PVOutlineElement> outlineElementForPage(qint64 page, bool exactPageOnly);
    bool resolveDestinationNameForOutlineElement(const std::shared_ptr<PVOutlineElement> &element);
    quint64 firstVisibleElement() const { return m_firstVisibleElement; }
    void setFirstVisibleElement(quint64 index) { m_firstVisibleElement = index; }
    quint64 namedDestinationResolveThreshold() const { return m_namedDestinationResolveThreshold; }
    void setNamedDestinationResolveThreshold(quint64 threshold) { m_namedDestinationResolveThreshold = threshold; }
    // The open action found by the last parse, if any.
    std::shared_ptr<PVAction> openAction() const { return m_openAction; }

private:
    QList<std::shared_ptr<PVOutlineElement>> parseOutlineDictionary(const OVPDFObject &outlines, OVPDFDocumentRef *document);
    QList<std::shared_ptr<PVOutlineElement>> parseSiblings(const OVPDFObject &first, quint64 level, OVPDFDocumentRef *document,
                                                           OVError *error);
    void buildPageTable(const QList<std::shared_ptr<PVOutlineElement>> &elements);

    std::recursive_mutex m_lock;
    PVOrderedDictionary<qint64, std::shared_ptr<PVOutlineElement>> m_outlinePageDict;
    PVPageCache m_pageAddressCache;
    QList<std::shared_ptr<PVActionGoTo>> m_actionsWithNamedDestinations;
    QSet<const void *> m_visitedItems;
    std::shared_ptr<PVOutlineElement> m_outline;
    std::shared_ptr<PVAction> m_openAction;
    std::weak_ptr<PVDocumentProvider> m_documentProvider;
    quint64 m_firstVisibleElement = 0;
    quint64 m_namedDestinationResolveThreshold = 500;
};
