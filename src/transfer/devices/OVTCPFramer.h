#pragma once

#include "transfer/devices/OVTCPPayload.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Cuts a received TCP byte stream into protocol messages and raw file payloads.
//
// Outside raw mode every byte 0x04 ends a message, wherever it lies in a read: messages that
// arrive together are all delivered, and bytes after the last 0x04 wait for the next read. In
// raw mode exactly the announced number of bytes is the payload; what follows it in the same
// read is read again as messages. A message longer than the message limit, or a raw size below 0
// or above the file limit, fails the stream: nothing after that point is buffered or delivered.
// Before the session is accepted the smaller limit of a request applies and raw mode fails.
//
// Neither a payload nor the Base64 copy of a file inside its JSON message is held whole: a
// payload goes into an OVTCPPayloadSpool as it arrives, and the string of a message's top-level
// "Data" member is decoded piece by piece into one, the message itself then carrying "Data":null
// and the decoded file beside it (none when the text is not valid Base64).
//
// Pure and single-threaded: the connection that owns it feeds it on its queue. The callbacks run
// synchronously inside feed(); the message callback may switch raw mode, and the bytes after
// that message are then already counted as payload.
struct OVTCPFramerLimits
{
    // A message without its "Data" text.
    qint64 maximumMessageBytes = 64LL * 1024 * 1024;
    // A payload, and the decoded "Data" of a message.
    qint64 maximumFileBytes = 1024LL * 1024 * 1024;
    // Where payloads larger than spoolMemoryBytes are written as they arrive (empty: the system's
    // temporary folder).
    QString spoolFolder;
    qint64 spoolMemoryBytes = OVTCPPayloadSpool::defaultMemoryLimit;
    // Until the session is accepted a peer only asks and answers: a message of more than this
    // fails the stream, and a file fails it at once. Nothing large is held for a stranger.
    qint64 maximumMessageBytesBeforeSession = 64 * 1024;
    // A message (or a file's payload) that stops arriving for this long ends its connection,
    // and so does an accepted socket that sends nothing at all for this long.
    qint64 messageDeadlineMs = 15000;
};

class OVTCPFramer
{
public:
    using Limits = OVTCPFramerLimits;

    // The message without its end byte; data is the decoded "Data" member when it had one.
    std::function<void(const QByteArray &message, std::optional<OVTCPPayload> data)> onMessage;
    std::function<void(const QString &requestID, const OVTCPPayload &payload)> onFile;
    // Every read that carried payload bytes.
    std::function<void(qint64 bytes)> onRawChunk;
    // The stream broke a limit; the reason is for the log.
    std::function<void(const QString &reason)> onFailure;

    explicit OVTCPFramer(Limits limits = Limits());
    ~OVTCPFramer();

    // Returns false once the stream has failed (now or earlier).
    bool feed(const QByteArray &bytes);

    // Raw mode for the next size bytes (switched on), or back to messages (off). A size outside
    // the limits fails the stream. A payload of 0 bytes is complete at once.
    void setReceivingRawTransferData(bool raw, qint64 size);
    void setRequestID(const QString &requestID) { m_requestID = requestID; }
    // The session of this stream was accepted: the full limits apply from now on.
    void setSessionAccepted(bool accepted) { m_sessionAccepted = accepted; }
    bool isSessionAccepted() const { return m_sessionAccepted; }
    // Whether part of a message or of a payload is waiting for its rest.
    bool isInsideMessage() const { return m_raw || m_messageBytes > 0; }

    bool isReceivingRawTransferData() const { return m_raw; }
    QString requestID() const { return m_requestID; }
    bool hasFailed() const { return m_failed; }
    // Bytes held in memory for what is unfinished.
    qint64 bufferedBytes() const;
    const Limits &limits() const { return m_limits; }

private:
    // Where the reading of a message's top-level members stands.
    struct Scan
    {
        int depth = 0;
        bool inString = false;
        bool escaped = false;
        bool expectKey = false;
        bool inKey = false;
        bool valueDue = false;
        bool inData = false;
        bool dataInvalid = false;
        bool dataPadded = false;
        QByteArray key;
        QByteArray base64;
    };

    void fail(const QString &reason);
    void deliverCompletedPayload();
    // One piece of a message (no 0x04 in it); false once the stream failed.
    bool scanMessageBytes(const char *data, qsizetype size);
    bool takeDataText(const char *data, qsizetype size);
    bool decodeBase64(bool last);
    void deliverMessage();
    void resetMessage();
    std::unique_ptr<OVTCPPayloadSpool> newSpool() const;
    qint64 messageLimit() const;

    Limits m_limits;
    QByteArray m_buffer;
    // The message so far, its "Data" text included.
    qint64 m_messageBytes = 0;
    Scan m_scan;
    std::unique_ptr<OVTCPPayloadSpool> m_messageData;
    std::unique_ptr<OVTCPPayloadSpool> m_payload;
    bool m_raw = false;
    qint64 m_fileSizeToReach = 0;
    QString m_requestID;
    bool m_failed = false;
    bool m_payloadDue = false;
    bool m_sessionAccepted = false;
};
