#pragma once

#include "transfer/area/screens/OVTransferFolderViewController.h"

class OVFolderPickerViewController;
class QAction;

class OVFolderPickerViewControllerDelegate
{
public:
    virtual ~OVFolderPickerViewControllerDelegate() = default;
    virtual void folderPicker(OVFolderPickerViewController *picker, const OVFolderTransferPtr &folder) = 0;
    virtual void didCancelFolderPicker(OVFolderPickerViewController *picker) { Q_UNUSED(picker); }
};

// The folder tree in a sheet, for the target of a copy or a move: its own folder manager, so
// browsing it leaves the split view's active folder alone; "Copy" or "Move" hands the picker's
// active folder to the delegate, on every pushed level. Main thread.
class OVFolderPickerViewController : public OVTransferFolderViewController
{
    Q_OBJECT
public:
    enum FileActionType { Copy = 0, Move = 1 };

    explicit OVFolderPickerViewController(QWidget *parent = nullptr);

    OVFolderPickerViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVFolderPickerViewControllerDelegate *delegate) { m_delegate = delegate; }
    int fileActionType() const { return m_fileActionType; }
    void setFileActionType(int type) { m_fileActionType = type; }
    QAction *cancelButton() const { return m_cancelButton; }
    QAction *moveButton() const { return m_moveButton; }

    void setupButtons();
    void moveAction();
    void cancelAction();
    OVTransferFolderViewController *nextFolderViewController() override;

protected:
    void viewDidLoad() override;
    void activeFolderDidChange() override;
    void lastModifiedFolderDidChange(const OVFolderTransferPtr &folder) override { Q_UNUSED(folder); }

private:
    OVFolderPickerViewControllerDelegate *m_delegate = nullptr;
    int m_fileActionType = Copy;
    QAction *m_cancelButton = nullptr;
    QAction *m_moveButton = nullptr;
};
