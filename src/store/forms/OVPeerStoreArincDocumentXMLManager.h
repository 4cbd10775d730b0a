#pragma once

#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "platform/store/OVManagedObjectID.h"
#include "store/OVPeerStoreCollectionManager.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class ArincDocument;
class Briefing;
class OVArincFormMergePage;
class OVFetchedResultsController;
// Carries what the crew types into a briefing's XML forms to the same form on the other devices.
// One row of "OrvantaArincDocumentsXML" per form document holds the form's file names and one
// field per form value (named by the Base64 of the value's key). A form saved here becomes an
// upsert of its row; a row that reaches this device (at set-up, through the live query, when a
// local form document is inserted or updated, and when a synchronisation run ends) is merged into
// the local copy of the form's XML file through a hidden page whose `modify` writes the values in.
//
// Merges run one at a time on the main thread: each waits a second after it was asked for, reads
// both files when its turn comes, and replaces the data file atomically as UTF-8. The row's file
// name must be the document's own file and the template a plain name, both inside the briefing's
// temporary folder; other rows are skipped with a log line.
//
// Made by the store manager through its maker (OVPeerStoreCollectionMakers) only while the store runs; main
// thread, except the merge gate and the row writes, which may be called from any thread.
class OVPeerStoreArincDocumentXMLManager : public OVPeerStoreCollectionManager, public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    static QString arincDocumentsPeerStoreCollectionName() { return QStringLiteral("OrvantaArincDocumentsXML"); }
    static QString fileNameAttributeName() { return QStringLiteral("fileName"); }
    static QString peerStoreIDAttributeName() { return QStringLiteral("peerStoreID"); }
    static QString briefingPeerStoreIDAttributeName() { return QStringLiteral("briefingPeerStoreID"); }
    static QString templateFileNameAttributeName() { return QStringLiteral("templateFileName"); }
    static QString pageFileName() { return QStringLiteral("updatePeerStoreArincDocument.html"); }
    // Above this the form values of one row are not merged (the store keeps no larger row).
    static constexpr qsizetype maximumFormValuesBytes = 4 * 1024 * 1024;

    explicit OVPeerStoreArincDocumentXMLManager(OVPeerStore *peerStore, QObject *parent = nullptr);
    ~OVPeerStoreArincDocumentXMLManager() override;

    // Sets the store manager's factory to make this manager.
    // How long a merge waits before its page call (one second; tests shorten it).
    static void setPageCallDelay(int milliseconds);

    // The row identifier of a form document: its id, its briefing's server path, its topic's name
    // and its file, run together. Empty when the document has no id, topic or briefing, or the
    // briefing no server path.
    static QString peerStoreIDForDocument(const ArincDocument *document);
    // The briefing of a document through its folder and that folder's flight folder; null when a
    // link is missing.
    static Briefing *briefingOfDocument(const ArincDocument *document);
    // Form values of a row: its form fields with Base64 names decoded back to UTF-8 keys; fields
    // with a null value, a name that is not Base64 or not UTF-8, or an empty key are left out.
    static QVariantMap formValuesOfRow(const QVariantMap &row);
    // The key's UTF-8 bytes in Base64 (standard alphabet, padded); empty for an empty key.
    static QString fieldNameForKey(const QString &key);
    // The compact JSON of the values, safe inside a script: "</", U+2028 and U+2029 are escaped.
    static QString scriptLiteralForValues(const QVariantMap &values, bool *ok = nullptr);
    // Reads an XML file's text: a byte order mark, then the encoding its declaration names, then
    // UTF-8, then ISO-8859-1. None when it cannot be read.
    static std::optional<QString> readXMLText(const QString &path, OVError *error = nullptr);
    // The text with its XML declaration (when it has one) saying UTF-8.
    static QString withUTF8Declaration(const QString &text);

    void setupFetchedResultsController() override;
    void setupPeerStoreCollection(CompletionHandler completionHandler) override;

    // Row writes; they report to the log only. The completion (optional, main thread) hears
    // whether the statement ran.
    void updatePeerStoreOperation(const QString &peerStoreID, const QString &briefingPeerStoreID, const QString &fileName,
                                  const QString &templateFileName, const QVariantMap &formDataArray,
                                  std::function<void(bool)> completion = {});
    void evictPeerStore(const QString &peerStoreID, std::function<void(bool)> completion = {});
    // What this device last wrote under the identifier (without null fields), from the moment the
    // write is sent; empty when nothing. A write that fails is taken back.
    QVariantMap cachedRow(const QString &peerStoreID) const;

    // Occasion 1: the document's own row, merged when there is one.
    void refreshArincDocument(const OVManagedObjectID &documentID, std::function<void()> completion = {});
    // Occasion 4 (through the store manager's relay): a run that ended sweeps every form document.
    void syncStateDidChange(const QVariantMap &change);

    // The merge gate: drops the row this device wrote last under its "_id"; queues the rest.
    void enqueueAssignValuesForXMLValues(const QVariantMap &peerStoreValues, const OVManagedObjectID &briefingObjectID,
                                         const OVManagedObjectID &arincDocumentObjectID);

    // OVFetchedResultsControllerDelegate (occasion 3).
    void controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object,
                                   const OVIndexPath &indexPath, ChangeType type, const OVIndexPath &newIndexPath) override;

    bool isPageLoaded() const { return m_pageState == PageState::Loaded; }
    int pendingMerges() const { return int(m_preparedCalls.size()) + (m_pageCallRunning ? 1 : 0); }

Q_SIGNALS:
    // A merge ended: written tells whether the file was replaced.
    void mergeFinished(const QString &path, bool written);
    void pageLoaded(bool ok);

protected:
    void handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items) override;

private:
    enum class PageState { Loading, Loaded, Failed, Missing };
    struct PreparedCall
    {
        qint64 readyAt = 0;
        QString folder;
        QString fileName;
        QString templateFileName;
        QString valuesLiteral;
        OVManagedObjectID documentID;
    };

    void arincDocumentUpdatedNotification(const QVariantMap &userInfo);
    void handlePeerStoreArincDocumentXMLQueryDiff(const QList<qint64> &indicesInNewItems,
                                                  const QList<OVPeerStoreQueryResultItem> &newItems,
                                                  const QList<qint64> &deletedIndicesInOldItems,
                                                  const QList<OVPeerStoreQueryResultItem> &oldItems);
    void lookUpRow(const QString &peerStoreID, std::function<void(std::optional<QVariantMap>)> done);
    void mergeOwnRow(const QString &peerStoreID, const OVManagedObjectID &briefingID, const OVManagedObjectID &documentID,
                     std::function<void()> done = {});
    void assignValuesForXMLValues(const QVariantMap &peerStoreValues, const OVManagedObjectID &documentID,
                                  const OVManagedObjectID &briefingID);
    void assignValuesForXMLValuesOperation(const QVariantMap &peerStoreValues, Briefing *briefing, ArincDocument *document);
    void pumpPageCalls();
    void runPageCall(const PreparedCall &call);
    void finishPageCall(const QString &path, bool written);
    void runStatement(const QString &statement, const QVariantMap &arguments, const QString &failureText,
                      std::function<void(std::optional<OVPeerStoreQueryResult>)> done);

    std::unique_ptr<OVArincFormMergePage> m_page;
    PageState m_pageState = PageState::Missing;
    mutable QMutex m_cacheMutex;
    QHash<QString, QVariantMap> m_temporaryCachedPeerStoreDocuments; // guarded by m_cacheMutex
    QList<PreparedCall> m_preparedCalls;
    bool m_pageCallRunning = false;
    bool m_pumpScheduled = false;
    QElapsedTimer m_clock;
    int m_notificationToken = 0;
};
