/*
 * Keeps the XML files of local forms and their rows in the store's collection in step. Form values
 * of this device arrive by notification, are written as a row whose field names are base64, and
 * are noted in a mutex-guarded cache so that their own echo is recognised. Rows are read at
 * set-up, on live query changes, on local document changes and at the end of a synchronisation
 * run, and all pass through enqueueAssignValuesForXMLValues. From there each row is checked,
 * queued as a page call and merged by the hidden page, one call at a time, and the answer replaces
 * the form's file.
 */
#include "store/forms/OVPeerStoreArincDocumentXMLManager.h"

#include "briefings/model/BriefingPackage.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "core/OVBundle.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOnDemandModule.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVSortDescriptor.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/documents/OVPeerStoreDocumentFiles.h"
#include "store/forms/OVArincFormMergePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// Milliseconds between preparing a page call and its earliest start. It is read when a call is
// prepared, so a change leaves the calls already queued at their old times.
std::atomic<int> arincXMLManagerPageCallDelay{1000};
// 64 MiB, or 67,108,864 bytes. readXMLText still reads a file of exactly this size and refuses one
// that is a byte larger, before its content is loaded into memory.
constexpr qint64 kArincXMLManagerMaximumFileBytes = 64LL * 1024 * 1024;

void arincXMLManagerLog(const char *function, const QString &text)
{
    OVLog::info(QStringLiteral("[OVPeerStoreArincDocumentXMLManager %1] %2").arg(QLatin1String(function), text));
}

// Null is allowed and is no form, so callers can pass the result of a failed cast. The type must
// match exactly, letter case included.
bool arincXMLManagerIsFormDocument(const ArincDocument *document)
{
    return document && document->type() == QLatin1String("text/xml");
}

// A plain file name: one component, not a dot name, nothing a path would read as a separator.
bool arincXMLManagerIsPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The row fields that are not form values.
bool arincXMLManagerIsFixedField(const QString &name)
{
    // Asked before the base64 test, because a plain name can look like base64: "fileName" has
    // eight letters of that alphabet and would pass the pattern.
    return name == QLatin1String("_id") || name == OVPeerStoreArincDocumentXMLManager::peerStoreIDAttributeName()
        || name == OVPeerStoreArincDocumentXMLManager::briefingPeerStoreIDAttributeName()
        || name == OVPeerStoreArincDocumentXMLManager::fileNameAttributeName()
        || name == OVPeerStoreArincDocumentXMLManager::templateFileNameAttributeName();
}

} // namespace

// The manager stays usable without a page: rows are still written and looked up, while each
// prepared merge ends unwritten in runPageCall.
OVPeerStoreArincDocumentXMLManager::OVPeerStoreArincDocumentXMLManager(OVPeerStore *peerStore, QObject *parent)
    : OVPeerStoreCollectionManager(peerStore, arincDocumentsPeerStoreCollectionName(), parent)
{
    OV_ASSERT_MAIN_THREAD();
    // Started before a call can be prepared, since the readyAt times and the waits in
    // pumpPageCalls are both measured on this clock.
    m_clock.start();
    OVError error;
    m_page = OVOnDemandModule::create<OVArincFormMergePage>(&error);
    const QString pagePath = OVBundle::pathForResource(pageFileName());
    if (!m_page) {
        arincXMLManagerLog("init", QStringLiteral("No form merge page: ") + error.description());
    } else if (pagePath.isEmpty()) {
        arincXMLManagerLog("init", QStringLiteral("The form merge page is missing"));
        m_page.reset();
    } else {
        // Set before load, so that calls prepared meanwhile stay queued. The callback pumps after
        // a failure too: the waiting calls then end with written false instead of staying in the
        // queue for good.
        m_pageState = PageState::Loading;
        QPointer<OVPeerStoreArincDocumentXMLManager> self(this);
        m_page->load(pagePath, [self](bool ok) {
            if (!self)
                return;
            self->m_pageState = ok ? PageState::Loaded : PageState::Failed;
            if (!ok)
                arincXMLManagerLog("init", QStringLiteral("The form merge page did not load"));
            Q_EMIT self->pageLoaded(ok);
            self->pumpPageCalls();
        });
    }
    m_notificationToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVPeerStoreManager::peerStoreUpdatedArincDocument(),
        [this](const OVNotification &notification) { arincDocumentUpdatedNotification(notification.userInfo); });
    connect(OVPeerStoreManager::shared(), &OVPeerStoreManager::syncStateChangeReceived, this,
            &OVPeerStoreArincDocumentXMLManager::syncStateDidChange);
}

OVPeerStoreArincDocumentXMLManager::~OVPeerStoreArincDocumentXMLManager()
{
    // The observer's function holds a plain this, so it has to be taken off before the manager is
    // gone.
    OVNotificationCenter::defaultCenter()->removeObserver(m_notificationToken);
}

void OVPeerStoreArincDocumentXMLManager::setPageCallDelay(int milliseconds)
{
    // A negative delay counts as 0, which makes a call ready as soon as it is prepared.
    arincXMLManagerPageCallDelay = qMax(0, milliseconds);
}

// ---- Rows and their names

Briefing *OVPeerStoreArincDocumentXMLManager::briefingOfDocument(const ArincDocument *document)
{
    // A document reaches its briefing through its sub folder and that folder's EFF. A missing
    // link, or a null document, gives null, which callers treat as "takes no part".
    ArincSubFolder *folder = document ? document->subFolder() : nullptr;
    ArincEFF *eff = folder ? folder->eff_() : nullptr;
    return eff ? eff->briefing_() : nullptr;
}

// Joins id, server path, topic name and file name without separators: "12", "/b/7", "T" and
// "f.xml" give "12/b/7Tf.xml". Rows are found by this text alone, so a change of order or parts
// would leave existing rows unreachable. A document without a briefing, topic, id or server path
// gets an empty identity, which callers have to skip.
QString OVPeerStoreArincDocumentXMLManager::peerStoreIDForDocument(const ArincDocument *document)
{
    Briefing *briefing = briefingOfDocument(document);
    if (!briefing || !document->topic() || document->id().isEmpty() || briefing->serverPath().isEmpty())
        return {};
    return document->id() + briefing->serverPath() + document->topic()->name() + document->file();
}

// Form keys may hold characters unfit for a field name, so the base64 of their UTF-8 is used:
// "Name" becomes "TmFtZQ==". formValuesOfRow reverses this, and both must keep the same alphabet
// and padding.
QString OVPeerStoreArincDocumentXMLManager::fieldNameForKey(const QString &key)
{
    return QString::fromLatin1(key.toUtf8().toBase64());
}

// Picks the form values out of a row and gives them their original keys back. A field that cannot
// be one of fieldNameForKey's names is left out silently, so foreign fields in a row do no harm to
// the merge.
QVariantMap OVPeerStoreArincDocumentXMLManager::formValuesOfRow(const QVariantMap &row)
{
    // Groups of four letters, the last one perhaps padded: "YQ==" matches, "YQ=" does not. The
    // pattern also accepts an empty text, hence the separate test for an empty name below.
    static const QRegularExpression base64(QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    QVariantMap values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (arincXMLManagerIsFixedField(it.key()) || it.value().isNull() || !it.value().isValid())
            continue;
        if (it.key().isEmpty() || !base64.match(it.key()).hasMatch())
            continue;
        const auto decoded = QByteArray::fromBase64Encoding(it.key().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            continue;
        // Stateless makes a sequence cut off at the end an error instead of something kept for a
        // next call. The check sorts out names that are base64 only by chance: "abcd" decodes to
        // the bytes 69 B7 1D, which are not UTF-8, so that field is dropped.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString key = utf8.decode(decoded.decoded);
        if (utf8.hasError() || key.isEmpty())
            continue;
        values.insert(key, it.value());
    }
    return values;
}

// Compact JSON serves as an object literal in the script that runPageCall builds. The replacements
// below change only how strings are spelled, not the values the page sees.
QString OVPeerStoreArincDocumentXMLManager::scriptLiteralForValues(const QVariantMap &values, bool *ok)
{
    const QJsonObject object = QJsonObject::fromVariantMap(values);
    QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // In JSON text "<" occurs only inside strings, where "\/" means "/", so the value stays the
    // same while the text no longer holds anything that could end a script element.
    text.replace(QLatin1String("</"), QLatin1String("<\\/"));
    // JSON allows these two line separators raw inside strings, but older JavaScript takes them
    // for line ends and would reject the whole script.
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    if (ok)
        *ok = true;
    return text;
}

// Decides the encoding in a fixed order: byte order mark, declared encoding, UTF-8, and Latin-1
// last. Only an unreadable or too large file gives no text, and then error, when given, says
// which.
std::optional<QString> OVPeerStoreArincDocumentXMLManager::readXMLText(const QString &path, OVError *error)
{
    QFile file(path);
    // The isFile test keeps a folder or a missing path from being taken for a form.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = OVError(OVError::appDomain(), -1, QStringLiteral("File not readable"),
                             QStringLiteral("%1 cannot be read").arg(QFileInfo(path).fileName()));
        return std::nullopt;
    }
    if (file.size() > kArincXMLManagerMaximumFileBytes) {
        if (error)
            *error = OVError(OVError::appDomain(), -1, QStringLiteral("File too large"),
                             QStringLiteral("%1 is too large").arg(QFileInfo(path).fileName()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // A byte order mark outranks the declaration. A mark that is still there after decoding is
    // removed, so that the text begins with its first real character.
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        QString text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    static const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    // The declaration is sought in the first 200 bytes only. Latin-1 turns each byte into one
    // character, so the search works before the real encoding is known.
    const QRegularExpressionMatch match = declared.match(QString::fromLatin1(bytes.left(200)));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        // An encoding name Qt does not know, or bytes that do not fit the declared one, is no
        // failure: the text is then tried as UTF-8.
        if (decoder.isValid()) {
            const QString text = decoder.decode(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Latin-1 has a character for each byte, so this last attempt cannot fail, though characters
    // may come out wrong when the file was in another encoding.
    return QString::fromLatin1(bytes);
}

// The merged text is saved as UTF-8, so a declaration naming another encoding would make the next
// reader decode it wrongly. encoding='ISO-8859-1' becomes encoding='UTF-8' with its own kind of
// quotes kept. Text without a declared encoding is returned unchanged, as XML without one is read
// as UTF-8.
QString OVPeerStoreArincDocumentXMLManager::withUTF8Declaration(const QString &text)
{
    static const QRegularExpression declaration(QStringLiteral("^(\\s*<\\?xml[^>]*?encoding\\s*=\\s*)([\"'])[^\"']*\\2"));
    QString result = text;
    const QRegularExpressionMatch match = declaration.match(result);
    if (match.hasMatch())
        result.replace(match.capturedStart(0), match.capturedLength(0),
                       match.captured(1) + match.captured(2) + QStringLiteral("UTF-8") + match.captured(2));
    return result;
}

// ---- Set-up

void OVPeerStoreArincDocumentXMLManager::setupFetchedResultsController()
{
    OVPeerStoreCollectionManager::setupFetchedResultsController(OVPersistency::sharedPersistency()->managedObjectContext(),
                                                                ArincDocument::entityName(), OVSortDescriptor(QStringLiteral("id"), false), this);
}

void OVPeerStoreArincDocumentXMLManager::setupPeerStoreCollection(CompletionHandler completionHandler)
{
    // Object ids are kept rather than pointers, because the steps run later and a document may be
    // deleted by then; refreshArincDocument looks each one up again. Without a context the list is
    // simply empty.
    QList<OVManagedObjectID> documents;
    if (OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext()) {
        for (ArincDocument *document : CoreDataHelper::allArincDocumentsInManagedObjectContext(context))
            if (arincXMLManagerIsFormDocument(document))
                documents.append(document->objectID());
    }
    // One document after the other, then the completion (queued, never inside this call).
    QPointer<OVPeerStoreArincDocumentXMLManager> self(this);
    runOneAfterAnother(
        documents.size(),
        [self, documents](qsizetype index, std::function<void()> next) { self->refreshArincDocument(documents.at(index), std::move(next)); },
        completionLater(std::move(completionHandler)), true);
}

// ---- Writing rows

void OVPeerStoreArincDocumentXMLManager::runStatement(const QString &statement, const QVariantMap &arguments,
                                                      const QString &failureText,
                                                      std::function<void(std::optional<OVPeerStoreQueryResult>)> done)
{
    // Common path of this manager's statements. done receives no result on failure, whether the
    // store is missing or the statement failed; an empty failureText keeps both cases out of the
    // log.
    OVPeerStore *store = peerStoreStore();
    if (!store) {
        if (!failureText.isEmpty())
            OVLog::info(failureText + QStringLiteral("the store is not running"));
        // Queued so that done does not run inside the caller's own call. It is bound to this
        // manager, so it is dropped if the manager goes first.
        QMetaObject::invokeMethod(this, [done] { if (done) done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    store->executeAsync(statement, arguments,
                        [failureText, done](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                            if (!result && !failureText.isEmpty())
                                OVLog::info(failureText + (error ? error->description() : QString()));
                            if (done)
                                done(result);
                        });
}

// Writes one form's values as a row and notes the row as this device's own. The statement gets the
// row with its nulls, whereas the cache holds it without them, the shape
// enqueueAssignValuesForXMLValues compares in.
void OVPeerStoreArincDocumentXMLManager::updatePeerStoreOperation(const QString &peerStoreID, const QString &briefingPeerStoreID,
                                                                  const QString &fileName, const QString &templateFileName,
                                                                  const QVariantMap &formDataArray, std::function<void(bool)> completion)
{
    QVariantMap row{{QStringLiteral("_id"), peerStoreID},
                    {briefingPeerStoreIDAttributeName(), briefingPeerStoreID},
                    {fileNameAttributeName(), fileName},
                    {templateFileNameAttributeName(), templateFileName}};
    for (auto it = formDataArray.cbegin(); it != formDataArray.cend(); ++it) {
        const QString name = fieldNameForKey(it.key());
        if (!name.isEmpty())
            row.insert(name, it.value());
    }
    // The row is this device's from the moment it is sent: the live query can report the commit
    // before the statement's completion comes back, and must find it here then. A write that
    // fails gives back what was noted before, unless a later write has replaced it.
    const QVariantMap written = OVPeerStoreValues::withoutNulls(row);
    // Stays unset when nothing was noted for this row, which is different from an empty row: after
    // a failure the entry is then removed instead of being put back.
    std::optional<QVariantMap> previous;
    {
        // The lock ends with this block, so the statement is not started while it is held. The
        // completion below takes the same mutex.
        QMutexLocker lock(&m_cacheMutex);
        const auto cached = m_temporaryCachedPeerStoreDocuments.constFind(peerStoreID);
        if (cached != m_temporaryCachedPeerStoreDocuments.cend())
            previous = *cached;
        m_temporaryCachedPeerStoreDocuments.insert(peerStoreID, written);
    }
    QPointer<OVPeerStoreArincDocumentXMLManager> self(this);
    runStatement(QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc)\nON ID CONFLICT DO MERGE").arg(arincDocumentsPeerStoreCollectionName()),
                 {{QStringLiteral("doc"), row}},
                 QStringLiteral("[OVPeerStoreArincDocumentXMLManager updatePeerStoreOperation] Error in updatePeerStoreOperation: "),
                 [self, written, previous, peerStoreID, completion](std::optional<OVPeerStoreQueryResult> result) {
                     if (!result && self) {
                         // Only the note made by this write is taken back. With A noted, writing B
                         // notes B; if B fails, A returns. If C was written in between, the note
                         // is no longer B and C stays.
                         QMutexLocker lock(&self->m_cacheMutex);
                         const auto cached = self->m_temporaryCachedPeerStoreDocuments.constFind(peerStoreID);
                         if (cached != self->m_temporaryCachedPeerStoreDocuments.cend() && *cached == written) {
                             if (previous)
                                 self->m_temporaryCachedPeerStoreDocuments.insert(peerStoreID, *previous);
                             else
                                 self->m_temporaryCachedPeerStoreDocuments.remove(peerStoreID);
                         }
                     }
                     if (completion)
                         completion(bool(result));
                 });
}

// The identity contains paths and file names, so it is passed as an argument instead of being put
// into the statement's text. completion hears whether the statement gave a result, not whether a
// row matched.
void OVPeerStoreArincDocumentXMLManager::evictPeerStore(const QString &peerStoreID, std::function<void(bool)> completion)
{
    runStatement(QStringLiteral("EVICT FROM %1 WHERE _id = :id").arg(arincDocumentsPeerStoreCollectionName()),
                 {{QStringLiteral("id"), peerStoreID}},
                 QStringLiteral("[OVPeerStoreArincDocumentXMLManager evictPeerStore] Error evicting arincDocumentXML: "),
                 [completion](std::optional<OVPeerStoreQueryResult> result) { if (completion) completion(bool(result)); });
}

// Returns a copy taken under the lock, or an empty map when nothing is noted for the row.
QVariantMap OVPeerStoreArincDocumentXMLManager::cachedRow(const QString &peerStoreID) const
{
    QMutexLocker lock(&m_cacheMutex);
    return m_temporaryCachedPeerStoreDocuments.value(peerStoreID);
}

void OVPeerStoreArincDocumentXMLManager::arincDocumentUpdatedNotification(const QVariantMap &userInfo)
{
    // All four texts must be present as strings, since a missing key yields a variant of no type
    // and ends the handling. An empty string passes.
    const QStringList textKeys{QStringLiteral("peerStoreID"), QStringLiteral("briefingPeerStoreID"), QStringLiteral("fileName"),
                               QStringLiteral("templateFileName")};
    for (const QString &key : textKeys)
        if (userInfo.value(key).typeId() != QMetaType::QString)
            return;
    // In spite of its name this is a map from form key to value. Another container type is ignored
    // without a log line.
    const QVariant values = userInfo.value(QStringLiteral("formDataArray"));
    if (values.typeId() != QMetaType::QVariantMap)
        return;
    QPointer<OVPeerStoreArincDocumentXMLManager> self(this);
    // Started as its own task: the poster goes on at once.
    QMetaObject::invokeMethod(
        this,
        [self, userInfo, values] {
            if (self)
                self->updatePeerStoreOperation(userInfo.value(QStringLiteral("peerStoreID")).toString(),
                                               userInfo.value(QStringLiteral("briefingPeerStoreID")).toString(),
                                               userInfo.value(QStringLiteral("fileName")).toString(),
                                               userInfo.value(QStringLiteral("templateFileName")).toString(), values.toMap());
        },
        Qt::QueuedConnection);
}

// ---- When rows reach local forms

void OVPeerStoreArincDocumentXMLManager::lookUpRow(const QString &peerStoreID, std::function<void(std::optional<QVariantMap>)> done)
{
    // A failed statement and a row that does not exist look the same to the caller, and neither is
    // logged. done is called without a test, so it must be set.
    runStatement(QStringLiteral("SELECT * FROM %1 WHERE _id = :id").arg(arincDocumentsPeerStoreCollectionName()),
                 {{QStringLiteral("id"), peerStoreID}}, QString(), [done](std::optional<OVPeerStoreQueryResult> result) {
                     if (result && !result->items.isEmpty())
                         done(result->items.first().value());
                     else
                         done(std::nullopt);
                 });
}

// Looks up the document's row and hands it to the merge. done means that the lookup has ended: the
// merge is at most queued by then, and its end is told by mergeFinished.
void OVPeerStoreArincDocumentXMLManager::mergeOwnRow(const QString &peerStoreID, const OVManagedObjectID &briefingID,
                                                     const OVManagedObjectID &documentID, std::function<void()> done)
{
    if (peerStoreID.isEmpty()) {
        if (done)
            done();
        return;
    }
    QPointer<OVPeerStoreArincDocumentXMLManager> self(this);
    lookUpRow(peerStoreID, [self, briefingID, documentID, done](std::optional<QVariantMap> row) {
        if (self && row)
            self->enqueueAssignValuesForXMLValues(*row, briefingID, documentID);
        // Runs even when no row was found or the manager is gone, because a chain of documents
        // waits for it before it goes on to the next.
        if (done)
            done();
    });
}

void OVPeerStoreArincDocumentXMLManager::refreshArincDocument(const OVManagedObjectID &documentID, std::function<void()> completion)
{
    // The document is fetched again by its id, and everything derived from it is computed now, as
    // it may have changed or vanished since the list was made. Whatever cannot be compared
    // completes at once.
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    auto *document = context ? dynamic_cast<ArincDocument *>(context->existingObjectWithID(documentID)) : nullptr;
    Briefing *briefing = arincXMLManagerIsFormDocument(document) ? briefingOfDocument(document) : nullptr;
    const QString peerStoreID = briefing ? peerStoreIDForDocument(document) : QString();
    if (!briefing || peerStoreID.isEmpty()) {
        if (completion)
            completion();
        return;
    }
    mergeOwnRow(peerStoreID, briefing->objectID(), documentID, std::move(completion));
}

void OVPeerStoreArincDocumentXMLManager::handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items)
{
    OVPeerStoreCollectionManager::handleLiveQueryItems(items);
    LiveQueryChanges changes;
    if (readLiveQueryChanges(items, &changes))
        handlePeerStoreArincDocumentXMLQueryDiff(changes.changed, items, changes.deleted, changes.previous);
}

void OVPeerStoreArincDocumentXMLManager::handlePeerStoreArincDocumentXMLQueryDiff(const QList<qint64> &indicesInNewItems,
                                                                                  const QList<OVPeerStoreQueryResultItem> &newItems,
                                                                                  const QList<qint64> &deletedIndicesInOldItems,
                                                                                  const QList<OVPeerStoreQueryResultItem> &oldItems)
{
    // Removed rows are only logged; the local form keeps its file and values. This comes before
    // the context test, so the removal is logged even without a context.
    for (const QString &id : removedRowIDs(deletedIndicesInOldItems, oldItems))
        arincXMLManagerLog("handlePeerStoreArincDocumentXMLQueryDiff(indicesInNewItems:newItems:deletedIndicesInOldItems:oldItems:)",
                           QStringLiteral("PeerStore arinc XML document query removed row _id=") + id);
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    OVPeerStoreDocumentFiles::forEachRowOfInSyncBriefing(
        rowsAt(indicesInNewItems, newItems), context, fileNameAttributeName(),
        [this](const QVariantMap &row, Briefing *briefing, const QString &fileName) {
            for (ArincDocument *document : OVPeerStoreDocumentFiles::arincDocumentsNamed(briefing, fileName)) {
                // A file name may belong to several documents of the briefing, and each matching
                // form gets the row. A form that no briefing document refers to is left alone.
                if (arincXMLManagerIsFormDocument(document) && !document->briefingDocuments().isEmpty())
                    enqueueAssignValuesForXMLValues(row, briefing->objectID(), document->objectID());
            }
        });
}

void OVPeerStoreArincDocumentXMLManager::controllerDidChangeObject(OVFetchedResultsController *, OVManagedObject *object,
                                                                   const OVIndexPath &, ChangeType type, const OVIndexPath &)
{
    // An object of another class becomes null here, and the briefing lookup then gives null, which
    // ends the handling below.
    auto *document = dynamic_cast<ArincDocument *>(object);
    Briefing *briefing = briefingOfDocument(document);
    if (!briefing || !OVPreferences::sharedInstance()->peerStoreEnabled())
        return;
    // Changes made while a run is under way are not looked at one by one: syncStateDidChange goes
    // through the forms once the run has ended.
    if (OVPeerStoreManager::shared()->lastSyncState() == synchronizingSyncState || !arincXMLManagerIsFormDocument(document))
        return;
    const QString peerStoreID = peerStoreIDForDocument(document);
    // Insert and Update both read the row and merge it into the local form; this device's own
    // values are sent only through the notification. An update is skipped while the briefing is
    // out of sync, an insertion is not.
    switch (type) {
    case Insert:
        mergeOwnRow(peerStoreID, briefing->objectID(), document->objectID());
        break;
    case Update:
        if (!briefing->peerStoreOutOfSync())
            mergeOwnRow(peerStoreID, briefing->objectID(), document->objectID());
        break;
    case Delete:
        // Without an identity there is no row to name, for example when the document's topic is
        // already gone.
        if (!peerStoreID.isEmpty())
            evictPeerStore(peerStoreID);
        break;
    case Move:
        break;
    }
}

void OVPeerStoreArincDocumentXMLManager::syncStateDidChange(const QVariantMap &change)
{
    if (!endsSynchronization(change) || !OVPreferences::sharedInstance()->peerStoreEnabled())
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    struct SweepEntry
    {
        OVManagedObjectID document;
        OVManagedObjectID briefing;
        QString peerStoreID;
    };
    // The identities are worked out for all forms before the first lookup. The steps share the
    // list, which lives as long as one of them holds it. An entry with an empty identity passes
    // straight on to the next in mergeOwnRow.
    auto entries = std::make_shared<QList<SweepEntry>>();
    for (ArincDocument *document : CoreDataHelper::allArincDocumentsInManagedObjectContext(context)) {
        Briefing *briefing = arincXMLManagerIsFormDocument(document) ? briefingOfDocument(document) : nullptr;
        if (briefing)
            entries->append({document->objectID(), briefing->objectID(), peerStoreIDForDocument(document)});
    }
    QPointer<OVPeerStoreArincDocumentXMLManager> self(this);
    runOneAfterAnother(
        entries->size(),
        [self, entries](qsizetype index, std::function<void()> next) {
            const SweepEntry &entry = entries->at(index);
            self->mergeOwnRow(entry.peerStoreID, entry.briefing, entry.document, std::move(next));
        },
        {}, false);
}

// ---- The merge

void OVPeerStoreArincDocumentXMLManager::enqueueAssignValuesForXMLValues(const QVariantMap &peerStoreValues,
                                                                         const OVManagedObjectID &briefingObjectID,
                                                                         const OVManagedObjectID &arincDocumentObjectID)
{
    // Drops a row equal to the one this device wrote last. After sending a value of 1, the live
    // query reports the same row and nothing happens; when another device makes it 2, the rows
    // differ and the merge goes ahead. Without this, each own write would be merged back into the
    // form it came from.
    const QString identifier = OVPeerStoreDocumentFiles::rowText(peerStoreValues, QStringLiteral("_id"));
    {
        QMutexLocker lock(&m_cacheMutex);
        const auto cached = m_temporaryCachedPeerStoreDocuments.constFind(identifier);
        if (cached != m_temporaryCachedPeerStoreDocuments.cend()) {
            // The noted row was stored without nulls, so the incoming one must lose its nulls too,
            // or equal rows would seem different.
            const QVariantMap row = OVPeerStoreValues::withoutNulls(peerStoreValues);
            if (OVPeerStoreValues::equal(QVariant(*cached), QVariant(row)))
                return;
        }
    }
    QPointer<OVPeerStoreArincDocumentXMLManager> self(this);
    // Queued, so a caller walking through rows and documents is not interrupted. Only ids travel
    // along, and the objects are looked up when the turn comes.
    QMetaObject::invokeMethod(
        this,
        [self, peerStoreValues, briefingObjectID, arincDocumentObjectID] {
            if (self)
                self->assignValuesForXMLValues(peerStoreValues, arincDocumentObjectID, briefingObjectID);
        },
        Qt::QueuedConnection);
}

// Takes the document's id before the briefing's, the reverse of enqueueAssignValuesForXMLValues.
// Both have the same type, so swapped arguments would compile, but the casts below would then fail
// and the row would be dropped.
void OVPeerStoreArincDocumentXMLManager::assignValuesForXMLValues(const QVariantMap &peerStoreValues, const OVManagedObjectID &documentID,
                                                                  const OVManagedObjectID &briefingID)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    auto *document = dynamic_cast<ArincDocument *>(context->existingObjectWithID(documentID));
    auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(briefingID));
    if (!document || !briefing)
        return;
    assignValuesForXMLValuesOperation(peerStoreValues, briefing, document);
}

// Checks a row against the form and prepares its page call. Neither file is read here; that waits
// until the call's turn, so that a merge starts from what earlier merges have written.
void OVPeerStoreArincDocumentXMLManager::assignValuesForXMLValuesOperation(const QVariantMap &peerStoreValues, Briefing *briefing,
                                                                           ArincDocument *document)
{
    const char *function = "assignValuesForXMLValuesOperation(peerStoreValues:with:and:)";
    const QVariantMap values = formValuesOfRow(peerStoreValues);
    const QString fileName = OVPeerStoreDocumentFiles::rowText(peerStoreValues, fileNameAttributeName());
    const QString templateFileName = OVPeerStoreDocumentFiles::rowText(peerStoreValues, templateFileNameAttributeName());
    if (fileName.isEmpty() || templateFileName.isEmpty())
        return;
    // The row comes from the store, so it may write only to this form's own file, and its template
    // must be a plain name. The names are cut to 200 characters to keep log lines short.
    if (fileName != document->file() || !arincXMLManagerIsPlainName(templateFileName)) {
        arincXMLManagerLog(function, QStringLiteral("Skipped a row whose files are not the form's own: %1, %2")
                                         .arg(fileName.left(200), templateFileName.left(200)));
        return;
    }
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    if (folder.isEmpty())
        return;
    // Prepares the briefing's folder when it is not on disk yet, since the form and its template
    // are both read from there.
    if (!QFileInfo::exists(folder))
        OVBriefingUtilities::updateTemporaryFolderForBriefing(briefing);
    OVError error;
    // The form's name has so far only been compared with the document's own, not tested as a plain
    // name, so both names must also resolve to places under the folder.
    if (OVSafePath::resolveUnder(folder, fileName, &error).isEmpty()
        || OVSafePath::resolveUnder(folder, templateFileName, &error).isEmpty()) {
        arincXMLManagerLog(function, QStringLiteral("Skipped a row whose files lie outside the briefing: %1, %2")
                                         .arg(fileName.left(200), templateFileName.left(200)));
        return;
    }
    bool ok = false;
    const QString literal = scriptLiteralForValues(values, &ok);
    if (!ok)
        return;
    // The limit applies to the escaped script text, not to the raw values, because that text is
    // what the page has to evaluate.
    if (literal.size() > maximumFormValuesBytes) {
        arincXMLManagerLog(function, QStringLiteral("Skipped a row of %1 bytes of form values for %2")
                                         .arg(literal.size()).arg(fileName.left(200)));
        return;
    }
    // With the clock at 5000 and a delay of 1000, the call is ready at 6000. The literal is fixed
    // now, while the files are read later.
    m_preparedCalls.append({m_clock.elapsed() + arincXMLManagerPageCallDelay.load(), folder, fileName, templateFileName, literal,
                            document->objectID()});
    pumpPageCalls();
}

// One page call at a time, in the order prepared, each not before its time.
void OVPeerStoreArincDocumentXMLManager::pumpPageCalls()
{
    // Calls wait while one is running or the page is still loading. A page that failed does not
    // hold them back: they run through and end unwritten.
    if (m_pageCallRunning || m_preparedCalls.isEmpty() || m_pageState == PageState::Loading)
        return;
    const qint64 wait = m_preparedCalls.first().readyAt - m_clock.elapsed();
    if (wait > 0) {
        // One timer is enough, as only the first call's time counts. If it is ready at 6000 and
        // the clock shows 5400, the timer runs 600 ms, and further pumps until then start no
        // second one.
        if (!m_pumpScheduled) {
            m_pumpScheduled = true;
            QTimer::singleShot(int(wait), this, [this] {
                m_pumpScheduled = false;
                pumpPageCalls();
            });
        }
        return;
    }
    // Taken out as a copy before it runs, because the queue can grow or shrink while the call is
    // under way.
    const PreparedCall call = m_preparedCalls.takeFirst();
    // Set before runPageCall, which may finish at once and clear it again; set afterwards, it
    // would stay on and stop the queue.
    m_pageCallRunning = true;
    runPageCall(call);
}

// Runs one merge. While the manager lives, each way out must go through finishPageCall, or the
// running flag stays set and no later merge starts.
void OVPeerStoreArincDocumentXMLManager::runPageCall(const PreparedCall &call)
{
    const QString path = QDir(call.folder).filePath(call.fileName);
    if (!m_page || m_pageState != PageState::Loaded) {
        finishPageCall(path, false);
        return;
    }
    // Both files are read now, when this merge's turn has come.
    OVError error;
    const QString templatePath = QDir(call.folder).filePath(call.templateFileName);
    // The template is read only when the form could be read, so the logged error belongs to the
    // file that failed.
    const std::optional<QString> data = readXMLText(path, &error);
    const std::optional<QString> templateText = data ? readXMLText(templatePath, &error) : std::nullopt;
    if (!data || !templateText) {
        arincXMLManagerLog("prepareFileContentForJS(briefing:filename:)", QStringLiteral("Error in prepareFileContentForJS: ") + error.description());
        finishPageCall(path, false);
        return;
    }
    // Both files go in as base64, so quotes, line breaks and other characters in them cannot break
    // the script; the page decodes them. The values go in bare, as an object literal.
    const QString script = QStringLiteral("modify(orvantaUtils.b64DecodeUnicode('") + QString::fromLatin1(data->toUtf8().toBase64())
        + QStringLiteral("'), orvantaUtils.b64DecodeUnicode('") + QString::fromLatin1(templateText->toUtf8().toBase64())
        + QStringLiteral("'), ") + call.valuesLiteral + QStringLiteral(" )");
    QPointer<OVPeerStoreArincDocumentXMLManager> self(this);
    const QString current = *data;
    const OVManagedObjectID documentID = call.documentID;
    m_page->evaluate(script, [self, path, current, documentID](const OVArincFormMergePage::Result &result) {
        if (!self)
            return;
        const char *function = "assignValuesForXMLValuesOperation(peerStoreValues:with:and:)";
        // A script error is only logged here. The call is ended by the next test, which finds no
        // text to write.
        if (!result.error.isEmpty())
            arincXMLManagerLog(function, QStringLiteral("Error in assignValuesForXMLValuesOperation evaluateJavaScript: ") + result.error);
        // An unchanged text is not written, so the file keeps its modification time and no update
        // is announced. The comparison uses the text as it was read for this call.
        if (!result.value || result.value->typeId() != QMetaType::QString || result.value->toString() == current) {
            self->finishPageCall(path, false);
            return;
        }
        const QString answer = withUTF8Declaration(result.value->toString());
        // QSaveFile writes beside the form and replaces it on commit, so a failure at any step
        // leaves the old form whole.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(answer.toUtf8()) < 0 || !file.commit()) {
            arincXMLManagerLog(function, QStringLiteral("Error writing XML in assignValuesForXMLValuesOperation: ") + file.errorString());
            self->finishPageCall(path, false);
            return;
        }
        // Announces the new content only after the file is in place. A document deleted during the
        // merge gets no notification, though the call still counts as written.
        if (OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext()) {
            if (auto *document = dynamic_cast<ArincDocument *>(main->existingObjectWithID(documentID)))
                OVNotificationCenter::defaultCenter()->postNotificationWithValue(
                    OVPeerStoreManager::peerStoreCollectionUpdated(), QVariant::fromValue(static_cast<OVManagedObject *>(document)));
        }
        self->finishPageCall(path, true);
    });
}

// Clears the flag, reports the result, then starts the next call, so listeners hear of this merge
// before a waiting one begins from here.
void OVPeerStoreArincDocumentXMLManager::finishPageCall(const QString &path, bool written)
{
    m_pageCallRunning = false;
    Q_EMIT mergeFinished(path, written);
    pumpPageCalls();
}
