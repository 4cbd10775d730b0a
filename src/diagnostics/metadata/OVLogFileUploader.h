#pragma once

#include "module/OVSynchronizer.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// Sends every text log file to the second-generation server: each file goes to the system-file
// service's "file-upload" and is then registered as a debug file ("debug-files/linked-file",
// type "IOSDebug") named "<signed-in user>_<yyMMddHHmmss UTC>_<file name>". Files are sent with
// their secrets redacted and are never deleted: the log stays on the device.
//
// One run reports once, after every file has been handled: uploaded and linked, or failed. It
// reports the first error of the run (a later success does not clear it); none when every file
// went through. A run without a server address, or without a signed-in user to name the files
// after, fails at once with a clear error. Start it on the main thread; the completion comes on
// a worker thread (hop to the main thread before touching screens).
class OVLogFileUploader : public OVSynchronizer
{
    Q_OBJECT
public:
    using UploadCompletion = std::function<void(const std::optional<OVError> &error)>;

    explicit OVLogFileUploader(QObject *parent = nullptr);
    ~OVLogFileUploader() override;

    void transferLogFilesWithCompletionHandler(UploadCompletion completion);

    // The system-file service of the last valid server; none when it cannot be formed.
    static std::optional<QUrl> serviceURL();
    // "application/zip" for the extension "erp" exactly, otherwise the type the extension names,
    // "application/octet-stream" when it names none.
    static QString mimeTypeForFileName(const QString &fileName);
    // "<user>_<yyMMddHHmmss of the time in UTC>_<last path component>".
    static QString linkedFileName(const QString &user, const QDateTime &time, const QString &filePath);
    // The guid that the "file-upload" answer (already validated) names for the stored file; empty
    // when the body is no JSON object with a non-empty string "guid": the file is then not linked.
    static QString storedFileGuid(const std::optional<QByteArray> &body);
    // The registration request; none without a service URL.
    std::optional<OVURLRequest> linkedFileRequest(const QString &filePath, const QString &fileGuid) const;

    // The clock the link names are stamped with (tests).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    // The metadata request is the system-file synchronizer's; unused by the upload.
    std::optional<OVURLRequest> baseRequest() const override;

private:
    struct Run;
    static Clock &clockFunction();
    void uploadLogFiles(const std::shared_ptr<Run> &run);
    void linkDebugFile(const std::shared_ptr<Run> &run, const QString &filePath, const QString &fileGuid);
};
