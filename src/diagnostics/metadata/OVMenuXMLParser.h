#pragma once

#include "diagnostics/metadata/OVXMLParser.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class OVManagedObjectContext;
class OVPersistency;
class DocumentCategory;
class OVXMLElement;
class OVXMLNode;

// Brings the object store into line with the menu XML: the "Documents" category, its folder
// tree, the documents and their versions (full mode), or only the read-confirmation state of
// versions already stored (confirmations mode). The file is read through the XML layer (no
// network, no DTD, no entity substitution, a size limit) and walked in document order; every
// store change happens on the private queue of a child context that is saved once, at the end
// of "Categories". Folders, documents, progress, errors and the end reach the delegate on the
// GUI thread.
class OVMenuXMLParser : public OVXMLParser
{
    Q_OBJECT
public:
    static constexpr const char *rootParentFolderID = "00000000-0000-0000-0000-000000000000";

    // The stack defaults to the shared one.
    explicit OVMenuXMLParser(OVPersistency *stack = nullptr, QObject *parent = nullptr);
    ~OVMenuXMLParser() override;

    static QString parserName() { return QStringLiteral("OVMenuXMLParser"); }

    // Removes a version's entry from the documentation full-text index (installed by the
    // documentation module; none: nothing to remove). Called on the parse queue.
    void setIndexEntryRemover(std::function<void(DocumentVersion *)> remover) { m_indexEntryRemover = std::move(remover); }

    void parseMenuXMLForOnlyConfirmations(bool onlyConfirmations);
    void parseDataAtPath(const QString &path);
    // Starts the parse and returns at once.
    void parseData(const QByteArray &data);
    // Parses on the calling thread into the context, which is saved at the end of "Categories";
    // the delegate still hears of it on the GUI thread.
    void parseDataSynchronouslyInContext(const QByteArray &data, OVManagedObjectContext *context);
    // Any thread.
    void stopParsing();

    bool isOnlyConfirmations() const { return m_isOnlyConfirmations; }
    void setOnlyConfirmations(bool value) { m_isOnlyConfirmations = value; }

    // The root folder id last read (kept for the process).
    static QString rootFolderID();

    static bool boolValueFromXMLString(const QString &text);

private:
    using Attributes = QHash<QString, QString>;
    void runParse(const QByteArray &data);
    bool walk(const OVXMLNode &node);
    void startElement(const QString &name, const Attributes &attributes);
    void endElement(const QString &name);
    void characters(const QString &text);
    void finalizeParsing();
    bool saveImportContext(OVError *error);
    void failParsing(const OVError &error, bool aborted);

    OVManagedObjectContext *importContext();
    void registerCategory(const Attributes &attributes);
    void registerFolder(const Attributes &attributes);
    void registerDocument(const Attributes &attributes);
    void registerVersion(const Attributes &attributes);
    void registerConfirmationDocument(const Attributes &attributes);
    void checkConfirmationForVersionWithAttributes(const Attributes &attributes);
    void applyConfirmation(DocumentVersion *version, const QString &confirmationText, bool fullMode);
    void endDocument();
    void updateFolderRelationship();
    void updateNoticeFolders();
    void updateMemoFolders();
    void removeOldObjects();
    void removePendingStateForDeletedVersions();
    void handOverFolder(Folder *folder);
    void handOverDocument(Document *document);
    // Runs the hand-over on the GUI thread unless the parse that made it has failed since: a
    // failed parse rolls its objects back, and those that were new are freed.
    void handOver(std::function<void()> deliver);
    Document *storedDocument(const QString &fileID);
    // The folder list has ended: parents, then the notices and memo trees.
    void endFolders();

    OVPersistency *m_stack = nullptr;
    bool m_isOnlyConfirmations = false;
    std::unique_ptr<OVManagedObjectContext> m_importContext;
    OVManagedObjectContext *m_externalContext = nullptr;
    std::atomic_bool m_abort{false};
    std::atomic_bool m_running{false};
    // The parse now running (its number), and those that failed while hand-overs of theirs may
    // still wait on the GUI thread. A hand-over runs under the lock, and a failing parse marks
    // itself under it before its rollback frees anything.
    std::recursive_mutex m_handOverLock;
    quint64 m_parseNumber = 0;
    quint64 m_parseCount = 0;
    QSet<quint64> m_failedParses;
    double m_startParseReference = 0;
    QHash<QString, Folder *> m_folderDictionary;
    QHash<QString, Document *> m_documentDictionary;
    QList<DocumentVersion *> m_versionArray;
    QSet<DocumentVersion *> m_versionSet; // what m_versionArray holds, for quick membership
    // The import context's documents by file id, read once per parse on first need and kept up to
    // date as documents are inserted: one look-up per document of a large menu must not fetch.
    QHash<QString, Document *> m_storedDocuments;
    bool m_storedDocumentsRead = false;
    QList<DocumentCategory *> m_categoryArray;
    bool m_isDocumentCategory = false;
    QString m_currentString;
    bool m_hasCurrentString = false;
    QString m_currentCategoryID;
    DocumentCategory *m_tmpCategory = nullptr;
    Document *m_tmpDocument = nullptr;
    DocumentVersion *m_tmpManagedObject = nullptr;
    bool m_insideSkippedDocument = false;
    Folder *m_noticesFolder = nullptr;
    Folder *m_memoFolder = nullptr;
    QString m_noticesFolderID;
    QString m_memoFolderID;
    std::function<void(DocumentVersion *)> m_indexEntryRemover;
};
