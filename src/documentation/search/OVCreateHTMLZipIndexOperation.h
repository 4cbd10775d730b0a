#pragma once

#include "documentation/search/OVCreateIndexOperation.h"

#include <QStringList>
#include <optional>

class DocumentVersion;

// The index file of an HTML-zip documentation version: the text nodes of every HTML file the
// document's table of contents names are written, each file's nodes joined with one space, each
// file once. The pages come from the version's working folder when the viewer expanded the zip
// there, else straight from the zip in memory: indexing writes no expanded copy. A file that
// can't be read or parsed adds nothing. The cancellation is read between files and between the
// text nodes of one file.
class OVCreateHTMLZipIndexOperation : public OVCreateIndexOperation
{
    Q_OBJECT
public:
    explicit OVCreateHTMLZipIndexOperation(DocumentVersion *version);
    DocumentVersion *version() const { return m_version; }

    // The joined text of one HTML file; empty when it can't be read; nullopt when cancelled.
    std::optional<QString> contentFromFile(const QString &path);
    // The same for the bytes of a file; a page the attribute budget refuses adds nothing and is
    // named in the log.
    std::optional<QString> contentFromData(const QByteArray &data, const QString &name = QString());

protected:
    QString tempSuffix() const override { return QStringLiteral("_"); }
    Extraction createIndex(QFile &file, OVError *error) override;

private:
    DocumentVersion *m_version = nullptr;
};
