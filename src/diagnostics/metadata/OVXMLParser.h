#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class OVXMLParserDelegate;
class OVError;
class Folder;
class Document;
class DocumentVersion;

// Base of the streaming parsers of first-generation metadata files: the delegate link, batching
// of parsed documents and the download and parse timing. The subclass parses on a worker and
// hands folders, documents, errors and the end over with the calls below on the GUI thread;
// reportProgress may be called from any thread. Batches and durations are GUI-thread state.
class OVXMLParser : public QObject
{
    Q_OBJECT
public:
    // A batch is handed over once it holds more than this many documents.
    static constexpr int documentBatchLimit = 10;

    explicit OVXMLParser(QObject *parent = nullptr);
    ~OVXMLParser() override;

    static QString parserName() { return QStringLiteral("Base Class"); }

    OVXMLParserDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVXMLParserDelegate *delegate) { m_delegate = delegate; }

    // Records the start and runs downloadAndParse on a thread of its own.
    void startWithURL(const QUrl &url);
    virtual void downloadAndParse(const QUrl &url);

    void downloadStarted();
    virtual void downloadEnded();

    void parsedDocument(Document *document);
    void parsedFolder(Folder *folder);
    void parsedVersion(DocumentVersion *version);
    void addToParseDuration(double seconds);
    void parseError(const OVError &error);
    void reportProgress(const QString &text);
    void parseEnded();

    const QList<Document *> &parsedDocuments() const { return m_parsedDocuments; }
    double parseDuration() const { return m_parseDuration; }
    double downloadDuration() const { return m_downloadDuration; }
    double totalDuration() const { return m_totalDuration; }

protected:
    static double OVXMLParserNow();
    // Forgets the documents gathered for the next batch (those of a parse that failed).
    void discardParsedDocuments() { m_parsedDocuments.clear(); }

private:
    OVXMLParserDelegate *m_delegate = nullptr;
    QList<Document *> m_parsedDocuments;
    double m_startTimeReference = 0;
    double m_downloadStartTimeReference = 0;
    double m_parseDuration = 0;
    double m_downloadDuration = 0;
    double m_totalDuration = 0;
};
