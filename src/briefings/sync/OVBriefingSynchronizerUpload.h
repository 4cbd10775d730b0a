#pragma once

#include "network/OVURLRequest.h"
#include "platform/foundation/OVError.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Briefing;
class OVDataTransferManager;
class OVInternetReachability;

// Sends finished briefings back to the second-generation briefing service, and tells it which
// version of a briefing the crew activated.
//
// Upload, for each briefing in order: the package file (workingDir.zip in the briefing's
// temporary folder, packed by the caller) goes up as multipart form data; the file's guid is
// linked to the briefing as a new version, whose guid the briefing takes and saves; the briefing is
// finalised on the server (an answer naming "[110209]" first, already finalised, counts as
// success); then it is archived here (Archived). Every briefing's chain ends in exactly one call
// of the completion, with its error or without one; a chain that cannot finish (unreadable file,
// an answer without "guid", no definition version) reports an error and archives nothing. An empty
// list completes once without an error.
//
// What the server took of a finalisation is kept beside the package (its file guid, then the
// linked version's guid), so a briefing whose link or finalise failed is not uploaded and linked
// once more on the next attempt: it goes on from the step that failed. A new finalisation (another
// state change) starts again from the upload.
//
// Activation: checks the network path and the token, then PUT .../activate; changes nothing here.
//
// Start both on the main thread. Briefings are read and written in performs on their own context;
// completions and progress are called on the session's or the context's queue, never moved to the
// main queue. Keep the object alive until the completions have come.
class OVBriefingSynchronizerUpload
{
public:
    // briefing, bytes sent now, total sent, total expected
    using ProgressHandler = std::function<void(Briefing *briefing, qint64, qint64, qint64)>;
    using Completion = std::function<void(const std::optional<OVError> &error)>;

    // The first bracketed number of a finalise error's text that means "already finalised".
    static constexpr const char *alreadyFinalizedCode = "[110209]";

    OVBriefingSynchronizerUpload();
    ~OVBriefingSynchronizerUpload();
    OVBriefingSynchronizerUpload(const OVBriefingSynchronizerUpload &) = delete;
    OVBriefingSynchronizerUpload &operator=(const OVBriefingSynchronizerUpload &) = delete;

    std::shared_ptr<OVDataTransferManager> dataTransferManager() const { return m_dataTransferManager; }

    void uploadBriefingWithBriefings(const QList<Briefing *> &briefings, ProgressHandler progress, Completion completion);
    void activateBriefingWithBriefing(Briefing *briefing, Completion completion);

    // The package file of a briefing and the name it is sent under (the server path with its
    // update letter U made F).
    static QString uploadFilePath(const Briefing *briefing);
    static QString uploadFileName(const Briefing *briefing);
    // A file name the server is given must be one plain name: no folder part, quote or control
    // character.
    static bool isPlainFileName(const QString &name);

    // The requests; none with the error when one cannot be built.
    std::optional<OVURLRequest> fileUploadRequest(Briefing *briefing, OVError *error = nullptr) const;
    static std::optional<OVURLRequest> linkedFileRequest(const Briefing *briefing, const QString &fileGuid,
                                                         OVError *error = nullptr);
    static std::optional<OVURLRequest> finalizeRequest(const Briefing *briefing, OVError *error = nullptr);
    static std::optional<OVURLRequest> activateRequest(const QString &serverID, const QString &briefingVersionGuid,
                                                       const QString &definitionVersionGuid, OVError *error = nullptr);
    // Drops a finalise error whose text's first bracketed number is "[110209]".
    static std::optional<OVError> filterFinalizeError(const std::optional<OVError> &error);
    // The guid member of a JSON object answer; empty when there is none or it is no string.
    static QString guidInAnswer(const std::optional<QByteArray> &body);

    // What the server already took of the briefing's current finalisation: the uploaded file's
    // guid and the linked version's guid (each empty when not yet taken).
    struct TakenSteps
    {
        QString fileGuid;
        QString versionGuid;
    };
    static QString takenStepsPath(const Briefing *briefing);
    static TakenSteps takenSteps(const Briefing *briefing);
    static void recordTakenSteps(const Briefing *briefing, const TakenSteps &steps);

private:
    struct Chain;
    static void startLink(const std::shared_ptr<Chain> &chain, const QString &fileGuid);
    static void startFinalize(const std::shared_ptr<Chain> &chain);
    static void archive(const std::shared_ptr<Chain> &chain);

    std::shared_ptr<OVDataTransferManager> m_dataTransferManager;
    std::unique_ptr<OVInternetReachability> m_internetReachability;
};
