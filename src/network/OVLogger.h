#pragma once

#include "model/BriefingState.h"
#include "network/LogData.h"

#include <QDateTime>
#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <atomic>
#include <optional>

class Briefing;
class BriefingDefinition;
class Document;
class EReport;
class OVManagedObjectContext;

// The usage log of one logging run (a connection): what was downloaded, uploaded, reset, sent,
// received, deleted or changed state during a synchronisation, for the operator's server. Each
// event becomes one record; after every record the whole XML file of the run is written again
// (to a temporary sibling, then renamed), so the file on disk is always complete.
//
// The shared logger belongs to the synchronisation run (start, events, logEnd); events outside a
// run use a logger of their own. Events may come from any thread: appending and writing happen
// under the record list's lock.
class OVLogger
{
public:
    enum LogType {
        DocDownload = 0, DocUpload, eRepUpload, eRepDefDownload, DocReset, ApplicationInstall, OVErrorType,
        BriefingUpload, BriefingDownload, BriefingDefinitionDownload, BriefingState, BriefingSend,
        BriefingReceive, BriefingReset, BriefingDelete
    };

    OVLogger();
    static OVLogger *sharedLogger();

    // Begins a run: recording on, a new connection id and start time; records already held stay.
    void start();
    // Recording on, nothing else changed.
    void logStart();
    // Writes the file, drops the records, recording off, no connection id. Writes also when idle.
    void logEnd();
    // A sign-out: the records held and every usage log file not sent yet are the leaving user's,
    // and would go to the server under whoever signs in next. Drops them; recording off.
    void dropUnsentLogs();
    // A sign-out: the text log's files hold the leaving user's name, documents and paths. The
    // running file is closed and a new one begun at the same level; every earlier file goes.
    static void dropDiagnosticLogs();
    bool isStarted() const { return m_started.load(); }

    QString connectionID() const;
    void setConnectionID(const QString &connectionID);
    QString loggerStartTime() const;
    QString networkStatusString() const;
    void setNetworkStatusString(const QString &text);
    int logType() const { return m_logType.load(); }
    void setLogType(int type) { m_logType.store(type); }
    QString stringLogType() const { return stringForLogType(logType()); }
    static QString stringForLogType(int type);
    QList<LogData> lines() const;
    static const QStringList &propertyArray() { return LogData::propertyNames(); }

    // The file name of this run, fixed at its first write: "iPad#user#connection#device.log",
    // with the user and device made safe for a file name; a name an earlier run already wrote
    // gets a number after its connection id, so two runs in one second keep both files.
    QString logFileName() const;

    // Events. Times are written in the log time form; a missing start or end time of a document
    // or eForm definition is now.
    void logDocumentWithDisplayName(const QString &displayName, const QString &fileName, const QString &fileHash,
                                    const QString &fileID, const QString &revisionNumber, const QString &version,
                                    const QString &modifiedTimeString, const QString &statusMessage,
                                    const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime);
    void logDocumentReset(Document *document);
    void logEReportUpload(EReport *report, const QString &uploadFileName, const QString &localFilePath,
                          const QString &status);
    // Starts an idle logger first: the definition download happens outside the synchronisation too.
    void logEReportDownLoad(EReport *definition, const QString &statusMessage, const std::optional<QDateTime> &startTime,
                            const std::optional<QDateTime> &endTime);
    // One record per deployment item of the context, made on the context's queue.
    void logApplication(OVManagedObjectContext *context);
    void logBriefingUpload(Briefing *briefing, const QString &statusMessage, const std::optional<QDateTime> &startTime,
                           const std::optional<QDateTime> &endTime);
    void logBriefingDownload(Briefing *briefing, const QString &statusMessage, const std::optional<QDateTime> &startTime,
                             const std::optional<QDateTime> &endTime);
    void logBriefingDefinitionDownload(BriefingDefinition *definition, const QString &statusMessage,
                                       const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime);
    // The usage log holds the states as their stored texts ("0" to "7", empty for none).
    void logBriefing(Briefing *briefing, std::optional<::BriefingState> oldState, std::optional<::BriefingState> newState);
    void logBriefingSend(Briefing *briefing, const QString &statusMessage, const std::optional<QDateTime> &startTime,
                         const std::optional<QDateTime> &endTime);
    void logBriefingReceive(Briefing *briefing, const QString &statusMessage, const std::optional<QDateTime> &startTime,
                            const std::optional<QDateTime> &endTime);
    void logBriefingReset(Briefing *briefing);
    void logBriefingDelete(Briefing *briefing);

    // The XML of the current state and records, and the writer into the logs folder / a folder.
    QByteArray xmlData() const;
    void writeXMLFileFromLogData();
    void writeXMLFileFromLogDataWithPath(const QString &folderPath);

    static QString logTimeString(const QDateTime &time);
    static QString connectionIDString(const QDateTime &time);
    // A text usable as one part of a file name: anything but letters, digits, ".", "-", "_" and
    // "@" becomes "_".
    static QString safeFileNamePart(const QString &text);

private:
    LogData newRecord() const;
    // False when the run has ended meanwhile: the record is dropped.
    bool append(const LogData &record);
    // A new record of the type for a briefing package or definition: its id, hash and server path.
    LogData packageRecord(LogType type, const QString &ovID, const QString &packageHash, const QString &serverPath);
    void logBriefingEvent(LogType type, Briefing *briefing, const std::optional<QString> &statusMessage,
                          const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime,
                          bool withDevice);
    QString baseFileName(const QString &suffix) const;
    // Brings the written form of the records up to date: only records added since the last write
    // are serialised (all again when the signed-in user changed, whom every entry names).
    void serialiseNewEntries(const QString &signedInUser) const;

    std::atomic<bool> m_started{false};
    std::atomic<int> m_logType{DocDownload};
    mutable QRecursiveMutex m_mutex;
    QList<LogData> m_lines;
    QString m_connectionID;
    QString m_loggerStartTime;
    QString m_networkStatusString;
    QString m_fileName;
    // The records' LogEntry elements as the file holds them, for the first m_entriesCount records.
    mutable QByteArray m_entriesXML;
    mutable qsizetype m_entriesCount = 0;
    mutable QString m_entriesUser;
};
