/*
 * Answers the calls that a briefing section's page makes from script, and makes that page from the
 * section's XML and XSL files. A message is checked for an object body and a text promise id, then
 * dispatchBriefing picks the work by name and leaves unknown names to the base class. Replies are
 * script lines that settle the page's promise under its id. The work hangs on the section set
 * beforehand: the briefing, its store context and its temporary folder are reached from it anew. A
 * new flight-folder entry is written on a worker and then merged into the window's context.
 */
#include "briefings/bridge/OVBriefingOrvantaHandlerJS20.h"

#include "briefings/OVBriefingScreenProtocols.h"
#include "briefings/model/BriefingDocumentOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingSectionOperations.h"
#include "briefings/sync/OVBriefingAttachmentUploader.h"
#include "core/OVPeerStoreNames.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/CoreDataHelper.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "network/OVConnection.h"
#include "network/OVInternetReachability.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXSLT.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVUIUtilities.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Both forms need an id already passed through escapeForScriptString. In the second, %2 goes in as
// bare script, so the value has to be a valid literal such as null or an object. Id and value are
// given in one arg() call, so that a "%2" inside the id is not taken for the placeholder.
const QString kBriefingHandlerJSDone = QStringLiteral("resolvePromise('%1',null, null);");
const QString kBriefingHandlerJSValue = QStringLiteral("resolvePromise('%1',%2, null);");

// The names this class adds to those of the base. A name added here needs its branch in
// dispatchBriefing too; without one the message falls through to the base class.
const QStringList &briefingHandlerJSOwnNames()
{
    static const QStringList names{
        QStringLiteral("setBriefingNote"),   QStringLiteral("setBriefingFavorite"),    QStringLiteral("setBriefingAnchorFavorite"),
        QStringLiteral("setBriefingAnchorNote"), QStringLiteral("activateSection"), QStringLiteral("stateForBriefing"),
        QStringLiteral("generateEFFEntry"),  QStringLiteral("getWebControlSize"),      QStringLiteral("activateBriefing"),
        QStringLiteral("finalizeBriefing"),  QStringLiteral("uploadBriefing"),
    };
    return names;
}

// A required text key: false when missing or of another type.
bool briefingHandlerJSText(const QVariantMap &body, const QString &key, QString *out)
{
    // The type is checked before the conversion because QVariant would turn a number into text: 5
    // is refused here, not read as "5". An empty text passes, and on false *out keeps its old
    // value.
    const QVariant value = body.value(key);
    if (value.typeId() != QMetaType::QString)
        return false;
    *out = value.toString();
    return true;
}

// Missing and wrongly typed values both come back as a null text, without a warning, so the caller
// carries on as if the page had left the key out.
QString briefingHandlerJSOptionalText(const QVariantMap &body, const QString &key)
{
    const QVariant value = body.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// As strict as the text check: the number 1 or the text "true" is refused, not converted, and *out
// is then left as it was.
bool briefingHandlerJSBool(const QVariantMap &body, const QString &key, bool *out)
{
    const QVariant value = body.value(key);
    if (value.typeId() != QMetaType::Bool)
        return false;
    *out = value.toBool();
    return true;
}

// Only the larger of the file and what the page sent can differ; a file past this is not read.
constexpr qint64 kBriefingHandlerJSMaximumFormFileSize = qint64(64) * 1024 * 1024;

} // namespace

// Two signs of life for work that ends later. The guard is a QObject so that a QPointer can watch
// it across the flight-folder worker; the shared count is watched through weak pointers by the
// activation and finalisation callbacks. This object must stay the sole strong owner of both, or
// late callbacks would reach a bridge that is gone.
OVBriefingOrvantaHandlerJS20::OVBriefingOrvantaHandlerJS20()
    : m_queueGuard(std::make_unique<QObject>())
    , m_alive(std::make_shared<int>(0))
{
}

OVBriefingOrvantaHandlerJS20::~OVBriefingOrvantaHandlerJS20()
{
    // A running upload stops with the bridge; its page is gone or going.
    if (m_connection10)
        QObject::disconnect(m_connection10.get(), nullptr, nullptr, nullptr);
    if (m_ovActivityIndicatorView)
        m_ovActivityIndicatorView->hideLoader();
}

BriefingSection *OVBriefingOrvantaHandlerJS20::briefingSection() const
{
    return m_section.get();
}

void OVBriefingOrvantaHandlerJS20::setBriefingSection(BriefingSection *section)
{
    m_section = OVStoredObjectRef<BriefingSection>(section);
}

// Looked up through the section on each call, not kept, so it follows setBriefingSection at once.
// It is null without a section or when the section has no briefing, and callers have to check.
Briefing *OVBriefingOrvantaHandlerJS20::briefing() const
{
    BriefingSection *section = briefingSection();
    return section ? section->briefing() : nullptr;
}

QStringList OVBriefingOrvantaHandlerJS20::exposedFunctionsNames() const
{
    // An empty base list stays empty: the briefing's names are not offered on their own when the
    // base offers nothing.
    const QStringList base = OVOrvantaHandlerJS::exposedFunctionsNames();
    if (base.isEmpty())
        return {};
    return base + briefingHandlerJSOwnNames();
}

void OVBriefingOrvantaHandlerJS20::didReceiveScriptMessage(const OVScriptMessage &message)
{
    // The checks run from the outside in: without an object body there is no promise id to read,
    // and without the id no reply could be addressed. Both cases are therefore logged and dropped.
    OV_ASSERT_MAIN_THREAD();
    if (message.body.typeId() != QMetaType::QVariantMap) {
        OVLog::warning(QStringLiteral("Briefing page bridge: \"%1\" came without an object body; not answered.").arg(message.name.left(100)));
        return;
    }
    const QVariantMap body = message.body.toMap();
    const QVariant promise = body.value(QStringLiteral("promiseId"));
    if (promise.typeId() != QMetaType::QString) {
        OVLog::warning(QStringLiteral("Briefing page bridge: \"%1\" came without a text promise id; not answered.").arg(message.name.left(100)));
        return;
    }
    // A page the section led to elsewhere changes nothing of the briefing.
    if (refusedToRemotePage(message))
        return;
    // The base class gets the untouched message, not the parsed body, and only for names that
    // dispatchBriefing did not take.
    if (!dispatchBriefing(message.name, body, promise.toString()))
        OVOrvantaHandlerJS::didReceiveScriptMessage(message);
}

// True means the message is dealt with, which includes one refused for missing keys; false hands
// it to the base class. Keys are checked before anything is changed, so a refused message leaves
// the store as it was.
bool OVBriefingOrvantaHandlerJS20::dispatchBriefing(const QString &name, const QVariantMap &body, const QString &promiseId)
{
    // The escaped id is for the replies built here and in the handlers given it. uploadFromPage
    // gets the raw promiseId instead.
    const QString id = escapeForScriptString(promiseId);
    // Returns true so that a branch can end with it: the message counts as handled, and the base
    // class does not see it a second time.
    const auto refuse = [&name](const char *key) {
        OVLog::warning(QStringLiteral("Briefing page bridge: \"%1\" lacks the text or flag \"%2\"; not answered.").arg(name, QLatin1String(key)));
        return true;
    };
    QString documentID, value, anchorName, displayName;
    bool flag = false;

    if (name == QLatin1String("setBriefingNote")) {
        if (!briefingHandlerJSText(body, QStringLiteral("id"), &documentID) || !briefingHandlerJSText(body, QStringLiteral("value"), &value))
            return refuse("id/value");
        setBriefingNote(documentID, value);
        evaluate(kBriefingHandlerJSDone.arg(id));
    } else if (name == QLatin1String("setBriefingFavorite")) {
        if (!briefingHandlerJSText(body, QStringLiteral("id"), &documentID) || !briefingHandlerJSBool(body, QStringLiteral("value"), &flag))
            return refuse("id/value");
        setBriefingFavorite(documentID, flag);
        evaluate(kBriefingHandlerJSDone.arg(id));
    } else if (name == QLatin1String("setBriefingAnchorFavorite")) {
        if (!briefingHandlerJSText(body, QStringLiteral("id"), &documentID) || !briefingHandlerJSText(body, QStringLiteral("anchorName"), &anchorName)
            || !briefingHandlerJSText(body, QStringLiteral("displayName"), &displayName) || !briefingHandlerJSBool(body, QStringLiteral("value"), &flag))
            return refuse("id/anchorName/displayName/value");
        setBriefingAnchorFavorite(documentID, anchorName, displayName, flag);
        evaluate(kBriefingHandlerJSDone.arg(id));
    } else if (name == QLatin1String("setBriefingAnchorNote")) {
        if (!briefingHandlerJSText(body, QStringLiteral("id"), &documentID) || !briefingHandlerJSText(body, QStringLiteral("anchorName"), &anchorName)
            || !briefingHandlerJSText(body, QStringLiteral("displayName"), &displayName) || !briefingHandlerJSText(body, QStringLiteral("value"), &value))
            return refuse("id/anchorName/displayName/value");
        setBriefingAnchorNote(documentID, anchorName, displayName, value);
        evaluate(kBriefingHandlerJSDone.arg(id));
    } else if (name == QLatin1String("activateSection")) {
        QString sectionName;
        if (!briefingHandlerJSText(body, QStringLiteral("sectionName"), &sectionName))
            return refuse("sectionName");
        // Delegate and contents screen may both be absent. The page's promise is settled all the
        // same, so a null reply does not tell that the section was opened.
        if (m_delegate) {
            if (OVBriefingContentsViewControllerProtocol *contents = m_delegate->briefingContentsViewController())
                contents->activateSection(sectionName, briefingHandlerJSOptionalText(body, QStringLiteral("anchorName")));
        }
        evaluate(kBriefingHandlerJSDone.arg(id));
    } else if (name == QLatin1String("stateForBriefing")) {
        // The state goes into the script as its bare number 0 to 7, no state as null.
        const std::optional<BriefingState> state = briefingState();
        evaluate(kBriefingHandlerJSValue.arg(id, state ? briefingStateText(*state) : QStringLiteral("null")));
    } else if (name == QLatin1String("generateEFFEntry")) {
        // All four texts must be there, though they may be empty.
        QString fileName, topic, title, subfolder;
        if (!briefingHandlerJSText(body, QStringLiteral("fileName"), &fileName) || !briefingHandlerJSText(body, QStringLiteral("topic"), &topic)
            || !briefingHandlerJSText(body, QStringLiteral("title"), &title) || !briefingHandlerJSText(body, QStringLiteral("subfolder"), &subfolder))
            return refuse("fileName/topic/title/subfolder");
        Briefing *target = briefing();
        const QString folder = target ? BriefingPackage::temporaryFolderPath(target) : QString();
        OVError error;
        // The file name comes from the page, so it has to resolve to a path under the briefing's
        // temporary folder. A missing briefing gives an empty folder and ends here too, which is
        // why target can be used below without another check. The page gets the plain done reply,
        // and the refusal shows in the log only.
        if (folder.isEmpty() || OVSafePath::resolveUnder(folder, fileName, &error).isEmpty()) {
            OVLog::warning(QStringLiteral("Briefing page bridge: a flight-folder entry for a file outside the briefing was refused: %1")
                               .arg(fileName.left(200)));
            evaluate(kBriefingHandlerJSDone.arg(id));
            return true;
        }
        // A flight folder may hold a hundred thousand documents: the entry is looked for, made and
        // saved in a context of its own beside the window's, and eff.xml written from it, all on a
        // worker. The window then only takes in what was saved; the page hears of it when all is
        // done. (A child context would hand the folder's whole document list to the window.)
        OVManagedObjectContext *windowContext = target->managedObjectContext();
        // The writer reads from the store, not from the window's context, so changes still pending
        // in the window would be missing from what it sees and from the eff.xml it writes.
        saveIfChanged(windowContext, "the briefing before its new flight-folder entry");
        auto writer = std::make_shared<OVManagedObjectContext>(OVManagedObjectContext::PrivateQueueConcurrencyType);
        writer->setPersistentStoreCoordinator(windowContext->persistentStoreCoordinator());
        // Stored objects belong to their own context. The id is what crosses to the worker, which
        // fetches its own copy of the briefing by it.
        const OVManagedObjectID objectID = target->objectID();
        QPointer<QObject> guard = m_queueGuard.get();
        // The block holds the writer itself, which keeps the context alive until the work is over.
        // On the worker, this is only carried along; it is not used before the guard has been
        // checked on the main thread.
        writer->performBlock([this, writer, objectID, guard, id, fileName, topic, title, subfolder]() mutable {
            // Null when the briefing has gone from the store in the meantime. Then inserted is
            // false, nothing is saved or written, and the page still gets its reply.
            auto *written = dynamic_cast<Briefing *>(writer->existingObjectWithID(objectID));
            if (written && written->arincEFF())
                written->arincEFF()->prefetchPartsForWriting();
            const bool inserted = written && BriefingOperations::addEFFEntryWithFile(written, fileName, topic, title, subfolder);
            // Shared because it is filled on the worker and read on the main thread after this
            // block has ended.
            auto saved = std::make_shared<OVContextSaveInfo>();
            bool ok = true;
            if (inserted) {
                // With a direct connection the slot runs inside save(), so the record is filled by
                // the time save() returns. A queued one could deliver it too late for the merge.
                // It is disconnected right after, so it holds this one save.
                const QMetaObject::Connection taken = QObject::connect(
                    writer.get(), &OVManagedObjectContext::didSave, writer.get(), [saved](const OVContextSaveInfo &info) { *saved = info; },
                    Qt::DirectConnection);
                OVError saveError;
                ok = writer->save(&saveError);
                QObject::disconnect(taken);
                if (!ok)
                    OVLog::warning(QStringLiteral("Briefing page bridge: the new flight-folder entry could not be saved: %1").arg(saveError.text()));
                // eff.xml is written only after the entry is in the store, so the file does not
                // list an entry whose save failed. Either failure leaves ok false and leads to the
                // warning below; when nothing was inserted ok stays true.
                ok = ok && BriefingOperations::persistEFFIntoTempFolder(written);
            }
            // The context never ends inside its own queue.
            OVDispatch::async([this, writer = std::move(writer), guard, id, inserted, ok, saved]() mutable {
                // The guard lives and dies with the bridge on the main thread, so here, back on
                // that thread, the check holds for the rest of the block. Before it, no member may
                // be touched.
                if (!guard)
                    return;
                if (inserted) {
                    // The user may have moved to another section while the worker ran, so the
                    // briefing is asked for again and may be null. The earlier target pointer is
                    // left out of the captures for that reason.
                    if (Briefing *entryBriefing = briefing())
                        entryBriefing->managedObjectContext()->mergeChangesFromContextDidSave(*saved);
                }
                if (!ok)
                    OVLog::warning(QStringLiteral("Briefing page bridge: the flight folder could not be written with the new entry"));
                evaluate(kBriefingHandlerJSDone.arg(id));
                // Freeing a whole folder's objects takes a while (0.3 s for 127,616 documents):
                // not on the window. The context leaves the main thread's events first, so that
                // it may end on a worker.
                writer->moveToThread(nullptr);
                OVDispatch::asyncGlobal([writer = std::move(writer)]() mutable { writer.reset(); });
            });
        });
    } else if (name == QLatin1String("getWebControlSize")) {
        // No web view, no widget or an invalid size all give 0 by 0. A view of 800 by 600 gives
        // {width: 800.000000, height: 600.000000}.
        const QSize size = OVUIUtilities::sizeOfView(webView() ? webView()->widget() : nullptr);
        const double width = size.isValid() ? size.width() : 0.0;
        const double height = size.isValid() ? size.height() : 0.0;
        evaluate(kBriefingHandlerJSValue.arg(id, QString::asprintf("{width: %f, height: %f}", width, height)));
    } else if (name == QLatin1String("activateBriefing")) {
        // Activation and finalisation send their own replies, at once when not allowed and
        // otherwise from the action manager's completion, so no reply follows here.
        handleActivate(id);
    } else if (name == QLatin1String("finalizeBriefing")) {
        handleFinalize(id);
    } else if (name == QLatin1String("uploadFile") || name == QLatin1String("uploadBriefing")) {
        // False from the upload means it did not take the message, which then goes to the base
        // class under the same name.
        if (!uploadFromPage(name, body, promiseId))
            return false;
    } else if (name == QLatin1String("willChangeValuesInFile") || name == QLatin1String("willSaveXmlNodeIntoFile")) {
        // Both names announce a change that is still to come, and are handled alike: the file must
        // hold its old text at this point for the comparison to find a difference.
        handleFormFileChange(body, id);
    } else {
        return false;
    }
    return true;
}

void OVBriefingOrvantaHandlerJS20::getState(std::function<void(const QString &state)> completion)
{
    // The completion is not called when there is no briefing, no state or a briefing for
    // information only. A caller must not wait for it.
    if (!completion)
        return;
    const std::optional<BriefingState> state = briefingState();
    if (!state)
        return;
    // The page's words for the states; a briefing for information only has none.
    switch (*state) {
    case BriefingState::Info:
        return;
    case BriefingState::Ready:
        return completion(QStringLiteral("new"));
    case BriefingState::ActiveMaster:
        return completion(QStringLiteral("activatedmaster"));
    case BriefingState::ActiveNotMaster:
        return completion(QStringLiteral("activatedsecondary"));
    case BriefingState::ActiveBackup:
        return completion(QStringLiteral("activatedcopy"));
    case BriefingState::Finalized:
        return completion(QStringLiteral("finalizedmaster"));
    case BriefingState::ClosedCopy:
        return completion(QStringLiteral("finalizedsecondary"));
    case BriefingState::Archived:
        return completion(QStringLiteral("archived"));
    }
}

bool OVBriefingOrvantaHandlerJS20::handleSubmitedFormData(const QMap<QString, QString> &fields)
{
    // Any form is accepted with true; its fields are neither read nor stored here.
    Q_UNUSED(fields);
    return true;
}

std::optional<BriefingState> OVBriefingOrvantaHandlerJS20::briefingState() const
{
    // An empty result stands for two cases: there is no briefing, or the briefing has no state.
    Briefing *target = briefing();
    return target ? target->state() : std::nullopt;
}

// ---- Section document

void OVBriefingOrvantaHandlerJS20::prepareDocument()
{
    // Apart from the return without a section, each path ends in one call to
    // transformationDidFinished. By then either m_url names the page and m_pageError is empty, or
    // m_url is empty and m_pageError holds the reason. The transformation runs within this call.
    OV_ASSERT_MAIN_THREAD();
    BriefingSection *section = briefingSection();
    if (!section)
        return;
    // The text of an earlier run would otherwise make a good transformation count as failed at the
    // check below.
    m_pageError.clear();
    const QString xmlPath = BriefingSectionOperations::documentFilePath(section);
    const QString xslPath = BriefingSectionOperations::documentXslFilePath(section);
    if (xmlPath.isEmpty() || xslPath.isEmpty() || !QFileInfo(xslPath).isFile()) {
        // The page is told too: it says the section cannot be shown rather than staying blank.
        m_url = QUrl();
        m_pageError = QStringLiteral("The section has no stylesheet.");
        OVLog::warning(QStringLiteral("Briefing page bridge: the section page could not be made: %1").arg(m_pageError));
        transformationDidFinished();
        return;
    }
    const QFileInfo info(xmlPath);
    // The page goes beside its XML file, with just the last suffix replaced: part.one.xml gives
    // part.one.html.
    const QString target = info.dir().filePath(info.completeBaseName() + QStringLiteral(".html"));
    m_url = QUrl::fromLocalFile(target);
    // A page from an earlier transformation is not shown for this one.
    QFile::remove(target);
    OVXSLT job(xmlPath, xslPath, target);
    OVError error;
    // Success alone is not enough: the size is 0 for an empty file and also for one that was not
    // written, and both count as failures.
    if (!job.transform(&error))
        m_pageError = error.text().isEmpty() ? QStringLiteral("The transformation failed.") : error.text();
    else if (QFileInfo(target).size() == 0)
        m_pageError = QStringLiteral("The transformation gave an empty page.");
    if (!m_pageError.isEmpty()) {
        m_url = QUrl();
        OVLog::warning(QStringLiteral("Briefing page bridge: the section page could not be made: %1").arg(m_pageError));
    }
    transformationDidFinished();
}

void OVBriefingOrvantaHandlerJS20::transformationDidFinished()
{
    if (m_delegate)
        m_delegate->briefingHandlerDidFinishTransformation();
}

// ---- Notes and favourites

void OVBriefingOrvantaHandlerJS20::saveIfChanged(OVManagedObjectContext *context, const char *what) const
{
    // Skips the store when nothing is pending. A failed save is logged and not reported to the
    // caller, so the page's reply does not depend on it. The text in what opens the log sentence
    // and should read as its subject.
    if (!context || !context->hasChanges())
        return;
    OVError error;
    if (!context->save(&error))
        OVLog::warning(QStringLiteral("Briefing page bridge: %1 could not be saved: %2").arg(QLatin1String(what), error.text()));
}

// Changes the note only on the record the document already has; unlike setBriefingAnchorNote it
// makes none. An unknown document or one without a record leaves the store alone.
void OVBriefingOrvantaHandlerJS20::setBriefingNote(const QString &documentID, const QString &note)
{
    BriefingSection *section = briefingSection();
    OVManagedObjectContext *context = section ? section->managedObjectContext() : nullptr;
    BriefingDocument *document = context ? BriefingDocumentOperations::briefingDocumentWithOvUIID(documentID, context) : nullptr;
    if (document) {
        if (BriefingDocumentFavorite *favorite = document->documentFavorite()) {
            favorite->setNote(note);
            // The briefing and its description count as changed even when the text is the same.
            Briefing *owner = document->section() ? document->section()->briefing() : nullptr;
            if (owner) {
                // Touching a key marks the object as changed without giving it a new value, so
                // both objects are part of the save that follows.
                context->touchValueForKey(owner, QStringLiteral("ovID"));
                if (BriefingDescription *description = owner->briefingDescription())
                    context->touchValueForKey(description, QStringLiteral("ovID"));
            }
            saveIfChanged(context, "the document note");
        }
    }
    recreateSectionFile();
}

// Works on the document's own existing record, like setBriefingNote, but does not touch the
// briefing or its description.
void OVBriefingOrvantaHandlerJS20::setBriefingFavorite(const QString &documentID, bool isFavorite)
{
    BriefingSection *section = briefingSection();
    OVManagedObjectContext *context = section ? section->managedObjectContext() : nullptr;
    BriefingDocument *document = context ? BriefingDocumentOperations::briefingDocumentWithOvUIID(documentID, context) : nullptr;
    if (document) {
        if (BriefingDocumentFavorite *favorite = document->documentFavorite()) {
            favorite->setIsFavorite(isFavorite);
            saveIfChanged(context, "the document mark");
        }
    }
    recreateSectionFile();
}

// Marking finds or makes the anchor's record. Unmarking has three outcomes: without a record
// nothing happens; a record with no note that is not the document's own is taken off the document;
// any other stays with its mark cleared. So an anchor with the note "check fuel" keeps its record
// and note when its mark goes.
void OVBriefingOrvantaHandlerJS20::setBriefingAnchorFavorite(const QString &documentID, const QString &anchorName,
                                                             const QString &displayName, bool isFavorite)
{
    BriefingSection *section = briefingSection();
    OVManagedObjectContext *context = section ? section->managedObjectContext() : nullptr;
    BriefingDocument *document = context ? BriefingDocumentOperations::briefingDocumentWithOvUIID(documentID, context) : nullptr;
    if (document) {
        BriefingDocumentFavorite *record = BriefingDocumentOperations::favoriteByName(document, anchorName);
        bool set = true;
        if (isFavorite) {
            if (!record) {
                // The new record is made in the document's own context, since it is linked to the
                // document on the next line.
                record = BriefingDocumentFavorite::insertNewObjectInContext(document->managedObjectContext());
                document->addBriefingDocumentFavoritesObject(record);
            }
        } else if (!record) {
            set = false;
        } else if (record->note().isEmpty() && record != document->documentFavorite() && !record->isDocumentFavorite()) {
            // The record is still needed when it carries a note or serves the document itself,
            // hence the three tests. set then keeps the lines below from writing to a record just
            // taken off.
            document->removeBriefingDocumentFavoritesObject(record);
            set = false;
        }
        if (set) {
            record->setDisplayName(displayName);
            record->setName(anchorName);
            record->setIsFavorite(isFavorite);
        }
        saveIfChanged(context, "the anchor mark");
    }
    recreateSectionFile();
}

void OVBriefingOrvantaHandlerJS20::setBriefingAnchorNote(const QString &documentID, const QString &anchorName,
                                                         const QString &displayName, const QString &note)
{
    BriefingSection *section = briefingSection();
    OVManagedObjectContext *context = section ? section->managedObjectContext() : nullptr;
    BriefingDocument *document = context ? BriefingDocumentOperations::briefingDocumentWithOvUIID(documentID, context) : nullptr;
    // An unknown document ends the call here, so the section file is not written again either,
    // unlike in the three methods above.
    if (!document)
        return;
    BriefingDocumentFavorite *record = BriefingDocumentOperations::favoriteByName(document, anchorName);
    // A note may come before any mark, so the record is made on demand. Its favourite flag is not
    // set here. Emptying the note later keeps the record; setBriefingAnchorFavorite drops it on
    // the next unmarking.
    if (!record) {
        record = BriefingDocumentFavorite::insertNewObjectInContext(document->managedObjectContext());
        document->addBriefingDocumentFavoritesObject(record);
    }
    record->setDisplayName(displayName);
    record->setNote(note.isNull() ? QStringLiteral("") : note);
    record->setName(anchorName);
    saveIfChanged(context, "the anchor note");
    recreateSectionFile();
}

// Writes the section's file into the briefing's temporary folder again after a note or mark has
// changed. It does not make the HTML page anew; that is the work of prepareDocument.
void OVBriefingOrvantaHandlerJS20::recreateSectionFile()
{
    BriefingSection *section = briefingSection();
    if (!section || !section->briefing())
        return;
    BriefingSectionOperations::createFileInWorkingFolder(section, BriefingPackage::temporaryFolderPath(section->briefing()));
}

// ---- Activation and finalisation

bool OVBriefingOrvantaHandlerJS20::canActivateBriefing() const
{
    // Only the briefing its description names as current may be activated, and only from the state
    // Ready. A briefing without a state compares unequal to Ready and is refused.
    Briefing *target = briefing();
    if (!target)
        return false;
    BriefingDescription *description = target->briefingDescription();
    if (!description || description->currentBriefing() != target)
        return false;
    if (target->state() != BriefingState::Ready || !CoreDataHelper::canActivateBriefing(target))
        return false;
    return !target->isUUpdate().toBool();
}

bool OVBriefingOrvantaHandlerJS20::canFinalizeBriefing() const
{
    // Wider than the activation check: each state but Archived passes here, as does a missing
    // state, and CoreDataHelper has the last word on the rest.
    Briefing *target = briefing();
    if (!target)
        return false;
    BriefingDescription *description = target->briefingDescription();
    if (!description || description->currentBriefing() != target)
        return false;
    if (target->state() == BriefingState::Archived || !CoreDataHelper::canFinalizeBriefing(target))
        return false;
    return !target->isUUpdate().toBool();
}

void OVBriefingOrvantaHandlerJS20::handleActivate(const QString &id)
{
    if (!canActivateBriefing() || !m_actionManager) {
        // In these replies a refusal or failure carries a text in the last place, while a
        // cancelled action gives false with null there. The page can tell the two apart by that
        // text alone.
        evaluate(QStringLiteral("resolvePromise('%1',null,false, 'Cannot activate briefing');").arg(id));
        return;
    }
    // canActivateBriefing has just found both the briefing and its description, so neither is
    // checked again here.
    Briefing *target = briefing();
    const bool master = target->briefingDescription()->isMaster().toBool();
    // The action manager may answer after the bridge has gone. The callback holds a weak pointer,
    // so it does not prolong the bridge's life, and it must test it before evaluate, which goes
    // through this.
    const std::weak_ptr<int> alive = m_alive;
    auto completion = [this, alive, id, master](bool success, bool cancelled) {
        if (alive.expired())
            return;
        if (cancelled)
            evaluate(QStringLiteral("resolvePromise('%1', false, false, null);").arg(id));
        else if (success)
            evaluate(QStringLiteral("resolvePromise('%1', true, false, null);").arg(id));
        else if (master)
            evaluate(QStringLiteral("resolvePromise('%1',false ,false, 'Error occured on briefing activation');").arg(id));
        else
            evaluate(QStringLiteral("resolvePromise('%1',false, false, 'Error occured on briefing activation');").arg(id));
    };
    // Both ways share one completion; the description's isMaster decides which is taken, as read
    // before the action starts.
    if (master)
        m_actionManager->activateMasterBriefing(target, completion);
    else
        m_actionManager->activateSecondaryBriefing(target, completion);
}

void OVBriefingOrvantaHandlerJS20::handleFinalize(const QString &id)
{
    // Refused with false as the value, where handleActivate gives null; the error text is in the
    // same place.
    if (!canFinalizeBriefing() || !m_actionManager) {
        evaluate(QStringLiteral("resolvePromise('%1',false,false, 'Cannot finalize briefing');").arg(id));
        return;
    }
    const std::weak_ptr<int> alive = m_alive;
    m_actionManager->finalizeBriefing(briefing(), [this, alive, id](bool success, bool cancelled) {
        if (alive.expired())
            return;
        if (cancelled)
            evaluate(QStringLiteral("resolvePromise('%1', false, false, null);").arg(id));
        else if (success)
            evaluate(QStringLiteral("resolvePromise('%1', true, false, null);").arg(id));
        else
            evaluate(QStringLiteral("resolvePromise('%1',false, false, 'Error occured on briefing finalization');").arg(id));
    });
}

// ---- Form files of the flight folder

void OVBriefingOrvantaHandlerJS20::handleFormFileChange(const QVariantMap &body, const QString &id)
{
    // Missing or wrongly typed keys become empty values here, not a refusal. Despite its key,
    // formDataArray is taken only as an object; a list gives an empty map. Nothing is written to
    // the file: the change is merely recorded when the page's text differs from the file's, and
    // the promise is settled either way.
    const QString fileName = briefingHandlerJSOptionalText(body, QStringLiteral("fileName"));
    const QString templateFileName = briefingHandlerJSOptionalText(body, QStringLiteral("templateFileName"));
    const QVariant formValue = body.value(QStringLiteral("formDataArray"));
    const QVariantMap formData = formValue.typeId() == QMetaType::QVariantMap ? formValue.toMap() : QVariantMap();
    if (isFileDataChanged(briefing(), body))
        registerFormDataChange(fileName, templateFileName, formData);
    evaluate(kBriefingHandlerJSDone.arg(id));
}

bool OVBriefingOrvantaHandlerJS20::isFileDataChanged(Briefing *target, const QVariantMap &message) const
{
    // False covers more than equal texts: no briefing, no text under data, a path outside the
    // folder, and a file that is missing, too large or unreadable all count as no change, so
    // nothing is recorded for them.
    if (!target)
        return false;
    const QVariant data = message.value(QStringLiteral("data"));
    if (data.typeId() != QMetaType::QString)
        return false;
    const QString folder = BriefingPackage::temporaryFolderPath(target);
    const QVariant nameValue = message.value(QStringLiteral("fileName"));
    const QString fileName = nameValue.typeId() == QMetaType::QString ? nameValue.toString() : QString();
    OVError error;
    const QString path = folder.isEmpty() ? QString() : OVSafePath::resolveUnder(folder, fileName, &error);
    if (path.isEmpty()) {
        OVLog::warning(QStringLiteral("Briefing page bridge: a form file outside the briefing was refused: %1").arg(fileName.left(200)));
        return false;
    }
    QFile file(path);
    // The size is checked before the file is read into memory. The limit is 67,108,864 bytes; a
    // file of exactly that size is still read.
    if (!QFileInfo(path).isFile() || file.size() > kBriefingHandlerJSMaximumFormFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The encoding is taken from a byte order mark or the charset named in the markup, with UTF-8
    // when neither is found. The decoder is invalid when Qt does not support the named charset,
    // and UTF-8 is tried then as well.
    auto decoder = QStringDecoder::decoderForHtml(bytes);
    const QString text = decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromUtf8(bytes);
    // An exact comparison of the decoded texts: a file with CRLF line ends differs from the same
    // text sent with LF, and so counts as changed.
    return text != data.toString();
}

void OVBriefingOrvantaHandlerJS20::registerFormDataChange(const QString &fileName, const QString &templateFileName, const QVariantMap &formData)
{
    Briefing *target = briefing();
    // While the briefing is marked out of sync with its peer store, no form change is recorded.
    if (!target || target->peerStoreOutOfSync())
        return;
    OVManagedObjectContext *context = target->managedObjectContext();
    ArincDocument *document = nullptr;
    for (ArincDocument *candidate : CoreDataHelper::arincDocumentsForBriefing(target, context)) {
        // Compares the stored name with the page's as it stands, case included, and takes the
        // first match. A name written another way, such as with a leading "./", finds nothing and
        // the change is not recorded.
        if (candidate->file() == fileName) {
            document = candidate;
            break;
        }
    }
    if (!document)
        return;
    const QList<BriefingDocument *> briefingDocuments = document->briefingDocuments();
    if (briefingDocuments.isEmpty()) {
        // With no briefing document to carry the dates, the flight-folder document itself gets the
        // time of the change.
        document->setSyncModificationDate(QDateTime::currentDateTimeUtc());
        saveIfChanged(context, "the form file's change");
        return;
    }
    if (document->type() == QLatin1String("text/xml")) {
        ArincTopic *topic = document->topic();
        // Topic, id and server path are parts of the key built below; without one of them no
        // notification is posted.
        if (!topic || document->id().isEmpty() || target->serverPath().isEmpty())
            return;
        // The key is the four parts joined without separators: id "7", path "/b/", topic "T" and
        // file "f.xml" give "7/b/Tf.xml". Whoever builds the same key elsewhere has to keep this
        // order.
        const QVariantMap userInfo{
            {QStringLiteral("peerStoreID"), document->id() + target->serverPath() + topic->name() + document->file()},
            {QStringLiteral("briefingPeerStoreID"), target->peerStoreID()},
            {QStringLiteral("fileName"), document->file()},
            {QStringLiteral("templateFileName"), templateFileName},
            {QStringLiteral("formDataArray"), formData},
        };
        // For XML forms nothing is stored here: the form data goes to the notification's
        // observers, and the dates below are not set.
        OVNotificationCenter::defaultCenter()->postNotification(OVPeerStoreNames::peerStoreUpdatedArincDocument(), nullptr, userInfo);
        return;
    }
    // One time for the whole loop, so that all documents changed together carry the same date.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (BriefingDocument *briefingDocument : briefingDocuments) {
        // This must look at the old opening date before the line below replaces it. A document not
        // opened before gets just its opening date on the first change; from the second change on
        // it gets a modified date too.
        if (briefingDocument->lastOpenDate().isValid())
            briefingDocument->setModifiedDate(now);
        briefingDocument->setLastOpenDate(now);
    }
    saveIfChanged(context, "the form file's change");
}
