/*
 * Answers lookups on a parsed book: metadata entries, manifest resources, media-overlay elements,
 * and the spine position of a contents entry. The searches are linear and the first match wins,
 * except the lookup by href, which goes through a hash. A miss comes back as an empty optional, a
 * null reference or, for the chapter index, the spine's count. The overlay path runs from a
 * resource to its overlay id, through the manifest to the overlay's href, and then to the parsed
 * file, whose element tree is walked recursively.
 */
#include "epub/model/BRBook.h"

std::optional<Identifier> BRMetadata::identifier(const QString &id) const
{
    for (const Identifier &candidate : identifiers) {
        if (candidate.id && *candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

std::optional<Meta> BRMetadata::meta(const QString &name) const
{
    for (const Meta &candidate : metaAttributes) {
        if (candidate.name && *candidate.name == name)
            return candidate;
    }
    return std::nullopt;
}

// An absent refinedBy puts no condition on the entry, so one that refines something can be
// returned too. When refinedBy is given, an entry without a refines text never matches.
std::optional<Meta> BRMetadata::meta(const QString &property, const std::optional<QString> &refinedBy) const
{
    for (const Meta &candidate : metaAttributes) {
        if (!candidate.property || *candidate.property != property)
            continue;
        if (refinedBy && candidate.refines != refinedBy)
            continue;
        return candidate;
    }
    return std::nullopt;
}

// Cuts the last path component: "/b/OPS/ch1.xhtml" gives "/b/OPS". The split yields at least one
// component even for an empty text, so removeLast always has something to remove.
std::optional<QString> BRResource::basePath() const
{
    if (!href || href->isEmpty() || !fullHref)
        return std::nullopt;
    QStringList components = fullHref->split(QLatin1Char('/'));
    components.removeLast();
    return components.join(QLatin1Char('/'));
}

// Keeps the hash and the ordered list in step, so each href appears once in both. A resource that
// is null or has no href is dropped. The href is copied as the key, so changing it on the resource
// afterwards would leave the hash entry under the old text.
void BRResources::add(const BRResourceRef &resource)
{
    if (!resource || !resource->href)
        return;
    // The replaced resource leaves the list and the new one goes to the end: with a, b in the
    // list, adding another a gives b, a. Without the removal the walks by id, properties and media
    // type would still find the old object first.
    if (const BRResourceRef earlier = m_byHref.value(*resource->href))
        m_ordered.removeOne(earlier);
    m_byHref.insert(*resource->href, resource);
    m_ordered.append(resource);
}

BRResourceRef BRResources::resourceWithHref(const QString &href) const
{
    return m_byHref.value(href);
}

BRResourceRef BRResources::resourceWithId(const QString &id) const
{
    for (const BRResourceRef &resource : m_ordered) {
        if (resource->id && *resource->id == id)
            return resource;
    }
    return {};
}

BRResourceRef BRResources::resourceWithProperty(const QString &properties) const
{
    for (const BRResourceRef &resource : m_ordered) {
        if (resource->properties && *resource->properties == properties)
            return resource;
    }
    return {};
}

BRResourceRef BRResources::resourceWithMediaType(const MediaType &type) const
{
    for (const BRResourceRef &resource : m_ordered) {
        if (resource->mediaType && *resource->mediaType == type)
            return resource;
    }
    return {};
}

BRResourceRef BRResources::resourceWithFilePath(const QString &path) const
{
    for (const BRResourceRef &resource : m_ordered) {
        // Only the stored href is cut at "#"; the given path is compared as it is, so a path that
        // carries a fragment never matches.
        if (resource->href && resource->href->section(QLatin1Char('#'), 0, 0) == path)
            return resource;
    }
    return {};
}

// The children list is always set here, so an entry without children holds an empty list and not
// an absent one.
BRTocReference::BRTocReference(const std::optional<QString> &title, const BRResourceRef &resource,
                               const std::optional<QString> &fragmentID, const QList<BRTocReferenceRef> &children)
    : children(children)
    , title(title)
    , resource(resource)
    , fragmentID(fragmentID)
{
}

BRSmilElement::BRSmilElement(const QString &name, const std::optional<QMap<QString, QString>> &attributes)
    : name(name)
    , attributes(attributes)
{
}

std::optional<QString> BRSmilElement::attribute(const QString &attributeName, const std::optional<QString> &defaultValue) const
{
    if (attributes && attributes->contains(attributeName))
        return attributes->value(attributeName);
    return defaultValue;
}

// Null means the attribute is absent, while an attribute with an empty value gives a pointer to an
// empty text. The pointer leads into the element's own map, so the element must outlive its use.
const QString *BRSmilElement::attributeValue(const QString &attributeName) const
{
    if (!attributes)
        return nullptr;
    const auto found = attributes->constFind(attributeName);
    return found == attributes->constEnd() ? nullptr : &found.value();
}

BRSmilElementRef BRSmilElement::firstChild(const QString &childName) const
{
    for (const BRSmilElementRef &child : children) {
        if (child->name == childName)
            return child;
    }
    return {};
}

namespace {

// A text target without a source counts as the match, as does one that is the fragment; one that
// only holds it counts when not matched exactly.
bool smilTargetMatches(const QString *source, const QString &fragment, bool exactly)
{
    if (!source)
        return true;
    // With fragment "s1" the text searched for at the end is "#s1": "ch1.xhtml#s1" matches,
    // "ch1.xhtml#s10" does not. A fragment that already starts with "#" is used unchanged.
    if (exactly)
        return *source == fragment
            || source->endsWith(fragment.startsWith(QLatin1Char('#')) ? fragment : QLatin1Char('#') + fragment);
    return source->contains(fragment);
}

}

// Searches the whole tree twice, so an exact target late in the document is preferred to an
// earlier one that merely contains the fragment.
BRSmilElementRef BRSmilFile::parContainingFragment(const std::optional<QString> &fragment) const
{
    if (BRSmilElementRef exact = parContainingFragment(fragment, data, true))
        return exact;
    return parContainingFragment(fragment, data, false);
}

BRSmilElementRef BRSmilFile::parContainingFragment(const std::optional<QString> &fragment, const QList<BRSmilElementRef> &elements,
                                                   bool exactly) const
{
    // Depth first in document order. Only "seq" elements are descended into; any other element
    // that is not a "par" is passed over together with its children.
    for (const BRSmilElementRef &element : elements) {
        if (element->name == QLatin1String("par")) {
            if (!fragment)
                return element;
            const BRSmilElementRef text = element->firstChild(QStringLiteral("text"));
            // The local reference to the text child keeps it alive while source points into its
            // attributes.
            const QString *source = text ? text->attributeValue(QStringLiteral("src")) : nullptr;
            if (smilTargetMatches(source, *fragment, exactly))
                return element;
        } else if (element->name == QLatin1String("seq") && !element->children.isEmpty()) {
            if (BRSmilElementRef found = parContainingFragment(fragment, element->children, exactly))
                return found;
        }
    }
    return {};
}

BRSmilElementRef BRSmilFile::parAfterFragment(const std::optional<QString> &fragment) const
{
    // The matching mode is settled once for the whole file. Were it chosen list by list, a loose
    // match in an early list could win over the exact one further on.
    const bool exactly = fragment && parContainingFragment(fragment, data, true);
    return parAfterFragment(fragment, data, exactly);
}

BRSmilElementRef BRSmilFile::parAfterFragment(const std::optional<QString> &fragment, const QList<BRSmilElementRef> &elements,
                                              bool exactly, bool *matchedLast) const
{
    bool takeNext = false;
    for (const BRSmilElementRef &element : elements) {
        // Whatever element comes next is returned, so the result can be a "seq" as well as a
        // "par".
        if (takeNext)
            return element;
        if (element->name == QLatin1String("par")) {
            if (!fragment) {
                takeNext = true;
                continue;
            }
            const BRSmilElementRef text = element->firstChild(QStringLiteral("text"));
            const QString *source = text ? text->attributeValue(QStringLiteral("src")) : nullptr;
            // A text child without attributes or without a source counts as the match.
            takeNext = smilTargetMatches(source, *fragment, exactly);
        } else if (element->name == QLatin1String("seq")) {
            bool nestedMatched = false;
            if (!element->children.isEmpty()) {
                // For a body of seq(s1, s2) followed by s3, asking for s2 finds nothing after it
                // in the nested list, but nestedMatched comes back true. The outer loop then
                // returns s3.
                if (BRSmilElementRef found = parAfterFragment(fragment, element->children, exactly, &nestedMatched))
                    return found;
            }
            // The clip closed the nested list: what follows the list follows the clip.
            takeNext = nestedMatched;
        } else {
            takeNext = false;
        }
    }
    // Reached only when this list holds no successor. The flag separates a match on the last
    // element from no match at all, as both return null.
    if (matchedLast)
        *matchedLast = takeNext;
    return {};
}

// Elements are compared by identity, so the argument must be one of this file's own objects and
// not an equal copy. Copies of the file share their elements and work equally well. A null element
// gives null.
BRSmilElementRef BRSmilFile::elementAfter(const BRSmilElementRef &element) const
{
    bool found = false;
    return elementAfter(element, data, &found);
}

BRSmilElementRef BRSmilFile::elementAfter(const BRSmilElementRef &element, const QList<BRSmilElementRef> &elements, bool *found) const
{
    for (qsizetype i = 0; i < elements.size() && element; ++i) {
        if (elements.at(i) == element) {
            *found = true;
            return i + 1 < elements.size() ? elements.at(i + 1) : BRSmilElementRef();
        }
        // A null result has two meanings, which found tells apart: the element is not in this
        // subtree and the search goes on, or it closed the nested list and the successor must come
        // from this level. If this level has none either, the caller one level up repeats the
        // step.
        if (BRSmilElementRef next = elementAfter(element, elements.at(i)->children, found); next)
            return next;
        // The last of a nested list: the element after the list's owner follows it.
        if (*found)
            return i + 1 < elements.size() ? elements.at(i + 1) : BRSmilElementRef();
    }
    return {};
}

std::optional<QString> BRBook::title() const
{
    return metadata.titles.isEmpty() ? std::nullopt : std::optional<QString>(metadata.titles.first());
}

std::optional<QString> BRBook::authorName() const
{
    return metadata.creators.isEmpty() ? std::nullopt : std::optional<QString>(metadata.creators.first().name);
}

QString BRBook::playbackActiveClass() const
{
    const std::optional<Meta> entry = metadata.meta(QStringLiteral("media:playback-active-class"), std::nullopt);
    return entry && entry->value ? *entry->value : QStringLiteral("epub-media-overlay-playing");
}

std::optional<QString> BRBook::duration(const BRResource &resource) const
{
    if (!resource.mediaOverlay)
        return std::nullopt;
    // The metadata refers to the overlay's manifest item by "#" and its id: an overlay id "ov1" is
    // looked up as "#ov1".
    const std::optional<Meta> entry = metadata.meta(QStringLiteral("media:duration"), QLatin1Char('#') + *resource.mediaOverlay);
    return entry ? entry->value : std::nullopt;
}

std::optional<BRSmilFile> BRBook::smilFile(const BRResourceRef &resource) const
{
    if (!resource || !resource->mediaOverlay)
        return std::nullopt;
    const BRResourceRef overlay = resources.resourceWithId(*resource->mediaOverlay);
    if (!overlay || !overlay->href)
        return std::nullopt;
    // Compares the href of each file's resource, not the map's key. The result is a copy of the
    // file's record, whose elements are still shared with the book.
    for (const BRSmilFile &file : smils.smils) {
        if (file.resource && file.resource->href == overlay->href)
            return file;
    }
    return std::nullopt;
}

// The entry's fragment plays no part, so two entries pointing into the same chapter get the same
// index. With 12 spine items a miss gives 12, which is not a valid index, so callers must test for
// it before using the result on the spine.
int BRBook::chapterIndex(const BRTocReferenceRef &entry) const
{
    const QList<Spine> &items = spine.spineReferences;
    if (!entry || !entry->resource)
        return int(items.size());
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).resource && items.at(i).resource->isSameResource(*entry->resource))
            return i;
    return int(items.size());
}
