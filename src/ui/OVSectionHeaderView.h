#pragma once

#include "ui/OVFolderHandle.h"
#include "ui/OVFolderInfoCounter.h"

#include <QList>
#include <QWidget>

class OVActivityIndicator;
class OVFolder;
class OVSectionHeaderViewDelegate;
class QLabel;
class QToolButton;

// The header of a folder section in the documentation and transfer-area folder lists: caret,
// folder button, name, and the counts of documents, sub-folders and documents to confirm (in
// the error colour when some are due by a date). Counting runs off the GUI thread on every folder
// assignment and on every structure-change notification of the header's name; each recount
// carries a generation number and only the newest one's result is shown, so a slow, older count
// never overwrites a newer one (OVFolderInfoCounter, shared with the folder rows).
class OVSectionHeaderView : public QWidget
{
    Q_OBJECT
public:
    explicit OVSectionHeaderView(QWidget *parent = nullptr);
    OVSectionHeaderView(const QRect &frame, const QString &title, int section, bool disclosureDisplay,
                        OVSectionHeaderViewDelegate *delegate, QWidget *parent = nullptr);
    ~OVSectionHeaderView() override;

    QWidget *contentView() const { return m_contentView; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QToolButton *disclosureButton() const { return m_disclosureButton; }
    QToolButton *disclosureFolderButton() const { return m_disclosureFolderButton; }
    QLabel *numberOfSubfolders() const { return m_numberOfSubfolders; }
    QLabel *numberOfDocuments() const { return m_numberOfDocuments; }
    QLabel *numberOfConfirmations() const { return m_numberOfConfirmations; }
    QLabel *subfolderImageView() const { return m_subfolderImageView; }
    QLabel *documentsImageView() const { return m_documentsImageView; }
    QLabel *confirmationsImageView() const { return m_confirmationsImageView; }
    OVActivityIndicator *mediumActivityIndicator() const { return m_mediumActivityIndicator; }
    OVSectionHeaderViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVSectionHeaderViewDelegate *delegate) { m_delegate = delegate; }
    int sectionIndex() const { return m_sectionIndex; }
    void setSectionIndex(int index) { m_sectionIndex = index; }
    bool opened() const { return m_opened; }
    void setOpened(bool opened);
    // None once a folder the header was given was freed (see OVFolderHandle).
    OVFolder *folder() const { return m_folder.get(); }
    void setFolder(OVFolder *folder);
    QString notificationName() const { return m_notificationName; }
    // Only the first name is taken.
    void setNotificationName(const QString &name);
    qint64 numberOfDocs() const { return m_numberOfDocs; }
    qint64 numberOfFolders() const { return m_numberOfFolders; }
    qint64 numberOfConfirm() const { return m_numberOfConfirm; }
    qint64 numberOfConfirmByDate() const { return m_numberOfConfirmByDate; }
    // Whether a count is under way (the indicator shows).
    bool isCounting() const;

    void disclosureAction();
    void touchActionWithUserAction(bool userAction);
    void updateDisclosureButtonImage(bool opened);
    void configureSelected();
    void calculateFolderInfo(OVFolder *folder);
    void updateFolderInfo(qint64 folders, qint64 documents, qint64 confirmations, qint64 confirmByDate);
    void updateCellImages(qint64 folders, qint64 documents, qint64 confirmations, qint64 confirmByDate);
    static QString numberOfDocumentsString(qint64 count);
    static QString numberOfFoldersString(qint64 count);
    static QString numberOfConfirmationsString(qint64 count);
    void handleDocumentStructureChanged(const QString &notificationName);
    void updateColorScheme();

    QSize sizeHint() const override { return QSize(320, 50); }

Q_SIGNALS:
    // A recount has been shown.
    void folderInfoUpdated();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void customInit();
    void applyCounts(const QList<qint64> &counts);

    QWidget *m_contentView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QToolButton *m_disclosureButton = nullptr;
    QToolButton *m_disclosureFolderButton = nullptr;
    QLabel *m_numberOfSubfolders = nullptr;
    QLabel *m_numberOfDocuments = nullptr;
    QLabel *m_numberOfConfirmations = nullptr;
    QLabel *m_subfolderImageView = nullptr;
    QLabel *m_documentsImageView = nullptr;
    QLabel *m_confirmationsImageView = nullptr;
    OVActivityIndicator *m_mediumActivityIndicator = nullptr;
    OVSectionHeaderViewDelegate *m_delegate = nullptr;
    int m_sectionIndex = 0;
    bool m_opened = false;
    bool m_pressed = false;
    OVFolderHandle m_folder;
    QString m_notificationName;
    qint64 m_numberOfDocs = 0;
    qint64 m_numberOfFolders = 0;
    qint64 m_numberOfConfirm = 0;
    qint64 m_numberOfConfirmByDate = 0;
    OVFolderInfoCounter m_counter;
    int m_colorObserverToken = 0;
    int m_structureObserverToken = 0;
};
