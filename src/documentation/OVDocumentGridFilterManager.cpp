/*
 * Decides which documents a grid lists, and in what order. fetchedResultsController() builds a
 * request from the view mode, folder, module, sort column and search, then either reuses a kept
 * listing or fetches, sorts and narrows a new one. The controller follows the store, while
 * fetchedDocuments() gives the sorted and searched order kept in m_listed. The controller stays
 * until resetFetchedResultsController() is called, so a change of an input shows after a reset. A
 * reset may set the whole listing aside, so that typing a title search does not go back to the
 * store. The shared time pin and fold cache tie the code to the main thread.
 */
#include "documentation/OVDocumentGridFilterManager.h"

#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/OVDocumentViewMode.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectModel.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/store/OVRelationshipDescription.h"
#include "platform/store/OVStringComparison.h"
#include "preferences/OVPreferences.h"

#include <QSet>
#include <algorithm>

namespace {

// The time requests are built at: the clock's, or the time of a listing built again to compare.
std::optional<QDateTime> gridFilterPinnedNow;

// The date limits of the predicates come from here, not straight from the clock, so that a request
// can be built again for an earlier moment and compared with the one made then.
QDateTime gridFilterNow()
{
    return gridFilterPinnedNow ? *gridFilterPinnedNow : OVClock::now();
}

// Sets the time for a scope and puts the previous one back in the destructor, so an early return
// cannot leave the time pinned, and a pin inside another unwinds in order.
class GridFilterTimePin
{
public:
    explicit GridFilterTimePin(const QDateTime &time) : m_previous(gridFilterPinnedNow) { gridFilterPinnedNow = time; }
    ~GridFilterTimePin() { gridFilterPinnedNow = m_previous; }
    GridFilterTimePin(const GridFilterTimePin &) = delete;
    GridFilterTimePin &operator=(const GridFilterTimePin &) = delete;

private:
    std::optional<QDateTime> m_previous;
};

// A text case-folded as OVStringComparison::fold does, added to the end of the buffer, without
// its work for plain ASCII (where folding only lowers A to Z).
void gridFilterAppendCaseFolded(const QString &text, QString *out)
{
    // Nothing has been appended while this loop runs, so a text with a character outside ASCII is
    // folded whole by the general function. "MEL 21" takes the short way and becomes "mel 21";
    // "Émile" takes the general one.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            out->append(OVStringComparison::fold(text, OVStringComparison::CaseInsensitive));
            return;
        }
    }
    // The start is kept as an offset, and data() is asked for after the append, because appending
    // may move the buffer.
    const qsizetype at = out->size();
    out->append(text);
    QChar *folded = out->data() + at;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (folded[i].unicode() >= u'A' && folded[i].unicode() <= u'Z')
            folded[i] = QChar(char16_t(folded[i].unicode() + (u'a' - u'A')));
}

// Compares the parts of a request that decide its answer. keptListingAnswers() relies on it: a
// further property that changes which documents come back, or their order, has to be compared here
// too, or an outdated listing would be reused.
bool gridFilterSameRequest(const OVFetchRequest &a, const OVFetchRequest &b)
{
    return a.entityName() == b.entityName() && a.predicate() == b.predicate() && a.sortDescriptors() == b.sortDescriptors()
        && a.fetchLimit() == b.fetchLimit() && a.fetchOffset() == b.fetchOffset() && a.includesSubentities() == b.includesSubentities();
}

OVPredicate gridFilterFormat(const QString &format, const QVariantList &arguments = {})
{
    return OVPredicate::predicateWithFormat(format, arguments);
}

// A missing look-up function, an unknown module and a disabled one all count as not enabled.
bool gridFilterModuleEnabled(const char *name)
{
    const auto &lookUp = OVAppCoreServices::current().moduleByName;
    OVModule *module = lookUp ? lookUp(QString::fromLatin1(name)) : nullptr;
    return module && module->isEnabled();
}

OVPredicate gridFilterPendingPredicate()
{
    return gridFilterFormat(QStringLiteral("(confirmationRequired == 1 ) && (lastVersion.confirmationPending == %@)"), {true});
}

OVPredicate gridFilterConfirmedPredicate()
{
    // Either date is enough, and a missing pending flag counts as not pending. A document whose
    // flag is set is left to gridFilterPendingPredicate(), so the two lists do not overlap.
    return gridFilterFormat(QStringLiteral(
        "(confirmationRequired == 1) && ((lastVersion.confirmationDate != nil) || (lastVersion.localConfirmationDate != nil)) && "
        "((lastVersion.confirmationPending == NULL) || (lastVersion.confirmationPending == 0) )"));
}

// The sort keys whose values are not texts: they sort by the default comparison.
bool gridFilterSortsAsText(const QString &key)
{
    // The parts are looked for anywhere in the key and without regard to case, so "expirationDate"
    // and "lastVersion.fileSize" count as non-text while "fileName" sorts as text. A new column
    // that holds numbers or dates needs a part here, or it is sorted by its text, where "10" comes
    // before "9".
    static const char *const nonText[] = {"date", "fileSize", "priority", "isDownloaded", "validityDate", "confirmBy"};
    for (const char *part : nonText)
        if (key.contains(QLatin1String(part), Qt::CaseInsensitive))
            return false;
    return true;
}

}

OVDocumentGridFilterManager::OVDocumentGridFilterManager(std::shared_ptr<OVDocumentViewControllerConfigurator> configurator,
                                                         QObject *parent)
    : QObject(parent), m_configurator(std::move(configurator))
{
}

OVDocumentGridFilterManager::~OVDocumentGridFilterManager() = default;

void OVDocumentGridFilterManager::setConfigurator(std::shared_ptr<OVDocumentViewControllerConfigurator> configurator)
{
    // The present listing is not touched; the new configurator counts from the next request that
    // is built, so a reset has to follow for the grid to show it.
    m_configurator = std::move(configurator);
}

qint64 OVDocumentGridFilterManager::viewMode() const
{
    // Without a configurator the grid behaves as a folder view.
    return m_configurator ? m_configurator->lastViewMode() : qint64(DocumentViewModeFolderView);
}

// Builds the request for the given time. It has two side effects its callers depend on: m_context
// is set on the way, and a search over titles alone ends up in m_listingTitleSearch instead of in
// the predicate.
std::optional<OVFetchRequest> OVDocumentGridFilterManager::listingRequestAt(const QDateTime &now)
{
    const GridFilterTimePin pin(now);
    // A text that is still there while the search is not active does not narrow the listing.
    const QString search = m_searchActive ? m_searchText : QString();
    m_buildingListing = true;
    // Cleared first, because searchPredicate() writes it just when there is a title search; an old
    // text would otherwise filter the new listing.
    m_listingTitleSearch.clear();
    std::optional<OVFetchRequest> request = fetchRequestWithSearchString(search);
    m_buildingListing = false;
    return request;
}

QPair<qint64, qint64> OVDocumentGridFilterManager::storeChangeStamp() const
{
    const std::shared_ptr<OVPersistentStoreCoordinator> coordinator = m_context ? m_context->persistentStoreCoordinator() : nullptr;
    // Without a coordinator the stamp is a pair of zeros, so the comparison with a kept stamp
    // still works.
    return coordinator ? coordinator->changeStamp() : QPair<qint64, qint64>(0, 0);
}

// Tells whether the kept listing is what a fetch at this time would give. In doubt it says no,
// which costs a fetch but does not show an old list. It needs listingRequestAt() to have run
// before, since that sets m_context.
bool OVDocumentGridFilterManager::keptListingAnswers(const QDateTime &now)
{
    // A time before madeAt means the clock was set back. The date check further down looks forward
    // from madeAt, so it could not vouch for such a listing.
    if (!m_kept || !m_context || m_kept->controller->managedObjectContext() != m_context || now < m_kept->madeAt)
        return false;
    // Unsaved changes are not in the store's answer; saved ones (here or elsewhere) move the stamp.
    if (m_context->hasChanges() || storeChangeStamp() != m_kept->storeStamp)
        return false;
    // The same inputs (mode, folder, module, sort, search scope...): the request as it would be
    // built at the listing's time is the one the listing answered.
    const QString titleSearch = m_listingTitleSearch;
    // With the old time pinned, the date limits in both requests are equal, and a difference that
    // remains comes from the inputs. Built for the present time, the two would differ by their
    // dates alone.
    const std::optional<OVFetchRequest> then = listingRequestAt(m_kept->madeAt);
    // listingRequestAt() has overwritten the title search; the caller still filters with the one
    // that belongs to its own request.
    m_listingTitleSearch = titleSearch;
    if (!then || !gridFilterSameRequest(*then, m_kept->request))
        return false;
    // What the clock moves: a document whose validity or expiry date lies between then and now
    // may have come in or gone out (the listings that depend on the clock otherwise are not kept).
    if (now > m_kept->madeAt) {
        // Looked up once per kept listing and then remembered. For a listing made at 10:00, with
        // the next expiry at 11:30 and the next start of validity at 12:00, movesAt becomes 11:30:
        // at 11:29 the listing still serves, from 11:30 on a new fetch is made.
        if (!m_kept->movesKnown) {
            // Over every document, listed or not (one not yet valid is not listed).
            for (const QString &key : {QStringLiteral("validityDate"), QStringLiteral("expirationDate")}) {
                OVFetchRequest first(Document::entityName());
                // arg() fills in the key and leaves %@ for the predicate's argument. A date equal
                // to madeAt is included, since that document can change sides with the next
                // moment.
                first.setPredicate(gridFilterFormat(QStringLiteral("%1 >= %@").arg(key), {m_kept->madeAt}));
                first.setSortDescriptors({OVSortDescriptor(key, true)});
                // In ascending order the first result is the nearest date, so one object is
                // enough.
                first.setFetchLimit(1);
                OVError error;
                const QList<OVManagedObject *> found = m_context->executeFetchRequest(first, &error);
                if (!error.domain().isEmpty())
                    return false;
                const QDateTime date = found.isEmpty() ? QDateTime() : found.first()->valueForKey(key).toDateTime();
                // An object was found but its date cannot be read, so the moment of change is
                // unknown and the listing is given up.
                if (!found.isEmpty() && !date.isValid())
                    return false;
                if (date.isValid() && (!m_kept->movesAt.isValid() || date < m_kept->movesAt))
                    m_kept->movesAt = date;
            }
            m_kept->movesKnown = true;
        }
        if (m_kept->movesAt.isValid() && now >= m_kept->movesAt)
            return false;
    }
    // The listing holds plain pointers; one whose object has left the context must not be handed
    // out again.
    for (Document *document : std::as_const(m_kept->documents))
        if (!m_context->holdsObject(document))
            return false;
    return true;
}

// Gives the controller of the current listing, fetching on first use. Later calls return the same
// one without looking at the inputs again. The result is null when there is no object context; a
// failed fetch still gives a controller.
OVFetchedResultsController *OVDocumentGridFilterManager::fetchedResultsController()
{
    if (m_controller)
        return m_controller.get();
    // A title search and a sort by one text column are done here, over the fetched documents,
    // with each text folded once: in the store each comparison folds both of its texts again.
    const QDateTime now = OVClock::now();
    std::optional<OVFetchRequest> request = listingRequestAt(now);
    if (!request) {
        OVLog::error(QStringLiteral("Failed to initialize FetchedResultsController: there is no object context"));
        return nullptr;
    }
    // Comes after listingRequestAt(), which set the context and the title search that both
    // branches use.
    if (keptListingAnswers(now)) {
        m_current = std::move(*m_kept);
        m_kept.reset();
        m_controller = std::move(m_current.controller);
        // The delegate was taken off when the listing was set aside, so it has to be put back for
        // the grid to hear of changes.
        m_controller->setDelegate(m_delegate);
    } else {
        m_kept.reset();
        m_current = Listing();
        // Stored before the sort is taken out below: later requests are compared with it in full,
        // sort included.
        m_current.request = *request;
        m_current.madeAt = now;
        // Read before the fetch, so a save that comes in between makes the stamps differ and the
        // listing is not reused.
        m_current.storeStamp = storeChangeStamp();
        // Kept for a title search: listings made of the store alone, whose only use of the clock
        // is the validity and expiry dates (not the newest documents nor the recent downloads).
        const qint64 mode = viewMode();
        const QString search = m_searchActive ? m_searchText : QString();
        // A title search is applied on top of the listing, which stays whole and can be kept. A
        // search that went into the predicate, as one in the documents' contents does, has already
        // narrowed it, so it would not serve another search.
        m_current.keepable = !m_context->hasChanges() && (search.isEmpty() || !m_listingTitleSearch.isEmpty())
                          && mode != DocumentViewModeNewestDocuments && mode != DocumentViewModeRecentDownloads;
        std::optional<OVSortDescriptor> textSort;
        // A single case-insensitive sort is taken out of the request and done by sortByText().
        // Other sorts stay with the store, since they do not compare texts.
        if (request->sortDescriptors().size() == 1 && request->sortDescriptors().first().caseInsensitive()) {
            textSort = request->sortDescriptors().first();
            request->setSortDescriptors({});
        }
        auto controller = std::make_unique<OVFetchedResultsController>(*request, m_context);
        controller->setDelegate(m_delegate);
        OVError error;
        if (!controller->performFetch(&error)) {
            OVLog::error(QStringLiteral("Failed to initialize FetchedResultsController: ") + error.description());
            // The screen shows an empty list and still follows the store.
            OVFetchRequest empty = *request;
            // A predicate that matches nothing replaces the one that failed, and the listing is
            // marked as not keepable, so the next reset leads to a real attempt again.
            empty.setPredicate(OVPredicate::falsePredicate());
            controller->setFetchRequest(empty);
            controller->performFetch();
            m_current.keepable = false;
        }
        m_controller = std::move(controller);
        m_listed.clear();
        // Objects that are not documents are left out of the list, though the controller still
        // holds them.
        for (OVManagedObject *object : m_controller->fetchedObjects())
            if (auto *document = dynamic_cast<Document *>(object))
                m_listed.append(document);
        // Sorted whole, then searched: the matches keep the order they have in the whole listing.
        if (textSort)
            sortByText(*textSort);
        m_current.documents = m_listed;
    }
    // m_current.documents stays whole for the next search; m_listed is the copy that the title
    // search narrows.
    m_listed = m_current.documents;
    if (!m_listingTitleSearch.isEmpty())
        keepTitleMatches(m_listingTitleSearch);
    return m_controller.get();
}

QString OVDocumentGridFilterManager::folded(const QString &text, int options)
{
    // Titles come back at every fetch, of every grid: folded once while they stay the same
    // (main thread only, as the managers are).
    static QHash<int, QHash<QString, QString>> foldCache;
    // One table for each set of options, because the same title folds differently with and without
    // its accents.
    QHash<QString, QString> &cache = foldCache[options];
    if (const auto found = cache.constFind(text); found != cache.constEnd())
        return *found;
    // Keeps the table from growing without limit as titles come and go; after clearing, texts are
    // folded anew as they are asked for.
    if (cache.size() > 100000)
        cache.clear();
    const QString result = OVStringComparison::fold(text, options);
    cache.insert(text, result);
    return result;
}

void OVDocumentGridFilterManager::keepTitleMatches(const QString &searchString)
{
    // What the title alternative of searchPredicate() asks, CONTAINS[cd] on the name, the last
    // version's information text and its revision; a missing text matches nothing. The texts of
    // a listing are folded once, for every search over it.
    const int options = OVStringComparison::CaseInsensitive | OVStringComparison::DiacriticInsensitive;
    // The search text has to be folded with the same options as the titles, since contains() then
    // compares exactly: "resume" finds "Résumé" because both sides read "resume".
    const QString part = OVStringComparison::fold(searchString, options);
    QList<std::array<std::optional<QString>, 3>> &texts = m_current.titleTexts;
    // The texts run parallel to m_current.documents, entry i for document i. Equal sizes mean they
    // were already built for this listing; they move along with it when it is kept, so the next
    // letter typed folds nothing but the search text.
    if (texts.size() != m_current.documents.size()) {
        texts.clear();
        texts.reserve(m_current.documents.size());
        auto foldedOrNone = [&](const QString &text) { return text.isEmpty() ? std::optional<QString>() : folded(text, options); };
        for (Document *document : std::as_const(m_current.documents)) {
            const DocumentVersion *last = document->lastVersion();
            texts.append({foldedOrNone(document->displayName()), last ? foldedOrNone(last->versionInfoText()) : std::nullopt,
                          last ? foldedOrNone(last->revisionNumber()) : std::nullopt});
        }
    }
    QList<Document *> kept;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const auto &document = texts.at(i);
        // One matching text of the three is enough. Walking the listing in order keeps the matches
        // sorted.
        if (std::any_of(document.cbegin(), document.cend(), [&](const std::optional<QString> &text) { return text && text->contains(part); }))
            kept.append(m_current.documents.at(i));
    }
    m_listed = kept;
}

void OVDocumentGridFilterManager::sortByText(const OVSortDescriptor &descriptor)
{
    // As the store orders a text column: no value first (last when descending), then the texts
    // case-folded, compared by code unit; equal ones keep the fetch order. The folded texts lie
    // one after the other in one buffer, so that the comparisons read memory in few places.
    struct Entry
    {
        Document *document;
        qsizetype at; // -1: no value
        qsizetype length;
    };
    QList<Entry> entries;
    entries.reserve(m_listed.size());
    QString keys;
    keys.reserve(m_listed.size() * 32);
    const QString &key = descriptor.key();
    // A key with a dot goes through a relationship and needs the key path form; a plain key is
    // read directly.
    const bool path = key.contains(QLatin1Char('.'));
    for (Document *document : std::as_const(m_listed)) {
        const QVariant value = path ? document->valueForKeyPath(key) : document->valueForKey(key);
        if (!value.isValid() || value.isNull()) {
            entries.append({document, -1, 0});
            continue;
        }
        // Entries hold offsets, not pointers, because the buffer may move while it grows. The base
        // pointer is taken after the last append for the same reason.
        const qsizetype at = keys.size();
        gridFilterAppendCaseFolded(value.toString(), &keys);
        entries.append({document, at, keys.size() - at});
    }
    const bool ascending = descriptor.ascending();
    const QChar *base = keys.constData();
    std::stable_sort(entries.begin(), entries.end(), [ascending, base](const Entry &a, const Entry &b) {
        int order = 0;
        // With the values "b", none and "A", ascending gives none, "A", "b" and descending gives
        // "b", "A", none. Two entries without a value compare as equal.
        if ((a.at < 0) != (b.at < 0))
            order = a.at >= 0 ? 1 : -1;
        else if (a.at >= 0)
            order = QStringView(base + a.at, a.length).compare(QStringView(base + b.at, b.length), Qt::CaseSensitive);
        // Equal entries answer false in both directions, so the stable sort leaves them in fetch
        // order even when descending; reversing an ascending result would not.
        return ascending ? order < 0 : order > 0;
    });
    // The sort moved the entries and not the list; there is one entry per listed document, so the
    // list is overwritten in place.
    for (qsizetype i = 0; i < entries.size(); ++i)
        m_listed[i] = entries.at(i).document;
}

// Drops the current listing so that the next request is built from the present inputs. It has to
// be called after a change of folder, mode, sort or search.
void OVDocumentGridFilterManager::resetFetchedResultsController()
{
    // The one there is stops reporting; the new one fetches when it is first asked for, so that
    // resets in a row (the search's, then the grid's) fetch once.
    if (m_controller)
        m_controller->setDelegate(nullptr);
    // A whole listing may serve the next fetch (a title search over it, or the end of one).
    if (m_controller && m_current.keepable) {
        // The controller goes back into its listing before the move, so both are kept together. A
        // second reset in a row finds no controller, skips this and leaves the kept listing alone.
        m_current.controller = std::move(m_controller);
        m_kept = std::move(m_current);
    }
    m_current = Listing();
    m_controller.reset();
    m_listed.clear();
}

// The listed documents in display order, fetching first if needed. Use this for what the grid
// shows: the controller's own objects are neither narrowed by a title search nor in the text
// order.
QList<Document *> OVDocumentGridFilterManager::fetchedDocuments()
{
    if (!fetchedResultsController())
        return {};
    // Only what the controller still holds: a document deleted since the fetch is not listed
    // (and not looked at: it may be gone), until the store's change resets the controller.
    const QList<OVManagedObject *> held = m_controller->fetchedObjects();
    // The set holds addresses, so a listed pointer is checked without reading the object behind
    // it, and the check stays quick in a long list.
    const QSet<const OVManagedObject *> live(held.cbegin(), held.cend());
    QList<Document *> documents;
    documents.reserve(m_listed.size());
    for (Document *document : std::as_const(m_listed))
        if (live.contains(static_cast<const OVManagedObject *>(document)))
            documents.append(document);
    return documents;
}

std::optional<OVFetchRequest> OVDocumentGridFilterManager::fetchRequestWithSearchString(const QString &searchString)
{
    // The shared context is asked for anew with each request, and the predicates that walk folders
    // or documents use it, so it has to be set before they are built.
    m_context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!m_context)
        return std::nullopt;
    OVFetchRequest request(Document::entityName());
    request.setSortDescriptors(fetchSortDescriptors());
    request.setPredicate(fetchPredicateWithSearchString(searchString));
    return request;
}

// Returns the column if it leads to a document attribute, otherwise "fileName", so a bad stored
// preference cannot put an unknown key into the fetch.
QString OVDocumentGridFilterManager::sortKeyForColumn(const QString &column)
{
    const QString fallback = QStringLiteral("fileName");
    const std::shared_ptr<OVManagedObjectModel> model = OVPersistency::sharedPersistency()->managedObjectModel();
    const OVEntityDescription *entity = model ? model->entityNamed(Document::entityName()) : nullptr;
    if (!entity)
        return fallback;
    const QStringList steps = column.split(QLatin1Char('.'));
    // Follows the column step by step: for "lastVersion.revisionNumber" the first step has to be a
    // relationship and the last an attribute of its destination.
    for (int i = 0; i < steps.size() && entity; ++i) {
        if (i == steps.size() - 1) {
            if (entity->attributeNamed(steps.at(i)))
                return column;
            break;
        }
        const OVRelationshipDescription *relationship = entity->relationshipNamed(steps.at(i));
        // A to-many relationship gives no single value to sort by, so it ends the walk like an
        // unknown name does.
        entity = relationship && !relationship->isToMany() ? relationship->destinationEntity() : nullptr;
    }
    OVLog::error(QStringLiteral("Document list: the sort column \"%1\" names no document attribute; sorting by fileName").arg(column));
    return fallback;
}

QList<OVSortDescriptor> OVDocumentGridFilterManager::fetchSortDescriptors()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // The stored value 1 means ascending; other values sort descending.
    const bool ascending = preferences->documentationSortOrder() == 1;
    // The default is written back to the preferences, so other readers of the setting see the
    // column that is really used.
    if (preferences->documentationSortColumn().isEmpty())
        preferences->setDocumentationSortColumn(QStringLiteral("fileName"));
    const QString key = sortKeyForColumn(preferences->documentationSortColumn());
    return {OVSortDescriptor(key, ascending, gridFilterSortsAsText(key))};
}

// Both limits are included, and a missing date sets no limit: a document without dates is valid at
// all times.
OVPredicate OVDocumentGridFilterManager::validityPredicate()
{
    const QDateTime now = gridFilterNow();
    return gridFilterFormat(
        QStringLiteral("( (expirationDate >= %@) OR (expirationDate == nil) ) AND ( (validityDate <= %@) OR (validityDate == nil) )"),
        {now, now});
}

OVPredicate OVDocumentGridFilterManager::unconfirmedDocumentsPredicate(const OVPredicate &predicate)
{
    // The given predicate is joined by AND, so the caller decides whether validity also counts.
    return OVPredicate::andPredicate(
        {gridFilterFormat(QStringLiteral(
             "(confirmationRequired == 1) && (lastVersion.confirmationDate == nil) && (lastVersion.localConfirmationDate == nil)")),
         predicate});
}

// Builds the whole filter: the mode's own condition, then the conditions that hold in every mode
// (shown in the menu, and the notices and memo trees), and the search around it. Expired and
// future documents are listed without the validity condition, which would remove nearly all of
// them.
OVPredicate OVDocumentGridFilterManager::fetchPredicateWithSearchString(const QString &searchString)
{
    const OVPredicate validity = validityPredicate();
    const OVPredicate menu = gridFilterFormat(QStringLiteral("(showInMenu == nil) || (showInMenu == %@)"), {1});
    const OVPredicate notices = noticesFolderPredicate();
    const OVPredicate memo = memoFolderPredicate();
    const QDateTime now = gridFilterNow();
    const qint64 mode = viewMode();
    OVPredicate modePredicate;
    switch (mode) {
    case DocumentViewModeFolderView: modePredicate = folderViewPredicate(validity); break;
    case DocumentViewModeAllDocuments: modePredicate = validity; break;
    case DocumentViewModeNewestDocuments: modePredicate = newestDocumentsPredicate(validity); break;
    case DocumentViewModeExpiredDocuments: modePredicate = gridFilterFormat(QStringLiteral("(expirationDate <= %@)"), {now}); break;
    case DocumentViewModeFutureDocuments: modePredicate = gridFilterFormat(QStringLiteral("(validityDate >= %@)"), {now}); break;
    case DocumentViewModeConfirmation: modePredicate = unconfirmedDocumentsPredicate(validity); break;
    case DocumentViewModePendingConfirmations: modePredicate = gridFilterPendingPredicate(); break;
    case DocumentViewModeConfirmedDocuments: modePredicate = gridFilterConfirmedPredicate(); break;
    case DocumentViewModeMissingDocuments:
        modePredicate = gridFilterFormat(QStringLiteral("(lastVersion.isDownloaded==%@) || (lastVersion.isDownloaded==nil)"), {false});
        break;
    case DocumentViewModeFavorites:
        // The confirmation condition takes effect in the confirmation module; elsewhere it lets
        // every document through.
        modePredicate = OVPredicate::andPredicate(
            {gridFilterFormat(QStringLiteral("(favorite.isFavorite == %d)"), {1}), validity, confirmationModulePredicate()});
        break;
    case DocumentViewModeNonSearchableDocuments:
        modePredicate = gridFilterFormat(QStringLiteral("(lastVersion.isIndexed==nil) || (lastVersion.isIndexed==false)"));
        break;
    case DocumentViewModeRecentDownloads: modePredicate = recentDownloadsPredicate(); break;
    default:
        // An unknown stored mode gives an empty list and a log entry, not an unfiltered one.
        OVLog::error(QStringLiteral("Document list: the view mode %1 is not known; nothing is listed").arg(mode));
        modePredicate = OVPredicate::falsePredicate();
        break;
    }
    // The notices and memo predicates name what to leave out, hence the NOT. In their own modules
    // they come back already negated, and the two negations together keep just that tree.
    const OVPredicate combined = OVPredicate::andPredicate(
        {modePredicate, menu, OVPredicate::notPredicate(notices), OVPredicate::notPredicate(memo)});
    return searchPredicate(combined, searchString);
}

// What this grid must not show of the notices tree. With the module disabled nothing is left out
// elsewhere, so its documents appear among the others, while a grid of the notices kind then lists
// nothing.
OVPredicate OVDocumentGridFilterManager::noticesFolderPredicate() const
{
    OVPredicate predicate = gridFilterFormat(QStringLiteral("(parentFolder.isNoticesSubfolder == %@)"), {true});
    if (!gridFilterModuleEnabled("moduleNotices"))
        predicate = OVPredicate::falsePredicate();
    if (m_configurator && m_configurator->moduleKind() == OVDocumentModuleKind::notices)
        return OVPredicate::notPredicate(predicate);
    return predicate;
}

OVPredicate OVDocumentGridFilterManager::memoFolderPredicate() const
{
    // An empty folder name is treated like a disabled module: no tree can be told apart, so other
    // grids leave nothing out and the memo grid lists nothing.
    const QString memoFolderName = OVPreferences::sharedInstance()->memoFolderName();
    OVPredicate predicate = gridFilterFormat(QStringLiteral("(parentFolder.memoFolder != nil) && (parentFolder.memoFolder == %@)"),
                                             {memoFolderName.isNull() ? QString(QLatin1String("")) : memoFolderName});
    if (!gridFilterModuleEnabled("moduleMemo") || memoFolderName.isEmpty())
        predicate = OVPredicate::falsePredicate();
    if (m_configurator && m_configurator->moduleKind() == OVDocumentModuleKind::memo)
        return OVPredicate::notPredicate(predicate);
    return predicate;
}

OVPredicate OVDocumentGridFilterManager::confirmationModulePredicate() const
{
    // NOT false matches everything, so the condition can be joined by AND without a special case
    // for the other modules.
    if (!m_configurator || m_configurator->moduleKind() != OVDocumentModuleKind::confirmation)
        return OVPredicate::notPredicate(OVPredicate::falsePredicate());
    if (!gridFilterModuleEnabled("moduleConfirmation"))
        return OVPredicate::falsePredicate();
    return OVPredicate::orPredicate(
        {unconfirmedDocumentsPredicate(validityPredicate()), gridFilterPendingPredicate(), gridFilterConfirmedPredicate()});
}

// Lists the documents directly in the chosen folder, plus the index document of each subfolder
// marked as a document group, so a group is represented by one file in its parent folder.
OVPredicate OVDocumentGridFilterManager::folderViewPredicate(const OVPredicate &validity)
{
    QList<OVPredicate> alternatives;
    if (m_folder) {
        // Folders are matched by their identifier and not by object.
        const QString folderID = m_folder->folderID();
        alternatives << gridFilterFormat(QStringLiteral("( (parentFolder.documentGroup==YES) AND (parentFolder.parentFolder.folderID==%@) "
                                                        "AND (fileName==[c]parentFolder.indexDocument) )"),
                                         {folderID})
                     << gridFilterFormat(QStringLiteral("(parentFolder.folderID==%@)"), {folderID});
        // With full text search on, an active search also covers the folders below the chosen one;
        // otherwise it stays in the folder itself. This changes the request, so a listing made
        // before the search began does not serve it.
        if (OVPreferences::sharedInstance()->isFTSEnabled() && m_searchActive) {
            for (Folder *subfolder : allSubfolders(m_folder))
                alternatives << gridFilterFormat(QStringLiteral("(parentFolder.folderID==%@)"), {subfolder->folderID()});
        }
    }
    // A search without a chosen folder runs over all valid documents.
    if (!m_searchText.isEmpty() && !m_folder)
        return validity;
    // The notices and memo tabs are one folder's tree each: until a folder of it is chosen they
    // list the whole tree, not an empty page (the module predicates keep them to their tree).
    const bool ownTree = m_configurator && (m_configurator->moduleKind() == OVDocumentModuleKind::notices ||
                                            m_configurator->moduleKind() == OVDocumentModuleKind::memo);
    if (!m_folder && ownTree)
        return validity;
    return OVPredicate::andPredicate({validity, OVPredicate::orPredicate(alternatives)});
}

QList<Folder *> OVDocumentGridFilterManager::allSubfolders(Folder *folder)
{
    QList<Folder *> out;
    QSet<Folder *> visited;
    // The starting folder counts as visited, so a loop in the folder data cannot bring it back as
    // its own subfolder.
    if (folder)
        visited.insert(folder);
    collectSubfolders(folder, 0, visited, out);
    return out;
}

// Adds a folder's direct subfolders, then goes down into each. The visited set lists a folder once
// even if it is reached by two ways, and the depth limit bounds the recursion.
void OVDocumentGridFilterManager::collectSubfolders(Folder *folder, int depth, QSet<Folder *> &visited, QList<Folder *> &out)
{
    // Without an identifier a folder's subfolders cannot be told apart from any other's.
    if (!folder || folder->folderID().isEmpty() || depth >= Folder::maxFolderDepth)
        return;
    QList<Folder *> direct;
    for (Folder *subfolder : CoreDataHelper::subfoldersForFolder(folder, m_context)) {
        if (visited.contains(subfolder) || subfolder->folderID().isEmpty())
            continue;
        visited.insert(subfolder);
        direct.append(subfolder);
    }
    // Siblings come before their own subfolders in the result.
    out += direct;
    for (Folder *subfolder : direct)
        collectSubfolders(subfolder, depth + 1, visited, out);
}

// Whether a document is new is worked out by isNew() in memory, not by a stored condition, so the
// matching identifiers are collected first and put into the predicate. This reads every document
// each time a request is built in this mode.
OVPredicate OVDocumentGridFilterManager::newestDocumentsPredicate(const OVPredicate &validity)
{
    const QList<Document *> documents = CoreDataHelper::getAllDocuments(m_context);
    if (documents.isEmpty())
        return validity;
    QStringList newIDs;
    for (Document *document : documents)
        if (document->isNew())
            newIDs.append(document->ovUIID());
    return OVPredicate::andPredicate({gridFilterFormat(QStringLiteral("ovUIID in %@"), {newIDs}), validity});
}

OVPredicate OVDocumentGridFilterManager::recentDownloadsPredicate() const
{
    const qint64 hours = OVPreferences::sharedInstance()->documentationRecentDownloadsInterval();
    // The interval is in hours: 24 gives a start 86400 seconds before the request's time. The
    // start moves with the clock, which is why fetchedResultsController() does not keep listings
    // of this mode.
    const QDateTime start = gridFilterNow().addSecs(-hours * 3600);
    const OVPredicate recent = gridFilterFormat(QStringLiteral("(lastVersion.lastSyncDate >= %@)"), {start});
    // In the confirmation module the recent downloads are cut down to valid documents still
    // waiting for a confirmation.
    if (m_configurator && m_configurator->moduleKind() == OVDocumentModuleKind::confirmation)
        return OVPredicate::andPredicate({recent, unconfirmedDocumentsPredicate(validityPredicate())});
    return recent;
}

// Adds the search to the base predicate. The scope counts when full text search is on; without it,
// and in the list of documents that are not indexed, titles are searched whatever the scope says.
OVPredicate OVDocumentGridFilterManager::searchPredicate(const OVPredicate &basePredicate, const QString &searchString) const
{
    if (searchString.isEmpty())
        return basePredicate;
    const OVPredicate titles = gridFilterFormat(
        QStringLiteral("(displayName CONTAINS[cd] %@) || (lastVersion.versionInfoText contains [cd] %@) || "
                       "(lastVersion.revisionNumber contains [cd] %@)"),
        {searchString, searchString, searchString});
    QList<OVPredicate> alternatives;
    bool titlesOnly = true;
    if (OVPreferences::sharedInstance()->isFTSEnabled() && viewMode() != DocumentViewModeNonSearchableDocuments) {
        titlesOnly = m_scopeIndex == ScopeTitles;
        if (m_scopeIndex == ScopeTitles)
            alternatives << titles;
        else if (m_scopeIndex == ScopeAll)
            alternatives << gridFilterFormat(QStringLiteral("(lastVersion.searchResult == [c]%@)"), {searchString});
    } else {
        alternatives << titles;
    }
    // The base predicate goes back without the search, so the request is the same for one title
    // search as for the next, and that is what lets keptListingAnswers() accept the listing again.
    // For a request built outside listingRequestAt() the titles stay in the predicate.
    if (m_buildingListing && titlesOnly) {
        // The listing keeps the title matches itself (fetchedResultsController()).
        m_listingTitleSearch = searchString;
        return basePredicate;
    }
    // A null base sets no condition, so the search stands alone instead of being joined to it.
    if (basePredicate.isNull())
        return OVPredicate::orPredicate(alternatives);
    return OVPredicate::andPredicate({OVPredicate::orPredicate(alternatives), basePredicate});
}
