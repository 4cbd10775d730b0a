/*
 * Lays out the backup sheet and runs one backup at a time from it. Control goes from the button
 * through backupAction to a pool thread, where the static backupTransfer and backupFolder do the
 * file work without touching the widget, and comes back over a queued call to backupDidFinish on
 * the main thread. m_running covers that whole trip. The outcome travels as a bool with an
 * OVError: success closes the sheet, failure leaves it open for another try.
 */
#include "diagnostics/screens/OVBackupViewController.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "platform/files/OVZipArchive.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

OVBackupViewController::OVBackupViewController(QWidget *parent)
    : OVDiagnosticsSheet(OVLocalizedString("Backup"), parent), m_titleTextField(new QLineEdit(this)),
      m_documentsPromptLabel(new QLabel(OVLocalizedString("Documents"), this)),
      m_eFormsPromptLabel(new QLabel(OVLocalizedString("eForms"), this)),
      m_transferPromptLabel(new QLabel(OVLocalizedString("Transfer area"), this)),
      m_transferSwitch(new QCheckBox(this)), m_backupButton(new QPushButton(OVLocalizedString("Backup"), this)),
      m_loader(new OVActivityIndicatorView(this))
{
    setObjectName(QStringLiteral("OVBackupViewController"));
    m_titleTextField->setText(OVLocalizedString("Back up the app's documents"));
    m_titleTextField->setReadOnly(true);
    m_titleTextField->setObjectName(QStringLiteral("titleTextField"));
    m_transferSwitch->setChecked(true);
    m_transferSwitch->setObjectName(QStringLiteral("transferSwitch"));
    m_backupButton->setObjectName(QStringLiteral("backupButton"));
    m_backupButton->setMinimumHeight(44);
    auto *note = new QLabel(OVLocalizedString("The backup holds the documents, the eForms and the transfer area. It is "
                                              "saved as \"OrvantaBackup.ovb\" in the app's documents and replaces the "
                                              "previous backup."),
                            this);
    note->setWordWrap(true);
    // applyTheme finds the label by this object name, as no member points to it; a changed name
    // leaves the note unthemed.
    note->setObjectName(QStringLiteral("backupNote"));
    auto *transferRow = new QHBoxLayout;
    transferRow->addWidget(m_transferPromptLabel, 1);
    transferRow->addWidget(m_transferSwitch);
    contentLayout()->addWidget(m_titleTextField);
    contentLayout()->addSpacing(8);
    contentLayout()->addWidget(m_documentsPromptLabel);
    contentLayout()->addWidget(m_eFormsPromptLabel);
    contentLayout()->addLayout(transferRow);
    contentLayout()->addSpacing(8);
    contentLayout()->addWidget(note);
    contentLayout()->addStretch(1);
    contentLayout()->addWidget(m_backupButton);
    connect(m_backupButton, &QPushButton::clicked, this, &OVBackupViewController::backupAction);
    // Has to come last, since it uses the widgets made above and looks up the note among the
    // children. Inside a constructor the call resolves to this class's applyTheme.
    applyTheme();
}

OVBackupViewController::~OVBackupViewController() = default;

// The delegate is told on each show event, not just the first. It is a raw pointer that is neither
// owned nor cleared here, so whoever set it must reset it before the delegate dies.
void OVBackupViewController::showEvent(QShowEvent *event)
{
    OVDiagnosticsSheet::showEvent(event);
    if (m_delegate)
        m_delegate->backupViewDidAppear();
}

bool OVBackupViewController::backupFolder(const QString &folder, OVError *error)
{
    const QDir documents(folder);
    const QString archive = documents.filePath(backupFileName());
    // A run killed while the archive was being written leaves its temporary sibling: it is no
    // backup, and it must not end up inside the next one.
    const QStringList leftovers =
        documents.entryList({backupFileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    // The pattern requires a dot after the full name: "OrvantaBackup.ovb.tmp" would be removed,
    // while "OrvantaBackup.ovb" itself stays and survives a failed packing.
    for (const QString &leftover : leftovers)
        QFile::remove(documents.filePath(leftover));
    // The archive is written beside its final name and renamed over it only when complete; the
    // previous archive (at that very path) is left out of the packing.
    if (!OVZipArchive::zipFolder(folder, archive, false, error)) {
        // The caller may pass no error object, so the log line then ends without a description.
        OVLog::error(QStringLiteral("Backup failed: %1").arg(error ? error->description() : QString()));
        return false;
    }
    return true;
}

// Creates the folder if it is absent, then packs it. Uses no widget state, which is what lets
// backupAction call it from a pool thread.
bool OVBackupViewController::backupTransfer(OVError *error)
{
    const QString folder = OVPathUtilities::applicationDocumentsFolderPath();
    QDir().mkpath(folder);
    return backupFolder(folder, error);
}

bool OVBackupViewController::restoreTransfer(OVError *error)
{
    const QString folder = OVPathUtilities::applicationDocumentsFolderPath();
    return OVZipArchive::unzipFile(QDir(folder).filePath(backupFileName()), folder, error);
}

void OVBackupViewController::backupAction()
{
    OV_ASSERT_MAIN_THREAD();
    // The method is public, so a disabled button alone does not keep out a second call. Two runs
    // would write the same archive, and the second would delete the first one's temporary file as
    // a leftover.
    if (m_running)
        return;
    m_running = true;
    m_backupButton->setEnabled(false);
    m_loader->showActivityIndicatorWithText(OVLocalizedString("Creating backup"), this);
    // The sheet can be destroyed while the packing runs. The worker only carries this pointer
    // along; it is tested on the main thread, where widgets are deleted. Posting to qApp instead
    // of the sheet gives the call a receiver that does not depend on the sheet.
    QPointer<OVBackupViewController> self(this);
    QThreadPool::globalInstance()->start([self] {
        OVError error;
        const bool succeeded = backupTransfer(&error);
        QMetaObject::invokeMethod(
            qApp,
            [self, succeeded, error] {
                if (self)
                    self->backupDidFinish(succeeded, error);
            },
            Qt::QueuedConnection);
    });
}

void OVBackupViewController::backupDidFinish(bool succeeded, const OVError &error)
{
    // Cleared before the signal and the alert, so a new backup can be started from either.
    m_running = false;
    m_loader->hideLoader();
    m_backupButton->setEnabled(true);
    if (succeeded) {
        Q_EMIT backupFinished(true);
        dismiss();
        return;
    }
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Backup failed"), error.text());
    Q_EMIT backupFinished(false);
}

void OVBackupViewController::cancelAction()
{
    dismiss();
}

void OVBackupViewController::applyTheme()
{
    OVDiagnosticsSheet::applyTheme();
    OVUITheme *theme = currentTheme();
    if (!theme)
        return;
    theme->customizeMenuView(this);
    theme->customizeTextField(m_titleTextField);
    theme->customizeLabel(m_documentsPromptLabel);
    theme->customizeLabel(m_eFormsPromptLabel);
    theme->customizeLabel(m_transferPromptLabel);
    if (QLabel *note = findChild<QLabel *>(QStringLiteral("backupNote")))
        theme->customizeLabel(note);
    // The one action of the screen stands out as a filled button.
    theme->customizeFullColoredButton(m_backupButton);
}
