/*
 * Turns PDF action and destination objects into PVAction subclasses and works out the 0-based
 * pages they lead to. The dictionary factories come first: array destinations are resolved on the
 * spot, while named ones are stored as text in a PVActionGoTo and looked up later, singly or in a
 * batch. Both routes end in pageIndexForPageTreeNode, which climbs from a page to the root and
 * counts the pages before it. kNotFound is the shared "no page" answer. URL actions need a second
 * step, updateURLWithDocumentProvider, before their embedded options can be read through the
 * accessors.
 */
#include "pdf/Model/PVAction.h"

#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Helper/PVUnicodeURL.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/OVPDFObject.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cstring>

namespace {

// A PDF string or name as text; empty for anything else.
QString pvActionText(const OVPDFObject &object)
{
    if (const auto text = object.textString())
        return *text;
    // Destinations may be named by a string or by a name object, so both forms end up as the same
    // QString and can be compared with each other.
    if (const auto name = object.nameValue())
        return QString::fromUtf8(*name);
    return {};
}

// The array of a destination value: the array itself, or a dictionary's /D.
OVPDFObject pvActionDestinationArray(const OVPDFObject &value)
{
    if (value.type() == OVPDFObjectType::Array)
        return value;
    if (value.type() == OVPDFObjectType::Dictionary) {
        const OVPDFObject d = value.dictionaryValue("D");
        if (d.type() == OVPDFObjectType::Array)
            return d;
    }
    return {};
}

// Accepts only arrays whose first item is a page dictionary; unlike pageIndexForDestinationArray,
// a plain page number gives kNotFound here. No cache is passed, so each call walks the page tree
// afresh.
qint64 pvActionPageIndexOfArray(const OVPDFObject &array, OVPDFDocumentRef *document)
{
    const OVPDFObject page = array.arrayItem(0);
    if (page.type() != OVPDFObjectType::Dictionary)
        return PVAction::kNotFound;
    return PVAction::pageIndexForPageTreeNode(page, document, nullptr);
}

// Read in both directions: namedActionTypeForName searches by name, nameForNamedActionType by
// value. Keep one entry per type, because the reverse search returns the first match.
const QList<std::pair<QString, PVNamedActionType>> &pvActionNamedTable()
{
    static const QList<std::pair<QString, PVNamedActionType>> table = {
        {QStringLiteral("NextPage"), PVNamedActionTypeNextPage},   {QStringLiteral("PrevPage"), PVNamedActionTypePreviousPage},
        {QStringLiteral("FirstPage"), PVNamedActionTypeFirstPage}, {QStringLiteral("LastPage"), PVNamedActionTypeLastPage},
        {QStringLiteral("GoBack"), PVNamedActionTypeGoBack},       {QStringLiteral("GoForward"), PVNamedActionTypeGoForward},
        {QStringLiteral("GoToPage"), PVNamedActionTypeGoToPage},   {QStringLiteral("Find"), PVNamedActionTypeFind},
        {QStringLiteral("Print"), PVNamedActionTypePrint},         {QStringLiteral("Outline"), PVNamedActionTypeOutline},
        {QStringLiteral("Search"), PVNamedActionTypeSearch},       {QStringLiteral("Brightness"), PVNamedActionTypeBrightness},
        {QStringLiteral("ZoomIn"), PVNamedActionTypeZoomIn},       {QStringLiteral("ZoomOut"), PVNamedActionTypeZoomOut},
    };
    return table;
}

} // namespace

// ---- Options --------------------------------------------------------------------------------------

QVariantMap PVAction::options() const
{
    // Returns a copy taken under the lock, so the accessors below work on a snapshot that a
    // concurrent setOptions cannot change under them.
    std::lock_guard guard(m_optionsLock);
    return m_options;
}

void PVAction::setOptions(const QVariantMap &options)
{
    std::lock_guard guard(m_optionsLock);
    m_options = options;
}

// A missing option also gives 0, so this result alone does not tell "first page" from "no page
// given"; look for the "page" key in options() when that matters.
qint64 PVAction::optionPageIndex() const
{
    return options().value(QStringLiteral("page")).toLongLong();
}

bool PVAction::isModal() const
{
    const QVariant value = options().value(QStringLiteral("modal"));
    const QString text = value.toString().toLower();
    // Options parsed from a URL are text, while callers may set a real bool, hence the two paths.
    // "YES", "true" and "1" count as true; "no", "0" and a missing option count as false, since
    // their toInt() is 0.
    return value.typeId() == QMetaType::Bool ? value.toBool() : (text == "yes" || text == "true" || text.toInt() != 0);
}

bool PVAction::isPopover() const
{
    const QVariant value = options().value(QStringLiteral("popover"));
    const QString text = value.toString().toLower();
    return value.typeId() == QMetaType::Bool ? value.toBool() : (text == "yes" || text == "true" || text.toInt() != 0);
}

// "640x480" gives 640 by 480. Without exactly one lowercase "x" the result is a default QSizeF,
// which is invalid, so callers can tell it from a real size.
QSizeF PVAction::size() const
{
    const QStringList parts = options().value(QStringLiteral("size")).toString().split(QLatin1Char('x'));
    if (parts.size() != 2)
        return {};
    return QSizeF(parts.at(0).toDouble(), parts.at(1).toDouble());
}

double PVAction::offset() const
{
    return options().value(QStringLiteral("offset")).toDouble();
}

// The key is written by updateURLWithDocumentProvider; before that has rewritten the URL it is
// normally absent and the answer is false.
bool PVAction::isPVPrefixed() const
{
    return options().value(QStringLiteral("kPVActionIsPVPrefixedURL")).toBool();
}

// ---- From PDF dictionaries -----------------------------------------------------------------------

std::shared_ptr<PVAction> PVAction::actionWithActionDictionary(const OVPDFObject &action, OVPDFDocumentRef *document,
                                                               PVPageCache *pageCache)
{
    // /S picks the branch, and the other keys are read only once the kind is known. Without a name
    // there, no action can be built.
    const auto subtype = action.dictionaryValue("S").nameValue();
    if (!subtype)
        return nullptr;
    const QByteArray kind = *subtype;
    if (kind == "GoTo") {
        const OVPDFObject destination = action.dictionaryValue("D");
        // An array is kept away from the text path. A name or string is stored unresolved, so
        // opening a file with many links does not search the name tree for each of them here.
        const QString name = destination.type() == OVPDFObjectType::Array ? QString() : pvActionText(destination);
        if (!name.isEmpty()) {
            PVLogVerbose(QStringLiteral("destination: %1").arg(name));
            return PVActionGoTo::createWithNamedDestination(name);
        }
        if (destination.type() == OVPDFObjectType::Array) {
            const qint64 page = pageIndexForDestinationArray(destination, document, pageCache);
            // An array whose page cannot be found gives no action at all, whereas a named
            // destination always gives one, whose lookup may still fail later.
            if (page != kNotFound)
                return std::make_shared<PVActionGoTo>(page);
        }
        return nullptr;
    }
    if (kind == "GoToR") {
        const OVPDFObject file = action.dictionaryValue("F");
        QString path = pvActionText(file);
        // /F is either the path itself or a file specification dictionary that holds the path
        // under its own /F.
        if (path.isEmpty())
            path = pvActionText(file.dictionaryValue("F"));
        const OVPDFObject destination = action.dictionaryValue("D");
        qint64 page = 0;
        if (destination.type() == OVPDFObjectType::Array) {
            const auto first = destination.arrayItem(0).numberValue();
            // The target page is in another file, so it can only be given as a number, taken as
            // 0-based. [4 /Fit] gives index 4; a first item that is no number gives 0.
            page = first && !path.isEmpty() ? qint64(*first) : 0;
        } else {
            page = destination.integerValue().value_or(0);
        }
        if (path.isEmpty())
            return nullptr;
        return std::make_shared<PVActionRemoteGoTo>(path, page);
    }
    if (kind == "Launch") {
        const OVPDFObject file = action.dictionaryValue("F");
        QString path = pvActionText(file);
        if (path.isEmpty()) {
            // The path of a file specification is used as it stands; the cut after ".pdf" below
            // applies only to a path given directly as text.
            if (file.type() == OVPDFObjectType::Dictionary)
                return std::make_shared<PVActionRemoteGoTo>(pvActionText(file.dictionaryValue("F")), kNotFound);
            return nullptr;
        }
        // Drops whatever follows the first ".pdf", such as parameters: "manual.pdf#page=3" becomes
        // "manual.pdf". The search is case-sensitive, so "MANUAL.PDF" passes unchanged. The page
        // is kNotFound because a launch names none, and localizedDescription then shows the path
        // alone.
        if (const qsizetype cut = path.indexOf(QLatin1String(".pdf")); cut >= 0)
            path = path.left(cut) + QStringLiteral(".pdf");
        return std::make_shared<PVActionRemoteGoTo>(path, kNotFound);
    }
    if (kind == "URI") {
        const OVPDFObject uri = action.dictionaryValue("URI");
        if (uri.type() != OVPDFObjectType::String)
            return nullptr;
        const QString text = pvActionText(uri);
        if (text.isEmpty())
            return nullptr;
        auto url = std::make_shared<PVActionURL>(text);
        // An invalid URL is only logged. The action still carries its text, and
        // updateURLWithDocumentProvider works from that text, so returning null here would lose
        // links that become usable later.
        if (!url->URL().isValid())
            PVLogWarning(QStringLiteral("Couldn't convert %1 to an URL.").arg(text));
        return url;
    }
    if (kind == "Named") {
        const QString name = pvActionText(action.dictionaryValue("N"));
        return name.isEmpty() ? nullptr : std::make_shared<PVActionNamed>(name);
    }
    if (kind == "JavaScript") {
        const QString script = pvActionText(action.dictionaryValue("JS"));
        return script.isEmpty() ? nullptr : std::make_shared<PVActionJavaScript>(script);
    }
    if (kind == "Rendition")
        return std::make_shared<PVActionMedia>(PVActionTypeRendition, action);
    if (kind == "RichMediaExecute")
        return std::make_shared<PVActionMedia>(PVActionTypeRichMediaExecute, action);
    // Kinds not handled above give null, so callers must be ready for a dictionary that has a
    // valid /S and still yields no action.
    PVLogVerbose(QStringLiteral("Action Type %1 not supported.").arg(QString::fromLatin1(kind)));
    return nullptr;
}

std::shared_ptr<PVAction> PVAction::actionWithPDFDictionary(const OVPDFObject &dictionary, OVPDFDocumentRef *document,
                                                            PVPageCache *pageCache)
{
    const OVPDFObject action = dictionary.dictionaryValue("A");
    // /A wins over /Dest. Once /A is a dictionary the function returns from this block, even when
    // /S is missing; /Dest is tried only if /A is absent or of another type.
    if (action.type() == OVPDFObjectType::Dictionary) {
        if (action.dictionaryValue("S").isValid())
            return actionWithActionDictionary(action, document, pageCache);
        if (const OVPDFObject se = dictionary.dictionaryValue("SE"); se.type() == OVPDFObjectType::Dictionary)
            PVLogVerbose(QStringLiteral("SE dict: %1").arg(se.count().value_or(0)));
        return nullptr;
    }
    const OVPDFObject destination = dictionary.dictionaryValue("Dest");
    if (!destination.isValid())
        return nullptr;
    // Names and strings both become named destinations that wait for resolving; only an array is
    // turned into a page now, and it gives null when that fails.
    switch (destination.type()) {
    case OVPDFObjectType::Name:
        return PVActionGoTo::createWithNamedDestination(QString::fromUtf8(destination.nameValue().value_or(QByteArray())));
    case OVPDFObjectType::String:
        return PVActionGoTo::createWithNamedDestination(destination.textString().value_or(QString()));
    case OVPDFObjectType::Array: {
        const qint64 page = pageIndexForDestinationArray(destination, document, pageCache);
        return page == kNotFound ? nullptr : std::make_shared<PVActionGoTo>(page);
    }
    default:
        PVLogWarning(QStringLiteral("Unsupported destination of type %1.").arg(int(destination.type())));
        return nullptr;
    }
}

// ---- Destinations --------------------------------------------------------------------------------

qint64 PVAction::pageIndexForDestinationArray(const OVPDFObject &array, OVPDFDocumentRef *document, PVPageCache *pageCache)
{
    // The first item is either the page dictionary, whose place in the tree must be counted, or a
    // number that is taken as the 0-based index without a check against the page count.
    const OVPDFObject first = array.arrayItem(0);
    if (first.type() == OVPDFObjectType::Dictionary)
        return pageIndexForPageTreeNode(first, document, pageCache);
    if (first.type() == OVPDFObjectType::Integer)
        return first.integerValue().value_or(kNotFound);
    return kNotFound;
}

// Adds up the /Length values of a page's content. One stream of 150 and an array of streams of 100
// and 50 both give 150; a page without content gives 0. pageIndexForPageTreeNode uses the sum as a
// rough fingerprint of a page.
qint64 PVAction::lengthForContentStreamsInPageDict(const OVPDFObject &page)
{
    const OVPDFObject contents = page.dictionaryValue("Contents");
    if (contents.type() == OVPDFObjectType::Stream)
        return contents.streamDictionary().dictionaryValue("Length").integerValue().value_or(0);
    qint64 total = 0;
    if (contents.type() == OVPDFObjectType::Array) {
        for (qint64 i = 0; i < contents.count().value_or(0); ++i) {
            const OVPDFObject element = contents.arrayItem(i);
            if (element.type() == OVPDFObjectType::Stream)
                total += element.streamDictionary().dictionaryValue("Length").integerValue().value_or(0);
        }
    }
    return total;
}

// Climbs from the page to the root and at each level adds the pages of the siblings that come
// before. Say the root's /Kids are A with /Count 3 and B, and B holds pages p and q. For q, level
// B adds 1 for p and the root adds 3 for A, so the index is 4.
qint64 PVAction::pageIndexForPageTreeNode(const OVPDFObject &page, OVPDFDocumentRef *document, PVPageCache *pageCache)
{
    // Keys are object identities, which mean something only within one open document, so a cache
    // must not be carried over to another.
    if (pageCache) {
        const auto remembered = pageCache->pageNumbers.constFind(page.identity());
        if (remembered != pageCache->pageNumbers.constEnd())
            return *remembered;
    }
    OVPDFObject node = page;
    OVPDFObject parent = page.dictionaryValue("Parent");
    // A page with no parent has no siblings to count and is taken as the first page.
    if (parent.type() != OVPDFObjectType::Dictionary)
        return 0;
    // Used when the tree does not list the page among its parent's kids. It compares content
    // lengths page by page and takes the first equal one, so two pages of equal length cannot be
    // told apart. This visits up to every page, and its result is not put in the cache.
    auto fallback = [&]() -> qint64 {
        if (!document)
            return kNotFound;
        const qint64 length = lengthForContentStreamsInPageDict(page);
        const qint64 count = document->pageCount();
        for (qint64 number = 1; number <= count; ++number) {
            // Page numbers are 1-based in the document and 0-based here.
            if (lengthForContentStreamsInPageDict(document->page(number)) == length)
                return number - 1;
        }
        return kNotFound;
    };
    qint64 index = 0;
    // A page tree is at most this deep and no node is met twice on the way up (a node that is
    // its own ancestor would otherwise send the walk round for ever).
    QSet<const void *> visited{page.identity()};
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
        const OVPDFObject kids = parent.dictionaryValue("Kids");
        if (kids.type() != OVPDFObjectType::Array)
            break;
        const qint64 count = kids.count().value_or(0);
        if (count == 0)
            return fallback();
        PVPageCache::Kids scratch;
        // With a cache, the lists for this /Kids array grow across calls, so later pages under the
        // same parent reuse what was read. The reference is taken anew at each level because
        // inserting into a QHash may move its entries.
        PVPageCache::Kids &known = pageCache ? pageCache->kids[kids.identity()] : scratch;
        bool found = false;
        for (qint64 i = 0; i < count; ++i) {
            const void *kidIdentity = nullptr;
            OVPDFObject kid;
            if (i < known.kids.size()) {
                kidIdentity = known.kids.at(i);
            } else {
                kid = kids.arrayItem(i);
                kidIdentity = kid.identity();
                // Items are read strictly in order, so the new entry always lands at position i
                // and the list stays parallel to /Kids.
                known.kids.append(kidIdentity);
            }
            // The search stops before the matching kid's own count is added, since only the pages
            // ahead of it matter.
            if (kidIdentity == node.identity()) {
                found = true;
                break;
            }
            if (i < known.counts.size()) {
                index += known.counts.at(i);
            } else {
                // The counts list can be one shorter than the kids list, because a kid that
                // matched was stored without its count. When a later walk passes that kid its
                // identity is known but the object was not read, so it is fetched here.
                if (!kid.isValid())
                    kid = kids.arrayItem(i);
                // A kid without /Count is a single page and counts as 1. The clamp keeps a
                // negative or enormous value in the file from pulling the index below zero or
                // overflowing the sum.
                const qint64 kidCount = std::clamp<qint64>(kid.dictionaryValue("Count").integerValue().value_or(1), 0, qint64(1) << 32);
                known.counts.append(kidCount);
                index += kidCount;
            }
        }
        if (!found)
            return fallback();
        const OVPDFObject grandparent = parent.dictionaryValue("Parent");
        // No further parent means the root has been counted and the index is complete. A parent
        // link that leads back to a node already passed ends the climb too, with the count reached
        // so far.
        if (grandparent.type() != OVPDFObjectType::Dictionary || grandparent.identity() == parent.identity()
            || visited.contains(grandparent.identity()))
            break;
        visited.insert(parent.identity());
        node = parent;
        parent = grandparent;
    }
    // Only an index counted by the climb is remembered; the early returns above leave no entry.
    if (pageCache)
        pageCache->pageNumbers.insert(page.identity(), index);
    return index;
}

// Tries three places in turn: the catalog's /Dests dictionary, then the /Names tree by following
// /Limits, then a walk of that whole tree. The cheap guided search may miss, so its failures end
// in the full walk, not in kNotFound.
qint64 PVAction::resolveNamedDestination(const QString &name, OVPDFDocumentRef *document)
{
    if (!document)
        return kNotFound;
    const OVPDFObject catalog = document->catalog();
    const OVPDFObject dests = catalog.dictionaryValue("Dests");
    if (dests.type() == OVPDFObjectType::Dictionary) {
        const OVPDFObject value = dests.dictionaryValue(name.toUtf8());
        const OVPDFObject array = pvActionDestinationArray(value);
        // A destination array found here settles the matter, even if its page then turns out to be
        // kNotFound.
        if (array.isValid())
            return pvActionPageIndexOfArray(array, document);
    }
    OVPDFObject node = catalog.dictionaryValue("Names").dictionaryValue("Dests");
    if (node.type() != OVPDFObjectType::Dictionary)
        return resolveNamedDestinationByTraversingCompleteTree(name, document);
    const QByteArray key = name.toUtf8();
    QSet<const void *> visited;
    for (int depth = 0; depth < kMaxTreeDepth && !visited.contains(node.identity()); ++depth) {
        visited.insert(node.identity());
        const OVPDFObject names = node.dictionaryValue("Names");
        if (names.type() == OVPDFObjectType::Array) {
            const qint64 count = names.count().value_or(0);
            // Names are stored as key, value, key, value; the bound i + 1 < count leaves out a
            // last key that has no value.
            for (qint64 i = 0; i + 1 < count; i += 2) {
                if (pvActionText(names.arrayItem(i)) != name)
                    continue;
                const OVPDFObject array = pvActionDestinationArray(names.arrayItem(i + 1));
                if (array.isValid() && array.arrayItem(0).type() == OVPDFObjectType::Dictionary)
                    return pvActionPageIndexOfArray(array, document);
                break;
            }
            // The ranges led to this leaf but gave no usable entry. The name may still sit
            // elsewhere if the file's /Limits are inaccurate, so the whole tree is searched before
            // giving up.
            return resolveNamedDestinationByTraversingCompleteTree(name, document);
        }
        const OVPDFObject kids = node.dictionaryValue("Kids");
        OVPDFObject next;
        for (qint64 i = 0; i < kids.count().value_or(0); ++i) {
            const OVPDFObject kid = kids.arrayItem(i);
            const OVPDFObject limits = kid.dictionaryValue("Limits");
            const auto low = limits.arrayItem(0).stringBytes();
            const auto high = limits.arrayItem(1).stringBytes();
            // Kids without two string limits cannot be placed in the order and are passed over
            // here; the full walk still reaches them.
            if (!low || !high)
                continue;
            // Compared as C strings compare their bytes.
            if (std::strcmp(low->constData(), key.constData()) <= 0 && std::strcmp(key.constData(), high->constData()) <= 0) {
                // The first range that contains the key is followed and the others are not tried.
                // For "chap2", a kid with limits "app" and "chap9" is chosen, as "app" <= "chap2"
                // <= "chap9".
                next = kid;
                break;
            }
        }
        if (!next.isValid())
            break;
        node = next;
    }
    return resolveNamedDestinationByTraversingCompleteTree(name, document);
}

// Ignores /Limits and visits every reachable node, so it is slow on large trees but does not
// depend on their order.
qint64 PVAction::resolveNamedDestinationByTraversingCompleteTree(const QString &name, OVPDFDocumentRef *document)
{
    if (!document)
        return kNotFound;
    const OVPDFObject root = document->catalog().dictionaryValue("Names").dictionaryValue("Dests");
    if (root.type() != OVPDFObjectType::Dictionary)
        return kNotFound;
    QMap<QString, qint64> destinations;
    parseNamedDestinations(root, destinations, name, document);
    return destinations.value(name, kNotFound);
}

void PVAction::parseNamedDestinations(const OVPDFObject &root, QMap<QString, qint64> &destinations, const QString &searchName,
                                      OVPDFDocumentRef *document)
{
    // Depth first on a stack of its own; a node met again (a loop in the tree) is not entered twice.
    QList<std::pair<OVPDFObject, int>> stack{{root, 0}};
    QSet<const void *> visited;
    while (!stack.isEmpty()) {
        const auto [node, depth] = stack.takeLast();
        if (visited.contains(node.identity()) || depth > kMaxTreeDepth)
            continue;
        visited.insert(node.identity());
        const OVPDFObject names = node.dictionaryValue("Names");
        const qint64 count = names.type() == OVPDFObjectType::Array ? names.count().value_or(0) : 0;
        // Even positions hold keys and odd ones values, so the key read in one round is carried
        // over to the next.
        QString key;
        for (qint64 i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                key = pvActionText(names.arrayItem(i));
                continue;
            }
            // Skipping before the value is read saves resolving a page for each unwanted name; the
            // walk itself still covers the whole tree.
            if (!searchName.isEmpty() && key != searchName)
                continue;
            const OVPDFObject array = pvActionDestinationArray(names.arrayItem(i));
            // insert replaces an earlier entry, so a name that occurs twice keeps the page met
            // last. An entry whose page cannot be found is stored as kNotFound.
            if (array.isValid() && array.arrayItem(0).type() == OVPDFObjectType::Dictionary)
                destinations.insert(key, pvActionPageIndexOfArray(array, document));
        }
        const OVPDFObject kids = node.dictionaryValue("Kids");
        const qint64 kidCount = kids.type() == OVPDFObjectType::Array ? kids.count().value_or(0) : 0;
        // Pushed in reverse so that kids are walked in order.
        for (qint64 i = kidCount - 1; i >= 0; --i) {
            PVLogVerbose(QStringLiteral("parsing kid %1").arg(i));
            const OVPDFObject kid = kids.arrayItem(i);
            if (kid.type() == OVPDFObjectType::Dictionary && kid.identity() != node.identity())
                stack.append({kid, depth + 1});
        }
    }
}

// Each name is resolved on its own, so a name listed twice is searched twice but has one entry;
// callers with many repeats should remove duplicates first, as resolveActionsWithNamedDestinations
// does.
QMap<QString, qint64> PVAction::resolveDestNames(const QStringList &names, OVPDFDocumentRef *document)
{
    QMap<QString, qint64> result;
    qsizetype done = 0;
    for (const QString &name : names) {
        const qint64 index = resolveNamedDestination(name, document);
        result.insert(name, index);
        PVLogVerbose(QStringLiteral("%1 of %2 (%3 -> %4)").arg(++done).arg(names.size()).arg(name).arg(index));
    }
    return result;
}

// ---- URL actions ---------------------------------------------------------------------------------

PVActionURL::PVActionURL(const QString &text) : PVAction(PVActionTypeURL), m_text(text)
{
    if (text.isEmpty())
        return;
    // Hosts in any script become their ASCII form first; what that does not make a URL goes to
    // the plain parser.
    m_url = PVUnicodeURL::initWithUnicodeString(text);
    if (!m_url.isValid())
        m_url = QUrl(text, QUrl::StrictMode);
    // Last attempt: escape the characters a URL may not hold, so "a b" becomes "a%20b". The listed
    // characters stay as they are; "%" is among them so that escapes already in the text are not
    // escaped again.
    if (!m_url.isValid())
        m_url = QUrl::fromEncoded(QUrl::toPercentEncoding(text, "!#$&'()*+,/:;=?@~%"), QUrl::StrictMode);
}

std::shared_ptr<PVActionURL> PVActionURL::createWithURLString(const QString &text)
{
    return std::make_shared<PVActionURL>(text);
}

bool PVActionURL::updateURLWithAnnotationParser(PVAnnotationParser *annotationParser)
{
    PVAssert(annotationParser != nullptr, QStringLiteral("annotationParser != nil"));
    // The local variable holds on to the provider while the raw pointer from it is in use. A null
    // provider is handled by the callee, which returns false.
    const auto provider = annotationParser->documentProvider();
    return updateURLWithDocumentProvider(provider.get(), annotationParser->protocolString());
}

// Takes the text apart from front to back: prefix, option block, then "#page=". After the prefix,
// "[modal:yes,size:640x480]doc.pdf#page=5" leaves the path "doc.pdf" and the options modal = yes,
// size = 640x480 and page = 4. Each step relies on the one before having removed its part.
bool PVActionURL::updateURLWithDocumentProvider(PVDocumentProvider *provider, const QString &protocolString)
{
    if (!provider)
        return false;
    const QString absolute = m_text;
    if (absolute.isEmpty()) {
        PVLog(QStringLiteral("Not parsing empty target: %1").arg(absolute));
        return false;
    }
    QVariantMap current = options();
    // setURL below replaces the text with the finished URL, so a second pass would parse its own
    // output. The flag prevents that.
    if (current.value(QStringLiteral("kPVActionURLProcessed")).toBool())
        return false;
    // Decoding comes first so that escaped brackets, separators and prefixes are recognised by the
    // steps below.
    QString text = QUrl::fromPercentEncoding(m_text.toUtf8());
    if (text.startsWith(QLatin1String("www"), Qt::CaseInsensitive))
        text.prepend(QStringLiteral("http://"));
    const bool found = text.contains(QLatin1String("localhost"), Qt::CaseInsensitive);
    const bool prefixed = !protocolString.isEmpty() && text.toLower().startsWith(protocolString.toLower());
    // Ordinary links stop here, before anything has been changed.
    if (!found && !prefixed)
        return false;
    if (prefixed)
        text.remove(0, protocolString.size());

    QVariantMap newOptions;
    // Matches only at the very start, which is why the prefix must be gone by now. The middle part
    // is greedy, so the block reaches to the last closing bracket in the text.
    static const QRegularExpression block(QStringLiteral("\\A(\\[|%5B)([\\s\\S]*)(\\]|%5D)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = block.match(text);
    if (match.hasMatch() && !match.captured(2).isEmpty()) {
        const QString options = match.captured(2);
        text.remove(0, match.capturedEnd(0));
        static const QRegularExpression separators(QStringLiteral("[:,=]"));
        const QStringList parts = options.split(separators);
        // Pieces are taken in pairs of name and value; a last name without a value is dropped.
        // Names are trimmed, values are kept as written.
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            newOptions.insert(parts.at(i).trimmed(), parts.at(i + 1));
    }
    // Written after the block's entries so that a link cannot set these two keys itself.
    newOptions.insert(QStringLiteral("kPVActionIsPVPrefixedURL"), prefixed);
    newOptions.insert(QStringLiteral("kPVActionURLProcessed"), true);
    const qsizetype pageMarker = text.indexOf(QLatin1String("#page="), 0, Qt::CaseInsensitive);
    if (pageMarker >= 0) {
        static const QRegularExpression digits(QStringLiteral("\\A\\d+"));
        // Skips the 6 characters of "#page=" and reads the digits that follow. At most 18 of them
        // are used, which always fits a qint64.
        const qint64 page = digits.match(text.mid(pageMarker + 6)).captured(0).left(18).toLongLong();
        text.truncate(pageMarker);
        // Links count pages from 1, the option from 0. "#page=0" or a marker without digits sets
        // no page, and a valid number replaces a "page" given in the block.
        if (page > 0)
            newOptions.insert(QStringLiteral("page"), page - 1);
    }
    setURL(provider->URLForTokenizedPath(text));
    // Replaces all earlier options, including any set by a caller before this point.
    setOptions(newOptions);
    return true;
}

// ---- Go-to actions -------------------------------------------------------------------------------

std::shared_ptr<PVActionGoTo> PVActionGoTo::createWithNamedDestination(const QString &name)
{
    // Until the name is resolved the page index stays at its default 0, so check
    // namedDestination() before relying on pageIndex().
    auto action = std::make_shared<PVActionGoTo>();
    action->m_namedDestination = name;
    return action;
}

qint64 PVActionGoTo::pageIndex() const
{
    std::lock_guard guard(m_lock);
    return m_pageIndex;
}

void PVActionGoTo::setPageIndex(qint64 pageIndex)
{
    std::lock_guard guard(m_lock);
    m_pageIndex = pageIndex;
}

QString PVActionGoTo::namedDestination() const
{
    std::lock_guard guard(m_lock);
    return m_namedDestination;
}

void PVActionGoTo::setNamedDestination(const QString &name)
{
    std::lock_guard guard(m_lock);
    m_namedDestination = name;
}

QString PVActionGoTo::localizedDescription() const
{
    // Both getters take m_lock themselves, and std::mutex is not recursive, so this method must
    // not hold the lock. The page is shown 1-based: index 4 reads as 5.
    const QString name = namedDestination();
    return !name.isEmpty() ? name : PVLocalize(QStringLiteral("Page %d")).replace(QLatin1String("%d"), QString::number(pageIndex() + 1));
}

bool PVActionGoTo::resolveNamedDestinationWithDocumentProvider(PVDocumentProvider *provider)
{
    PVAssert(provider != nullptr, QStringLiteral("documentProvider != nil"));
    // Held during the whole lookup, so other threads see either the name or its resolved page,
    // never a half-made change; they wait while the trees are searched.
    std::lock_guard guard(m_lock);
    if (m_namedDestination.isEmpty())
        return false;
    const auto document = provider->requestDocumentRefWithOwner(this);
    const qint64 page = document ? PVAction::resolveDestNames({m_namedDestination}, document.get()).value(m_namedDestination, kNotFound)
                                 : kNotFound;
    // The request and the release must name the same owner. The release also runs when no document
    // was obtained.
    provider->releaseDocumentRef(document, this);
    m_pageIndex = page;
    // The name is cleared even if the lookup failed, leaving kNotFound as the page. True therefore
    // means "there was a name to process", not "a page was found", and a second call returns
    // false.
    m_namedDestination.clear();
    return true;
}

qsizetype PVActionGoTo::resolveActionsWithNamedDestinations(const QList<std::shared_ptr<PVActionGoTo>> &actions, OVPDFDocumentRef *document)
{
    // Grouping by name means that ten links to one destination cost a single lookup. Null actions
    // and actions without a name are left out and stay untouched.
    QMap<QString, QList<std::shared_ptr<PVActionGoTo>>> groups;
    for (const auto &action : actions) {
        const QString name = action ? action->namedDestination() : QString();
        if (!name.isEmpty())
            groups[name] << action;
    }
    const QMap<QString, qint64> pages = resolveDestNames(groups.keys(), document);
    qsizetype updated = 0;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        for (const auto &action : it.value()) {
            // Each action is locked only while its two fields change, after the slow lookups are
            // done. Actions whose name was not found get kNotFound and are counted as updated too.
            std::lock_guard guard(action->m_lock);
            action->m_pageIndex = pages.value(it.key(), kNotFound);
            action->m_namedDestination.clear();
            ++updated;
        }
    }
    return updated;
}

// ---- Remote go-to --------------------------------------------------------------------------------

QString PVActionRemoteGoTo::localizedDescription() const
{
    // Launch actions carry no page, so only the path is shown for them.
    if (m_pageIndex == kNotFound)
        return m_relativePath;
    return PVLocalize(QStringLiteral("%@, Page %d"))
        .replace(QLatin1String("%@"), m_relativePath)
        .replace(QLatin1String("%d"), QString::number(m_pageIndex + 1));
}

QString PVActionRemoteGoTo::resolvedPathInFolder(const QString &documentFolder) const
{
    if (m_relativePath.isEmpty() || documentFolder.isEmpty())
        return {};
    // canonicalFilePath resolves links and is empty for a folder that does not exist. The test for
    // an empty folder below is needed then, because QDir would otherwise take the current
    // directory.
    const QString folder = QFileInfo(documentFolder).canonicalFilePath();
    QString path = m_relativePath;
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    // An absolute path in the file stays absolute, and cleanPath folds "..": from folder /docs/a,
    // "../b.pdf" becomes /docs/b.pdf, which the containment test rejects.
    const QString candidate = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    // An existing file is compared by its real location, so a link inside the folder that points
    // outside it does not pass. A missing file has no canonical path and is judged by its cleaned
    // one.
    const QString resolved = QFileInfo(candidate).exists() ? QFileInfo(candidate).canonicalFilePath() : candidate;
    // The added slash matters: without it /docs/ab/x.pdf would count as lying inside /docs/a.
    if (folder.isEmpty() || !(resolved == folder || resolved.startsWith(folder + QLatin1Char('/'))))
        return {};
    return resolved;
}

// ---- Named actions -------------------------------------------------------------------------------

PVActionNamed::PVActionNamed(const QString &name) : PVAction(PVActionTypeNamed)
{
    setNamedAction(name);
    if (m_namedActionType == PVNamedActionTypeUnknown)
        PVLogVerbose(QStringLiteral("Named action %1 not supported.").arg(name));
}

PVNamedActionType PVActionNamed::namedActionTypeForName(const QString &name)
{
    // No name at all gives None, while a name that is not in the table gives Unknown; the
    // constructor logs only the latter.
    if (name.isEmpty())
        return PVNamedActionTypeNone;
    for (const auto &[entry, value] : pvActionNamedTable()) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return PVNamedActionTypeUnknown;
}

// None and Unknown have no table entry and give an empty string.
QString PVActionNamed::nameForNamedActionType(PVNamedActionType type)
{
    for (const auto &[entry, value] : pvActionNamedTable()) {
        if (value == type)
            return entry;
    }
    return {};
}

void PVActionNamed::setNamedAction(const QString &name)
{
    // A null name compares equal to an empty one, so it is let through explicitly and sets the
    // type to None again.
    if (name == m_namedAction && !name.isNull())
        return;
    m_namedAction = name;
    m_namedActionType = namedActionTypeForName(name);
}

void PVActionNamed::setNamedActionType(PVNamedActionType type)
{
    if (type == m_namedActionType)
        return;
    m_namedActionType = type;
    // Name and type are kept in step, except for Unknown: it has no name of its own, so the
    // present text stays.
    if (type != PVNamedActionTypeUnknown)
        m_namedAction = nameForNamedActionType(type);
}

// Back and forward are treated as steps of one page, as no viewing history is available here. On
// the last of 10 pages, index 9, NextPage gives 10, so the caller must check the range.
qint64 PVActionNamed::pageIndexWithCurrentPage(qint64 currentPage, qint64 pageCount) const
{
    switch (m_namedActionType) {
    case PVNamedActionTypeNextPage:
    case PVNamedActionTypeGoForward: return currentPage + 1;
    case PVNamedActionTypePreviousPage:
    case PVNamedActionTypeGoBack: return currentPage - 1;
    case PVNamedActionTypeFirstPage: return 0;
    case PVNamedActionTypeLastPage: return pageCount - 1;
    default: return kNotFound;
    }
}

QString PVActionNamed::localizedDescription() const
{
    return PVLocalize(m_namedAction);
}

qint64 PVActionJavaScript::pageIndexWithCurrentPage(qint64) const
{
    static const QRegularExpression pageNumber(QStringLiteral("this.pageNum[= ]+([\\d]+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pageNumber.match(m_script);
    bool ok = false;
    // The number in the script is already 0-based and is returned unchanged: "this.pageNum = 4"
    // gives 4. Limiting it to 18 digits avoids overflow, and ok stays false when nothing matched.
    const qint64 page = match.hasMatch() ? match.captured(1).left(18).toLongLong(&ok) : 0;
    return ok ? page : kNotFound;
}

// ---- Media ---------------------------------------------------------------------------------------

PVActionMedia::PVActionMedia(PVActionType type, const OVPDFObject &dictionary) : PVAction(type)
{
    if (type == PVActionTypeRendition) {
        // The operation is unsigned, so a negative /OP is raised to 0 before the cast; otherwise
        // it would turn into a huge number.
        m_operation = quint64(std::max<qint64>(0, dictionary.dictionaryValue("OP").integerValue().value_or(0)));
        if (const OVPDFObject annotation = dictionary.dictionaryValue("AN"); annotation.type() == OVPDFObjectType::Dictionary)
            m_annotationAddress = annotation.identity();
    } else {
        const OVPDFObject command = dictionary.dictionaryValue("CMD");
        m_command = pvActionText(command.dictionaryValue("C"));
        // Only a string or a name is taken as the argument; a number or an array leaves it empty.
        m_argument = pvActionText(command.dictionaryValue("A"));
        if (const OVPDFObject target = dictionary.dictionaryValue("TA"); target.type() == OVPDFObjectType::Dictionary)
            m_annotationAddress = target.identity();
    }
}
