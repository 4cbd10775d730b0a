/*
 * Runs one reader screen over an ordered document list by swapping the reader's document and
 * keeping the reading place of the one that leaves. Adding, removing and restoring build a new
 * list and hand it to setDocuments, which updates the grid, the shown document and the kept places
 * in that order. Switches go through setVisibleDocument, which saves the old place before the swap
 * and applies the new one after it. The reader calls back through the hooks, so a page turn past
 * the end or a grid choice takes the same route. Saving packs list, shown document and places into
 * one property list; restoring checks all of it before it opens a document.
 */
#include "pdfreader/Controller/PVMultiDocumentViewController.h"

#include "pdfreader/Controller/PVMultiDocumentThumbnailViewController.h"
#include "pdfreader/Controller/PVReaderGrid.h"

#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVUserDefaults.h"

#include <QFileInfo>
#include <QResizeEvent>

#include <algorithm>

namespace {

// These five strings are the stored format, written by archivedState and read by unarchiveData.
// Renaming one of the first three makes that part of an existing state look absent; renaming path
// or UID makes its entries fail the check below.
const QString kMultiDocumentsKey = QStringLiteral("documents");
const QString kMultiVisibleKey = QStringLiteral("visibleDocument");
const QString kMultiViewStatesKey = QStringLiteral("viewStateDictionary");
const QString kMultiPathKey = QStringLiteral("path");
const QString kMultiUIDKey = QStringLiteral("UID");

// The document must not be null. The UID is stored beside the path because the places are filed by
// UID and have to match again after a restart.
QVariantMap multiDocumentEntry(const std::shared_ptr<PVDocument> &document)
{
    return {{kMultiPathKey, document->fileURL().toLocalFile()}, {kMultiUIDKey, document->UID()}};
}

// A document entry of a stored state: a path and a UID, both text, the path not empty.
bool multiDocumentEntryIsWhole(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap entry = value.toMap();
    // A missing key yields an invalid QVariant, whose type is not QString, so it fails just like a
    // value of the wrong type. An empty UID passes; an empty path does not.
    return entry.value(kMultiPathKey).typeId() == QMetaType::QString && !entry.value(kMultiPathKey).toString().isEmpty()
           && entry.value(kMultiUIDKey).typeId() == QMetaType::QString;
}

} // namespace

PVMultiDocumentViewController::PVMultiDocumentViewController(PVViewController *pdfController, QWidget *parent) : QWidget(parent)
{
    m_pdfController = pdfController ? pdfController : new PVViewController(nullptr);
    m_pdfController->setParent(this);
    m_pdfController->setHooks(this);
    // QWidget::setParent hides the widget it moves, so the reader has to be shown again here.
    m_pdfController->show();
    // The field starts as false, so this call gets past the equality check and puts the override
    // in place before a grid is asked for through this container.
    setMultiDocumentThumbnails(true);
}

void PVMultiDocumentViewController::setMultiDocumentThumbnails(bool on)
{
    if (m_multiDocumentThumbnails == on)
        return;
    // Set before the grid is made again, because pdfControllerDidMakeThumbnailController reads the
    // flag to decide whether to pass the list on.
    m_multiDocumentThumbnails = on;
    if (!m_pdfController)
        return;
    const QString grid = QStringLiteral("PVThumbnailViewController");
    const QString multiGrid = QStringLiteral("PVMultiDocumentThumbnailViewController");
    // The overrides refer to classes by name, so the multi-document grid is registered before its
    // name is put to use.
    PVMultiDocumentThumbnailViewController::registerClass();
    PVOverrideClassNames overrides = m_pdfController->overrideClassNames();
    if (on) {
        if (overrides.contains(grid))
            PVLogWarning(QStringLiteral("%1 is already subclassed, overriding subclass for multi-document thumbnail feature").arg(grid));
        // An override set for the multi-document grid itself is followed: with
        // PVMultiDocumentThumbnailViewController mapped to MyGrid, the plain grid is mapped to
        // MyGrid too. Without one it is mapped to the multi-document grid.
        overrides.insert(grid, overrides.value(multiGrid, multiGrid));
    } else if (overrides.contains(grid) && PVClassRegistry::isSubclassOf(overrides.value(grid), multiGrid)) {
        // Reached just for an override that derives from the multi-document grid; an unrelated
        // grid class set by the app stays in the map.
        overrides.remove(grid);
    }
    m_pdfController->setOverrideClassNames(overrides);
    // A grid made already is made again of the class now named.
    if (m_pdfController->grid()->isThumbnailControllerLoaded()) {
        // The old grid is dropped in any view mode, but the view is rebuilt at once just when the
        // thumbnails are on screen.
        m_pdfController->grid()->destroyThumbnailController();
        if (m_pdfController->viewMode() == PVViewMode::Thumbnails)
            m_pdfController->updateViewModeAnimated(false);
    }
}

// Refuses a document outside the list and leaves the shown one alone. Otherwise it switches
// through setVisibleDocument, so the place in the document being left is kept.
bool PVMultiDocumentViewController::pdfControllerShouldShowDocument(PVViewController *, const std::shared_ptr<PVDocument> &document)
{
    if (indexOfDocument(m_documents, document) < 0)
        return false;
    setVisibleDocument(document);
    return true;
}

// Hands the whole list to a newly made grid; setDocuments also calls it directly to refresh a grid
// that exists. The cast passes over a grid of another class.
void PVMultiDocumentViewController::pdfControllerDidMakeThumbnailController(PVViewController *, PVThumbnailViewController *grid)
{
    if (auto *multiGrid = qobject_cast<PVMultiDocumentThumbnailViewController *>(grid); multiGrid && m_multiDocumentThumbnails)
        multiGrid->setDocuments(m_documents);
}

PVMultiDocumentViewController::~PVMultiDocumentViewController()
{
    // The persistence observers capture this, so they must be gone before the object is.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    // The reader is a child widget and is deleted by the QWidget base destructor, after this
    // class's part is gone. Detaching the hooks keeps it from calling back into a half-destroyed
    // container.
    if (m_pdfController)
        m_pdfController->setHooks(nullptr);
}

bool PVMultiDocumentViewController::isSameDocument(const std::shared_ptr<PVDocument> &a, const std::shared_ptr<PVDocument> &b)
{
    // Covers two nulls as well, which count as the same; a null and a real document do not.
    if (a == b)
        return true;
    return a && b && a->UID() == b->UID();
}

// Gives the first match by identity or UID, so a second instance of a listed document is found
// too; -1 when there is none.
qsizetype PVMultiDocumentViewController::indexOfDocument(const PVDocumentList &list, const std::shared_ptr<PVDocument> &document)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (isSameDocument(list[i], document))
            return i;
    }
    return -1;
}

// ---- The list ----

void PVMultiDocumentViewController::setDocuments(const PVDocumentList &documents)
{
    OV_ASSERT_MAIN_THREAD();
    // This compares pointers, not UIDs: a list of new instances of the same documents, or the same
    // ones in another order, counts as a change.
    if (documents == m_documents)
        return;
    // The delegate is asked before anything is touched, so a refusal leaves list, grid and places
    // as they were.
    if (m_delegate && !m_delegate->multiPDFControllerShouldChangeDocuments(this, documents))
        return;
    const PVDocumentList old = m_documents;
    m_documents = documents;
    if (m_pdfController && m_pdfController->grid()->isThumbnailControllerLoaded())
        pdfControllerDidMakeThumbnailController(m_pdfController, m_pdfController->grid()->thumbnailController());
    // The shown document stays while the new list holds it or one with its UID. Otherwise the
    // first of the list takes over, or none when the list is empty.
    const std::shared_ptr<PVDocument> shown = visibleDocument();
    if (!shown || indexOfDocument(m_documents, shown) < 0)
        setVisibleDocument(m_documents.isEmpty() ? nullptr : m_documents.first());
    // The places of documents that left the list go with them.
    for (const auto &document : old) {
        // Must come after the switch above, which saves the place of the document being left.
        // Taking the shown A out of [A, B] first stores A's place while B is opened, then drops it
        // here; in the other order it would stay behind.
        if (document && indexOfDocument(m_documents, document) < 0)
            m_viewStates.remove(document->UID());
    }
    if (m_delegate)
        m_delegate->multiPDFControllerDidChangeDocuments(this, old);
}

void PVMultiDocumentViewController::addDocuments(const PVDocumentList &documents, quint64 index)
{
    PVDocumentList list = m_documents;
    // The minimum is taken in unsigned 64 bits before narrowing, so a huge index means the end of
    // the list and cannot turn negative.
    qsizetype at = qsizetype(std::min<quint64>(index, quint64(list.size())));
    for (const auto &document : documents) {
        // The search runs on the growing copy, so a document given twice goes in once. Adding [B,
        // C, D] at 1 to [A, B] skips B, puts C at 1 and D at 2, and gives [A, C, D, B].
        if (!document || indexOfDocument(list, document) >= 0)
            continue;
        list.insert(at++, document);
    }
    // When nothing was new the copy equals the current list, and setDocuments returns without
    // asking the delegate.
    setDocuments(list);
}

void PVMultiDocumentViewController::removeDocuments(const PVDocumentList &documents)
{
    PVDocumentList list = m_documents;
    for (const auto &document : documents) {
        const qsizetype index = indexOfDocument(list, document);
        if (index < 0) {
            // An unknown document is logged and skipped; the rest of the batch is still removed.
            PVLogWarning(QStringLiteral("Ignoring document %1, not in self.documents array.").arg(document ? document->fileName() : QString()));
            continue;
        }
        list.removeAt(index);
    }
    // One call for the whole batch, so the delegate is asked and told once and the shown document
    // changes at most once.
    setDocuments(list);
}

// The reader's own document is the single record of what is shown; no copy is held here that could
// drift from it.
std::shared_ptr<PVDocument> PVMultiDocumentViewController::visibleDocument() const
{
    return m_pdfController ? m_pdfController->document() : nullptr;
}

void PVMultiDocumentViewController::setVisibleDocument(const std::shared_ptr<PVDocument> &document)
{
    // Compared by pointer, so another instance with the same UID is still swapped in; its place
    // carries over, being saved and found under that UID.
    if (!m_pdfController || document == visibleDocument())
        return;
    // Has to run before setDocument, while the reader's view state still belongs to the document
    // being left.
    persistViewStateForCurrentVisibleDocument();
    m_pdfController->setDocument(document);
    restoreViewStateForCurrentVisibleDocument();
}

bool PVMultiDocumentViewController::scrollToNextDocumentAnimated(bool animated)
{
    Q_UNUSED(animated);
    const qsizetype index = indexOfDocument(m_documents, visibleDocument());
    // Answers false when the option is off, when the shown document is not in the list, or at the
    // end: with three documents and index 2, 2 + 1 >= 3 stops it.
    if (!m_changeDocumentOnTapPageEndMargin || index < 0 || index + 1 >= m_documents.size())
        return false;
    PVLogVerbose(QStringLiteral("PVMultiDocumentViewController scrollToNextDocumentAnimated:"));
    setVisibleDocument(m_documents[index + 1]);
    return true;
}

bool PVMultiDocumentViewController::scrollToPreviousDocumentAnimated(bool animated)
{
    const qsizetype index = indexOfDocument(m_documents, visibleDocument());
    if (!m_changeDocumentOnTapPageEndMargin || index <= 0)
        return false;
    PVLogVerbose(QStringLiteral("PVMultiDocumentViewController scrollToPreviousDocumentAnimated:"));
    setVisibleDocument(m_documents[index - 1]);
    // Going backwards lands on the last page, so this overrides the place just restored. Pages
    // count from zero: 5 pages give page 4. Counts of 0 and 1 both give page 0, which also keeps
    // the unsigned subtraction from wrapping.
    const quint64 count = visibleDocument() ? visibleDocument()->pageCount() : 0;
    m_pdfController->setPage(count < 2 ? 0 : count - 1, animated);
    return true;
}

// ---- Places ----

void PVMultiDocumentViewController::persistViewStateForCurrentVisibleDocument()
{
    const std::shared_ptr<PVDocument> shown = visibleDocument();
    // Places are filed by UID; documents without one would all share a single entry, so theirs are
    // not kept.
    if (!shown || shown->UID().isEmpty())
        return;
    m_viewStates.insert(shown->UID(), m_pdfController->viewState());
}

void PVMultiDocumentViewController::restoreViewStateForCurrentVisibleDocument()
{
    const std::shared_ptr<PVDocument> shown = visibleDocument();
    if (!shown)
        return;
    const auto found = m_viewStates.constFind(shown->UID());
    // With no kept place the reader stays where setDocument left it.
    if (found != m_viewStates.constEnd())
        m_pdfController->setViewState(*found, false);
}

// ---- Persistence ----

void PVMultiDocumentViewController::setEnableAutomaticStatePersistance(bool on)
{
    // Besides saving work, this keeps a repeated call from adding the observers a second time.
    if (m_automaticPersistence == on)
        return;
    m_automaticPersistence = on;
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    if (on) {
        auto persist = [this](const OVNotification &) { persistState(); };
        center->addObserver(this, OVApplication::didEnterBackgroundNotification(), persist);
        center->addObserver(this, OVApplication::willTerminateNotification(), persist);
    } else {
        center->removeObserver(this, OVApplication::didEnterBackgroundNotification());
        center->removeObserver(this, OVApplication::willTerminateNotification());
    }
}

QByteArray PVMultiDocumentViewController::archivedState()
{
    // The map is otherwise refreshed on a document switch, so the current place has to be taken in
    // now or the archive would hold an old one.
    persistViewStateForCurrentVisibleDocument();
    QVariantMap state;
    // An empty list leaves the key out, which unarchiveData reads as no documents.
    if (!m_documents.isEmpty()) {
        QVariantList documents;
        for (const auto &document : std::as_const(m_documents))
            documents.append(multiDocumentEntry(document));
        state.insert(kMultiDocumentsKey, documents);
    }
    // Stored as a full entry, not as an index, so it can be reopened even when the list does not
    // hold it.
    if (const std::shared_ptr<PVDocument> shown = visibleDocument())
        state.insert(kMultiVisibleKey, multiDocumentEntry(shown));
    QVariantMap viewStates;
    for (auto it = m_viewStates.constBegin(); it != m_viewStates.constEnd(); ++it) {
        OVError error;
        const QByteArray data = it.value().archivedData(&error);
        if (data.isEmpty()) {
            PVLogWarning(QStringLiteral("Archived to persistState failed: %1").arg(error.text()));
            // One place that cannot be archived gives up the whole archive; persistState then
            // returns before writing and the earlier stored state remains.
            return {};
        }
        viewStates.insert(it.key(), data);
    }
    state.insert(kMultiViewStatesKey, viewStates);
    OVError error;
    const QByteArray data = OVPropertyList::write(state, OVPropertyList::Format::Binary, &error);
    if (data.isEmpty())
        PVLogWarning(QStringLiteral("Archived to persistState failed: %1").arg(error.text()));
    return data;
}

bool PVMultiDocumentViewController::persistState()
{
    PVLogVerbose(QStringLiteral("%1 persisting state.").arg(description()));
    const QByteArray data = archivedState();
    if (data.isEmpty())
        return false;
    OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
    defaults->setObject(data, m_statePersistanceKey);
    return defaults->synchronize();
}

// A state is taken whole or not at all: a part of one would reopen a different set of documents
// than the crew left, so bytes that do not decode whole are removed and nothing is restored.
std::optional<PVMultiDocumentViewController::PersistedState> PVMultiDocumentViewController::unarchiveData(const QByteArray &data)
{
    // Empty bytes mean that nothing was stored, so this is no failure and nothing is removed.
    if (data.isEmpty())
        return std::nullopt;
    PVLogVerbose(QStringLiteral("%1 restoring state.").arg(description()));
    auto refuse = [this](const QString &why) -> std::optional<PersistedState> {
        PVLogError(QStringLiteral("%1 failed to restore persist state: %2").arg(description(), why));
        OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
        // Clears whatever is stored under the current key, even if the bytes being read were
        // passed in from elsewhere.
        defaults->removeObjectForKey(m_statePersistanceKey);
        defaults->synchronize();
        return std::nullopt;
    };
    OVError error;
    const std::optional<QVariant> read = OVPropertyList::read(data, &error);
    if (!read)
        return refuse(error.text().isEmpty() ? QStringLiteral("not a property list") : error.text());
    if (read->typeId() != QMetaType::QVariantMap)
        return refuse(QStringLiteral("not a dictionary"));
    const QVariantMap map = read->toMap();

    PersistedState state;
    // Entries are only collected here and opened after all checks, so a refused state opens no
    // document.
    QList<QVariantMap> entries;
    if (map.contains(kMultiDocumentsKey)) {
        if (map.value(kMultiDocumentsKey).typeId() != QMetaType::QVariantList)
            return refuse(QStringLiteral("the documents are not a list"));
        for (const QVariant &entry : map.value(kMultiDocumentsKey).toList()) {
            if (!multiDocumentEntryIsWhole(entry))
                return refuse(QStringLiteral("a document without path or UID"));
            entries.append(entry.toMap());
        }
    }
    std::optional<QVariantMap> visibleEntry;
    if (map.contains(kMultiVisibleKey)) {
        if (!multiDocumentEntryIsWhole(map.value(kMultiVisibleKey)))
            return refuse(QStringLiteral("the visible document has no path or UID"));
        visibleEntry = map.value(kMultiVisibleKey).toMap();
    }
    // Without this key viewStates stays unset and a restore keeps the places in memory; an empty
    // dictionary replaces them with none.
    if (map.contains(kMultiViewStatesKey)) {
        if (map.value(kMultiViewStatesKey).typeId() != QMetaType::QVariantMap)
            return refuse(QStringLiteral("the view states are not a dictionary"));
        QHash<QString, PVViewState> viewStates;
        // The class registers itself when a first state is made; a process just started has made
        // none yet, and would take every stored state for one that does not decode.
        PVViewState::registerModelClass();
        const QVariantMap stored = map.value(kMultiViewStatesKey).toMap();
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            OVError modelError;
            std::unique_ptr<PVModel> model =
                PVModel::modelWithArchivedData(it.value().toByteArray(), QStringLiteral("PVViewState"), &modelError);
            const auto *viewState = dynamic_cast<const PVViewState *>(model.get());
            // The type is checked as well because toByteArray also converts text. The cast gives
            // null both for a model that failed to decode and for one of another class.
            if (it.value().typeId() != QMetaType::QByteArray || !viewState)
                return refuse(QStringLiteral("the view state of %1 does not decode").arg(it.key()));
            viewStates.insert(it.key(), *viewState);
        }
        state.viewStates = viewStates;
    }

    // Whole: now the documents, without those whose files are gone.
    auto open = [](const QVariantMap &entry) -> std::shared_ptr<PVDocument> {
        const QString path = entry.value(kMultiPathKey).toString();
        if (!QFileInfo(path).isFile()) {
            PVLogWarning(QStringLiteral("Dropping the stored document %1: the file is gone.").arg(path));
            return nullptr;
        }
        // The stored UID is passed on so that the reopened document matches its kept place and its
        // twin in a merged list.
        return std::make_shared<PVDocument>(QUrl::fromLocalFile(path), entry.value(kMultiUIDKey).toString());
    };
    for (const QVariantMap &entry : std::as_const(entries)) {
        if (std::shared_ptr<PVDocument> document = open(entry))
            state.documents.append(document);
    }
    if (visibleEntry) {
        // Looks for the shown document by UID among those just opened, so that list and screen
        // share one instance. If it is not there it is opened on its own, which gives null when
        // its file is gone.
        const qsizetype index = [&] {
            for (qsizetype i = 0; i < state.documents.size(); ++i) {
                if (state.documents[i]->UID() == visibleEntry->value(kMultiUIDKey).toString())
                    return i;
            }
            return qsizetype(-1);
        }();
        state.visibleDocument = index >= 0 ? state.documents[index] : open(*visibleEntry);
    }
    return state;
}

bool PVMultiDocumentViewController::restoreStateAndMergeWithDocuments(const PVDocumentList &documents)
{
    const QByteArray data = OVUserDefaults::standardUserDefaults()->dataForKey(m_statePersistanceKey);
    const std::optional<PersistedState> state = unarchiveData(data);
    if (!state)
        return false;
    if (state->viewStates)
        m_viewStates = *state->viewStates;
    // Applies the stored place to the document already on screen. The next switch saves the
    // reader's current place under that UID, and would otherwise overwrite the stored one.
    restoreViewStateForCurrentVisibleDocument();
    PVDocumentList merged = documents;
    for (const auto &document : state->documents) {
        // The given documents come first and keep their own instances: [B] merged with a stored
        // [A, B, C] becomes [B, A, C].
        if (indexOfDocument(merged, document) < 0)
            merged.append(document);
    }
    // The stored visible document takes the list's instance of it.
    std::shared_ptr<PVDocument> shown = !documents.isEmpty() ? documents.first() : state->visibleDocument;
    if (const qsizetype index = indexOfDocument(merged, shown); index >= 0)
        shown = merged[index];
    setDocuments(merged);
    // Follows setDocuments, which may already have picked the first of the list. With no document
    // to show, that choice stands.
    if (shown)
        setVisibleDocument(shown);
    return true;
}

// ---- The embedded screen ----

bool PVMultiDocumentViewController::pdfControllerDidFailToScrollToNextPage(PVViewController *, bool animated)
{
    return scrollToNextDocumentAnimated(animated);
}

bool PVMultiDocumentViewController::pdfControllerDidFailToScrollToPreviousPage(PVViewController *, bool animated)
{
    return scrollToPreviousDocumentAnimated(animated);
}

void PVMultiDocumentViewController::pdfControllerDidChangeDocument(PVViewController *controller)
{
    // With titles off the window title is left as it is, not cleared.
    if (!m_showTitle)
        return;
    const auto &document = controller->document();
    setWindowTitle(document ? document->title() : QString());
}

void PVMultiDocumentViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutEmbeddedScreen();
}

// The embedded screen's pages fill the container below its top 50 points; its HUD spans the
// whole container, so that bars in that band (the tabs) come and go with the HUD.
void PVMultiDocumentViewController::layoutEmbeddedScreen()
{
    if (!m_pdfController)
        return;
    m_pdfController->setGeometry(rect());
    m_pdfController->setContentTopInset(50);
}

void PVMultiDocumentViewController::hideEvent(QHideEvent *event)
{
    // Saving on hide covers the container leaving the screen while the app keeps running, which
    // the two application notifications do not report.
    QWidget::hideEvent(event);
    if (m_automaticPersistence)
        persistState();
}

// Used in the log lines for saving and restoring, so it copes with null entries in the list and
// with no shown document.
QString PVMultiDocumentViewController::description() const
{
    QStringList names;
    for (const auto &document : m_documents)
        names.append(document ? document->fileName() : QStringLiteral("(null)"));
    const std::shared_ptr<PVDocument> shown = visibleDocument();
    return QStringLiteral("<%1: %2 documents:%3 visibleDocument:%4 changeDocumentOnTapPageEndMargin:%5>")
        .arg(QString::fromLatin1(metaObject()->className()))
        .arg(quintptr(this), 0, 16)
        .arg(names.join(QLatin1Char(',')), shown ? shown->fileName() : QStringLiteral("(null)"))
        .arg(int(m_changeDocumentOnTapPageEndMargin));
}
