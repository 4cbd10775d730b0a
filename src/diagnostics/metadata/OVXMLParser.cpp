/*
 * Carries results from a parsing subclass to the delegate and keeps the timings. Documents gather
 * in m_parsedDocuments and leave in batches, while folders and versions pass straight through;
 * parseEnded() hands over what is left before it announces the end.
 */
#include "diagnostics/metadata/OVXMLParser.h"

#include "diagnostics/metadata/OVXMLParserDelegate.h"
#include "platform/foundation/OVError.h"
#include "platform/foundation/OVMainThread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

OVXMLParser::OVXMLParser(QObject *parent)
    : QObject(parent)
{
}

OVXMLParser::~OVXMLParser() = default;

double OVXMLParser::OVXMLParserNow()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

void OVXMLParser::startWithURL(const QUrl &url)
{
    m_startTimeReference = OVXMLParserNow();
    QPointer<OVXMLParser> self(this);
    // The guarded pointer skips the work if the parser is gone before the thread gets going; the
    // thread object frees itself once finished.
    QThread *thread = QThread::create([self, url]() {
        if (self)
            self->downloadAndParse(url);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void OVXMLParser::downloadAndParse(const QUrl &) {}

void OVXMLParser::downloadStarted()
{
    m_downloadStartTimeReference = OVXMLParserNow();
}

void OVXMLParser::downloadEnded()
{
    // Durations add up over several downloads: 2 s and then 3 s give 5 s. Each call needs its own
    // downloadStarted() before it.
    m_downloadDuration += OVXMLParserNow() - m_downloadStartTimeReference;
}

void OVXMLParser::parsedDocument(Document *document)
{
    m_parsedDocuments.append(document);
    // The eleventh document triggers the hand-over, so a batch holds 11. The list is cleared
    // before the delegate runs, so documents added during the call start a new batch.
    if (m_parsedDocuments.size() > documentBatchLimit) {
        const QList<Document *> batch = m_parsedDocuments;
        m_parsedDocuments.clear();
        if (m_delegate)
            m_delegate->parserDidParseDocuments(this, batch);
    }
}

void OVXMLParser::parsedFolder(Folder *folder)
{
    if (m_delegate)
        m_delegate->parserDidParseFolders(this, {folder});
}

void OVXMLParser::parsedVersion(DocumentVersion *version)
{
    if (m_delegate)
        m_delegate->parserDidParseVersion(this, version);
}

void OVXMLParser::addToParseDuration(double seconds)
{
    m_parseDuration += seconds;
}

void OVXMLParser::parseError(const OVError &error)
{
    if (m_delegate)
        m_delegate->parserDidFailWithError(this, error);
}

void OVXMLParser::reportProgress(const QString &text)
{
    if (!m_delegate)
        return;
    QPointer<OVXMLParser> self(this);
    // The call is queued even from the GUI thread, so the parser and its delegate are tested again
    // when it runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, text]() {
        if (self && self->m_delegate)
            self->m_delegate->parserReportsProgress(self, text);
    }, Qt::QueuedConnection);
}

void OVXMLParser::parseEnded()
{
    // After 25 documents, two batches of 11 have gone out and 3 remain for this call.
    const QList<Document *> rest = m_parsedDocuments;
    m_parsedDocuments.clear();
    if (m_delegate && !rest.isEmpty())
        m_delegate->parserDidParseDocuments(this, rest);
    if (m_delegate)
        m_delegate->parserDidEndParsingData(this);
    m_totalDuration = OVXMLParserNow() - m_startTimeReference;
}
