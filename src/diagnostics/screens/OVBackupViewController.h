#pragma once

#include "diagnostics/screens/OVDiagnosticsSheet.h"
#include "platform/foundation/OVError.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class OVActivityIndicatorView;

// Told when the backup screen has appeared.
class OVBackupViewControllerDelegate
{
public:
    virtual ~OVBackupViewControllerDelegate() = default;
    virtual void backupViewDidAppear() {}
};

// Packs the app's whole documents folder into "OrvantaBackup.ovb" in that folder; the transfer
// area restores such a file. The new archive replaces the previous one only once it is complete
// (a failure or a kill leaves the previous archive whole), never contains a previous archive,
// and a failure is shown to the user. The packing runs off the main thread under a loading
// overlay; the screen closes when it succeeded. Main thread.
class OVBackupViewController : public OVDiagnosticsSheet
{
    Q_OBJECT
public:
    static QString backupFileName() { return QStringLiteral("OrvantaBackup.ovb"); }

    explicit OVBackupViewController(QWidget *parent = nullptr);
    ~OVBackupViewController() override;

    OVBackupViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVBackupViewControllerDelegate *delegate) { m_delegate = delegate; }

    QLineEdit *titleTextField() const { return m_titleTextField; }
    QLabel *documentsPromptLabel() const { return m_documentsPromptLabel; }
    QLabel *eFormsPromptLabel() const { return m_eFormsPromptLabel; }
    QLabel *transferPromptLabel() const { return m_transferPromptLabel; }
    QCheckBox *transferSwitch() const { return m_transferSwitch; }
    QPushButton *backupButton() const { return m_backupButton; }

    // Packs the documents folder into its backup file (synchronously, any thread).
    static bool backupTransfer(OVError *error = nullptr);
    // Unpacks the documents folder's backup file into it.
    static bool restoreTransfer(OVError *error = nullptr);
    // The same on an explicit folder: the archive is folder/"OrvantaBackup.ovb".
    static bool backupFolder(const QString &folder, OVError *error = nullptr);

    // Starts the backup; on success the screen closes, on failure an alert tells why.
    void backupAction();
    void cancelAction();
    void applyTheme() override;

Q_SIGNALS:
    // After the outcome has been handled (tests).
    void backupFinished(bool succeeded);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void backupDidFinish(bool succeeded, const OVError &error);

    OVBackupViewControllerDelegate *m_delegate = nullptr;
    QLineEdit *m_titleTextField;
    QLabel *m_documentsPromptLabel;
    QLabel *m_eFormsPromptLabel;
    QLabel *m_transferPromptLabel;
    QCheckBox *m_transferSwitch;
    QPushButton *m_backupButton;
    OVActivityIndicatorView *m_loader;
    bool m_running = false;
};
