#pragma once

#include <QList>
#include <QString>

class OVXMLParser;
class OVError;
class Folder;
class Document;
class DocumentVersion;

// What a metadata parser tells its user. Every operation is optional (the defaults do nothing)
// and is called on the GUI thread.
class OVXMLParserDelegate
{
public:
    virtual ~OVXMLParserDelegate() = default;
    // Each parsed folder, at once, as a list of one.
    virtual void parserDidParseFolders(OVXMLParser *, const QList<Folder *> &) {}
    // A full batch of parsed documents, and the rest at the end.
    virtual void parserDidParseDocuments(OVXMLParser *, const QList<Document *> &) {}
    virtual void parserDidParseVersion(OVXMLParser *, DocumentVersion *) {}
    virtual void parserReportsProgress(OVXMLParser *, const QString &) {}
    virtual void parserDidFailWithError(OVXMLParser *, const OVError &) {}
    virtual void parserDidEndParsingData(OVXMLParser *) {}
};
