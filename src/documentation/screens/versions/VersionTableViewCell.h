#pragma once

#include "ui/OVTableViewCell.h"

#include <QHash>

class DocumentVersion;
class QLabel;

// One version on its document's versions screen: info text, modified, downloaded, confirmed and
// expiry lines, revision, validity, and the exportable, size, indexed and searchable values. A
// version not on the device is drawn at half opacity (its expiry line excepted). Every version
// given sets every line, so a reused row shows nothing of the version before. Main thread.
class VersionTableViewCell : public OVTableViewCell
{
    Q_OBJECT
public:
    explicit VersionTableViewCell(const QString &reuseIdentifier = QStringLiteral("VersionTableViewCell"), QWidget *parent = nullptr);

    DocumentVersion *version() const { return m_version; }
    void setVersion(DocumentVersion *version);
    OVManagedObject *cellEntityObject() const override;

    // The line of a value ("modified", "downloaded", "confirmed", "expiration", "revision",
    // "validity", "exportable", "size", "indexed", "searchable"), its text and whether it shows.
    QString textOf(const QString &line) const;
    bool isLineShown(const QString &line) const;
    qreal opacityOf(const QString &line) const;
    QLabel *versionInfoTextView() const { return m_infoText; }

private:
    QWidget *addLine(const QString &line, const QString &prompt);
    void setLine(const QString &line, const QString &text, bool shown);

    DocumentVersion *m_version = nullptr;
    QLabel *m_infoText = nullptr;
    QHash<QString, QWidget *> m_lines;
    QHash<QString, QLabel *> m_values;
};
