#include "diagnostics/metadata/OVMenuXMLParser.h"

#include "core/OVAlertPresenter.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "diagnostics/metadata/OVMenuXMLParserDelegate.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentCategory.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVError.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"
#include "preferences/OVPreferences.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace {
QMutex &OVMenuXMLParserRootMutex()
{
    static QMutex mutex;
    return mutex;
}
QString &OVMenuXMLParserRootFolderID()
{
    static QString id;
    return id;
}
// The platform's text-to-boolean reading: the first non-blank character is Y, y, T, t or 1 to 9.
bool OVMenuXMLParserFolderFlag(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QChar c = trimmed.at(0);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}
int OVMenuXMLParserLeadingInteger(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    return ok ? value : 0;
}
QVariant OVMenuXMLParserNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return {};
    if (value == static_cast<double>(static_cast<qint64>(value)))
        return QVariant::fromValue(static_cast<qint64>(value));
    return value;
}
} // namespace

OVMenuXMLParser::OVMenuXMLParser(OVPersistency *stack, QObject *parent)
    : OVXMLParser(parent)
    , m_stack(stack)
{
}

OVMenuXMLParser::~OVMenuXMLParser()
{
    stopParsing();
    if (m_importContext)
        m_importContext->performBlockAndWait([] {});
}

QString OVMenuXMLParser::rootFolderID()
{
    QMutexLocker locker(&OVMenuXMLParserRootMutex());
    return OVMenuXMLParserRootFolderID();
}

bool OVMenuXMLParser::boolValueFromXMLString(const QString &text)
{
    return !text.isEmpty() && text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void OVMenuXMLParser::parseMenuXMLForOnlyConfirmations(bool onlyConfirmations)
{
    m_isOnlyConfirmations = onlyConfirmations;
    parseDataAtPath(OVPathUtilities::orvantaMenuXMLFilePath());
}

void OVMenuXMLParser::parseDataAtPath(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "menu XML: cannot read" << path << file.errorString();
        parseError(OVError(OVPreferences::sharedInstance()->errorDomain(), -1, OVLocalizedString("Error"),
                           OVLocalizedString("The menu file cannot be read.")));
        return;
    }
    parseData(file.readAll());
}

OVManagedObjectContext *OVMenuXMLParser::importContext()
{
    if (m_externalContext)
        return m_externalContext;
    if (!m_stack)
        m_stack = OVPersistency::sharedPersistency();
    if (!m_importContext)
        m_importContext = m_stack->createChildManagedObjectContext();
    return m_importContext.get();
}

void OVMenuXMLParser::parseData(const QByteArray &data)
{
    m_abort = false;
    m_running = true;
    m_startParseReference = OVXMLParserNow();
    importContext()->performBlock([this, data]() { runParse(data); });
}

void OVMenuXMLParser::parseDataSynchronouslyInContext(const QByteArray &data, OVManagedObjectContext *context)
{
    m_externalContext = context;
    m_abort = false;
    m_running = true;
    m_startParseReference = OVXMLParserNow();
    runParse(data);
    m_externalContext = nullptr;
}

bool OVMenuXMLParser::saveImportContext(OVError *error)
{
    if (m_externalContext)
        return m_externalContext->save(error);
    return m_stack->saveChildContext(importContext(), error);
}

void OVMenuXMLParser::stopParsing()
{
    if (m_running)
        m_abort = true;
}

void OVMenuXMLParser::runParse(const QByteArray &data)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_handOverLock);
        m_parseNumber = ++m_parseCount;
    }
    // Objects of an earlier parse were handed over long ago; start from what the store holds.
    if (!m_externalContext && m_importContext)
        m_importContext->reset();
    m_folderDictionary.clear();
    m_documentDictionary.clear();
    m_versionArray.clear();
    m_versionSet.clear();
    m_storedDocuments.clear();
    m_storedDocumentsRead = false;
    m_categoryArray.clear();
    m_isDocumentCategory = false;
    m_currentString.clear();
    m_hasCurrentString = false;
    m_tmpCategory = nullptr;
    m_tmpDocument = nullptr;
    m_tmpManagedObject = nullptr;
    m_insideSkippedDocument = false;

    OVError error;
    const OVXMLDocument document(data, OVXMLDocument::PreserveWhitespace, &error);
    if (document.isNull()) {
        failParsing(error, false);
        return;
    }
    if (!walk(document.rootElement())) {
        failParsing(OVError(OVPreferences::sharedInstance()->errorDomain(), 512, OVLocalizedString("Error"),
                            QStringLiteral("aborted")),
                    true);
        return;
    }
    finalizeParsing();
    m_running = false;
    const double seconds = OVXMLParserNow() - m_startParseReference;
    QPointer<OVMenuXMLParser> self(this);
    QMetaObject::invokeMethod(this, [self, seconds]() {
        if (!self)
            return;
        self->addToParseDuration(seconds);
        self->parseEnded();
    }, Qt::QueuedConnection);
}

bool OVMenuXMLParser::walk(const OVXMLNode &node)
{
    if (m_abort)
        return false;
    const OVXMLElement element = node.toElement();
    Attributes attributes;
    for (const OVXMLNode &attribute : element.attributes())
        attributes.insert(attribute.name(), attribute.stringValue());
    const QString name = element.name();
    startElement(name, attributes);
    for (const OVXMLNode &child : element.children()) {
        switch (child.kind()) {
        case OVXMLNode::ElementKind:
            if (!walk(child))
                return false;
            break;
        case OVXMLNode::TextKind:
        case OVXMLNode::CDATASectionKind:
            characters(child.stringValue());
            break;
        default:
            break;
        }
    }
    endElement(name);
    return !m_abort;
}

void OVMenuXMLParser::characters(const QString &text)
{
    if (!m_hasCurrentString) {
        m_currentString.reserve(50);
        m_hasCurrentString = true;
    }
    m_currentString.append(text);
}

void OVMenuXMLParser::startElement(const QString &name, const Attributes &attributes)
{
    if (m_isOnlyConfirmations) {
        if (name == QLatin1String("Category")) {
            if (attributes.value(QStringLiteral("Name")) == QLatin1String("Documents")) {
                m_isDocumentCategory = true;
                importContext()->reset();
                m_currentCategoryID = attributes.value(QStringLiteral("ID"));
                registerCategory(attributes);
            }
        } else if (name == QLatin1String("Document")) {
            registerConfirmationDocument(attributes);
        } else if (name == QLatin1String("Version")) {
            checkConfirmationForVersionWithAttributes(attributes);
        }
        return;
    }
    if (name == QLatin1String("Category")) {
        if (attributes.value(QStringLiteral("Name")) == QLatin1String("Documents")) {
            m_isDocumentCategory = true;
            m_currentCategoryID = attributes.value(QStringLiteral("ID"));
            registerCategory(attributes);
        }
    } else if (name == QLatin1String("Folder")) {
        if (attributes.value(QStringLiteral("ParentFolderID")) == QLatin1String(rootParentFolderID)) {
            QMutexLocker locker(&OVMenuXMLParserRootMutex());
            OVMenuXMLParserRootFolderID() = attributes.value(QStringLiteral("ID"));
        }
        registerFolder(attributes);
    } else if (name == QLatin1String("Document")) {
        registerDocument(attributes);
    } else if (name == QLatin1String("Version")) {
        registerVersion(attributes);
    }
}

void OVMenuXMLParser::endElement(const QString &name)
{
    if (m_isOnlyConfirmations) {
        if (name == QLatin1String("Document"))
            m_tmpDocument = nullptr;
        else if (name == QLatin1String("Folders")) {
            endFolders();
        } else if (name == QLatin1String("Categories") && m_isDocumentCategory) {
            removePendingStateForDeletedVersions();
            OVError error;
            if (!saveImportContext(&error))
                qWarning() << "menu XML: saving confirmations failed:" << error.description();
            m_isDocumentCategory = false;
            finalizeParsing();
        }
        m_currentString.clear();
        m_hasCurrentString = false;
        return;
    }
    if (name == QLatin1String("Version")) {
        if (m_tmpManagedObject && m_hasCurrentString && !m_currentString.isEmpty())
            m_tmpManagedObject->setVersionInfoText(m_currentString);
        m_tmpManagedObject = nullptr;
    } else if (name == QLatin1String("Document")) {
        endDocument();
    } else if (name == QLatin1String("Folders")) {
        endFolders();
    } else if (name == QLatin1String("Categories") && m_isDocumentCategory) {
        removeOldObjects();
        OVError error;
        if (!saveImportContext(&error))
            qWarning() << "menu XML: saving the library failed:" << error.description();
        m_isDocumentCategory = false;
        finalizeParsing();
    }
    m_currentString.clear();
    m_hasCurrentString = false;
}

void OVMenuXMLParser::endFolders()
{
    updateFolderRelationship();
    reportProgress(OVLocalizedString("updating notices"));
    updateNoticeFolders();
    reportProgress(OVLocalizedString("updating memos"));
    updateMemoFolders();
}

void OVMenuXMLParser::registerCategory(const Attributes &attributes)
{
    OVManagedObjectContext *context = importContext();
    const QString id = attributes.value(QStringLiteral("ID"));
    DocumentCategory *category = CoreDataHelper::categorById(id, context);
    if (!category)
        category = DocumentCategory::insertNewObjectInContext(context);
    if (!category)
        return;
    category->setCategoryName(attributes.value(QStringLiteral("Name")));
    category->setCategoryID(id);
    m_tmpCategory = category;
    if (!m_categoryArray.contains(category))
        m_categoryArray.append(category);
}

void OVMenuXMLParser::registerFolder(const Attributes &attributes)
{
    const QString id = attributes.value(QStringLiteral("ID"));
    const QString folderName = attributes.value(QStringLiteral("Name"));
    if (folderName == QLatin1String("RootFolder") || id.isEmpty())
        return;
    OVManagedObjectContext *context = importContext();
    Folder *folder = CoreDataHelper::folderById(id, context);
    if (!folder)
        folder = Folder::insertNewObjectInContext(context);
    if (!folder)
        return;
    const QString parentID = attributes.value(QStringLiteral("ParentFolderID"));
    folder->setFolderID(id);
    folder->setParentFolderID(parentID);
    folder->setParentFolder(m_folderDictionary.value(parentID));
    folder->setFolderName(folderName);
    folder->setFolderMenuName(attributes.value(QStringLiteral("MenuName")));
    folder->setIndexDocument(attributes.value(QStringLiteral("IndexDocument")));
    folder->setDocumentGroup(OVMenuXMLParserFolderFlag(attributes.value(QStringLiteral("DocumentGroup"))));
    const bool notices = OVMenuXMLParserFolderFlag(attributes.value(QStringLiteral("NoticesFolder")));
    folder->setNoticesFolder(notices);
    folder->setNeedsDeletion(false);
    const bool underRoot = !parentID.isEmpty() && parentID == rootFolderID();
    folder->setParentCategory(underRoot ? m_tmpCategory : nullptr);
    folder->setParentCategoryID(m_currentCategoryID);
    if (notices) {
        m_noticesFolder = folder;
        m_noticesFolderID = id;
    }
    const QString memoName = OVPreferences::sharedInstance()->memoFolderName();
    if (underRoot && !memoName.isEmpty() && memoName == folderName) {
        m_memoFolder = folder;
        m_memoFolderID = id;
    }
    m_folderDictionary.insert(id, folder);
    handOverFolder(folder);
}

void OVMenuXMLParser::registerDocument(const Attributes &attributes)
{
    m_tmpDocument = nullptr;
    const QString folderID = attributes.value(QStringLiteral("FolderID"));
    const QString root = rootFolderID();
    const bool underRoot = !root.isEmpty() && folderID == root;
    if (!underRoot && !m_folderDictionary.contains(folderID)) {
        m_insideSkippedDocument = true;
        return;
    }
    m_insideSkippedDocument = false;
    OVManagedObjectContext *context = importContext();
    const QString id = attributes.value(QStringLiteral("ID"));
    Document *document = storedDocument(id);
    if (!document) {
        document = Document::insertNewObjectInContext(context);
        if (!document)
            return;
        m_storedDocuments.insert(id, document);
    }
    auto value = [&attributes](const char *key) { return attributes.value(QLatin1String(key)); };
    auto flagOr = [&attributes](const char *key, bool fallback) {
        const QString text = attributes.value(QLatin1String(key));
        return text.isEmpty() ? fallback : boolValueFromXMLString(text);
    };
    document->setFileID(id);
    document->setFileName(value("Name"));
    document->setDisplayName(value("DisplayName"));
    document->setAppType(value("AppType"));
    document->setIndexDocument(value("IndexDocument"));
    document->setOpenAt(value("OpenAt"));
    const QString cdn = value("CDNUri");
    document->setCdnUri(cdn.isEmpty() ? cdn : OVUtilities::unescapeXmlString(cdn));
    document->setConfirmationRequired(boolValueFromXMLString(value("ConfirmationRequired")));
    document->setShowToc(boolValueFromXMLString(value("ShowTOC")));
    document->setShowInMenu(attributes.contains(QStringLiteral("ShowInMenu")) ? boolValueFromXMLString(value("ShowInMenu")) : true);
    document->setIsExportable(flagOr("Exportable", true));
    document->setIsSearchable(flagOr("Searchable", true));
    document->setIsWiFiOnlySync(flagOr("WiFiOnlySync", false));
    document->setExpirationDate(OVDateFormatter::createDateFromString(value("Expiration")));
    document->setValidityDate(OVDateFormatter::createDateFromString(value("Validity")));
    document->setConfirmBy(OVDateFormatter::createDateFromString(value("ConfirmByDate")));
    document->setTransformType(value("TransformType"));
    document->setTransformStylesheet(value("TransformStylesheet"));
    document->setTocDocument(value("TOCDocument"));
    document->setTocStylesheet(value("TOCStylesheet"));
    document->setPriority(OVMenuXMLParserLeadingInteger(value("Priority")));
    if (attributes.contains(QStringLiteral("FileSize")))
        document->setFileSize(OVMenuXMLParserNumber(value("FileSize")));
    document->setParentFolder(underRoot ? nullptr : m_folderDictionary.value(folderID));
    document->setNeedsUpdate(true);
    m_documentDictionary.insert(id, document);
    m_tmpDocument = document;
    handOverDocument(document);
}

void OVMenuXMLParser::registerVersion(const Attributes &attributes)
{
    m_tmpManagedObject = nullptr;
    if (!m_tmpDocument) {
        qInfo() << "menu XML: version" << attributes.value(QStringLiteral("Version"))
                << "has no registered document and is skipped";
        return;
    }
    const QString versionText = attributes.value(QStringLiteral("Version"));
    DocumentVersion *version = nullptr;
    for (DocumentVersion *candidate : m_tmpDocument->versions()) {
        if (candidate->version() == versionText) {
            version = candidate;
            break;
        }
    }
    if (!version) {
        version = DocumentVersion::insertNewObjectInContext(importContext());
        if (!version)
            return;
        version->setVersion(versionText);
    }
    m_tmpManagedObject = version;
    const QString created = attributes.value(QStringLiteral("Created"));
    version->setRevisionNumber(attributes.value(QStringLiteral("RevisionNumber")));
    version->setFileHash(attributes.value(QStringLiteral("FileHash")));
    version->setModified(created);
    version->setModifiedDate(OVDateFormatter::createDateFromString(created));
    version->setExpirationDate(OVDateFormatter::createDateFromString(attributes.value(QStringLiteral("Expiration"))));
    version->setValidityDate(OVDateFormatter::createDateFromString(attributes.value(QStringLiteral("Validity"))));
    if (version->document() != m_tmpDocument)
        version->setDocument(m_tmpDocument);
    applyConfirmation(version, attributes.value(QStringLiteral("ConfirmationDate")), true);
    if (!m_versionSet.contains(version)) {
        m_versionSet.insert(version);
        m_versionArray.append(version);
    }
}

void OVMenuXMLParser::applyConfirmation(DocumentVersion *version, const QString &confirmationText, bool fullMode)
{
    const QDateTime server = OVDateFormatter::createDateFromString(confirmationText);
    const QDateTime local = version->localConfirmationDate();
    const bool pending = version->confirmationPending().isValid() && version->confirmationPending().toBool();
    bool changed = false;
    if (server.isValid() && !local.isValid()) {
        version->setLocalConfirmationDate(server);
        version->setConfirmationDate(server);
        version->setConfirmationPending(false);
        changed = true;
    } else if (server.isValid() && local.isValid() && pending) {
        version->setConfirmationDate(server);
        version->setConfirmationPending(false);
        changed = true;
    } else if (server.isValid() && local.isValid()) {
        if (version->confirmationDate() != server) {
            version->setConfirmationDate(server);
            changed = true;
        }
    } else if (!server.isValid() && local.isValid() && !pending && version->confirmationDate().isValid()) {
        if (fullMode)
            qWarning().noquote() << QStringLiteral("Confirmation is missing on ther server! Version: %1").arg(version->ovUIID());
    } else if (!server.isValid() && !local.isValid() && pending) {
        version->setConfirmationPending(QVariant());
        changed = true;
    }
    if (changed && !fullMode && version->document())
        version->document()->triggerChanges();
}

Document *OVMenuXMLParser::storedDocument(const QString &fileID)
{
    if (!m_storedDocumentsRead) {
        m_storedDocumentsRead = true;
        const QList<OVManagedObject *> documents = importContext()->fetchObjectsForEntityName(Document::entityName());
        for (OVManagedObject *object : documents) {
            auto *document = static_cast<Document *>(object);
            if (!m_storedDocuments.contains(document->fileID()))
                m_storedDocuments.insert(document->fileID(), document);
        }
        // Every listed document's versions are compared with the menu's: read them all at once.
        importContext()->prefetchRelationship(documents, QStringLiteral("versions"));
    }
    return m_storedDocuments.value(fileID);
}

void OVMenuXMLParser::registerConfirmationDocument(const Attributes &attributes)
{
    m_tmpDocument = storedDocument(attributes.value(QStringLiteral("ID")));
    if (!m_tmpDocument)
        return;
    m_documentDictionary.insert(m_tmpDocument->fileID(), m_tmpDocument);
    handOverDocument(m_tmpDocument);
}

void OVMenuXMLParser::checkConfirmationForVersionWithAttributes(const Attributes &attributes)
{
    if (!m_tmpDocument) {
        qInfo() << "menu XML: version" << attributes.value(QStringLiteral("Version"))
                << "belongs to no stored document and is skipped";
        return;
    }
    const QString versionText = attributes.value(QStringLiteral("Version"));
    for (DocumentVersion *candidate : m_tmpDocument->versions()) {
        if (candidate->version() == versionText) {
            if (!m_versionSet.contains(candidate)) {
                m_versionSet.insert(candidate);
                m_versionArray.append(candidate);
            }
            applyConfirmation(candidate, attributes.value(QStringLiteral("ConfirmationDate")), false);
            return;
        }
    }
}

void OVMenuXMLParser::endDocument()
{
    Document *document = m_tmpDocument;
    m_tmpDocument = nullptr;
    m_insideSkippedDocument = false;
    if (!document)
        return;
    DocumentVersion *latest = document->latestVersion();
    DocumentVersion *last = document->lastVersion();
    if (last && last != latest) {
        if (m_indexEntryRemover)
            m_indexEntryRemover(last);
        last->setIsIndexed(false);
        document->setMarkedByUserAsOld(0);
    }
    const QVariant searchable = document->isSearchable();
    if (last && last->isIndexed() && searchable.isValid() && !searchable.toBool()) {
        if (m_indexEntryRemover)
            m_indexEntryRemover(last);
        last->setIsIndexed(false);
    }
    document->setLastVersion(latest);
    if (latest && !latest->fileSize().isValid())
        latest->setFileSize(document->fileSize());
}

void OVMenuXMLParser::updateFolderRelationship()
{
    for (Folder *folder : std::as_const(m_folderDictionary)) {
        const QString parentID = folder->parentFolderID();
        if (!parentID.isEmpty())
            folder->setParentFolder(m_folderDictionary.value(parentID));
    }
}

void OVMenuXMLParser::updateNoticeFolders()
{
    Folder *root = m_folderDictionary.value(m_noticesFolderID);
    QSet<Folder *> tree;
    if (root) {
        root->setIsNoticesSubfolder(true);
        tree.insert(root);
        for (Folder *sub : root->allSubfoldersRec())
            tree.insert(sub);
    }
    for (Folder *folder : std::as_const(m_folderDictionary)) {
        folder->setIsNoticesSubfolder(tree.contains(folder));
        const QVariant flag = folder->noticesFolder();
        if (folder != root && flag.isValid() && flag.toBool())
            folder->setNoticesFolder(false);
    }
}

void OVMenuXMLParser::updateMemoFolders()
{
    Folder *root = m_folderDictionary.value(m_memoFolderID);
    QSet<Folder *> tree;
    if (root) {
        tree.insert(root);
        for (Folder *sub : root->allSubfoldersRec())
            tree.insert(sub);
    }
    const QString memoName = OVPreferences::sharedInstance()->memoFolderName();
    for (Folder *folder : std::as_const(m_folderDictionary))
        folder->setMemoFolder(tree.contains(folder) ? memoName : QString());
}

void OVMenuXMLParser::removeOldObjects()
{
    OVManagedObjectContext *context = importContext();
    reportProgress(OVLocalizedString("calculating versions to remove.."));
    const QSet<DocumentVersion *> keptVersions(m_versionArray.cbegin(), m_versionArray.cend());
    QList<DocumentVersion *> versions;
    for (OVManagedObject *object : context->fetchObjectsForEntityName(DocumentVersion::entityName())) {
        auto *version = static_cast<DocumentVersion *>(object);
        if (!keptVersions.contains(version))
            versions.append(version);
    }
    for (qsizetype i = 0; i < versions.size(); ++i) {
        reportProgress(OVLocalizedString("removing version %1 of %2").arg(i + 1).arg(versions.size()));
        if (m_indexEntryRemover)
            m_indexEntryRemover(versions.at(i));
        context->deleteObject(versions.at(i));
    }
    reportProgress(OVLocalizedString("calculating documents to remove.."));
    QSet<Document *> keptDocuments;
    for (Document *document : std::as_const(m_documentDictionary))
        keptDocuments.insert(document);
    QList<OVManagedObject *> documents;
    for (OVManagedObject *object : context->fetchObjectsForEntityName(Document::entityName()))
        if (!keptDocuments.contains(static_cast<Document *>(object)))
            documents.append(object);
    for (qsizetype i = 0; i < documents.size(); ++i) {
        reportProgress(OVLocalizedString("removing document %1 of %2").arg(i + 1).arg(documents.size()));
        context->deleteObject(documents.at(i));
    }
    reportProgress(OVLocalizedString("calculating folders to remove.."));
    QSet<Folder *> keptFolders;
    for (Folder *folder : std::as_const(m_folderDictionary))
        keptFolders.insert(folder);
    QList<OVManagedObject *> folders;
    for (OVManagedObject *object : context->fetchObjectsForEntityName(Folder::entityName()))
        if (!keptFolders.contains(static_cast<Folder *>(object)))
            folders.append(object);
    for (qsizetype i = 0; i < folders.size(); ++i) {
        reportProgress(OVLocalizedString("removing folder %1 of %2").arg(i + 1).arg(folders.size()));
        context->deleteObject(folders.at(i));
    }
    const QSet<DocumentCategory *> keptCategories(m_categoryArray.cbegin(), m_categoryArray.cend());
    for (OVManagedObject *object : context->fetchObjectsForEntityName(DocumentCategory::entityName()))
        if (!keptCategories.contains(static_cast<DocumentCategory *>(object)))
            context->deleteObject(object);
}

void OVMenuXMLParser::removePendingStateForDeletedVersions()
{
    const QSet<DocumentVersion *> listed(m_versionArray.cbegin(), m_versionArray.cend());
    for (OVManagedObject *object : importContext()->fetchObjectsForEntityName(DocumentVersion::entityName())) {
        auto *version = static_cast<DocumentVersion *>(object);
        const QVariant pending = version->confirmationPending();
        if (!listed.contains(version) && pending.isValid() && pending.toBool())
            version->setConfirmationPending(false);
    }
}

void OVMenuXMLParser::handOver(std::function<void()> deliver)
{
    quint64 parse = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_handOverLock);
        parse = m_parseNumber;
    }
    QPointer<OVMenuXMLParser> self(this);
    QMetaObject::invokeMethod(this, [self, parse, deliver = std::move(deliver)]() {
        if (!self)
            return;
        std::lock_guard<std::recursive_mutex> lock(self->m_handOverLock);
        if (!self->m_failedParses.contains(parse))
            deliver();
    }, Qt::QueuedConnection);
}

void OVMenuXMLParser::handOverFolder(Folder *folder)
{
    handOver([this, folder] { parsedFolder(folder); });
}

void OVMenuXMLParser::handOverDocument(Document *document)
{
    handOver([this, document] { parsedDocument(document); });
}

void OVMenuXMLParser::finalizeParsing()
{
    m_documentDictionary.clear();
    m_versionArray.clear();
    m_versionSet.clear();
    m_storedDocuments.clear();
    m_storedDocumentsRead = false;
    m_folderDictionary.clear();
    m_categoryArray.clear();
    m_tmpCategory = nullptr;
    m_tmpDocument = nullptr;
    m_tmpManagedObject = nullptr;
}

void OVMenuXMLParser::failParsing(const OVError &error, bool aborted)
{
    m_running = false;
    // Unsaved changes are dropped, and the objects this parse inserted are freed with them: its
    // folders and documents still on their way to the delegate stay where they are.
    quint64 parse = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_handOverLock);
        parse = m_parseNumber;
        m_failedParses.insert(parse);
    }
    if (OVManagedObjectContext *context = m_externalContext ? m_externalContext : m_importContext.get())
        context->rollback();
    finalizeParsing();
    QPointer<OVMenuXMLParser> self(this);
    QMetaObject::invokeMethod(this, [self, error, aborted, parse]() {
        if (!self)
            return;
        {
            // Every hand-over of the parse came before this: none is left, and the documents of
            // the batch not yet handed on go too.
            std::lock_guard<std::recursive_mutex> lock(self->m_handOverLock);
            self->m_failedParses.remove(parse);
        }
        self->discardParsedDocuments();
        OVXMLParserDelegate *delegate = self->delegate();
        self->setDelegate(nullptr);
        if (aborted)
            return;
        qWarning() << "menu XML: parsing failed:" << error.description();
        if (delegate)
            delegate->parserDidFailWithError(self, error);
        OVAlertPresenter::presentAlert(error.text().isEmpty() ? error.title() : error.text(), error.title());
    }, Qt::QueuedConnection);
}
