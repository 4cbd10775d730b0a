#pragma once

#include "transfer/area/screens/TransferViewController.h"
#include "ui/SectionInfo.h"

#include <QString>
#include <functional>
#include <memory>

class OVNavigationController;
class QDialog;

// Picks one file of the transfer area for a web page: the transfer file list of one folder
// (currentFolderPath, absolute, set before the screen loads) with its sub-folders as folder rows
// and hidden files shown, "peerStore" never. A folder row pushes a picker for that folder; a file
// row enables Select, which hands the file's path from the transfer root ("/Manuals/b.pdf") to
// the selection handler; Cancel hands nothing. Either closes the whole stack, whichever level
// it is on; the handler, shared by every level, hears once. Main thread.
class OVFilePickerViewController : public TransferViewController
{
    Q_OBJECT
public:
    using SelectionHandler = std::function<void(const std::optional<QString> &path)>;

    explicit OVFilePickerViewController(QWidget *parent = nullptr);
    ~OVFilePickerViewController() override;

    QString currentFolderPath() const { return m_currentFolderPath; }
    void setCurrentFolderPath(const QString &path) { m_currentFolderPath = path; }
    void setSelectionHandler(SelectionHandler handler);

    QAction *doneButton() const { return m_doneButton; }
    QAction *backButton() const { return m_backButton; }
    QAction *pickerCancelButton() const { return m_pickerCancelButton; }
    const QList<std::shared_ptr<SectionInfo>> &sectionInfoArray() const { return m_sectionInfoArray; }

    void cancelAction();
    void backAction();
    void doneAction();
    // Closes the stack without calling the handler.
    void dismissSilently();

    void configureToolbar() override;
    void configureFileItemsAtPath(const QString &path) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    OVIndexPath willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    bool canEditRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    OVTableViewRowActionList editActionsForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;

    // A picker at the folder (relative to the transfer root; a path that is no folder in it shows
    // the root) in a navigation stack shown as a sheet over parent; returns the sheet.
    static QDialog *presentPicker(QWidget *parent, const QString &relativeFolder, SelectionHandler handler);
    // The picker shown on top of a sheet presentPicker made.
    static OVFilePickerViewController *topPickerOfSheet(QObject *sheet);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    struct Shared
    {
        SelectionHandler handler;
        bool finished = false;
    };
    void finish(const std::optional<QString> &path);
    OVNavigationController *navigationController() const;

    QString m_currentFolderPath;
    std::unique_ptr<OVFolderManager> m_folderManagerStrongRef;
    std::unique_ptr<OVTransferSortController> m_sortControllerStrongRef;
    QList<std::shared_ptr<SectionInfo>> m_sectionInfoArray;
    // The nodes the section infos name, kept alive while the picker lives.
    QList<OVFolderTransferPtr> m_sectionFolders;
    std::shared_ptr<Shared> m_shared;
    QAction *m_doneButton = nullptr;
    QAction *m_backButton = nullptr;
    QAction *m_pickerCancelButton = nullptr;
};
