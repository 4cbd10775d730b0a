/*
 * Reads a document's /Outlines into a tree of elements, and with it the open action and a table
 * from page to element. parseOutline does the reading once and stores the root in m_outline, which
 * also serves as the mark that parsing is done; outline() and outlineElementForPage call it with
 * the recursive m_lock already held. Within a parse, parseSiblings builds the tree and collects
 * go-to actions that have only a name, parseOutlineDictionary resolves those, and buildPageTable
 * comes last because its keys are the resolved pages.
 */
#include "pdf/Model/PVOutlineParser.h"

#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVError.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/OVPDFObject.h"

#include <algorithm>

// ---- Element ------------------------------------------------------------------------------------

PVOutlineElement::PVOutlineElement(QString title, std::shared_ptr<PVAction> action, QList<std::shared_ptr<PVOutlineElement>> children,
                                   quint64 level)
    : m_title(std::move(title)), m_action(std::move(action)), m_children(std::move(children)), m_level(level)
{
    setName(m_title);
    // The bookmark's page is a snapshot taken now. Resolving a named destination later shows in
    // pageIndex(), which asks the action each time, but not in this stored page.
    const qint64 page = pageIndex();
    setPage(page == PVAction::kNotFound ? quint64(PVAction::kNotFound) : quint64(page));
}

qint64 PVOutlineElement::pageIndex() const
{
    if (m_action && m_action->type() == PVActionTypeGoTo)
        return static_cast<const PVActionGoTo &>(*m_action).pageIndex();
    return PVAction::kNotFound;
}

QList<std::shared_ptr<PVOutlineElement>> PVOutlineElement::flattenedChildrenIncludingNonExpandedElements(bool includeNonExpanded) const
{
    // The element itself is not in the list, and its own expanded state is not consulted; only
    // that of its descendants counts.
    QList<std::shared_ptr<PVOutlineElement>> list;
    // Display order on a stack of its own: an element, then (when open) its children.
    QList<std::shared_ptr<PVOutlineElement>> stack(m_children.crbegin(), m_children.crend());
    while (!stack.isEmpty()) {
        const auto element = stack.takeLast();
        list << element;
        // A closed element is still listed, only its descendants are left out. Children go on the
        // stack in reverse so the first is taken next: an open A with A1 and A2, followed by B,
        // gives A, A1, A2, B.
        if (element->isExpanded() || includeNonExpanded) {
            for (auto it = element->children().crbegin(); it != element->children().crend(); ++it)
                stack << *it;
        }
    }
    return list;
}

QString PVOutlineElement::destinationName() const
{
    if (m_action && m_action->type() == PVActionTypeGoTo)
        return static_cast<const PVActionGoTo &>(*m_action).namedDestination();
    return {};
}

QString PVOutlineElement::relativePath() const
{
    if (m_action && m_action->type() == PVActionTypeRemoteGoTo)
        return static_cast<const PVActionRemoteGoTo &>(*m_action).relativePath();
    return {};
}

// ---- Parser -------------------------------------------------------------------------------------

PVOutlineParser::PVOutlineParser(const std::shared_ptr<PVDocumentProvider> &documentProvider) : m_documentProvider(documentProvider) {}

std::shared_ptr<PVOutlineElement> PVOutlineParser::outline()
{
    // parseOutline takes the lock again, which is why the mutex is recursive. While the provider
    // is locked the result stays null and the next call tries again.
    std::lock_guard guard(m_lock);
    parseOutline();
    return m_outline;
}

void PVOutlineParser::setOutline(const std::shared_ptr<PVOutlineElement> &outline)
{
    // A non-null root stops later parsing, and a null one makes the next access read the document
    // again. The page table and open action stay as the last parse left them.
    std::lock_guard guard(m_lock);
    m_outline = outline;
}

bool PVOutlineParser::isOutlineParsed()
{
    // Only looks at the stored root and starts no parse, unlike isOutlineAvailable.
    std::lock_guard guard(m_lock);
    return m_outline != nullptr;
}

bool PVOutlineParser::isOutlineAvailable()
{
    const auto root = outline();
    return root && !root->children().isEmpty();
}

std::optional<QList<std::shared_ptr<PVOutlineElement>>> PVOutlineParser::parseOutline()
{
    std::lock_guard guard(m_lock);
    if (m_outline)
        return m_outline->children();
    const auto provider = m_documentProvider.lock();
    // Nothing is stored on this path, so a call after unlocking reads the outline normally.
    if (!provider || provider->isLocked())
        return std::nullopt;
    QList<std::shared_ptr<PVOutlineElement>> elements;
    // Tells a document that could not be opened, which returns nothing and is retried, from one
    // without an outline, which gets an empty root and counts as parsed. The block captures locals
    // by reference, so it has to finish before performBlock returns.
    bool opened = false;
    provider->performBlock([&](PVDocumentProvider *, OVPDFDocumentRef *document) {
        if (!document)
            return;
        opened = true;
        const OVPDFObject catalog = document->catalog();
        const OVPDFObject outlines = catalog.dictionaryValue("Outlines");
        if (outlines.type() == OVPDFObjectType::Dictionary)
            elements = parseOutlineDictionary(outlines, document);
        else
            PVLogVerbose(QStringLiteral("No outline found."));
        // Only a dictionary is taken; any other form leaves m_openAction as it was.
        const OVPDFObject openAction = catalog.dictionaryValue("OpenAction");
        if (openAction.type() == OVPDFObjectType::Dictionary)
            m_openAction = PVAction::actionWithActionDictionary(openAction, document, nullptr);
        else
            PVLogVerbose(QStringLiteral("No OpenAction found."));
        // Must follow parseOutlineDictionary, which resolves names or may empty the list. It also
        // runs for an empty list and so clears an older table.
        buildPageTable(elements);
        m_pageAddressCache.clear();
    });
    if (!opened)
        return std::nullopt;
    m_outline = std::make_shared<PVOutlineElement>(QString(), nullptr, elements, 0);
    return elements;
}

QList<std::shared_ptr<PVOutlineElement>> PVOutlineParser::parseOutlineDictionary(const OVPDFObject &outlines, OVPDFDocumentRef *document)
{
    // /Count only feeds the log and the warning below; the walk follows /First and /Next whatever
    // it says.
    const auto count = outlines.dictionaryValue("Count").integerValue();
    if (count)
        PVLogVerbose(QStringLiteral("parsing outline: %1 elements.").arg(*count));
    else
        PVLogError(QStringLiteral("Error while parsing outline. No outlineRef?"));
    // Both collections belong to a single parse. The visited identities are raw pointers, so they
    // are dropped again at the end.
    m_actionsWithNamedDestinations.clear();
    m_visitedItems.clear();
    QList<std::shared_ptr<PVOutlineElement>> elements;
    OVError error;
    const OVPDFObject first = outlines.dictionaryValue("First");
    if (first.type() == OVPDFObjectType::Dictionary)
        elements = parseSiblings(first, 0, document, &error);
    else if (count.value_or(0) > 0)
        PVLogWarning(QStringLiteral("Error while parsing outline. First entry not found!"));
    if (!m_actionsWithNamedDestinations.isEmpty()) {
        const quint64 named = quint64(m_actionsWithNamedDestinations.size());
        // Up to the threshold (500 by default, inclusive) all names are resolved now, and if not
        // one resolves the list is emptied. Above it the elements keep their names, to be resolved
        // singly through resolveDestinationNameForOutlineElement.
        if (named <= m_namedDestinationResolveThreshold) {
            PVLogVerbose(QStringLiteral("Named destinations found. Resolving..."));
            if (PVActionGoTo::resolveActionsWithNamedDestinations(m_actionsWithNamedDestinations, document) == 0) {
                PVLogWarning(QStringLiteral("Outline pages couldn't be resolved, will remove outline now."));
                elements.clear();
            }
        } else {
            PVLogVerbose(QStringLiteral("Named destinations above threshold (%1, limit is %2), skipping resolving.")
                             .arg(named)
                             .arg(m_namedDestinationResolveThreshold));
        }
    }
    m_actionsWithNamedDestinations.clear();
    m_visitedItems.clear();
    return elements;
}

QList<std::shared_ptr<PVOutlineElement>> PVOutlineParser::parseSiblings(const OVPDFObject &first, quint64 level, OVPDFDocumentRef *document,
                                                                        OVError *error)
{
    QList<std::shared_ptr<PVOutlineElement>> elements;
    // Levels 0 to 63 are read; an item at level 63 simply ends up without children.
    if (level >= quint64(kMaxDepth))
        return elements;
    // The visited set spans all levels of the parse, so an item linked from two places appears
    // only where the depth-first walk meets it first, and the element limit is for the whole tree.
    for (OVPDFObject item = first; item.type() == OVPDFObjectType::Dictionary; item = item.dictionaryValue("Next")) {
        // An item met again closes a loop; the outline ends there.
        if (m_visitedItems.contains(item.identity()) || m_visitedItems.size() >= kMaxElements)
            break;
        m_visitedItems.insert(item.identity());
        const auto title = item.dictionaryValue("Title").textString();
        if (title)
            PVLogVerbose(QStringLiteral("outline title: %1").arg(*title));
        // An item without a title is skipped together with its children, but its later siblings
        // are still read.
        if (!title) {
            PVError(kErrorNoTitle, QStringLiteral("No outline title found."), error);
            continue;
        }
        const auto action = PVAction::actionWithPDFDictionary(item, document, &m_pageAddressCache);
        QList<std::shared_ptr<PVOutlineElement>> children;
        if (const OVPDFObject child = item.dictionaryValue("First"); child.type() == OVPDFObjectType::Dictionary)
            children = parseSiblings(child, level + 1, document, error);
        elements << std::make_shared<PVOutlineElement>(*title, action, children, level);
        // The list shares the action object with the element, so resolving it there gives the
        // element its page.
        if (action && action->type() == PVActionTypeGoTo) {
            const auto goTo = std::static_pointer_cast<PVActionGoTo>(action);
            if (!goTo->namedDestination().isEmpty())
                m_actionsWithNamedDestinations << goTo;
        }
    }
    return elements;
}

// Walks the whole tree in display order, closed branches included, so the first element for a page
// wins. Elements without a go-to action share the key kNotFound.
void PVOutlineParser::buildPageTable(const QList<std::shared_ptr<PVOutlineElement>> &elements)
{
    PVOrderedDictionary<qint64, std::shared_ptr<PVOutlineElement>> table;
    QList<std::shared_ptr<PVOutlineElement>> stack(elements.crbegin(), elements.crend());
    while (!stack.isEmpty()) {
        const auto element = stack.takeLast();
        const qint64 page = element->pageIndex();
        if (!table.contains(page))
            table.setObject(element, page);
        for (auto it = element->children().crbegin(); it != element->children().crend(); ++it)
            stack << *it;
    }
    // The dictionary iterates in insertion order, and outlineElementForPage relies on ascending
    // keys, so the table is rebuilt sorted.
    QList<qint64> keys = table.keyArray();
    std::sort(keys.begin(), keys.end());
    PVOrderedDictionary<qint64, std::shared_ptr<PVOutlineElement>> sorted;
    for (const qint64 key : keys)
        sorted.setObject(table.objectForKey(key), key);
    m_outlinePageDict = sorted;
}

std::shared_ptr<PVOutlineElement> PVOutlineParser::outlineElementForPage(qint64 page, bool exactPageOnly)
{
    std::lock_guard guard(m_lock);
    parseOutline();
    // With fewer than three distinct keys, kNotFound included, no element is reported for any
    // page.
    if (m_outlinePageDict.count() < 3)
        return nullptr;
    if (m_outlinePageDict.contains(page) || exactPageOnly)
        return m_outlinePageDict.objectForKey(page);
    // Takes the nearest key at or before the page: with keys 0, 5 and 12, page 8 finds 5. If the
    // first key is already past the page, key 0 is looked up.
    qint64 remembered = 0;
    for (const qint64 key : m_outlinePageDict) {
        if (key > page)
            break;
        remembered = key;
    }
    return m_outlinePageDict.objectForKey(remembered);
}

bool PVOutlineParser::resolveDestinationNameForOutlineElement(const std::shared_ptr<PVOutlineElement> &element)
{
    // Changes only the element's action and takes no lock; the page table keeps the key it was
    // built with.
    const auto provider = m_documentProvider.lock();
    if (!element || !provider || !element->action() || element->action()->type() != PVActionTypeGoTo)
        return false;
    return std::static_pointer_cast<PVActionGoTo>(element->action())->resolveNamedDestinationWithDocumentProvider(provider.get());
}
