#pragma once

#include "network/OVTransferLimits.h"
#include "network/OVURLRequest.h"
#include "network/OVURLResponse.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVError.h"

#include <QDateTime>
#include <QMutex>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class OVContentDecoder;
class OVHttpTransfer;
class OVHttpTransferHandler;
class OVURLSessionCore;

// One transfer of a URL session: a data, download or upload task. Created suspended by the
// session; resume() starts it and cancel() stops it, from any thread. The work itself and every
// callback happen on the session's delegate thread. The task is held to its limits (the
// request's own or the defaults of its kind), fixed when the task is made.
class OVURLSessionTask : public std::enable_shared_from_this<OVURLSessionTask>
{
public:
    enum class Kind { Data, Download, Upload };
    enum class State { Suspended, Running, Canceling, Completed };
    using DataCompletion = std::function<void(const std::optional<QByteArray> &data,
                                              const std::optional<OVURLResponse> &response,
                                              const std::optional<OVError> &error)>;

    ~OVURLSessionTask();

    qint64 taskIdentifier() const { return m_identifier; }
    Kind kind() const { return m_kind; }
    OVURLRequest originalRequest() const { return m_originalRequest; }
    const OVTransferLimits &transferLimits() const { return m_limits; }
    // The server's answer once its headers have arrived (after redirects, the last one).
    std::optional<OVURLResponse> response() const;
    State state() const;

    void resume();
    void cancel();

    // Before resume(): a download's file is digested as it is written, on a thread beside the
    // transfer (OVFollowingFileDigest); a file begun again (a redirect, a renewed token) is
    // digested again. The digest of the file handed over is there from the completion on.
    void setFollowingDigest(OVCryptoDigest::Algorithm algorithm);
    std::optional<OVFollowingFileDigest> followingDigest() const;

private:
    friend class OVURLSessionCore;
    friend class OVURLSession;
    friend class OVURLSessionHttpHandler;
    OVURLSessionTask(std::shared_ptr<OVURLSessionCore> core, qint64 identifier, Kind kind, const OVURLRequest &request);

    std::weak_ptr<OVURLSessionCore> m_core;
    const qint64 m_identifier;
    const Kind m_kind;
    const OVURLRequest m_originalRequest;
    OVTransferLimits m_limits;
    mutable QMutex m_mutex;
    State m_state = State::Suspended;
    std::optional<OVURLResponse> m_response;

    // Touched only on the session's thread.
    OVURLRequest m_currentRequest;
    DataCompletion m_completion;
    QByteArray m_uploadData;
    QString m_uploadFilePath;
    QString m_downloadFolder;
    // The exchange in flight and what hears of it.
    OVHttpTransfer *m_http = nullptr;
    std::unique_ptr<OVHttpTransferHandler> m_httpHandler;
    // The status and the fields of the current answer that the session reads itself.
    int m_status = 0;
    QByteArray m_location;
    qint64 m_announcedLength = -1;
    QFile *m_bodyFile = nullptr;
    QFile *m_downloadFile = nullptr;
    std::optional<OVCryptoDigest::Algorithm> m_followingAlgorithm; // under m_mutex
    std::optional<OVFollowingFileDigest> m_followingDigest;        // under m_mutex
    QByteArray m_collected;
    // The body of the current reply: its decoder (made when its headers arrive) and how many
    // decoded bytes it has given.
    std::unique_ptr<OVContentDecoder> m_decoder;
    bool m_decodeContent = true;
    qint64 m_bodyBytes = 0;
    qint64 m_replyBytes = 0; // as sent, before decoding
    // Set when the session ends the task itself (a limit, a body that cannot be read).
    std::optional<OVError> m_failure;
    QDateTime m_startedAt;
    QDateTime m_windowStart;
    qint64 m_windowBytes = 0;
    qint64 m_windowLengthMs = 0;
    qint64 m_bytesWritten = 0;
    qint64 m_bytesSent = 0;
    int m_redirects = 0;
    // A refused bearer token: the refusal's body is held back (m_refusalBody, raw as received)
    // while the session renews the token; a request is repeated with a renewed token only once.
    bool m_holdsRefusal = false;
    bool m_tokenRenewed = false;
    QByteArray m_refusalBody;
    bool m_cancelRequested = false;
    bool m_writeFailed = false;
    bool m_refused = false;
    QString m_tlsProblem;
};
