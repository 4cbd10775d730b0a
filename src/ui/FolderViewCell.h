#pragma once

#include "ui/OVFolderHandle.h"
#include "ui/OVFolderInfoCounter.h"
#include "ui/OVTableCell.h"

class OVActivityIndicator;
class OVFolder;
class QLabel;

// The row of one folder in the documentation's folder browser and the transfer area's folder
// list: folder icon, name, and the counts of documents, subfolders and documents awaiting a
// confirmation over the whole subtree (the last in the theme's "errorColor" while one of them is
// overdue), with a spinning indicator while counting. Every folder it is given and every
// notification of its structure name recounts, off the GUI thread; a count that comes back after
// the row was given another folder is dropped, so a reused row shows only its own folder's counts.
// The folder is not owned: a transfer node freed by a re-read is let go (OVFolderHandle). GUI
// thread.
class FolderViewCell : public OVTableCell
{
    Q_OBJECT
public:
    explicit FolderViewCell(const QString &reuseIdentifier = QStringLiteral("FolderViewCell"), QWidget *parent = nullptr);
    ~FolderViewCell() override;

    // None once a folder the row was given was freed (see OVFolderHandle).
    OVFolder *folder() const { return m_folder.get(); }
    void setFolder(OVFolder *folder);
    QString notificationName() const { return m_notificationName; }
    // Only the first name is taken ("DocumentStructureDidChange", "TransferDocumentStructureDidChange").
    void setNotificationName(const QString &name);

    QLabel *iconImage() const { return m_iconImage; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *numberOfDocumentsLabel() const { return m_numberOfDocumentsLabel; }
    QLabel *numberOfSubfoldersLabel() const { return m_numberOfSubfoldersLabel; }
    QLabel *numberOfConfirmationsLabel() const { return m_numberOfConfirmationsLabel; }
    QLabel *documentsImageView() const { return m_documentsImageView; }
    QLabel *subfolderImageView() const { return m_subfolderImageView; }
    QLabel *confirmationsImageView() const { return m_confirmationsImageView; }
    OVActivityIndicator *infoActivityIndicator() const { return m_infoActivityIndicator; }
    qint64 numberOfDocuments() const { return m_numberOfDocuments; }
    qint64 numberOfFolders() const { return m_numberOfFolders; }
    qint64 numberOfConfirmations() const { return m_numberOfConfirmations; }
    qint64 numberOfConfirmByDate() const { return m_numberOfConfirmByDate; }
    bool isCounting() const;
    // The folder icon's tint, set by the list.
    void setIconTint(const QColor &tint);

    void updateFolderInfo();
    void updateFolderInfoWithFolders(qint64 folders, qint64 documents, qint64 confirmations, qint64 confirmByDate);
    void handleDocumentStructureChanged(const QString &notificationName);
    void updateColorScheme();
    void setSelected(bool selected, bool animated) override;

Q_SIGNALS:
    // A recount has been shown.
    void folderInfoUpdated();

private:
    void applyCounts(const QList<qint64> &counts);

    OVFolderHandle m_folder;
    QLabel *m_iconImage = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_numberOfDocumentsLabel = nullptr;
    QLabel *m_documentsImageView = nullptr;
    QLabel *m_numberOfSubfoldersLabel = nullptr;
    QLabel *m_subfolderImageView = nullptr;
    QLabel *m_numberOfConfirmationsLabel = nullptr;
    QLabel *m_confirmationsImageView = nullptr;
    OVActivityIndicator *m_infoActivityIndicator = nullptr;
    QString m_notificationName;
    qint64 m_numberOfDocuments = 0;
    qint64 m_numberOfFolders = 0;
    qint64 m_numberOfConfirmations = 0;
    qint64 m_numberOfConfirmByDate = 0;
    QColor m_iconTint;
    OVFolderInfoCounter m_counter;
    int m_structureObserverToken = 0;
    int m_colorObserverToken = 0;
};
