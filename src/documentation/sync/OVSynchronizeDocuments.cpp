/*
 * Runs one documentation sync from its start to a single end report to the module's owner. A
 * preference read at the start picks the path: the second-generation server through an
 * OVDocumentSynchronizer, or the menu XML parser with the older download manager. Both fill
 * m_documentsToDownload, go through synchronizeDocumentSubset() and end in
 * executePostSyncActions(), unless an error, a stop or a run without downloads ends them sooner.
 * Work on documents happens on the context's queue and the run's state mostly changes on the main
 * queue, so control hops between them. After a hop the code checks again that the module, and
 * often the run, still exists.
 */
#include "documentation/sync/OVSynchronizeDocuments.h"

#include "authentication/OVAuthenticationController.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "diagnostics/metadata/OVMenuXMLParser.h"
#include "documentation/sync/OVDocumentSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVDataTransferManager.h"
#include "network/OVDownloadManager.h"
#include "network/OVDownloadOperationDeprecated.h"
#include "network/OVInternetReachability.h"
#include "network/OVLogger.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>

// The older download manager is made here and lives as long as the module, so the code uses it
// without a null check. The synchronizer and the parser are made when a run needs them and may be
// absent.
OVSynchronizeDocuments::OVSynchronizeDocuments(QObject *parent)
    : OVSynchronizeModule(parent)
{
    setTotalDuration(50.0);
    m_documentDownloadManager = std::make_unique<OVDocumentDownloadManagerDeprecated>();
    m_documentDownloadManager->setDelegate(this);
    m_documentDownloadManager->setOvLogger(OVLogger::sharedLogger());
    m_internetReachability = std::make_unique<OVInternetReachability>();
}

// Delegates are taken away before anything is stopped, so that a report caused by the stopping
// does not arrive in a module that is being destroyed.
OVSynchronizeDocuments::~OVSynchronizeDocuments()
{
    if (m_documentSynchronizer) {
        m_documentSynchronizer->setDownloadDelegate(nullptr);
        m_documentSynchronizer->stop();
        // Gone while this module is whole: its destructor waits for the callbacks still running,
        // which may be in this module's delegate methods.
        m_documentSynchronizer.reset();
    }
    if (m_ovMenuXMLParser) {
        m_ovMenuXMLParser->setDelegate(nullptr);
        m_ovMenuXMLParser->stopParsing();
    }
    m_documentDownloadManager->setDelegate(nullptr);
    m_documentDownloadManager->cancelDownloads();
}

QString OVSynchronizeDocuments::recentModuleReleaseIDAttributeName() const
{
    return QStringLiteral("recentDocumentationReleaseID");
}

// Returns a copy taken under the lock. didFinishDownloadingItem() appends on whatever queue
// reports the download, while the end of the run reads the list elsewhere.
QList<OVError> OVSynchronizeDocuments::downloadErrors() const
{
    QMutexLocker locker(&m_errorsMutex);
    return m_downloadErrors;
}

// Gives the context of the current run. In a second-generation run m_context is borrowed from the
// synchronizer and m_ownContext is empty; otherwise a child context is created on first use and
// owned here. dropContext() must come before a switch from one kind to the other.
OVManagedObjectContext *OVSynchronizeDocuments::managedObjectContext()
{
    if (!m_context) {
        m_ownContext = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        m_context = m_ownContext.get();
    }
    return m_context;
}

void OVSynchronizeDocuments::dropContext()
{
    // Work already queued on the old context keeps it alive until it has run.
    if (m_ownContext) {
        OVManagedObjectContext *old = m_ownContext.release();
        // Two hops on purpose: the block comes up once the work queued before it has run, and the
        // deletion then happens on the main queue, not inside a block that the context itself is
        // still running.
        old->performBlock([old] { OVDispatch::async([old] { delete old; }); });
    }
    m_context = nullptr;
}

// Picks the wording by the count the store still reports as missing. Both 0 and 1 give the
// singular text, and 0 can occur when an error was recorded but the store lists nothing missing
// any more; 3 gives "3 documents could not be downloaded".
QString OVSynchronizeDocuments::downloadFailureText(qint64 missing)
{
    if (missing < 2)
        return OVLocalizedString("One document could not be downloaded. Please, try again!");
    return OVLocalizedString("%d documents could not be downloaded. Please, try again!").replace(QLatin1String("%d"), QString::number(missing));
}

// ---------------------------------------------------------------------------------------------
// The run

void OVSynchronizeDocuments::activate()
{
    OVSynchronizeModule::activate();
    resetSynchronize();
}

// Clears what the previous run left behind. It leaves m_finalized alone, which synchronize()
// clears when a run begins, and m_docSyncMode, which finalizeSynchronization() puts back to full.
void OVSynchronizeDocuments::resetSynchronize()
{
    m_isStopping = false;
    m_uiDocumentsFinished = 0;
    {
        QMutexLocker locker(&m_errorsMutex);
        m_downloadErrors.clear();
    }
    m_parsedDocumentCount = 0;
    m_parsedFolderCount = 0;
    setWarning(std::nullopt);
    setError(std::nullopt);
    dropContext();
}

void OVSynchronizeDocuments::synchronize()
{
    OV_ASSERT_MAIN_THREAD();
    // Must be cleared before the check below: finalizeSynchronization() returns at once while it
    // is set, and a run refused here would then end without a report to the owner.
    m_finalized = false;
    if (!canSynchronize()) {
        setError(OVError(QStringLiteral("Orvanta"), -1, OVLocalizedString("failed to synch")));
        finalizeSynchronizationWithState(OVSyncStateFailed);
        return;
    }
    OVLog::info(QStringLiteral("Start document synchronization.."));
    // Kept for the whole run. Later steps ask this member and not the preference, so a preference
    // changed meanwhile does not send half a run down the other path.
    m_isOrvanta20Run = OVPreferences::sharedInstance()->isOrvanta20();
    if (m_isOrvanta20Run)
        synchronizeOrvanta20();
    else
        synchronizeOldBackend();
}

// The steps are chained by completions: metadata, the read confirmations made here, the server's
// confirmations, the choice of documents on the context's queue, and then the downloads. A step
// starts from the completion of the one before, because it builds on what that one stored or sent.
void OVSynchronizeDocuments::synchronizeOrvanta20()
{
    setSyncState(OVSyncStateSynchronizing);
    setReport(OVLocalizedString("sync documents"));
    // An earlier synchronizer loses its delegate before it is stopped, so its last reports cannot
    // count as progress or as the end of the run that starts now.
    if (m_documentSynchronizer) {
        m_documentSynchronizer->setDownloadDelegate(nullptr);
        m_documentSynchronizer->stop();
    }
    m_documentSynchronizer = std::make_unique<OVDocumentSynchronizer>();
    m_documentSynchronizer->setDownloadDelegate(this);
    // The downloads report from the context of the versions: the synchronizer's own.
    dropContext();
    m_context = m_documentSynchronizer->childManagedObjectContext();
    // For chosen documents the list in m_documentsToDownload is used as it stands. No metadata is
    // fetched and no choice is computed, since either would replace what was asked for.
    if (m_docSyncMode == DocSyncModeChosen) {
        synchronizeDocumentSubset();
        return;
    }
    QPointer<OVSynchronizeDocuments> guard(this);
    OVDocumentSynchronizer *synchronizer = m_documentSynchronizer.get();
    synchronizer->fetchMetadataWithProgressHandler(
        [guard](const QString &text) {
            OVDispatch::async([guard, text] {
                if (guard)
                    guard->setReport(text);
            });
        },
        [guard, synchronizer](const std::optional<OVError> &error) {
            OVDispatch::async([guard, synchronizer, error] {
                // Three ways for this answer to be out of date: the module is gone, a later run
                // has its own synchronizer, or this run has already ended, for example through
                // stop(). The captured pointer is compared before it is used, because it may
                // belong to a synchronizer that no longer exists.
                if (!guard || guard->m_documentSynchronizer.get() != synchronizer || guard->m_finalized)
                    return;
                // Without metadata there is nothing to go on with, so this error ends the run.
                // Errors of the two confirmation steps that follow do not.
                if (error) {
                    guard->setError(error);
                    guard->finalizeSynchronizationWithState(OVSyncStateFailed);
                    return;
                }
                if (guard->m_isStopping) {
                    guard->finalizeSynchronizationWithState(OVSyncStateCancelled);
                    return;
                }
                guard->setReport(OVLocalizedString("updating document confirmations.."));
                // Read confirmations made here go first, so that the server's list includes them.
                synchronizer->sendPendingReadConfirmations([guard, synchronizer](const std::optional<OVError> &) {
                    // The result of the sending is dropped: confirmations the server does not list
                    // stay pending and go out again with the next run.
                    OVDispatch::async([guard, synchronizer] {
                        if (!guard || guard->m_documentSynchronizer.get() != synchronizer || guard->m_finalized)
                            return;
                        // An error from here is kept as the run's error. The owner receives it
                        // with the end report although the state becomes finished, and
                        // executePostSyncActions() then leaves it in place instead of setting a
                        // refused download confirmation.
                        synchronizer->updateDocumentConfirmationsWithCompletion([guard, synchronizer](const std::optional<OVError> &confirmationError) {
                            OVDispatch::async([guard, synchronizer, confirmationError] {
                                if (!guard || guard->m_documentSynchronizer.get() != synchronizer || guard->m_finalized)
                                    return;
                                // The library is current without them: the run goes on.
                                if (confirmationError)
                                    guard->setError(confirmationError);
                                OVManagedObjectContext *context = guard->managedObjectContext();
                                // The next block runs on the context's queue, while the main queue
                                // may replace the synchronizer. The pointer check made above
                                // therefore does not hold there, and the synchronizer is asked for
                                // again through this guard.
                                const OVSynchronizerGuard<OVDocumentSynchronizer> own(synchronizer);
                                context->performBlock([guard, own] {
                                    if (!guard)
                                        return;
                                    // A metadata run brings the library up to date and fetches no
                                    // file: the download list shows what is missing after it.
                                    if (guard->m_docSyncMode == DocSyncModeMetadata) {
                                        // The emptied list still goes through
                                        // synchronizeDocumentSubset(). Its empty branch asks for
                                        // the download confirmations and then runs the closing
                                        // steps, so a metadata run ends the same way as one that
                                        // found nothing to fetch.
                                        guard->m_documentsToDownload.clear();
                                        OVDispatch::async([guard] {
                                            if (guard && !guard->m_finalized)
                                                guard->synchronizeDocumentSubset();
                                        });
                                        return;
                                    }
                                    // Has to run before the replaced documents are added, because
                                    // it assigns m_documentsToDownload anew and would drop
                                    // anything appended earlier.
                                    guard->prepareDocumentsForDownload();
                                    // Stored files the server replaced with other bytes are fetched
                                    // in this run too.
                                    const OVSynchronizerPass<OVDocumentSynchronizer> ownPass = own.lock();
                                    // When the guard gives no pass, the synchronizer is not
                                    // touched and the list of replaced documents is simply empty.
                                    const QList<Document *> replaced = ownPass ? ownPass->documentsWithRepublishedFiles() : QList<Document *>();
                                    for (Document *document : replaced) {
                                        // A document can be both missing on the device and
                                        // published again. The check keeps it from being listed
                                        // and counted twice.
                                        if (!guard->m_documentsToDownload.contains(document))
                                            guard->m_documentsToDownload.append(document);
                                    }
                                    OVDispatch::async([guard] {
                                        if (guard && !guard->m_finalized)
                                            guard->synchronizeDocumentSubset();
                                    });
                                });
                            });
                        });
                    });
                });
            });
        });
}

// Compares the hash stored after the last parse with that of the present menu XML. Equal hashes
// mean the store already reflects the file, and the parse is skipped. If either one is empty, that
// does not count as a match and the menu is parsed.
void OVSynchronizeDocuments::synchronizeOldBackend()
{
    dropContext();
    setSyncState(OVSyncStateSynchronizing);
    setReport(OVLocalizedString("sync documents"));
    const QVariant stored = OVPreferences::sharedInstance()->objectForKey(QString::fromLatin1(menuXmlHashKey));
    const QString hash = OVPathUtilities::menuXmlHash();
    if (stored.isValid() && !stored.toString().isEmpty() && !hash.isEmpty() && stored.toString() == hash) {
        // The null parser says that nothing was parsed. The method then goes on to the downloads
        // as after a parse, but has no parser to dispose of and no parsed objects to save.
        parserDidEndParsingData(nullptr);
        return;
    }
    rebuildDatabase();
}

// An existing parser is used again and keeps the delegate it got when it was created. Once a parse
// ends, fails or is stopped, the parser is released, so the next call builds a new one.
void OVSynchronizeDocuments::rebuildDatabase()
{
    if (!m_ovMenuXMLParser) {
        m_ovMenuXMLParser = std::make_unique<OVMenuXMLParser>();
        m_ovMenuXMLParser->setDelegate(this);
    }
    m_ovMenuXMLParser->parseMenuXMLForOnlyConfirmations(m_docSyncMode == DocSyncModeConfirmations);
}

void OVSynchronizeDocuments::parserDidParseDocuments(OVXMLParser *, const QList<Document *> &documents)
{
    // Lists add up over the calls: 200 documents followed by 150 show as 350. The sum is set back
    // by resetSynchronize(), not at the start of a parse.
    m_parsedDocumentCount += quint64(documents.size());
    setReport(OVLocalizedString("analyse sync data"));
    setSecondaryReport(OVLocalizedString("%ld Documents").replace(QLatin1String("%ld"), QString::number(m_parsedDocumentCount.load())));
}

void OVSynchronizeDocuments::parserDidParseFolders(OVXMLParser *, const QList<Folder *> &folders)
{
    m_parsedFolderCount += quint64(folders.size());
    setReport(OVLocalizedString("analyse sync data"));
    setSecondaryReport(OVLocalizedString("%ld Folders").replace(QLatin1String("%ld"), QString::number(m_parsedFolderCount.load())));
}

void OVSynchronizeDocuments::parserReportsProgress(OVXMLParser *, const QString &text)
{
    setSecondaryReport(text);
}

// Reports without a parser, from a parser that is no longer the current one, or after the end of
// the run are ignored. They must not put an error on a run they do not belong to.
void OVSynchronizeDocuments::parserDidFailWithError(OVXMLParser *parser, const OVError &error)
{
    if (!parser || parser != m_ovMenuXMLParser.get() || m_finalized)
        return;
    setError(error);
    // Deleted later and not here, because this method is called by the parser itself and its code
    // is still running when control returns.
    m_ovMenuXMLParser.release()->deleteLater();
    finalizeSynchronizationWithState(OVSyncStateFailed);
}

// Reached after a parse and also, with a null parser, when the menu was unchanged. It records the
// menu's hash, saves what was parsed and then, depending on the mode, starts the downloads or ends
// the run.
void OVSynchronizeDocuments::parserDidEndParsingData(OVXMLParser *parser)
{
    if (parser && parser != m_ovMenuXMLParser.get())
        return;
    if (m_finalized)
        return;
    // Copied because the rest runs later on the main queue and finalizeSynchronization() sets the
    // member back to full. Read there, a confirmations run could pass for a full one.
    const int mode = m_docSyncMode;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // A partial parse (confirmations only, or a run for chosen documents) must not stand for the
    // whole menu: the next full or metadata run parses it again.
    if (mode == DocSyncModeConfirmations || mode == DocSyncModeChosen)
        preferences->setObject(QString(QLatin1String("")), QString::fromLatin1(menuXmlHashKey));
    else
        preferences->setObject(OVPathUtilities::menuXmlHash(), QString::fromLatin1(menuXmlHashKey));
    if (parser) {
        m_ovMenuXMLParser.release()->deleteLater();
        OVPersistency::sharedPersistency()->saveContext();
    }
    QPointer<OVSynchronizeDocuments> guard(this);
    OVDispatch::async([guard, mode] {
        if (!guard || guard->m_finalized)
            return;
        OVNotificationCenter::defaultCenter()->postNotification(Document::structureDidChangeNotification());
        // Full and chosen runs go on to the downloads. The remaining modes end as finished further
        // down, without the download phase and without the steps of executePostSyncActions().
        if (mode == DocSyncModeFull || mode == DocSyncModeChosen) {
            OVManagedObjectContext *context = guard->managedObjectContext();
            context->performBlock([guard, mode] {
                if (!guard)
                    return;
                // For chosen documents the calculation is left out: it would overwrite the given
                // list with everything that is missing.
                if (mode == DocSyncModeFull)
                    guard->prepareDocumentsForDownload();
                OVDispatch::async([guard] {
                    if (guard && !guard->m_finalized)
                        guard->synchronizeDocumentSubset();
                });
            });
            return;
        }
        guard->finalizeSynchronizationWithState(OVSyncStateFinished);
    });
}

// Ends the run at most once. Several paths can get here for the same run, such as stop() and a
// late download report, and the flag lets the first one through and turns the others away.
void OVSynchronizeDocuments::finalizeSynchronization()
{
    if (m_finalized)
        return;
    // Set before anything else, because hops still waiting on the main queue test it and give up.
    // With it set late, they could start another step of a run that is being closed.
    m_finalized = true;
    m_inDownloadPhase = false;
    const QList<OVError> errors = downloadErrors();
    // Many single failures become one error with one text. The count comes from the store, not
    // from the list: with three recorded errors and two documents still to download, the user
    // reads about two. A stopped run gets no such summary, since missing files are expected then.
    if (!errors.isEmpty() && !m_isStopping) {
        qint64 missing = 0;
        OVManagedObjectContext *context = managedObjectContext();
        context->performBlockAndWait([&missing, context] { missing = CoreDataHelper::getAllNeedToDownloadDocuments(context).size(); });
        // The error code of an error set earlier survives in the summary; without one the code is
        // 0.
        const std::optional<OVError> previous = error();
        setError(OVError(OVPreferences::sharedInstance()->errorDomain(), previous ? previous->code() : 0,
                         OVLocalizedString("Synchronization error"), downloadFailureText(missing)));
    }
    m_documentsToDownload.clear();
    m_filesStoredOnDevice.clear();
    // A mode holds for one run. Without this, a run for chosen documents or for confirmations
    // would narrow the next ordinary one as well.
    m_docSyncMode = DocSyncModeFull;
    setSecondaryReport(QString(QLatin1String("")));
    // The report carries this run's outcome, whatever a run started meanwhile sets.
    const std::optional<OVError> outcome = error();
    QPointer<OVSynchronizeDocuments> guard(this);
    // The owner is told in a later turn of the main queue, so a caller on that queue has already
    // set the closing state when the report arrives.
    OVDispatch::async([guard, outcome] {
        if (!guard)
            return;
        OVLog::info(QStringLiteral("Document synchronization is finished"));
        if (OVSynchronizeModuleDelegate *owner = guard->delegate())
            owner->synchronizeDidSynchWithError(guard, outcome);
    });
}

void OVSynchronizeDocuments::finalizeSynchronizationWithState(int state)
{
    // The run ends before its state says so: whoever starts the next run on that change starts
    // one that nothing of this run ends.
    finalizeSynchronization();
    setSyncState(state);
}

void OVSynchronizeDocuments::stop()
{
    // Set first, because blocks already under way look at it: progress reports fall silent, and a
    // download phase about to start ends as cancelled instead.
    m_isStopping = true;
    setSecondaryReport(QString(QLatin1String("")));
    if (m_ovMenuXMLParser) {
        // With its delegate gone the parser can no longer report an end, so the run is closed
        // right here. The exception is swallowed to make sure that the parser is still released
        // and the run still ends.
        m_ovMenuXMLParser->setDelegate(nullptr);
        try {
            m_ovMenuXMLParser->stopParsing();
        } catch (...) {
        }
        m_ovMenuXMLParser.release()->deleteLater();
        finalizeSynchronizationWithState(OVSyncStateCancelled);
    }
    if (m_documentSynchronizer) {
        m_documentSynchronizer->stop();
        // Changes the state of a running sync and no other, so a stop that comes after the end
        // does not turn a finished or failed run into a cancelled one.
        if (syncState() == OVSyncStateSynchronizing)
            setSyncState(OVSyncStateCancelled);
        // Before its downloads the synchronizer owes no end report: the run ends here. Its
        // downloads end their batch themselves, and that ends the run.
        if (m_isOrvanta20Run && !m_inDownloadPhase && !m_finalized)
            finalizeSynchronization();
    }
    cancelDownloads();
}

void OVSynchronizeDocuments::cancelDownloads()
{
    m_documentDownloadManager->cancelDownloads();
}

// ---------------------------------------------------------------------------------------------
// The download phase

void OVSynchronizeDocuments::prepareDocumentsForDownload()
{
    // The order matters: the calculation starts from the list of files found on the device. Both
    // steps work on store objects or on lists shared with them, so the callers run this on the
    // context's queue.
    m_filesStoredOnDevice = documentsOnDevice();
    m_documentsToDownload = calculateDocumentsToDownload();
}

// Common gate to the download phase for both backends, entered on the main queue. It settles the
// list and the totals, then passes the documents to the context's queue, where they are sorted and
// started.
void OVSynchronizeDocuments::synchronizeDocumentSubset()
{
    // Comes before the counting, so documents held back for WiFi are not part of the totals. It
    // may empty the list, and the run then takes the branch without downloads.
    filterWiFiOnlyDocuments();
    m_filesToDownload = quint64(m_documentsToDownload.size());
    m_uiDocumentsToProceed = m_filesToDownload.load();
    if (m_documentsToDownload.isEmpty()) {
        QPointer<OVSynchronizeDocuments> guard(this);
        if (m_isOrvanta20Run && m_documentSynchronizer) {
            // Confirmations are asked for even without new downloads, so that files fetched
            // earlier but not yet accepted by the service get another chance. The result is not
            // looked at here because executePostSyncActions() reads it from confirmationError().
            m_documentSynchronizer->confirmDownloadsWithCompletionHandler([guard](const std::optional<OVError> &) {
                OVDispatch::async([guard] {
                    if (guard)
                        guard->executePostSyncActions();
                });
            });
        } else {
            OVDispatch::async([guard] {
                if (guard)
                    guard->executePostSyncActions();
            });
        }
        return;
    }
    // A copy, since finalizeSynchronization() may clear the member on the main queue while the
    // block below is still waiting.
    const QList<Document *> given = m_documentsToDownload;
    QPointer<OVSynchronizeDocuments> guard(this);
    OVManagedObjectContext *context = managedObjectContext();
    context->performBlock([guard, given, context] {
        if (!guard)
            return;
        QList<Document *> documents;
        for (Document *document : given) {
            if (!document)
                continue;
            // Store objects belong to one context. A document from another one is looked up here
            // by its id and that counterpart is used; if it does not exist in this context, the
            // document is left out.
            if (document->managedObjectContext() == context) {
                documents.append(document);
                continue;
            }
            if (auto *own = dynamic_cast<Document *>(context->existingObjectWithID(document->objectID())))
                documents.append(own);
        }
        // A stable sort keeps documents of equal order as they came, which preserves the ranking
        // by priority from calculateDocumentsToDownload(). Orders A 2, B 1, C 1 give B, C, A.
        std::stable_sort(documents.begin(), documents.end(), [](Document *a, Document *b) {
            return a->customDownloadOrder().toDouble() < b->customDownloadOrder().toDouble();
        });
        guard->startDownloadOperationsForDocuments(documents);
    });
}

// On the module's context queue.
void OVSynchronizeDocuments::startDownloadOperationsForDocuments(const QList<Document *> &documents)
{
    QPointer<OVSynchronizeDocuments> guard(this);
    // A stop may have arrived during the hop to this queue. Nothing is started then, and the run
    // is closed on the main queue.
    if (m_isStopping) {
        OVDispatch::async([guard] {
            if (!guard)
                return;
            guard->finalizeSynchronizationWithState(OVSyncStateCancelled);
        });
        return;
    }
    if (!m_isOrvanta20Run) {
        OVLog::info(QStringLiteral("[DocSync] starting legacy document downloads count=%1").arg(documents.size()));
        m_documentDownloadManager->setFilesToDownload(qint64(m_filesToDownload.load()));
        m_documentDownloadManager->startDownloadOperationsForDocuments(documents);
        return;
    }
    const QList<DocumentVersion *> versions = OVDocumentSynchronizer::versionsToDownloadFromDocuments(documents);
    // The total changes from documents to versions, since one document can bring several. Two
    // documents, one of them with two versions to fetch, make 3 here, while m_uiDocumentsToProceed
    // stays at 2.
    m_filesToDownload = quint64(versions.size());
    OVDispatch::async([guard, versions] {
        if (!guard || !guard->m_documentSynchronizer || guard->m_finalized)
            return;
        // Must be set before the downloads begin. From here on stop() leaves the end of the run to
        // the synchronizer's own end report instead of closing it itself.
        guard->m_inDownloadPhase = true;
        guard->setReport(OVLocalizedString("documents: %ld from %ld")
                             .replace(QLatin1String("%ld from %ld"), QStringLiteral("0 from %1").arg(versions.size())));
        guard->m_documentSynchronizer->downloadWithVersions(versions);
    });
}

// Fetches the given documents without a metadata run. It first makes sure that the user can be
// authenticated, by token or by login depending on the backend, so that a missing sign-in is
// reported once and not as a failure per file.
void OVSynchronizeDocuments::downloadDocumentsWithoutSync(const QList<Document *> &documents, DownloadStartCompletion completion)
{
    OV_ASSERT_MAIN_THREAD();
    // Every outcome reaches the caller on the main queue, so a menu says "Downloading" only for
    // a download that started.
    auto finish = [completion](const std::optional<OVError> &error) {
        if (completion)
            OVDispatch::async([completion, error] { completion(error); });
    };
    // An empty request counts as success. The check also protects startDownloadsWithoutSync(),
    // which takes the context from the first document.
    if (documents.isEmpty()) {
        finish(std::nullopt);
        return;
    }
    OVAuthenticationController *authentication = OVAuthenticationController::sharedAuthenticationController();
    QPointer<OVSynchronizeDocuments> guard(this);
    const auto notSignedIn = [] {
        return OVError(OVError::appDomain(), downloadNotSignedInErrorCode, OVLocalizedString("Download failed"),
                       OVLocalizedString("You are not signed in."));
    };
    if (OVPreferences::sharedInstance()->isOrvanta20()) {
        if (authentication->signedInUser().isEmpty()) {
            OVLog::error(QStringLiteral("[DocSync] download without synchronisation: nobody is signed in"));
            finish(notSignedIn());
            return;
        }
        // The token itself is not used here. The call shows that one can be had before any
        // download is started.
        authentication->acquireTokenWithCompletionHandler(
            [guard, documents, finish](const std::optional<QString> &, const std::optional<OVError> &error) {
                if (error) {
                    OVLog::error(QStringLiteral("[DocSync] download without synchronisation: no token: ") + error->description());
                    finish(error);
                    return;
                }
                OVDispatch::async([guard, documents, finish] {
                    if (!guard)
                        return;
                    guard->startDownloadsWithoutSync(documents, true);
                    // Success here means that the downloads were handed over, not that they are
                    // complete. Their results come through the module's delegate.
                    finish(std::nullopt);
                });
            });
        return;
    }
    const QString user = authentication->user();
    const QString password = authentication->password();
    const QString tenant = authentication->tenant();
    // The older login needs all three values, so a single missing one is treated like nobody being
    // signed in and the server is not contacted.
    if (user.isEmpty() || password.isEmpty() || tenant.isEmpty()) {
        OVLog::error(QStringLiteral("[DocSync] download without synchronisation: no stored credentials"));
        finish(notSignedIn());
        return;
    }
    authentication->authenticateWithUser(user, password, tenant, [guard, documents, finish](bool ok, const std::optional<OVError> &error) {
        if (error || !ok) {
            // A login can be refused without an error object. An error is made up for that case,
            // because the caller would read none as a started download.
            const OVError failure = error ? *error
                                          : OVError(OVError::appDomain(), downloadNotSignedInErrorCode, OVLocalizedString("Download failed"),
                                                    OVLocalizedString("The server refused the login."));
            OVLog::error(QStringLiteral("[DocSync] download without synchronisation: login failed: ") + failure.description());
            finish(failure);
            return;
        }
        OVDispatch::async([guard, documents, finish] {
            if (!guard)
                return;
            guard->startDownloadsWithoutSync(documents, false);
            finish(std::nullopt);
        });
    });
}

void OVSynchronizeDocuments::startDownloadsWithoutSync(const QList<Document *> &documents, bool orvanta20)
{
    // The flags of the previous run are set back here because this path does not pass through
    // synchronize(). With m_finalized still set, executePostSyncActions() would stop before its
    // closing steps.
    m_finalized = false;
    m_isStopping = false;
    m_isOrvanta20Run = orvanta20;
    QPointer<OVSynchronizeDocuments> guard(this);
    if (orvanta20) {
        // The documents come from the caller's context, not from the new synchronizer's, so their
        // versions are read on the queue of that context. The first document speaks for all: the
        // list must not be empty, and its documents must share one context.
        OVManagedObjectContext *context = documents.first()->managedObjectContext();
        if (m_documentSynchronizer) {
            m_documentSynchronizer->setDownloadDelegate(nullptr);
            m_documentSynchronizer->stop();
        }
        m_documentSynchronizer = std::make_unique<OVDocumentSynchronizer>();
        m_documentSynchronizer->setDownloadDelegate(this);
        OVDocumentSynchronizer *synchronizer = m_documentSynchronizer.get();
        context->performBlock([guard, synchronizer, documents] {
            const QList<DocumentVersion *> versions = OVDocumentSynchronizer::versionsToDownloadFromDocuments(documents);
            OVDispatch::async([guard, synchronizer, versions] {
                // Between the two hops another request may have put its own synchronizer in place.
                // The comparison drops this older one before its pointer is used.
                if (!guard || guard->m_documentSynchronizer.get() != synchronizer)
                    return;
                guard->m_inDownloadPhase = true;
                synchronizer->downloadWithVersions(versions);
            });
        });
        return;
    }
    // Files already on the device are recorded instead of fetched again.
    OVManagedObjectContext *own = managedObjectContext();
    own->performBlock([guard, documents] {
        if (!guard)
            return;
        // Run for what it records along the way. The list it computes is not what gets fetched;
        // the given documents go to the manager below.
        guard->prepareDocumentsForDownload();
        OVDispatch::async([guard, documents] {
            if (!guard)
                return;
            guard->m_documentDownloadManager->setFilesToDownload(documents.size());
            guard->m_documentDownloadManager->startDownloadOperationsForDocuments(documents);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Progress of single downloads

void OVSynchronizeDocuments::didStartDownloadingItem(Document *item)
{
    // After a stop, late reports are dropped at the door. The same test is repeated on the main
    // queue below, since the stop may come while the block is waiting.
    if (syncState() == OVSyncStateCancelled || m_isStopping || !item)
        return;
    OVManagedObjectContext *context = item->managedObjectContext();
    if (!context)
        return;
    QPointer<OVSynchronizeDocuments> guard(this);
    // By identity across the hop: the document may be deleted before the block runs.
    const OVManagedObjectID id = item->objectID();
    context->performBlock([guard, id, context] {
        Document *document = dynamic_cast<Document *>(context->existingObjectWithID(id));
        if (!document)
            return;
        // Kept in the context: the synchronizer's batched save of the downloads carries it (a
        // save per started file would cost a store transaction per document).
        document->setIsDownloading(true);
        const QString name = document->displayName();
        const QString fileID = document->fileID();
        OVDispatch::async([guard, name, fileID] {
            if (!guard || guard->m_isStopping)
                return;
            if (OVSynchronizeModuleDelegate *owner = guard->delegate())
                owner->synchronizeWillSynchItem(guard, fileID);
            guard->setItemProgress(0);
            guard->setSecondaryReport(QStringLiteral("0% - ") + name);
        });
    });
}

// Takes the document's name on its context's queue and shows the figures on the main queue. If the
// context or the document disappears in between, the report is dropped without a trace.
void OVSynchronizeDocuments::didChangeProgress(double progress, Document *item, quint64 totalDataSize, quint64 downloadedDataSize)
{
    if (syncState() == OVSyncStateCancelled || m_isStopping || !item || !item->managedObjectContext())
        return;
    QPointer<OVSynchronizeDocuments> guard(this);
    const QPointer<OVManagedObjectContext> context(item->managedObjectContext());
    const OVManagedObjectID id = item->objectID();
    context->performBlock([guard, context, id, progress, totalDataSize, downloadedDataSize] {
        const Document *document = context ? dynamic_cast<Document *>(context->existingObjectWithID(id)) : nullptr;
        if (!document)
            return;
        const QString name = document->displayName();
        OVDispatch::async([guard, name, progress, totalDataSize, downloadedDataSize] {
            if (!guard || guard->m_isStopping)
                return;
            // The number done is derived, not counted: with 10 files and 3 operations in progress
            // the text reads "7 from 10". The lower bound of 0 covers more operations than files
            // in the total.
            const qint64 total = qint64(guard->m_filesToDownload.load());
            const qint64 running = guard->m_documentSynchronizer ? qint64(guard->m_documentSynchronizer->downloadManager() ? guard->m_documentSynchronizer->downloadManager()->operationsInProgress() : 0)
                                                                 : qint64(guard->m_documentDownloadManager->operationCount());
            guard->setReport(OVLocalizedString("documents: %1 from %2").arg(std::max<qint64>(0, total - running)).arg(total));
            // A percentage needs a known size. Without one, or with a negative progress, the
            // amount received so far is shown instead and the item's progress stays as it was. A
            // progress of 0.333 is rounded up to 34%, and 1.2 is shown as 100%.
            if (progress >= 0 && totalDataSize != 0) {
                // A server that sends more than it announced does not take an item past its end.
                const double fraction = std::min(progress, 1.0);
                guard->setItemProgress(fraction);
                if (!name.isEmpty())
                    guard->setSecondaryReport(QStringLiteral("%1% - %2").arg(std::ceil(fraction * 100.0), 0, 'f', 0).arg(name));
            } else {
                guard->setSecondaryReport(QStringLiteral("%1 - %2").arg(OVUtilities::humanReadableSize(qint64(downloadedDataSize)), name));
            }
        });
    });
}

// Reads the document at once, without the hop that the start and progress reports make, so it has
// to be called where the document may be read. A missing item is tolerated and gives an empty name
// and id.
void OVSynchronizeDocuments::didFinishDownloadingItem(Document *item, const std::optional<OVError> &error)
{
    if (syncState() == OVSyncStateCancelled || m_isStopping)
        return;
    const QString name = item ? item->displayName() : QString();
    const QString fileID = item ? item->fileID() : QString();
    if (error) {
        {
            // Stored before the hop to the main queue, so the error is already in the list when
            // the end of the run looks for failures. The run itself goes on with the other
            // documents.
            QMutexLocker locker(&m_errorsMutex);
            m_downloadErrors.append(*error);
        }
        OVLog::error(QStringLiteral("Document download error: %1. Document: %2").arg(error->description(), name));
    }
    QPointer<OVSynchronizeDocuments> guard(this);
    OVDispatch::async([guard, fileID, error] {
        if (!guard)
            return;
        // A failed item also goes to the full value, because it is over either way. The owner
        // learns about the failure from the error passed along.
        guard->setItemProgress(1.0);
        if (OVSynchronizeModuleDelegate *owner = guard->delegate())
            owner->synchronizeDidSynchItem(guard, fileID, error);
    });
}

void OVSynchronizeDocuments::didChangeNumberOfDownloads(quint64 count)
{
    if (m_isStopping)
        return;
    QPointer<OVSynchronizeDocuments> guard(this);
    OVDispatch::async([guard, count] {
        if (!guard || guard->m_isStopping)
            return;
        // With a total of 10 and 4 left, the report says "6 from 10" and the progress is 0.6. With
        // a total of 0 there is nothing to divide by: the progress is then 0 while something is
        // left and 1 otherwise.
        const qint64 total = qint64(guard->m_filesToDownload.load());
        const qint64 left = qint64(count);
        guard->setReport(OVLocalizedString("documents: %1 from %2").arg(std::max<qint64>(0, total - left)).arg(total));
        // Never beyond the whole, also when the counts disagree (a download outside a run).
        const double progress = total > 0 ? 1.0 - double(left) / double(total) : (left > 0 ? 0.0 : 1.0);
        guard->setProgress(std::clamp(progress, 0.0, 1.0));
        const qint64 errors = guard->downloadErrors().size();
        const qint64 proceed = qint64(guard->m_uiDocumentsToProceed.load());
        // Failures do not count as finished: 10 to proceed, 4 left and 1 error give 5. If left and
        // errors together exceed the number to proceed, the result is 0, since a negative value
        // would wrap around in the unsigned counter.
        guard->m_uiDocumentsFinished = quint64(left + errors > proceed ? 0 : proceed - left - errors);
    });
}

// The index counts from zero, so index 0 of 5 reads "1 from 5". The smaller of the two values is
// used so that the text cannot run past the count.
void OVSynchronizeDocuments::didChangeNumberOfConfirmDownloads(quint64 count, quint64 currentIndex)
{
    if (m_isStopping)
        return;
    QPointer<OVSynchronizeDocuments> guard(this);
    OVDispatch::async([guard, count, currentIndex] {
        if (!guard || guard->m_isStopping)
            return;
        // A count of its own that runs forward: the download count before it ended on "n from n",
        // and the module's progress has reached the whole with the last download.
        guard->setReport(OVLocalizedString("confirming downloads: %1 from %2").arg(std::min(currentIndex + 1, count)).arg(count));
    });
}

// End of the download phase for both backends; the older manager gets here through
// didFinishLastOperation().
void OVSynchronizeDocuments::didFinishDownload()
{
    executePostSyncActions();
}

// This and the following methods translate the older manager's reports into those of the
// synchronizer, so that progress, errors and the end of a run are handled in one place.
void OVSynchronizeDocuments::didStartOperation(OVDownloadOperationDeprecated *operation)
{
    didStartDownloadingItem(operation->document());
}

void OVSynchronizeDocuments::operationDidChangeProgress(OVDownloadOperationDeprecated *operation, double progress)
{
    // The operation's sizes are signed and the report's are not. A negative size becomes 0 here;
    // converted as it is, it would turn into an enormous number. A total of 0 then makes
    // didChangeProgress() show the received amount instead of a percentage.
    didChangeProgress(progress, operation->document(), quint64(std::max<qint64>(0, operation->dataSize())),
                      quint64(std::max<qint64>(0, operation->downloadedSize())));
}

void OVSynchronizeDocuments::didFinishOperation(OVDownloadOperationDeprecated *operation, const std::optional<OVError> &error)
{
    didFinishDownloadingItem(operation->document(), error);
}

void OVSynchronizeDocuments::didChangeOperationsInQueue(quint64 count)
{
    didChangeNumberOfDownloads(count);
}

void OVSynchronizeDocuments::didFinishLastOperation()
{
    didFinishDownload();
}

// ---------------------------------------------------------------------------------------------
// After the downloads

namespace {
QMutex synchronizeDocumentsHooksMutex;
OVSynchronizeDocuments::ServerStatusHooks &synchronizeDocumentsServerStatusHooks()
{
    // Created on first use, so code that runs during static initialisation already finds it
    // constructed. Callers must hold the mutex above, because the function returns a reference to
    // the shared value.
    static OVSynchronizeDocuments::ServerStatusHooks hooks;
    return hooks;
}
}

void OVSynchronizeDocuments::setServerStatusHooks(const ServerStatusHooks &hooks)
{
    QMutexLocker locker(&synchronizeDocumentsHooksMutex);
    synchronizeDocumentsServerStatusHooks() = hooks;
}

OVSynchronizeDocuments::ServerStatusHooks OVSynchronizeDocuments::serverStatusHooks()
{
    QMutexLocker locker(&synchronizeDocumentsHooksMutex);
    return synchronizeDocumentsServerStatusHooks();
}

OV_SEAM(OVSynchronizeDocuments::setServerStatusHooks,
        OVSynchronizeDocuments::serverStatusHooks().lastServerStatus && OVSynchronizeDocuments::serverStatusHooks().resetNewContent,
        OVSynchronizeDocuments::setServerStatusHooks({}));

// Decides whether downloads of earlier runs are logged again, and calls the completion on the main
// queue in every case. The run waits for it, so a path that left it out would keep the run from
// ending.
void OVSynchronizeDocuments::generateAdditionalLogsIfNeededWithCompletionHandler(std::function<void()> completion)
{
    ServerStatusHooks hooks;
    {
        QMutexLocker locker(&synchronizeDocumentsHooksMutex);
        // Copied under the lock and called after its release. A hook that sets or reads the hooks
        // itself would otherwise wait for a mutex its own thread already holds.
        hooks = synchronizeDocumentsServerStatusHooks();
    }
    const std::optional<ServerStatusHooks::Counts> status = hooks.lastServerStatus ? hooks.lastServerStatus() : std::nullopt;
    // With the check turned off or no status at hand, the run just goes on. The new-content count
    // is left untouched, because nothing was done about it.
    if (!OVPreferences::sharedInstance()->checkServerStatusEnabled() || !status) {
        OVDispatch::async(std::move(completion));
        return;
    }
    // The server saw more new content than this run fetched: the earlier downloads are logged again.
    const bool forceLogUpload = qint64(m_uiDocumentsToProceed.load()) < status->newContent;
    const auto reset = hooks.resetNewContent;
    if (status->uploadLogs > 0 || forceLogUpload) {
        QPointer<OVSynchronizeDocuments> guard(this);
        // The logs are written on the context's queue, and the count is reset after them. Reset
        // and completion also happen when the module has gone in the meantime.
        managedObjectContext()->performBlock([guard, reset, completion] {
            if (guard)
                guard->generateLogFilesForDocumentsInThePast();
            if (reset)
                reset();
            OVDispatch::async(completion);
        });
        return;
    }
    if (reset)
        reset();
    OVDispatch::async(std::move(completion));
}

// Writes a log entry for documents whose last version is downloaded and still has its file, and
// returns how many were written. It reads store objects, so it belongs on the context's queue.
int OVSynchronizeDocuments::generateLogFilesForDocumentsInThePast()
{
    OVLogger *logger = m_documentDownloadManager->ovLogger() ? m_documentDownloadManager->ovLogger() : OVLogger::sharedLogger();
    const QString connectionID = logger->connectionID();
    int written = 0;
    for (Document *document : CoreDataHelper::getAllDocuments(managedObjectContext())) {
        DocumentVersion *last = document->lastVersion();
        // A document that carries the current connection id is skipped: markVersionAsDownloaded()
        // sets that id when it records a file, so logging it here would repeat the entry.
        if (!last || !last->isDownloaded().toBool() || document->connectionID() == connectionID)
            continue;
        if (!QFileInfo::exists(last->filePath()))
            continue;
        logger->logDocumentWithDisplayName(document->displayName(), document->fileName(), last->fileHash(), document->fileID(),
                                           last->revisionNumber(), last->version(), last->modified(), QStringLiteral("success"),
                                           last->lastSyncDate(), last->lastSyncDate());
        ++written;
    }
    return written;
}

// Closing steps of a run, reached from the downloads or from an empty list. An error already set
// has precedence over a refused confirmation. Logs come first, then the clean-up, and the finished
// state comes last.
void OVSynchronizeDocuments::executePostSyncActions()
{
    // A download the service did not take is sent again next run: this run did not succeed.
    if (m_isOrvanta20Run && m_documentSynchronizer && !error()) {
        if (const std::optional<OVError> refused = m_documentSynchronizer->confirmationError())
            setError(refused);
    }
    QPointer<OVSynchronizeDocuments> guard(this);
    generateAdditionalLogsIfNeededWithCompletionHandler([guard] {
        if (!guard || guard->m_finalized)
            return;
        guard->cleanUpDocuments();
        guard->setReport(OVLocalizedString("module %@ has been synchronized")
                             .replace(QLatin1String("%@"), OVLocalizedString("OVSynchronizeDocuments")));
        guard->setSecondaryReport(QString(QLatin1String("")));
        guard->setProgress(1.0);
        // Finished once the run is finalised: a run started when this one shows finished is a
        // run of its own, not one the finalisation still to come would end.
        OVManagedObjectContext *context = guard->managedObjectContext();
        // An empty pass through the context's queue. It puts the end of the run behind blocks
        // queued there earlier, including any that the clean-up handler has added.
        context->performBlock([guard] {
            OVDispatch::async([guard] {
                if (guard)
                    guard->finalizeSynchronizationWithState(OVSyncStateFinished);
            });
        });
    });
}

namespace {
using SynchronizeDocumentsCleanUpHandler = std::function<void(OVManagedObjectContext *)>;

SynchronizeDocumentsCleanUpHandler &synchronizeDocumentsCleanUpHandler()
{
    static SynchronizeDocumentsCleanUpHandler handler;
    return handler;
}
}

// An empty function turns the clean-up off, as cleanUpDocuments() calls the handler only when one
// is set. The handler is shared by all instances of the module.
void OVSynchronizeDocuments::setCleanUpHandler(std::function<void(OVManagedObjectContext *)> handler)
{
    synchronizeDocumentsCleanUpHandler() = std::move(handler);
}

void OVSynchronizeDocuments::cleanUpDocuments()
{
    OVLog::info(QStringLiteral("[DocSync] cleanUpDocuments starting (post-download)"));
    // The handler gets the run's context and not a list of documents. It is called directly, so
    // the run does not go on until it returns.
    if (const auto &handler = synchronizeDocumentsCleanUpHandler())
        handler(managedObjectContext());
}

// ---------------------------------------------------------------------------------------------
// Choosing what to download

QStringList OVSynchronizeDocuments::documentsOnDevice()
{
    // Collects the paths below the documents folder, relative to it. A file at the top appears as
    // its bare name, the form that calculateDocumentsToDownload() looks up; one in a subfolder
    // keeps the folder in its path and does not match such a name. Folders and hidden entries are
    // listed too.
    QStringList result;
    const QString root = OVPathUtilities::orvantaDocumentsFolderPath();
    const QDir folder(root);
    if (!folder.exists())
        return result;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = folder.relativeFilePath(it.next());
        if (!relative.startsWith(QLatin1String(".DS_Store")))
            result.append(relative);
    }
    return result;
}

// Returns the documents whose file has to be fetched. Along the way it repairs the store: files
// that are on the device but not recorded as downloaded are marked, so they are not transferred
// again.
QList<Document *> OVSynchronizeDocuments::calculateDocumentsToDownload()
{
    // Uses the context as it is and does not create one; without it the result is empty. The
    // callers of prepareDocumentsForDownload() obtain it through managedObjectContext() first.
    OVManagedObjectContext *context = m_context;
    QList<Document *> result;
    if (!context)
        return result;
    QList<Document *> candidates = CoreDataHelper::getAllNeedToDownloadDocuments(context);
    // A lower custom order comes first, and within the same order the higher priority. Order and
    // priority pairs (1, 5), (1, 9), (0, 1) become (0, 1), (1, 9), (1, 5).
    std::stable_sort(candidates.begin(), candidates.end(), [](Document *a, Document *b) {
        const double orderA = a->customDownloadOrder().toDouble();
        const double orderB = b->customDownloadOrder().toDouble();
        if (orderA != orderB)
            return orderA < orderB;
        return a->priority().toDouble() > b->priority().toDouble();
    });
    QPointer<OVSynchronizeDocuments> guard(this);
    OVDispatch::async([guard] {
        if (guard)
            guard->setReport(OVLocalizedString("Preparing documents for download..."));
    });
    // A set for quick lookups by name, while the member list stays the record for the run. Both
    // are extended together below.
    QSet<QString> stored(m_filesStoredOnDevice.begin(), m_filesStoredOnDevice.end());
    const QString documentsFolder = OVPathUtilities::orvantaDocumentsFolderPath();
    bool marked = false;
    const qsizetype count = candidates.size();
    // The count at most every 100 ms and for the last one: a text per document would cost more
    // than the look at the document.
    QElapsedTimer sinceReport;
    for (qsizetype i = 0; i < count; ++i) {
        Document *document = candidates.at(i);
        if (!sinceReport.isValid() || sinceReport.elapsed() >= 100 || i + 1 == count) {
            sinceReport.start();
            OVDispatch::async([guard, i, count] {
                if (guard)
                    guard->setSecondaryReport(OVLocalizedString("documents %1 of %2").arg(i + 1).arg(count));
            });
        }
        DocumentVersion *last = document->lastVersion();
        const QString hash = last ? last->fileHash() : QString();
        // Only a real MD5 names a file: anything else could point at a file that is not this one.
        if (!OVDocumentSynchronizer::isUsableFileHash(hash))
            continue;
        const QString extension = document->fileExtension();
        const QString name = extension.isEmpty() ? hash : hash + QLatin1Char('.') + extension;
        const QString path = last->filePath();
        if (path.isEmpty())
            continue;
        bool present = false;
        // Goes from the cheapest answer to the one with an effect: the file is listed and there,
        // it is there but not listed, or it can be moved into the documents folder. The disk is
        // asked even for a listed name, because the list may be older than a deletion.
        if (stored.contains(name) && QFileInfo(path).isFile()) {
            present = true;
        } else if (QFileInfo(path).isFile()) {
            present = true;
        } else if (OVUtilities::moveFileToDocumetDir(name)) {
            present = true;
        }
        if (present) {
            // Adding the name lets a later document with the same content, and so the same hash
            // and extension, find it in the set.
            if (!stored.contains(name)) {
                stored.insert(name);
                m_filesStoredOnDevice.append(name);
            }
            // Without the mark the version would count as missing again in the next run. A version
            // already marked keeps its sync date and gets no second log entry.
            if (!last->isDownloaded().toBool()) {
                if (markVersionAsDownloaded(last, path, true)) {
                    document->triggerChanges();
                    marked = true;
                }
            }
        } else {
            result.append(document);
        }
        DocumentVersion *latest = document->latestVersion();
        // The other versions are marked as well if their file is there. Missing ones are not added
        // to the result, which lists documents; which versions to fetch is decided later by
        // versionsToDownloadFromDocuments().
        for (DocumentVersion *version : document->versions()) {
            if (version == latest || version->isDownloaded().toBool() || !OVDocumentSynchronizer::isUsableFileHash(version->fileHash()))
                continue;
            const QString versionPath = version->filePath();
            if (!versionPath.isEmpty() && QFileInfo(versionPath).isFile() && markVersionAsDownloaded(version, versionPath, true))
                marked = true;
        }
    }
    // One save for all marks. The child context is saved first and hands its changes up, so saving
    // the main store makes sense only after that has worked. A failure is logged and the list of
    // downloads is still returned.
    if (marked) {
        OVError error;
        if (OVPersistency::sharedPersistency()->saveChildContext(context, &error))
            OVPersistency::sharedPersistency()->saveContext();
        else
            OVLog::error(QStringLiteral("[DocSync] saving the documents found on the device failed: ") + error.description());
    }
    return result;
}

// Records a file that is on the device as the version's download. It returns false, and changes
// nothing, without a version, without its document, or when no regular file lies at the path.
bool OVSynchronizeDocuments::markVersionAsDownloaded(DocumentVersion *version, const QString &filePath, bool logEntry)
{
    Document *document = version ? version->document() : nullptr;
    if (!version || !document)
        return false;
    const QFileInfo file(filePath);
    if (!file.isFile()) {
        // Recording it would make the device believe it holds a document that it cannot show.
        OVLog::error(QStringLiteral("[DocSync] markVersionAsDownloaded but file missing displayName=%1 version=%2 hash=%3 path=%4")
                         .arg(document->displayName(), version->version(), version->fileHash(), filePath));
        return false;
    }
    const QDateTime created = OVUtilities::fileCreationDate(filePath);
    // A sync date already present is kept. The file's creation date fills in for a version without
    // one, as the nearest sign of when it arrived.
    if (!version->lastSyncDate().isValid())
        version->setLastSyncDate(created);
    version->setIsDownloaded(true);
    version->setFileSize(double(file.size()));
    OVLogger *logger = OVLogger::sharedLogger();
    // Ties the record to the current connection, which is what
    // generateLogFilesForDocumentsInThePast() checks to avoid logging the document a second time.
    document->setConnectionID(logger->connectionID());
    if (logEntry)
        logger->logDocumentWithDisplayName(document->displayName(), document->fileName(), version->fileHash(), document->fileID(),
                                           version->revisionNumber(), version->version(), version->modified(),
                                           QStringLiteral("success"), created, created);
    return true;
}

// On a cellular connection, takes documents marked as WiFi-only out of the list. Of 10 documents
// with 3 marked, 7 remain and the warning names 3. It is a warning and not an error, so the run
// can still succeed.
void OVSynchronizeDocuments::filterWiFiOnlyDocuments()
{
    if (!m_internetReachability)
        m_internetReachability = std::make_unique<OVInternetReachability>();
    if (!m_internetReachability->isCellular())
        return;
    QList<Document *> remaining;
    for (Document *document : m_documentsToDownload) {
        if (!document->isWiFiOnlySync().toBool())
            remaining.append(document);
    }
    const qsizetype left = m_documentsToDownload.size() - remaining.size();
    if (left > 0)
        setWarning(OVUtilities::errorWithText(
            OVLocalizedString("You are missing Documents (%1) which can only be downloaded using a WiFi connection.").arg(left)));
    m_documentsToDownload = remaining;
}

// The request comes from a temporary synchronizer that is gone on return, so the check does not
// disturb the one of a running sync. The older backend has no such check and gives none.
std::optional<OVURLRequest> OVSynchronizeDocuments::statusCheckRequest()
{
    if (!OVPreferences::sharedInstance()->isOrvanta20())
        return std::nullopt;
    return OVDocumentSynchronizer().createCheckChangesRequest();
}

// Turns the answer into a count of 1 or 0, and leaves the stored count alone when the answer says
// neither.
void OVSynchronizeDocuments::takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts)
{
    bool changed = false;
    const bool before = changed;
    bool told = true;
    // This first pass starts from false, so "true" shows as a change. "false" and an unknown text
    // both leave it at false and cannot be told apart yet.
    OVDocumentSynchronizer::handleCheckChangesResponseData(data, &changed);
    // "true" and "false" tell; any other answer leaves the count as it was.
    if (changed == before) {
        // The second pass starts from true: "false" clears it, which proves an answer, and the
        // count becomes 0. A text such as "maybe" leaves it true, so nothing is recorded. A
        // missing body clears it too and therefore counts as 0.
        bool probe = true;
        OVDocumentSynchronizer::handleCheckChangesResponseData(data, &probe);
        told = !probe;
    }
    if (told)
        counts.insert(QStringLiteral("newContentLibrary"), changed ? 1 : 0);
}
