#pragma once

#include "documentation/search/OVCreateIndexOperation.h"

#include <QStringList>
#include <optional>

class DocumentVersion;

// The index file of an HTML-zip documentation version: the archive is prepared in the version's
// working folder (the one the viewer uses; expanded unless that already holds files, with its
// table of contents), and the text nodes of every HTML file the table of contents names are
// written, each file's nodes joined with one space, each file once. A file that can't be read or
// parsed adds nothing. The cancellation is read between files and
// between the text nodes of one file.
class OVCreateHTMLZipIndexOperation : public OVCreateIndexOperation
{
    Q_OBJECT
public:
    explicit OVCreateHTMLZipIndexOperation(DocumentVersion *version);
    DocumentVersion *version() const { return m_version; }

    // The joined text of one HTML file; empty when it can't be read; nullopt when cancelled.
    std::optional<QString> contentFromFile(const QString &path);

protected:
    QString tempSuffix() const override { return QStringLiteral("_"); }
    Extraction createIndex(QFile &file, OVError *error) override;

private:
    DocumentVersion *m_version = nullptr;
};
