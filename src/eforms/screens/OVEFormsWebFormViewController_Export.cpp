// The exports of the eForm page: PDF into the transfer area or by e-mail, the ERP archive (the
// form's folder packed) into the transfer area or by e-mail, and printing.

#include "eforms/screens/OVEFormsWebFormViewController.h"

#include "core/OVPathUtilities.h"
#include "eforms/bridge/OVEFormsOrvantaHandlerJS.h"
#include "eforms/record/OVFormsHelper.h"
#include "model/EReport.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVMailComposer.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUITheme.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

namespace {

// An unopenable file and an empty one both give an empty array, so the mail exports need just one
// isEmpty() test to catch either.
QByteArray eFormsExportReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Builds the PDF's file name from a form name: "Cabin Log" becomes "CabinLog.pdf" or, timestamped,
// "CabinLog-" plus the local time to the second and ".pdf". Just spaces are removed; path
// separators and the like stay in, so the result must still pass OVSafePath::childPath before it
// is used as a path.
QString OVEFormsWebFormViewController::exportFileName(const QString &name, bool timestamped)
{
    QString fileName = name;
    fileName.remove(QLatin1Char(' '));
    if (timestamped)
        fileName += QStringLiteral("-%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return fileName + QStringLiteral(".pdf");
}

QString OVEFormsWebFormViewController::documentsFile(const QString &fileName)
{
    // The Documents folder is created once the name has been accepted. Callers must treat an empty
    // result as a failed export. The logged name is cut to 200 characters, since it comes from
    // outside text and may be long.
    OVError error;
    const QString documents = OVPathUtilities::applicationDocumentsFolderPath();
    const QString path = OVSafePath::childPath(documents, fileName, &error);
    if (!path.isEmpty())
        QDir().mkpath(documents);
    else
        OVLog::warning(QStringLiteral("eForm export: the file name \"%1\" was refused: %2").arg(fileName.left(200), error.text()));
    return path;
}

QString OVEFormsWebFormViewController::pdfBaseName() const
{
    // Transfer mode is tested first, so its folder name wins even if the bridge also has an eForm.
    // With neither, the result is empty.
    if (isTransferMode())
        return QFileInfo(m_pathToERPFolderInTransfer).completeBaseName();
    QString name;
    // The block may write to the local by reference because performBlockAndWait returns only after
    // the block has run.
    if (EReport *report = eForm())
        report->managedObjectContext()->performBlockAndWait([&] { name = report->displayName(); });
    return name;
}

void OVEFormsWebFormViewController::showSnackbar(const QString &text, bool success)
{
    // Text and symbol are recorded before anything is shown, so the accessors report the outcome
    // even if no snackbar appears. The call without a view controller is tried first; this screen
    // is the fallback when it returns false.
    m_lastSnackbarText = text;
    m_lastSnackbarImageName = success ? QStringLiteral("checkmark.circle") : QStringLiteral("xmark.circle");
    const QIcon image = OVUIUtilities::iconImageWithName(m_lastSnackbarImageName);
    if (!OVUIUtilities::showSnackbarOnViewController(nullptr, text, image))
        OVUIUtilities::showSnackbarOnViewController(this, text, image);
}

void OVEFormsWebFormViewController::prepareDocumentForExport(std::function<void()> then)
{
    // Without a web view, the continuation runs at once, inside this call; otherwise it runs
    // later, from the script's callback. Callers therefore have to cope with both, and guard
    // against the screen being gone by then. The script's result is ignored, so an export goes on
    // whatever the page's function returned.
    if (!webView()) {
        if (then)
            then();
        return;
    }
    // The page's function readies it for output; a page without one is output as it is.
    webView()->evaluateJavaScript(QStringLiteral("if (typeof prepareDocumentForExport === 'function') { prepareDocumentForExport(); }"),
                                  [then](const QVariant &) {
                                      if (then)
                                          then();
                                  });
}

void OVEFormsWebFormViewController::restoreTheme(std::function<void()> completion)
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!webView() || !theme) {
        if (completion)
            completion();
        return;
    }
    // The theme name is placed inside a quoted script literal, so it has to be escaped: a bare
    // apostrophe in it would end the literal early and break the script.
    webView()->evaluateJavaScript(
        QStringLiteral("if (typeof setTheme === 'function') { setTheme('%1'); }").arg(OVOrvantaHandlerJS::escapeForScriptString(theme->name())),
        [completion](const QVariant &) {
            if (completion)
                completion();
        });
}

// Readies the page first, then computes the name and passes it to the overload that writes the
// file. The time stamp is thus taken after the page is ready.
void OVEFormsWebFormViewController::exportPDFToTransfer()
{
    QPointer<OVEFormsWebFormViewController> self(this);
    prepareDocumentForExport([self] {
        if (!self)
            return;
        const QString name = self->pdfBaseName();
        // An eForm whose display name is empty is still exported; its file name is then just "-",
        // the time stamp and ".pdf".
        if (name.isEmpty() && !self->isTransferMode() && !self->eForm())
            return;
        self->exportPDFToTransfer(exportFileName(name, true));
    });
}

// Expects a page already readied by prepareDocumentForExport, which is why the refused name and
// both results of the write put the theme back.
void OVEFormsWebFormViewController::exportPDFToTransfer(const QString &fileName)
{
    const QString path = documentsFile(fileName);
    if (path.isEmpty()) {
        restoreTheme();
        showSnackbar(tr("Could not export PDF to Transfer"), false);
        Q_EMIT exportFinished();
        return;
    }
    QPointer<OVEFormsWebFormViewController> self(this);
    writePDF(path, false, QMarginsF(), [self](bool ok) {
        if (!self)
            return;
        // The theme is restored without a completion, so the snackbar and exportFinished do not
        // wait for the page to change back.
        self->restoreTheme();
        if (ok)
            self->showSnackbar(tr("Exported PDF to Transfer"), true);
        else
            self->showSnackbar(tr("Could not export PDF to Transfer"), false);
        Q_EMIT self->exportFinished();
    });
}

void OVEFormsWebFormViewController::printDocument()
{
    QPointer<OVEFormsWebFormViewController> self(this);
    prepareDocumentForExport([self] {
        if (!self)
            return;
        // The job is named after the form; the page gets its theme back once the panel closes.
        self->printDocumentWithCompletion(self->pdfBaseName(), [self](bool) {
            if (!self)
                return;
            self->restoreTheme();
            Q_EMIT self->exportFinished();
        });
    });
}

// Writes the page as it stands, without prepareDocumentForExport, so there is no theme to restore
// afterwards. An eForm's PDF passes through a temporary folder, while a transfer form's PDF is
// written to Documents and stays there.
void OVEFormsWebFormViewController::sendPDFPerEmail()
{
    QString name;
    QString folder;
    // The mail's PDF of an eForm goes to a folder of the mail's own, removed once the message is
    // written: in the form's working folder the next save or send would pack and upload it.
    QString mailFolder;
    if (EReport *report = eForm()) {
        report->managedObjectContext()->performBlockAndWait([&] { name = report->displayName(); });
        // A fresh UUID gives each mail its own folder, so two mails of forms with the same name
        // cannot overwrite each other's PDF.
        mailFolder = QDir(OVPathUtilities::applicationTemporaryFolderPath())
                         .filePath(QStringLiteral("MailPDF-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        // An empty folder marks a failed mkpath and leads to the failure branch below; mailFolder
        // keeps its value so that anything partly created is still removed.
        folder = QDir().mkpath(mailFolder) ? mailFolder : QString();
    } else if (isTransferMode()) {
        name = pdfBaseName();
        folder = OVPathUtilities::applicationDocumentsFolderPath();
    } else {
        return;
    }
    OVError error;
    const QString path = folder.isEmpty() ? QString() : OVSafePath::childPath(folder, exportFileName(name, false), &error);
    // Captured by value, because it also runs in the PDF callback after this function has
    // returned. The emptiness test matters in transfer mode: QDir with an empty path means the
    // current directory, which removeRecursively would then delete.
    const auto removeMailFolder = [mailFolder] {
        if (!mailFolder.isEmpty())
            QDir(mailFolder).removeRecursively();
    };
    if (path.isEmpty()) {
        removeMailFolder();
        showSnackbar(tr("Could not export PDF"), false);
        Q_EMIT exportFinished();
        return;
    }
    QPointer<OVEFormsWebFormViewController> self(this);
    writePDF(path, false, QMarginsF(), [self, path, name, removeMailFolder](bool) {
        // Reading the file and removing its folder come before the check on the screen, so the
        // temporary folder goes even if the form was closed while the PDF was being written. The
        // order of the two matters as well, since the data must be in memory before its file is
        // deleted.
        const QByteArray data = eFormsExportReadAll(path);
        removeMailFolder();
        if (!self)
            return;
        if (data.isEmpty()) {
            self->showSnackbar(tr("Could not export PDF"), false);
            Q_EMIT self->exportFinished();
            return;
        }
        OVMailComposer composer;
        composer.setSubject(name);
        // The subject keeps the form's name as it is, while the attachment takes the file's name
        // without spaces: "Cabin Log" is sent with "CabinLog.pdf".
        composer.addAttachmentData(data, QStringLiteral("application/pdf"), QFileInfo(path).fileName());
        composer.setMessageBody(QStringLiteral("Sent from OrvantaApp"));
        OVError mailError;
        // The composer gets m_lastMailMessagePath to fill in before mailDidFinish runs, which
        // quotes that path when the message was merely saved.
        self->mailDidFinish(int(composer.send(&self->m_lastMailMessagePath, &mailError)));
        Q_EMIT self->exportFinished();
    });
}

void OVEFormsWebFormViewController::mailDidFinish(int outcome)
{
    switch (OVMailComposer::Outcome(outcome)) {
    case OVMailComposer::Outcome::Failed:
        OVUIUtilities::showAlertWithTitle(tr("Error"), tr("Your Mail app is not installed or is not configured to send emails."));
        break;
    case OVMailComposer::Outcome::Saved:
        // No mail program took the message; the user finds it where it was saved.
        OVUIUtilities::showAlertWithTitle(tr("Error"), tr("Your Mail app is not installed or is not configured to send emails.")
                                                          + QLatin1Char('\n') + tr("The message was saved as %1").arg(m_lastMailMessagePath));
        break;
    // Other outcomes stay silent; the user hears from this screen just when no mail program took
    // the message.
    default:
        break;
    }
}

void OVEFormsWebFormViewController::sendERPPerEmail()
{
    if (isTransferMode()) {
        mailERP(QFileInfo(m_pathToERPFolderInTransfer).fileName() + QStringLiteral(".erp"),
                QFileInfo(m_pathToERPFolderInTransfer).absolutePath());
        return;
    }
    EReport *report = eForm();
    if (!report)
        return;
    QString folder;
    QString serverPath;
    report->managedObjectContext()->performBlockAndWait([&] {
        folder = report->workingFolderPath();
        serverPath = report->serverPath();
    });
    // Both values are needed: the folder is what gets packed, and the server path supplies the
    // attachment's name, so "forms/a/log.erp" gives "log.erp".
    if (folder.isEmpty() || serverPath.isEmpty())
        return;
    // The server's path names the definition file; only its last part names the attachment.
    mailERP(QFileInfo(serverPath).fileName(), folder);
}

// Packs the folder into a temporary archive, reads that into memory, mails it and deletes it. Each
// path through here ends with exportFinished, so callers must not send it again.
void OVEFormsWebFormViewController::mailERP(const QString &fileName, const QString &folderPath)
{
    OVError error;
    const QString temporary = OVSafePath::childPath(OVPathUtilities::applicationTemporaryFolderPath(), fileName, &error);
    if (temporary.isEmpty()) {
        OVLog::warning(QStringLiteral("eForm export: the archive name \"%1\" was refused: %2").arg(fileName.left(200), error.text()));
        showSnackbar(tr("Could not send ERP"), false);
        Q_EMIT exportFinished();
        return;
    }
    QDir().mkpath(QFileInfo(temporary).absolutePath());
    // Clears what an earlier mail under the same name may have left, so the bytes read next come
    // from this packing.
    QFile::remove(temporary);
    // Empty data stands for a failed packing as well as an unreadable archive; the branch below
    // handles both and removes any partial file.
    const QByteArray data = OVFormsHelper::compressFolder(folderPath, temporary) ? eFormsExportReadAll(temporary) : QByteArray();
    if (data.isEmpty()) {
        QFile::remove(temporary);
        showSnackbar(tr("Could not send ERP"), false);
        Q_EMIT exportFinished();
        return;
    }
    OVMailComposer composer;
    composer.setSubject(QStringLiteral("Orvanta eForm: ") + fileName);
    composer.setMessageBody(tr("Sent by Orvanta"));
    composer.addAttachmentData(data, QStringLiteral("application/zip"), fileName);
    OVError mailError;
    const OVMailComposer::Outcome outcome = composer.send(&m_lastMailMessagePath, &mailError);
    // The message keeps its own copy of the attachment.
    QFile::remove(temporary);
    // Reported after the temporary archive is gone, so an open alert does not keep it on disk.
    mailDidFinish(int(outcome));
    Q_EMIT exportFinished();
}

void OVEFormsWebFormViewController::exportERPToTransfer()
{
    EReport *report = eForm();
    if (!report) {
        // Without an eForm the work goes to saveERPToTransfer, which sends exportFinished itself
        // and does nothing outside transfer mode.
        saveERPToTransfer(false);
        return;
    }
    QString name;
    QString folder;
    report->managedObjectContext()->performBlockAndWait([&] {
        name = report->displayName();
        folder = report->workingFolderPath();
    });
    // Without this substitute, a nameless form would be written to a file called just ".erp".
    if (name.isEmpty())
        name = QStringLiteral("Unknown eForm");
    // Unlike the PDF's name, this one keeps its spaces and gets no time stamp, so exporting "Cabin
    // Log" twice targets the same "Cabin Log.erp".
    const QString path = documentsFile(name + QStringLiteral(".erp"));
    // The tests run left to right, so nothing is packed unless both the target and the source
    // folder are known.
    if (!path.isEmpty() && !folder.isEmpty() && OVFormsHelper::compressFolder(folder, path))
        showSnackbar(tr("ERP was exported to Transfer"), true);
    else
        showSnackbar(tr("Could not export ERP to Transfer"), false);
    Q_EMIT exportFinished();
}

// Packs the unpacked form's folder back into Documents, for Save as well as for export; isSave
// changes nothing but the snackbar's wording.
void OVEFormsWebFormViewController::saveERPToTransfer(bool isSave)
{
    if (!isTransferMode())
        return;
    // fileName() keeps the folder's whole name, dots included: "Log.v2" is packed as "Log.v2.erp".
    const QString path = documentsFile(QFileInfo(m_pathToERPFolderInTransfer).fileName() + QStringLiteral(".erp"));
    // The archive is replaced only by a complete new one.
    if (!path.isEmpty() && OVFormsHelper::compressFolder(m_pathToERPFolderInTransfer, path))
        showSnackbar(isSave ? tr("ERP is saved") : tr("ERP was exported to Transfer"), true);
    else
        showSnackbar(isSave ? tr("Could not save ERP") : tr("Could not export ERP to Transfer"), false);
    Q_EMIT exportFinished();
}
