#pragma once

#include "news/OVStatusMessage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

class OVError;
class OVXMLDocument;

// What is new on the server: one count per module, the check interval and log request the
// server asks for, the lowest app version it accepts and its status messages. The latest record
// is kept in the preferences in its keyed-archive form.
class OVServerStatus
{
public:
    qint64 newContentLibrary() const { return m_newContentLibrary; }
    void setNewContentLibrary(qint64 value) { m_newContentLibrary = value; }
    qint64 newContentEForms() const { return m_newContentEForms; }
    void setNewContentEForms(qint64 value) { m_newContentEForms = value; }
    qint64 newContentAppStore() const { return m_newContentAppStore; }
    void setNewContentAppStore(qint64 value) { m_newContentAppStore = value; }
    qint64 newContentWebLinks() const { return m_newContentWebLinks; }
    void setNewContentWebLinks(qint64 value) { m_newContentWebLinks = value; }
    qint64 newContentNewsTicker() const { return m_newContentNewsTicker; }
    void setNewContentNewsTicker(qint64 value) { m_newContentNewsTicker = value; }
    qint64 newContentBriefing() const { return m_newContentBriefing; }
    void setNewContentBriefing(qint64 value) { m_newContentBriefing = value; }
    qint64 newContentEnvironment() const { return m_newContentEnvironment; }
    void setNewContentEnvironment(qint64 value) { m_newContentEnvironment = value; }
    qint64 newContentNotices() const { return m_newContentNotices; }
    void setNewContentNotices(qint64 value) { m_newContentNotices = value; }
    qint64 newContentCrewMemo() const { return m_newContentCrewMemo; }
    void setNewContentCrewMemo(qint64 value) { m_newContentCrewMemo = value; }
    qint64 newContentStatusMessages() const { return m_newContentStatusMessages; }
    void setNewContentStatusMessages(qint64 value) { m_newContentStatusMessages = value; }
    qint64 checkStatusIntervalMinutes() const { return m_checkStatusIntervalMinutes; }
    void setCheckStatusIntervalMinutes(qint64 value) { m_checkStatusIntervalMinutes = value; }
    qint64 uploadLogs() const { return m_uploadLogs; }
    void setUploadLogs(qint64 value) { m_uploadLogs = value; }
    // A null text means no minimum version.
    QString minAppVersion() const { return m_minAppVersion; }
    void setMinAppVersion(const QString &value) { m_minAppVersion = value; }
    QList<OVStatusMessage> statusMessages() const { return m_statusMessages; }
    void setStatusMessages(const QList<OVStatusMessage> &value) { m_statusMessages = value; }
    QDateTime timeStamp() const { return m_timeStamp; }
    void setTimeStamp(const QDateTime &value) { m_timeStamp = value; }

    // Fills the record from the first-generation status document: the counts of "//Status/*"
    // ("Count" attributes), the first "MinAppVersion-iOS" and every "Message". The time stamp is
    // left to the caller.
    void configureWithXmlDocument(const OVXMLDocument &document);
    // A record from a status answer; none with an error when the answer is no XML or holds no
    // "Status" element, so that a page that is not a status document never replaces a record.
    static std::optional<OVServerStatus> fromStatusDocument(const QByteArray &data, OVError *error = nullptr);

    // Whether the server announces anything new: a module count above 0, else the environment
    // count while the environment is not synchronised automatically, else any status message,
    // else the count of new status messages. A required app update is not new content.
    bool isNewContentAvailable() const;

    // The interval and the time stamp take no part in equality.
    bool isEqual(const OVServerStatus &other) const;
    bool isEqualWithoutEnvironment(const OVServerStatus &other) const;
    bool operator==(const OVServerStatus &other) const { return isEqual(other); }

    // The keyed-archive form: "$class" "OVServerStatus", the integer keys and the object keys
    // "minAppVersion", "statusMessages" and "timeStamp".
    QVariantMap encodeWithCoder() const;
    // Secure decoding: only this class, text, dates, lists and status messages are accepted.
    static std::optional<OVServerStatus> initWithCoder(const QVariantMap &archive, OVError *error = nullptr);

private:
    friend struct OVServerStatusFields;
    qint64 m_newContentLibrary = 0;
    qint64 m_newContentEForms = 0;
    qint64 m_newContentAppStore = 0;
    qint64 m_newContentWebLinks = 0;
    qint64 m_newContentNewsTicker = 0;
    qint64 m_newContentBriefing = 0;
    qint64 m_newContentEnvironment = 0;
    qint64 m_newContentNotices = 0;
    qint64 m_newContentCrewMemo = 0;
    qint64 m_newContentStatusMessages = 0;
    qint64 m_checkStatusIntervalMinutes = 0;
    qint64 m_uploadLogs = 0;
    QString m_minAppVersion;
    QList<OVStatusMessage> m_statusMessages;
    QDateTime m_timeStamp;
};
