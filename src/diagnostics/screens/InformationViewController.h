#pragma once

#include "diagnostics/screens/OVDiagnosticsSheet.h"

#include <QHash>
#include <QPointer>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTextBrowser;
class OVActivityIndicatorView;
class OVBugReporter;
class OVInternetReachability;
class OVLogFileUploader;
class OVModule;
class OVRoundedView;

// The "System Information" screen: what support staff ask a crew member for (server, device,
// system, network, storage, build, index, log size, system files, peer store) above the contact
// text, and the "System actions" sheet: start or reset the index, show, delete or upload the
// logs, restart the peer store, show the system files and the environment variables. Actions
// that destroy data (resetting the index, deleting the logs, restarting the peer store) ask
// first. Main thread.
class InformationViewController : public OVDiagnosticsSheet
{
    Q_OBJECT
public:
    explicit InformationViewController(QWidget *parent = nullptr);
    ~InformationViewController() override;

    // Captions in order with their values as shown (tests, screenshots).
    QList<QPair<QString, QString>> rows() const;
    QString valueForCaption(const QString &caption) const;
    QPushButton *systemActionsButton() const { return m_systemActionsButton; }
    QLabel *indexProgressLabel() const { return m_indexProgressLabel; }

    // The titles the sheet offers now, in order ("Cancel" last).
    QStringList systemActionTitles() const;
    // Runs the named action as if chosen from the sheet.
    void performSystemAction(const QString &title);

    void refreshSystemInformation();
    void showIndexState(int state);
    void systemActionsButtonAction();
    void closeAction() { dismiss(); }
    void applyTheme() override;

Q_SIGNALS:
    // After a log upload's outcome has been shown (tests).
    void logUploadFinished(bool succeeded);

private:
    void addRow(const QString &caption);
    void setValue(const QString &caption, const QString &value);
    void startIndexing();
    void resetIndex();
    void showLogs();
    void resetLogs();
    void uploadLogs();
    void restartPeerStore();
    void showSystemFiles();
    void showEnvironmentVariables();
    bool refuseWhileSynchronizing();
    void confirm(const QString &title, const QString &message, std::function<void()> action);
    int downloadedSystemFileCount() const;

    QPointer<OVModule> m_documentModule;
    OVRoundedView *m_systemInfoView;
    QTextBrowser *m_aboutTextView;
    QPushButton *m_systemActionsButton;
    QLabel *m_indexProgressLabel;
    QList<QPair<QLabel *, QLabel *>> m_rowLabels;
    QHash<QString, QLabel *> m_values;
    OVActivityIndicatorView *m_uploadLogsActivityIndicatorView;
    std::unique_ptr<OVInternetReachability> m_internetReachability;
    std::unique_ptr<OVLogFileUploader> m_logFileUploader;
};
