/*
 * Takes a file handed to the app, puts a copy in the Inbox folder and sends that copy, by its
 * name, to the handler for backups, certificates, performance archives or other files. The
 * handlers check the copy, work out a target path and place files through one shared replace
 * routine; archives are unpacked into a temporary folder first. Failures are logged and reported
 * through the error argument, while those that follow a question to the user go to an alert or the
 * log. The Inbox copy has to be gone before the folder clean-up runs, since that removes only
 * empty folders.
 */
#include "transfer/area/OVTransferURLHandler.h"

#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "module/OVModule.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/files/OVZipArchive.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/security/OVPKCS12Reader.h"
#include "preferences/OVPreferences.h"
#include "transfer/area/OVFolderManager.h"
#include "transfer/area/OVTransferReceivedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>


namespace {
// In bytes, 16 * 1024 * 1024 is 16777216. A file of exactly this size is still read; one byte more
// is refused before it is opened.
constexpr qint64 OVTransferURLCertificateLimit = 16 * 1024 * 1024;

QString OVTransferURLDocuments()
{
    return OVPathUtilities::applicationDocumentsFolderPath();
}

OVError OVTransferURLError(const QString &text)
{
    return OVError(OVError::appDomain(), 1, OVLocalizedString("Error"), text);
}

// Logs the text and passes on the result of OVError::fail, so a handler can log, fill error and
// return in a single statement.
bool OVTransferURLFail(OVError *error, const QString &text)
{
    OVLog::info(QStringLiteral("[Transfer] ") + text);
    return OVError::fail(error, OVTransferURLError(text));
}

// Puts source in place of target in one step: a copy beside the target, under a short name of its
// own, is renamed over it, so a failure leaves the old file whole and a name as long as the file
// system allows still has room. A folder (or a link) at the target is never replaced.
bool OVTransferURLReplaceFile(const QString &source, const QString &target, bool removeSource, bool *replaced = nullptr)
{
    return OVTransferReceivedFile::replaceFile(source, target, removeSource, replaced);
}

// A folder name from outside text (a source application id, a setting): one safe component that
// is not the store's folder. Empty when it is not.
QString OVTransferURLFolder(const QString &name)
{
    // The store's folder is refused by name, as it is otherwise a plain child name like others.
    // The result is a full path, not a name, and callers must test it for empty before they use
    // it.
    if (name == OVFolderManager::peerStoreFolderName())
        return QString();
    return OVSafePath::childPath(OVTransferURLDocuments(), name);
}

// Moves every file of source into target below the same relative path, replacing files there;
// the root's "peerStore" is left out. Links are not followed (the archive reader makes none).
bool OVTransferURLMergeFolder(const QString &source, const QString &target, bool isRoot)
{
    // Stays false once an entry fails, but the loop goes on, so one blocked file does not keep the
    // rest from being restored.
    bool merged = true;
    const QDir from(source);
    for (const QFileInfo &entry : from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Checked at the top level only: "peerStore" is skipped there, while "plans/peerStore" is
        // merged like another folder.
        if (isRoot && entry.fileName() == OVFolderManager::peerStoreFolderName())
            continue;
        const QString destination = QDir(target).filePath(entry.fileName());
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            const QFileInfo existing(destination);
            // A link at the destination is refused even when it leads to a folder, since the files
            // would land wherever it points. A plain file of that name is refused too. In both
            // cases the whole subtree is skipped.
            if (existing.isSymLink() || (existing.exists() && !existing.isDir()) || !QDir().mkpath(destination)) {
                merged = false;
                continue;
            }
            // The call has to stand before the &&: with merged first, an earlier failure would
            // short-circuit it and this folder would not be visited. The same goes for the file
            // case below.
            merged = OVTransferURLMergeFolder(entry.absoluteFilePath(), destination, false) && merged;
        } else {
            merged = OVTransferURLReplaceFile(entry.absoluteFilePath(), destination, true) && merged;
        }
    }
    return merged;
}

// Unpacks a backup into the documents folder: into a temporary folder first, then file by file
// over the documents, so the store's folder and a half-read archive never reach them.
bool OVTransferURLRestore(const QString &archive, OVError *error, const OVZipArchive::ProgressHandler &progress = {})
{
    // QTemporaryDir does not create missing parents, so the temporary folder is made first. The
    // X's become random characters, which gives two restores separate folders, and the destructor
    // deletes the folder with whatever is left in it on every return.
    QDir().mkpath(OVPathUtilities::applicationTemporaryFolderPath());
    QTemporaryDir unpacked(QDir(OVPathUtilities::applicationTemporaryFolderPath()).filePath(QStringLiteral("restore-XXXXXX")));
    if (!unpacked.isValid())
        return OVTransferURLFail(error, QStringLiteral("The backup could not be unpacked."));
    if (!OVZipArchive::unzipFile(archive, unpacked.path(), error, progress))
        return false;
    // The merge works file by file and is not undone, so a failure here means a partial restore,
    // whereas the failures above leave the documents as they were.
    if (!OVTransferURLMergeFolder(unpacked.path(), OVTransferURLDocuments(), true))
        return OVTransferURLFail(error, QStringLiteral("Some files of the backup could not be restored."));
    return true;
}

void OVTransferURLRemoveHandedFile(const QString &inboxPath)
{
    // The file goes first: while it lies in the Inbox the folder is not empty and would stay.
    QFile::remove(inboxPath);
    OVTransferURLHandler::removeObsoleteTransferFolders();
}
}

OVTransferURLHandler::OVTransferURLHandler(OVModule *module) : m_module(module) {}

bool OVTransferURLHandler::isPerformanceResultName(const QString &fileName)
{
    // Not anchored, so other text may stand around the pattern: "copy
    // T_D-AAxy_zz_12345678901234.txt" matches. The digits must fill the space between "_" and
    // ".txt", so 13 or 15 of them do not match. Being static, the pattern is built once.
    static const QRegularExpression pattern(
        QStringLiteral("T_D-AA[A-Za-z][A-Za-z]_[A-Za-z][A-Za-z]_\\d{14}\\.txt"), QRegularExpression::CaseInsensitiveOption);
    return fileName == OVPreferences::sharedInstance()->boeingOPTFile() || pattern.match(fileName).hasMatch();
}

void OVTransferURLHandler::openFileURL(const QUrl &url, const QVariantMap &options, OVError *error)
{
    const QFileInfo source(url.toLocalFile());
    const QString name = source.fileName();
    // A folder, a missing file and a URL that is not local (its local path is empty) all end here.
    if (!source.isFile() || !source.isReadable()) {
        OVTransferURLFail(error, QStringLiteral("File not found: ") + name);
        return;
    }
    // A missing option gives an empty string, which the handlers take as no known source
    // application.
    const QString sourceApplication = options.value(sourceApplicationOptionKey()).toString();
    // Handlers work on a copy in the inbox; a file already there is the copy.
    const QString inbox = OVPathUtilities::applicationDocumentsInboxFolderPath();
    QString inboxPath = OVSafePath::childPath(inbox, name);
    // The path is tested first, so a name that cannot be used does not create the Inbox.
    if (inboxPath.isEmpty() || !QDir().mkpath(inbox)) {
        OVTransferURLFail(error, QStringLiteral("The file cannot be taken: ") + name);
        return;
    }
    // Canonical paths see through links, so a file reached by two paths is not copied onto itself.
    // For a copy that does not exist yet the canonical path is empty, which differs from the
    // source's, and the copy is made.
    if (QFileInfo(inboxPath).canonicalFilePath() != source.canonicalFilePath()
        && !OVTransferURLReplaceFile(source.absoluteFilePath(), inboxPath, false)) {
        OVTransferURLFail(error, QStringLiteral("Could not copy the file: ") + name);
        // mkpath may just have made the Inbox; if nothing is in it, it is removed again.
        removeObsoleteTransferFolders();
        return;
    }
    // The suffixes are tested before the prefix, so "ePerf1.pfx" is taken as a certificate and
    // "ePerf1.ovb" as a backup. The handlers' bool results are not used; the caller learns of a
    // failure through error.
    if (name.endsWith(QLatin1String(".ovb")))
        handleOVBURL(inboxPath);
    else if (name.endsWith(QLatin1String(".pfx")) || name.endsWith(QLatin1String(".ovfx")))
        handlePfxURL(inboxPath, error);
    else if (name.startsWith(QLatin1String("ePerf")))
        handleEPerfURL(inboxPath, sourceApplication, error);
    else
        handleDefaultURL(inboxPath, sourceApplication, error);
}

bool OVTransferURLHandler::restoreBackup(const QString &archive, OVError *error, const std::function<void(qint64, qint64)> &progress)
{
    // The same unpacking and merging as after the backup question, but the archive is not deleted
    // and the Inbox is not cleaned up; both are left to the caller.
    return OVTransferURLRestore(archive, error, progress);
}

void OVTransferURLHandler::handleOVBURL(const QString &inboxPath)
{
    // The values are positions in the actions list below and are compared with the chosen index,
    // so a new or moved entry must change both.
    enum { Cancel, OnlyCopy, OnlyRestore, CopyAndRestore };
    const QStringList actions{OVLocalizedString("Cancel"), OVLocalizedString("Only Copy"), OVLocalizedString("Only Restore"),
                              OVLocalizedString("Copy and Restore")};
    const QString name = QFileInfo(inboxPath).fileName();
    // Path and name are captured by value and the handler is not captured at all, so the callback
    // does not depend on either this call or the object still being there.
    OVAlertPresenter::presentChoice(
        OVLocalizedString("Backup File"), OVLocalizedString("Backup file can be restored immediately or at a later time."),
        actions, Cancel, [inboxPath, name](int chosen) {
            // The Inbox copy may have gone while the question was up. Cancel leaves it where it
            // is.
            if (chosen == Cancel || !QFileInfo(inboxPath).isFile())
                return;
            OVError error;
            if (chosen == OnlyRestore || chosen == CopyAndRestore) {
                // Restoring comes before copying. If it fails, nothing is copied and the Inbox
                // file stays; if it succeeds, the copy below is placed last and so wins over a
                // file of the same name inside the backup.
                if (!OVTransferURLRestore(inboxPath, &error)) {
                    OVAlertPresenter::presentAlert(OVLocalizedString("Backup File"),
                                                   OVLocalizedString("The backup could not be restored:") + QLatin1Char(' ')
                                                       + error.text());
                    return;
                }
            }
            if (chosen == OnlyCopy || chosen == CopyAndRestore) {
                const QString target = QDir(OVTransferURLDocuments()).filePath(name);
                if (!OVTransferURLReplaceFile(inboxPath, target, false)) {
                    OVLog::info(QStringLiteral("[Transfer] Could not copy the backup ") + name);
                    return;
                }
            }
            OVTransferURLRemoveHandedFile(inboxPath);
        });
    const auto &switchTab = OVAppCoreServices::current().switchToModuleTab;
    // m_module is a QPointer and turns null when the module is destroyed; the tab is left alone
    // then, as it is when no module was given.
    if (m_module && OVSeams::filled(switchTab, "OVAppCoreServices::switchToModuleTab"))
        switchTab(m_module);
}

bool OVTransferURLHandler::handlePfxURL(const QString &inboxPath, OVError *error)
{
    const QString name = QFileInfo(inboxPath).fileName();
    QFile file(inboxPath);
    // The size is tested before opening, because readAll below takes the whole file into memory.
    if (file.size() > OVTransferURLCertificateLimit || !file.open(QIODevice::ReadOnly))
        return OVTransferURLFail(error, QStringLiteral("The certificate cannot be read: ") + name);
    const QByteArray data = file.readAll();
    // Closed before the file is removed or moved, which some systems refuse for an open file.
    file.close();
    // Without its pass-phrase a real container reads as a wrong password; anything else is not
    // a certificate and stays out of the certificates folder.
    OVPKCS12Reader::Contents contents;
    if (OVPKCS12Reader::read(data, QString(), &contents) == OVPKCS12Reader::Status::DecodeFailed) {
        OVTransferURLRemoveHandedFile(inboxPath);
        return OVTransferURLFail(error, QStringLiteral("The file is not a certificate: ") + name);
    }
    const QString folder = OVPathUtilities::orvantaCertificatesFolderPath();
    const QString target = OVSafePath::childPath(folder, name);
    if (target.isEmpty() || !QDir().mkpath(folder))
        return OVTransferURLFail(error, QStringLiteral("The certificate cannot be stored: ") + name);
    // Captured by value, as the question below may be answered after this method has returned.
    // Moving the file out can empty the Inbox, so the clean-up follows only on success.
    auto install = [inboxPath, target, name] {
        if (OVTransferURLReplaceFile(inboxPath, target, true))
            removeObsoleteTransferFolders();
        else
            OVLog::info(QStringLiteral("[Transfer] Could not store the certificate ") + name);
    };
    if (!QFileInfo::exists(target)) {
        install();
        return true;
    }
    OVAlertPresenter::presentConfirmation(
        OVLocalizedString("Certificate"), OVLocalizedString("A certificate of this name is installed. Replace it?") + QLatin1Char('\n') + name,
        OVLocalizedString("Replace"), OVLocalizedString("Cancel"), [install, inboxPath](bool confirmed) {
            if (confirmed)
                install();
            else
                OVTransferURLRemoveHandedFile(inboxPath);
        });
    // True means that the file was accepted; the user may still decline the replacement.
    return true;
}

bool OVTransferURLHandler::handleEPerfURL(const QString &inboxPath, const QString &sourceApplication, OVError *error)
{
    if (!sourceApplication.isEmpty()) {
        removeObsoleteTransferFolders();
        return true;
    }
    const QString name = QFileInfo(inboxPath).fileName();
    const QString folder = OVTransferURLFolder(OVPreferences::sharedInstance()->ePerfFolderInTransfer());
    QDir().mkpath(OVPathUtilities::applicationTemporaryFolderPath());
    QTemporaryDir unpacked(QDir(OVPathUtilities::applicationTemporaryFolderPath()).filePath(QStringLiteral("eperf-XXXXXX")));
    // Bounds on what an archive may unpack to on the disk: 10000 entries and 512 * 1024 * 1024 =
    // 536870912 bytes in total.
    OVZipArchive::Limits limits;
    limits.maxEntries = 10000;
    limits.maxTotalUncompressedSize = qint64(512) * 1024 * 1024;
    // Kept apart from error so that the reader's text can follow the message in parentheses. When
    // the folder name or the temporary folder fails, unzipFile is not called, this stays empty and
    // the parentheses are left out.
    OVError unzipError;
    if (folder.isEmpty() || !unpacked.isValid() || !OVZipArchive::unzipFile(inboxPath, unpacked.path(), limits, &unzipError)) {
        removeObsoleteTransferFolders();
        return OVTransferURLFail(error, QStringLiteral("The performance archive cannot be unpacked: ") + name
                                            + (unzipError.text().isEmpty() ? QString() : QStringLiteral(" (")
                                                   + unzipError.text() + QLatin1Char(')')));
    }
    QString text;
    QString json;
    const QDir history(QDir(unpacked.path()).filePath(backupHistoryFolderName()));
    // Only files directly in the history folder count. The extension is compared in lower case, so
    // "RESULT.TXT" is found. With several of a kind the last one listed is kept. A kind that is
    // not there leaves its path empty and is passed over below without an error.
    for (const QFileInfo &entry : history.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (entry.isSymLink())
            continue;
        const QString suffix = entry.suffix().toLower();
        if (suffix == QLatin1String("txt"))
            text = entry.absoluteFilePath();
        else if (suffix == QLatin1String("json"))
            json = entry.absoluteFilePath();
    }
    if (!QDir().mkpath(folder))
        return OVTransferURLFail(error, QStringLiteral("The performance folder cannot be made."));
    const OVPreferences *preferences = OVPreferences::sharedInstance();
    // Both files are tried even when the first fails. They are moved out before the temporary
    // folder is deleted at the end of this scope, and they take their names from the preferences.
    bool placed = true;
    if (!text.isEmpty())
        placed = OVTransferURLReplaceFile(text, QDir(folder).filePath(preferences->ePerfTxtFile()), true) && placed;
    if (!json.isEmpty())
        placed = OVTransferURLReplaceFile(json, QDir(folder).filePath(preferences->ePerfJSONFile()), true) && placed;
    OVTransferURLRemoveHandedFile(inboxPath);
    if (!placed)
        return OVTransferURLFail(error, QStringLiteral("The performance results could not be stored."));
    return true;
}

bool OVTransferURLHandler::handleDefaultURL(const QString &inboxPath, const QString &sourceApplication, OVError *error)
{
    const QString name = QFileInfo(inboxPath).fileName();
    const QString documents = OVTransferURLDocuments();
    QString folderName = sourceApplication;
    // A named source application takes precedence over the performance tool's folder. If that
    // folder setting is empty, a result file is treated like an ordinary one and goes to the
    // documents root.
    if (folderName.isEmpty() && isPerformanceResultName(name))
        folderName = OVPreferences::sharedInstance()->boeingOPTFolderInTransfer();
    QString target;
    if (!folderName.isEmpty()) {
        const QString folder = OVTransferURLFolder(folderName);
        if (folder.isEmpty()) {
            OVTransferURLRemoveHandedFile(inboxPath);
            return OVTransferURLFail(error, QStringLiteral("The source application's name cannot name a folder: ") + folderName);
        }
        if (!QDir().mkpath(folder))
            return OVTransferURLFail(error, QStringLiteral("The folder cannot be made: ") + folderName);
        // The name comes from the preferences: "T_D-AAxy_zz_12345678901234.txt" is stored under
        // the boeingOPTFile() name, in place of the one before it.
        target = QDir(folder).filePath(OVPreferences::sharedInstance()->boeingOPTFile());
    } else {
        // The rule of every road into the area: a plain, visible name that is not the store's.
        target = OVTransferReceivedFile::targetPath(documents, name);
        if (target.isEmpty()) {
            OVTransferURLRemoveHandedFile(inboxPath);
            return OVTransferURLFail(error, OVLocalizedString("The file name %1 cannot be used in the transfer area. The file was not stored.").arg(name));
        }
    }
    bool replaced = false;
    if (!OVTransferURLReplaceFile(inboxPath, target, true, &replaced)) {
        OVTransferURLRemoveHandedFile(inboxPath);
        return OVTransferURLFail(error, QStringLiteral("The file could not be stored: ") + name);
    }
    removeObsoleteTransferFolders();
    // Announced under the target's name, which can differ from the name the file was handed over
    // with.
    if (replaced)
        OVTransferReceivedFile::announce(OVTransferReceivedFile::Placement::replaced, QFileInfo(target).fileName());
    return true;
}

void OVTransferURLHandler::removeObsoleteTransferFolders()
{
    const QDir documents(OVTransferURLDocuments());
    // rmdir removes only an empty folder.
    for (const QString &name : {QStringLiteral("Inbox"), QStringLiteral("wrapper_exceptions")}) {
        // isDir is also true for a link to a folder, so links need their own test to be left
        // alone.
        const QFileInfo folder(documents.filePath(name));
        if (folder.isDir() && !folder.isSymLink())
            documents.rmdir(name);
    }
}
