/*
 * Collects usage records of a synchronisation run and keeps them as one XML file in the logs
 * folder. The log methods set the log type, fill a record from newRecord and hand it to append,
 * which stores it and rewrites the file at once. start gives the run its connection id and start
 * time; logEnd writes a last time and empties the logger. m_mutex guards the lines, the file name
 * and the cached entry text. Locked methods call each other, so it has to be a recursive mutex.
 */
#include "network/OVLogger.h"

#include "core/OVDeviceIdentifier.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/CoreDataHelper.h"
#include "model/DeploymentItem.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/EReport.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"
#include "platform/xml/OVXMLStreamWriter.h"
#include "preferences/OVLoggerProvider.h"
#include "preferences/OVPreferences.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>

namespace {

// A missing time becomes an empty text, which serialiseNewEntries leaves out, so the entry has no
// such element. The document and eReport download records put the current time there instead.
QString OVLoggerText(const std::optional<QDateTime> &time)
{
    return time ? OVLogger::logTimeString(*time) : QString();
}

}

OVLogger::OVLogger()
{
    // Room for 50 records without reallocating, not a limit.
    m_lines.reserve(50);
}

OVLogger *OVLogger::sharedLogger()
{
    return OVSharedInstance<OVLogger>::get([] { return new OVLogger; });
}

// For example, 14:03:09 in a zone two hours ahead of UTC ends as "12:03:09 +0000". An invalid time
// would leave just the zone text, so logEReportUpload and logApplication test isValid before they
// call this.
QString OVLogger::logTimeString(const QDateTime &time)
{
    // Always UTC, so the zone is always +0000.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// Digits alone, which pass safeFileNamePart unchanged. The resolution is one second: two runs
// started within the same second get the same id, and the file name's number tells them apart.
QString OVLogger::connectionIDString(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
}

// The type is the position in the list, so a new word has to go where its LogType value points: 4
// gives "DocReset" and 14 gives "BriefingDelete". A value outside 0 to 14 gives an empty text, not
// a failure.
QString OVLogger::stringForLogType(int type)
{
    static const QStringList words{
        QStringLiteral("DocDownload"), QStringLiteral("DocUpload"), QStringLiteral("eRepUpload"),
        QStringLiteral("eRepDefDownload"), QStringLiteral("DocReset"), QStringLiteral("ApplicationInstall"),
        QStringLiteral("OVError"), QStringLiteral("BriefingUpload"), QStringLiteral("BriefingDownload"),
        QStringLiteral("BriefingDefinitionDownload"), QStringLiteral("BriefingState"), QStringLiteral("BriefingSend"),
        QStringLiteral("BriefingReceive"), QStringLiteral("BriefingReset"), QStringLiteral("BriefingDelete")};
    return words.value(type);
}

// Also replaces "#", which separates the parts of a log file's name, and path separators: "a#b/c"
// becomes "a_b_c" and ".." becomes "__". Different texts can end up the same, so the result does
// not identify its source.
QString OVLogger::safeFileNamePart(const QString &text)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._@-]"));
    QString safe = text;
    safe.replace(unsafe, QStringLiteral("_"));
    // A part made only of dots would name a folder.
    if (!safe.isEmpty() && safe.count(QLatin1Char('.')) == safe.size())
        safe.fill(QLatin1Char('_'));
    return safe;
}

// Begins a new run without emptying m_lines; logEnd does that. The cleared file name makes the
// next write choose a name with the new connection id instead of replacing the previous run's
// file.
void OVLogger::start()
{
    logStart();
    const QDateTime now = OVClock::now();
    QMutexLocker locker(&m_mutex);
    m_connectionID = connectionIDString(now);
    m_loggerStartTime = logTimeString(now);
    m_fileName.clear();
}

// Opens the logger for records but leaves the connection id, start time and file name as they are;
// start is the call that renews them.
void OVLogger::logStart()
{
    m_started.store(true);
}

void OVLogger::logEnd()
{
    QMutexLocker locker(&m_mutex);
    // Has to come before the clearing below, because the file is built from the lines and the
    // connection id. This last write also sets the file's end time, and it happens for a run
    // without records too.
    writeXMLFileFromLogData();
    m_lines.clear();
    // The cached text has to go with the lines. After a run of one record, a count left at 1 would
    // match the next run's first record, and for the same user its file would carry the old entry.
    m_entriesXML.clear();
    m_entriesCount = 0;
    m_fileName.clear();
    // Cleared under the mutex that append holds while it tests the flag, so a record is either in
    // the file written above or refused.
    m_started.store(false);
    m_connectionID.clear();
}

void OVLogger::dropUnsentLogs()
{
    // Held until the files are gone, so that no other thread can append a record and write a new
    // file between the end of the run and the deletion. The name pattern takes the logs of every
    // user, not just the signed-in one.
    QMutexLocker locker(&m_mutex);
    // Ended as every run ends; the file it writes goes with the others.
    logEnd();
    // The files' names begin as baseFileName() makes them; a temporary sibling of one goes too.
    QDir folder(OVPathUtilities::orvantaLogsFolderPath());
    for (const QString &name : folder.entryList({QStringLiteral("iPad#*")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

void OVLogger::dropDiagnosticLogs()
{
    OVLoggerProvider *provider = OVLoggerProvider::shared();
    // What is still buffered reaches the old file before it goes.
    OVLog::flush();
    if (provider->currentLogLevel() != 0)
        provider->configureLoggerWithLogLevel(provider->currentLogLevel());
    // Asked for after the reconfiguring call, so that the file spared below is the one in use now.
    // Both paths are made absolute for the comparison, since two spellings of one file would
    // otherwise differ and the running log would be removed.
    const QString running = provider->currentLogFilePath();
    for (const QString &path : OVLoggerProvider::sortedLogFilePaths()) {
        if (QFileInfo(path).absoluteFilePath() != QFileInfo(running).absoluteFilePath())
            QFile::remove(path);
    }
}

QString OVLogger::connectionID() const
{
    QMutexLocker locker(&m_mutex);
    return m_connectionID;
}

void OVLogger::setConnectionID(const QString &connectionID)
{
    QMutexLocker locker(&m_mutex);
    m_connectionID = connectionID;
}

QString OVLogger::loggerStartTime() const
{
    QMutexLocker locker(&m_mutex);
    return m_loggerStartTime;
}

QString OVLogger::networkStatusString() const
{
    QMutexLocker locker(&m_mutex);
    return m_networkStatusString;
}

// The text becomes the connectionType attribute of the file. start and logEnd leave it alone, so
// it holds until it is set again.
void OVLogger::setNetworkStatusString(const QString &text)
{
    QMutexLocker locker(&m_mutex);
    m_networkStatusString = text;
}

// A copy taken under the lock: later records do not show up in it, and the caller can walk it
// without locking.
QList<LogData> OVLogger::lines() const
{
    QMutexLocker locker(&m_mutex);
    return m_lines;
}

// The type is read from the logger, not passed in, so setLogType has to be called first. The
// connection id is copied now, which is why logEReportDownLoad starts a missing run before it asks
// for a record.
LogData OVLogger::newRecord() const
{
    LogData record;
    record.setValue(LogData::logTypeString, stringLogType());
    record.setValue(LogData::connectionID, connectionID());
    return record;
}

// Returns false when no run is open, which logApplication uses to stop its loop. Writing after
// each record means that the file on disk already holds the earlier ones if the program ends
// without logEnd.
bool OVLogger::append(const LogData &record)
{
    QMutexLocker locker(&m_mutex);
    // A record that arrives after logEnd (the application records are made on another queue)
    // belongs to no run: it would rewrite a file that may be uploading.
    if (!m_started.load())
        return false;
    m_lines.append(record);
    writeXMLFileFromLogData();
    return true;
}

// With user "u 1", connection id "123", suffix "-2" and device "D1" the name is
// "iPad#u_1#123-2#D1". It reads m_connectionID without locking, so callers have to hold m_mutex,
// as logFileName and writeXMLFileFromLogDataWithPath do. The suffix goes in unchanged and must
// itself suit a file name.
QString OVLogger::baseFileName(const QString &suffix) const
{
    const QString user = OVSessionCredentials::current()->user();
    return QStringLiteral("iPad#%1#%2#%3")
        .arg(safeFileNamePart(user.isEmpty() ? QStringLiteral("NO-USER") : user),
             safeFileNamePart(m_connectionID) + suffix,
             safeFileNamePart(OVPreferences::sharedInstance()->deviceId()));
}

// Before the first write this is the name that will be tried first. The file may still get a
// numbered name if that one is taken, so the answer is settled only once something has been
// written.
QString OVLogger::logFileName() const
{
    QMutexLocker locker(&m_mutex);
    return m_fileName.isEmpty() ? baseFileName(QString()) + QStringLiteral(".log") : m_fileName;
}

// Without records the small document is serialised whole. With records the result is joined from
// three pieces: a head with the declaration and the two opening tags, the cached entries, and a
// tail with the two closing tags. Though const, it brings the entry cache up to date on the way.
QByteArray OVLogger::xmlData() const
{
    QMutexLocker locker(&m_mutex);
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVXMLElement root = OVXMLElement::elementWithName(QStringLiteral("Orvanta"));
    OVXMLElement synchronization = root.addChildElementWithName(QStringLiteral("Synchronization"));
    const auto attribute = [&synchronization](const char *name, const QString &value) {
        synchronization.setAttribute(QString::fromLatin1(name), value.isNull() ? QString(QLatin1String("")) : value);
    };
    attribute("userName", OVSessionCredentials::current()->user());
    attribute("connectionID", m_connectionID);
    attribute("deviceName", preferences->deviceName());
    attribute("deviceUDID", preferences->deviceId());
    attribute("osVersion", QSysInfo::productVersion());
    attribute("deviceToken", preferences->deviceToken());
    // Written without separators: "0A:1B" becomes "0A1B".
    attribute("macAddress", OVDeviceIdentifier::MACAddress().remove(QLatin1Char(':')));
    attribute("connectionType", m_networkStatusString);
    attribute("isTesting", preferences->stringForIsTesting());
    attribute("startTime", m_loggerStartTime);
    // The time of this write, so it moves on with every rewrite until logEnd's write fixes it.
    attribute("endTime", logTimeString(OVClock::now()));
    const OVXMLDocument document(root);
    if (m_lines.isEmpty())
        return document.XMLData();

    // The file is written again after every record: the entries written before are kept as text,
    // so that a long run does not rebuild and serialise every earlier record each time.
    serialiseNewEntries(OVSessionCredentials::current()->user());
    QByteArray head;
    {
        QBuffer buffer(&head);
        buffer.open(QIODevice::WriteOnly);
        OVXMLStreamWriter writer(&buffer);
        writer.writeDeclaration();
        writer.writeStartElement(root);
        writer.writeStartElement(synchronization);
        writer.finish();
    }
    QByteArray tail;
    {
        QBuffer buffer(&tail);
        buffer.open(QIODevice::WriteOnly);
        OVXMLStreamWriter writer(&buffer);
        writer.writeEndElement(synchronization);
        writer.writeEndElement(root);
        writer.finish();
    }
    QByteArray data;
    // Reserves the full size, so that the three appends copy the long entry text once and do not
    // reallocate.
    data.reserve(head.size() + m_entriesXML.size() + tail.size());
    return data.append(head).append(m_entriesXML).append(tail);
}

// Keeps one rule: m_entriesXML holds the text of the first m_entriesCount records. With 3 cached
// and 5 in m_lines, just the records at 3 and 4 are built and appended. The caller has to hold
// m_mutex, as xmlData does.
void OVLogger::serialiseNewEntries(const QString &signedInUser) const
{
    // The user's name is part of the cached text, so another user makes all of it stale. A count
    // above the number of lines means that the lines were replaced. Either way everything is
    // written anew from record 0.
    if (signedInUser != m_entriesUser || m_entriesCount > m_lines.size()) {
        m_entriesXML.clear();
        m_entriesCount = 0;
        m_entriesUser = signedInUser;
    }
    if (m_entriesCount == m_lines.size())
        return;
    // The new entries are made under an element of a document like the file's, so that they are
    // written as the whole file's serialiser writes them.
    OVXMLElement synchronization = OVXMLElement::elementWithName(QStringLiteral("Synchronization"));
    const OVXMLDocument document(synchronization);
    const QStringList &names = LogData::propertyNames();
    for (qsizetype n = m_entriesCount; n < m_lines.size(); ++n) {
        const LogData &record = m_lines.at(n);
        OVXMLElement entry = synchronization.addChildElementWithName(QStringLiteral("LogEntry"));
        entry.setAttribute(QStringLiteral("type"), record.value(LogData::logTypeString));
        // Each property's number is also its place in propertyNames, so the names must follow the
        // order of the Property values and there must be one for each.
        for (int i = 0; i < LogData::PropertyCount; ++i) {
            // Tested before the user name is replaced below, so a record without a user name stays
            // without one.
            QString value = record.value(static_cast<LogData::Property>(i));
            if (value.isEmpty())
                continue;
            // The file names the signed-in user, whatever the event said.
            if (i == LogData::userName)
                value = signedInUser;
            entry.addChild(OVXMLElement::elementWithName(names.at(i), value));
        }
    }
    QBuffer buffer(&m_entriesXML);
    // Append mode keeps the entries already in the buffer; plain WriteOnly would empty it first.
    buffer.open(QIODevice::Append);
    OVXMLStreamWriter writer(&buffer);
    // Writes the entries without the Synchronization element around them: its tags come from the
    // head and tail in xmlData and would otherwise appear twice.
    writer.writeAndReleaseChildren(synchronization);
    writer.finish();
    m_entriesCount = m_lines.size();
}

void OVLogger::writeXMLFileFromLogData()
{
    writeXMLFileFromLogDataWithPath(OVPathUtilities::orvantaLogsFolderPath());
}

// The name is chosen at the first write and kept until start or logEnd clears it, so later writes
// replace the same file. If the plain name exists the loop tries "-2", then "-3":
// "iPad#u#123#D1.log" is followed by "iPad#u#123-2#D1.log".
void OVLogger::writeXMLFileFromLogDataWithPath(const QString &folderPath)
{
    QMutexLocker locker(&m_mutex);
    if (m_fileName.isEmpty()) {
        // A file of this name from an earlier run (same user, device and second) is not ours.
        // The number goes with the connection id, so the name keeps its four parts.
        QString name = baseFileName(QString()) + QStringLiteral(".log");
        for (int n = 2; QFileInfo::exists(QDir(folderPath).filePath(name)); ++n)
            name = baseFileName(QStringLiteral("-%1").arg(n)) + QStringLiteral(".log");
        m_fileName = name;
    }
    const QByteArray data = xmlData();
    QDir().mkpath(folderPath);
    // QSaveFile writes to a temporary file and takes the real name at commit. If opening, writing
    // or committing fails, the previous file stays whole; the records remain in m_lines, so the
    // next append tries again with all of them.
    QSaveFile file(QDir(folderPath).filePath(m_fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        OVLog::error(QStringLiteral("Usage log could not be written: %1").arg(file.errorString()));
}

void OVLogger::logDocumentWithDisplayName(const QString &displayName, const QString &fileName, const QString &fileHash,
                                          const QString &fileID, const QString &revisionNumber, const QString &version,
                                          const QString &modifiedTimeString, const QString &statusMessage,
                                          const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime)
{
    setLogType(DocDownload);
    if (!isStarted())
        return;
    LogData record = newRecord();
    record.setValue(LogData::documentDisplayName, displayName);
    record.setValue(LogData::fileName, fileName);
    record.setValue(LogData::fileHash, fileHash);
    record.setValue(LogData::fileItemID, fileID);
    record.setValue(LogData::documentRevision, revisionNumber);
    record.setValue(LogData::docVersion, version);
    record.setValue(LogData::modified, modifiedTimeString);
    record.setValue(LogData::status, statusMessage);
    // A missing start or end becomes the current time, so these two elements are there for every
    // document record.
    record.setValue(LogData::startTime, logTimeString(startTime.value_or(OVClock::now())));
    record.setValue(LogData::endTime, logTimeString(endTime.value_or(OVClock::now())));
    append(record);
}

void OVLogger::logDocumentReset(Document *document)
{
    setLogType(DocReset);
    if (!isStarted() || !document)
        return;
    LogData record = newRecord();
    // A document without a last version is still logged, with its id, display name and time but no
    // version details.
    if (DocumentVersion *last = document->lastVersion()) {
        record.setValue(LogData::fileName, last->fileName());
        record.setValue(LogData::fileHash, last->fileHash());
        record.setValue(LogData::docVersion, last->version());
        record.setValue(LogData::documentRevision, last->revisionNumber());
        record.setValue(LogData::modified, last->modified());
    }
    record.setValue(LogData::fileItemID, document->fileID());
    record.setValue(LogData::documentDisplayName, document->displayName());
    record.setValue(LogData::timeStamp, logTimeString(OVClock::now()));
    append(record);
}

void OVLogger::logEReportUpload(EReport *report, const QString &uploadFileName, const QString &localFilePath,
                                const QString &status)
{
    setLogType(eRepUpload);
    if (!isStarted() || !report)
        return;
    LogData record = newRecord();
    record.setValue(LogData::fileHash, report->fileHash());
    record.setValue(LogData::fileName, uploadFileName);
    record.setValue(LogData::filePath, localFilePath);
    record.setValue(LogData::status, status);
    // The submission date serves as the start time. No end time is set, so the entry has none.
    if (report->submittedDate().isValid())
        record.setValue(LogData::startTime, logTimeString(report->submittedDate()));
    append(record);
}

void OVLogger::logEReportDownLoad(EReport *definition, const QString &statusMessage,
                                  const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime)
{
    setLogType(eRepDefDownload);
    // Unlike the other log methods, this one opens a run when none is open. It does so before the
    // null test, so a call without a definition still starts one.
    if (!isStarted())
        start();
    if (!definition)
        return;
    LogData record = newRecord();
    record.setValue(LogData::fileItemID, definition->guid());
    record.setValue(LogData::fileHash, definition->fileHash());
    record.setValue(LogData::fileName, definition->displayName());
    record.setValue(LogData::filePath, definition->serverPath());
    record.setValue(LogData::status, statusMessage);
    record.setValue(LogData::startTime, logTimeString(startTime.value_or(OVClock::now())));
    record.setValue(LogData::endTime, logTimeString(endTime.value_or(OVClock::now())));
    append(record);
}

void OVLogger::logApplication(OVManagedObjectContext *context)
{
    if (!context)
        return;
    // The records are made on the context's queue, since the items belong to it. The block holds
    // this and context as plain pointers, so both have to live until it has run.
    context->performBlock([this, context] {
        const QList<OVManagedObject *> items =
            CoreDataHelper::searchObjectsForEntity(DeploymentItem::entityName(), OVPredicate(), QString(), true, context);
        // Set inside the block, next to the records that use it, and not when the block is queued:
        // other log methods may set another type in between.
        setLogType(ApplicationInstall);
        if (!isStarted())
            return;
        for (OVManagedObject *object : items) {
            // The cast relies on the search above asking for DeploymentItem's entity and nothing
            // else.
            auto *item = static_cast<DeploymentItem *>(object);
            LogData record = newRecord();
            if (item->installDate().isValid())
                record.setValue(LogData::installDate, logTimeString(item->installDate()));
            if (item->installed().isValid())
                record.setValue(LogData::installed, item->installed().toString());
            record.setValue(LogData::bundleVersion, item->bundleVersion());
            record.setValue(LogData::iconFile, item->iconFile());
            record.setValue(LogData::updateName, item->updateName());
            record.setValue(LogData::iPadAppID, item->iPadAppID());
            record.setValue(LogData::iPadAppTitle, item->iPadAppTitle());
            record.setValue(LogData::iPadAppType, item->iPadAppType());
            record.setValue(LogData::revisionNo, item->revisionNo());
            record.setValue(LogData::section, item->section());
            record.setValue(LogData::updateRuntime, item->updateRuntime());
            record.setValue(LogData::appEntryID, item->appEntryID());
            record.setValue(LogData::status, item->state());
            // The run ended while the items were being logged. The remaining ones would be refused
            // as well, so the loop stops.
            if (!append(record))
                return;
        }
    });
}

// Shared start of the briefing and definition records. It sets the type before newRecord reads it
// and does not test for an open run; the callers do that, and append tests again under the lock.
LogData OVLogger::packageRecord(LogType type, const QString &ovID, const QString &packageHash, const QString &serverPath)
{
    setLogType(type);
    LogData record = newRecord();
    record.setValue(LogData::ovID, ovID);
    record.setValue(LogData::fileHash, packageHash);
    record.setValue(LogData::filePath, serverPath);
    return record;
}

// Common body of the upload, download, send and receive records. withDevice is true for send and
// receive, which also name the briefing's origin as the device. A missing time is left out and not
// replaced by the current one.
void OVLogger::logBriefingEvent(LogType type, Briefing *briefing, const std::optional<QString> &statusMessage,
                                const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime,
                                bool withDevice)
{
    if (!isStarted() || !briefing)
        return;
    LogData record = packageRecord(type, briefing->ovID(), briefing->packageHash(), briefing->serverPath());
    if (statusMessage)
        record.setValue(LogData::status, *statusMessage);
    record.setValue(LogData::startTime, OVLoggerText(startTime));
    record.setValue(LogData::endTime, OVLoggerText(endTime));
    if (withDevice)
        record.setValue(LogData::device, briefing->origin_());
    append(record);
}

void OVLogger::logBriefingUpload(Briefing *briefing, const QString &statusMessage,
                                 const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime)
{
    logBriefingEvent(BriefingUpload, briefing, statusMessage, startTime, endTime, false);
}

void OVLogger::logBriefingDownload(Briefing *briefing, const QString &statusMessage,
                                   const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime)
{
    logBriefingEvent(BriefingDownload, briefing, statusMessage, startTime, endTime, false);
}

void OVLogger::logBriefingDefinitionDownload(BriefingDefinition *definition, const QString &statusMessage,
                                             const std::optional<QDateTime> &startTime,
                                             const std::optional<QDateTime> &endTime)
{
    if (!isStarted() || !definition)
        return;
    LogData record = packageRecord(BriefingDefinitionDownload, definition->ovID(), definition->packageHash(),
                                   definition->serverPath());
    record.setValue(LogData::status, statusMessage);
    record.setValue(LogData::startTime, OVLoggerText(startTime));
    record.setValue(LogData::endTime, OVLoggerText(endTime));
    append(record);
}

void OVLogger::logBriefing(Briefing *briefing, std::optional<::BriefingState> oldState, std::optional<::BriefingState> newState)
{
    if (!isStarted() || !briefing)
        return;
    // Here BriefingState is the log type; the parameters write ::BriefingState to reach the state
    // type of the same name outside the class.
    LogData record = packageRecord(BriefingState, briefing->ovID(), briefing->packageHash(), briefing->serverPath());
    record.setValue(LogData::stateOld, briefingStateText(oldState));
    record.setValue(LogData::stateNew, briefingStateText(newState));
    // A state change is a moment, so it carries a time stamp in place of start and end times, as
    // the reset and delete records do.
    record.setValue(LogData::timeStamp, logTimeString(OVClock::now()));
    append(record);
}

void OVLogger::logBriefingSend(Briefing *briefing, const QString &statusMessage,
                               const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime)
{
    logBriefingEvent(BriefingSend, briefing, statusMessage, startTime, endTime, true);
}

void OVLogger::logBriefingReceive(Briefing *briefing, const QString &statusMessage,
                                  const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime)
{
    logBriefingEvent(BriefingReceive, briefing, statusMessage, startTime, endTime, true);
}

void OVLogger::logBriefingReset(Briefing *briefing)
{
    if (!isStarted() || !briefing)
        return;
    LogData record = packageRecord(BriefingReset, briefing->ovID(), briefing->packageHash(), briefing->serverPath());
    record.setValue(LogData::timeStamp, logTimeString(OVClock::now()));
    append(record);
}

// Reads the id, hash and path from the briefing itself, so it has to be called while the object
// still exists.
void OVLogger::logBriefingDelete(Briefing *briefing)
{
    if (!isStarted() || !briefing)
        return;
    LogData record = packageRecord(BriefingDelete, briefing->ovID(), briefing->packageHash(), briefing->serverPath());
    record.setValue(LogData::timeStamp, logTimeString(OVClock::now()));
    append(record);
}
