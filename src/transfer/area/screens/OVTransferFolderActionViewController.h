#pragma once

#include "transfer/area/OVFolderManager.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QAction;

// The small form that creates a folder in the active folder, renames the active folder or
// deletes it. "peerStore", the peer-to-peer store's folder, is refused at the root with the
// reserved-name alert, for a new folder and for a rename alike. Main thread.
class OVTransferFolderActionViewController : public QWidget
{
    Q_OBJECT
public:
    enum ActionType { Create = 0, Rename = 1, Delete = 2 };

    explicit OVTransferFolderActionViewController(QWidget *parent = nullptr);
    ~OVTransferFolderActionViewController() override;

    OVFolderManager *folderManager() const { return m_folderManager; }
    void setFolderManager(OVFolderManager *manager) { m_folderManager = manager; }
    uint actionType() const { return m_actionType; }
    void setActionType(uint type) { m_actionType = type; }

    QLabel *folderNamePromptLabel() const { return m_folderNamePromptLabel; }
    QLineEdit *folderNameTextField() const { return m_folderNameTextField; }
    QLabel *folderPathPromptLabel() const { return m_folderPathPromptLabel; }
    QPlainTextEdit *folderPathTextView() const { return m_folderPathTextView; }
    QPushButton *executeButton() const { return m_executeButton; }
    QAction *cancelButton() const { return m_cancelButton; }
    QString title() const { return m_title; }

    static QString reservedNameAlertTitle();

    void loadViewIfNeeded();
    void configureView();
    void executeAction();
    void cancelAction();
    void updateColorScheme();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The active folder lies in the root (where "peerStore" is reserved) for a rename; is the
    // root's own for a creation.
    bool namesRootEntry() const;
    void showReservedNameAlert();

    QPointer<OVFolderManager> m_folderManager;
    uint m_actionType = Create;
    QLabel *m_folderNamePromptLabel = nullptr;
    QLineEdit *m_folderNameTextField = nullptr;
    QLabel *m_folderPathPromptLabel = nullptr;
    QPlainTextEdit *m_folderPathTextView = nullptr;
    QPushButton *m_executeButton = nullptr;
    QScrollArea *m_scrollView = nullptr;
    QAction *m_cancelButton = nullptr;
    QString m_title;
    bool m_viewLoaded = false;
};
