/*
 * Cuts a peer's byte stream into JSON messages, each ended by the byte 0x04, and raw payloads of
 * an announced size. Each pass of feed() sends bytes either to the payload spool or to the message
 * scanner, which lifts the Base64 text of a top-level "Data" member out of the JSON and decodes it
 * into a spool of its own. All progress is kept in members, so a read may break off at any byte.
 * The callbacks may switch the mode between passes. After a failure nothing more is accepted.
 */
#include "transfer/devices/OVTCPFramer.h"

#include <algorithm>
#include <cstring>

namespace {
// Base64 text is decoded in pieces of this many characters (a multiple of 4).
constexpr qsizetype OVTCPFramerBase64Piece = 4 * 256 * 1024;
}

OVTCPFramer::OVTCPFramer(Limits limits) : m_limits(std::move(limits)) {}

OVTCPFramer::~OVTCPFramer() = default;

// Counts the message text, the Base64 not yet decoded and what both spools report as held in
// memory.
qint64 OVTCPFramer::bufferedBytes() const
{
    return m_buffer.size() + m_scan.base64.size() + (m_payload ? m_payload->memoryBytes() : 0)
        + (m_messageData ? m_messageData->memoryBytes() : 0);
}

// The smaller value holds before the session, so the early limit can tighten the general one but
// not raise it.
qint64 OVTCPFramer::messageLimit() const
{
    return m_sessionAccepted ? m_limits.maximumMessageBytes
                             : std::min(m_limits.maximumMessageBytes, m_limits.maximumMessageBytesBeforeSession);
}

std::unique_ptr<OVTCPPayloadSpool> OVTCPFramer::newSpool() const
{
    return std::make_unique<OVTCPPayloadSpool>(m_limits.spoolFolder, m_limits.spoolMemoryBytes);
}

bool OVTCPFramer::feed(const QByteArray &bytes)
{
    if (m_failed)
        return false;
    qsizetype position = 0;
    // A payload of size 0 is complete without any bytes, so m_payloadDue allows a pass even when
    // the input is empty or used up.
    while (!m_failed && (position < bytes.size() || m_payloadDue)) {
        if (m_raw) {
            const qint64 missing = m_fileSizeToReach - m_payload->size();
            // Bytes past the announced size belong to the next message: with 10 missing and 25 at
            // hand, 10 go to the file and 15 are scanned as JSON.
            const qsizetype take = qsizetype(std::min<qint64>(missing, bytes.size() - position));
            if (take > 0) {
                if (!m_payload->append(bytes.constData() + position, take)) {
                    fail(QStringLiteral("the file cannot be written: %1").arg(m_payload->errorString()));
                    break;
                }
                position += take;
                if (onRawChunk)
                    onRawChunk(take);
            }
            if (m_payload->size() >= m_fileSizeToReach)
                deliverCompletedPayload();
            else
                m_payloadDue = false;
            continue;
        }
        m_payloadDue = false;
        // Searching for the bare byte is enough, because JSON requires control characters inside
        // strings to be escaped.
        const qsizetype end = bytes.indexOf(char(0x04), position);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        if (!scanMessageBytes(bytes.constData() + position, stop - position))
            break;
        // The unfinished message stays in the buffer and the scan state until the next call.
        if (end < 0)
            break;
        // Moved past the end byte before delivery: the callback may announce a raw payload, and
        // the next pass then reads the rest of these bytes as file content.
        position = end + 1;
        deliverMessage();
    }
    return !m_failed;
}

// Follows just enough JSON to find the member: depth, strings, escapes and top-level keys; it does
// not validate. From {"Status":1,"Data":"AAEC"} the buffer gets {"Status":1,"Data":null} and the
// spool the bytes 00 01 02. Returns false only after fail() has run.
bool OVTCPFramer::scanMessageBytes(const char *data, qsizetype size)
{
    m_messageBytes += size;
    // Before the session everything counts, a file's text included: a stranger is held to a request's size.
    if (!m_sessionAccepted && m_messageBytes > messageLimit()) {
        fail(QStringLiteral("a message longer than %1 bytes before the session was accepted").arg(messageLimit()));
        return false;
    }
    Scan &s = m_scan;
    qsizetype i = 0;
    qsizetype kept = 0; // start of the bytes not yet copied into the buffer
    auto keep = [&](qsizetype upTo) {
        if (upTo > kept)
            m_buffer.append(data + kept, upTo - kept);
        kept = upTo;
    };
    while (i < size) {
        if (s.inData) {
            if (s.escaped) {
                // Some writers escape "/" in strings; nothing else may be escaped in Base64.
                if (data[i] == '/') {
                    if (!takeDataText("/", 1))
                        return false;
                } else {
                    // An unexpected escape costs the file but not the message, which still arrives
                    // with null in its place.
                    s.dataInvalid = true;
                }
                s.escaped = false;
                kept = ++i;
                continue;
            }
            // The text runs up to its closing quote or the next backslash.
            const char *from = data + i;
            const char *quote = static_cast<const char *>(std::memchr(from, '"', size_t(size - i)));
            const qsizetype searched = quote ? quote - from : size - i;
            // Looked for only before the quote found above: a backslash there may escape that very
            // quote, so it has to be handled first.
            const char *backslash = static_cast<const char *>(std::memchr(from, '\\', size_t(searched)));
            const qsizetype run = backslash ? backslash - from : searched;
            if (run > 0 && !takeDataText(from, run))
                return false;
            i += run;
            kept = i;
            if (i >= size)
                break;
            if (data[i] == '\\') {
                // Kept in the state because the escaped character may come with the next read.
                s.escaped = true;
                kept = ++i;
                continue;
            }
            // The closing quote: the member reads null, its file lies beside the message.
            s.inData = false;
            kept = ++i;
            if (!decodeBase64(true))
                return false;
            continue;
        }
        const char c = data[i];
        if (s.inString) {
            if (s.escaped)
                s.escaped = false;
            else if (c == '\\')
                s.escaped = true;
            else if (c == '"') {
                s.inString = false;
                if (s.inKey) {
                    s.inKey = false;
                    s.expectKey = false;
                }
            } else if (s.inKey && s.key.size() <= 8) {
                // Keeps at most 9 characters, enough to tell "Data" from a longer key without
                // storing a huge one.
                s.key.append(c);
            }
            ++i;
            continue;
        }
        switch (c) {
        case '"':
            // At depth 1 a quote opens a key, the text to lift out or an ordinary value. Just the
            // first "Data" text of a message is lifted; a second one, or one in a nested object,
            // stays in the JSON.
            if (s.depth == 1 && s.expectKey) {
                s.inKey = true;
                s.key.clear();
            } else if (s.depth == 1 && s.valueDue && s.key == "Data" && !m_messageData) {
                keep(i);
                m_buffer.append("null");
                ++i;
                kept = i;
                s.valueDue = false;
                s.inData = true;
                s.dataInvalid = false;
                s.dataPadded = false;
                m_messageData = newSpool();
                continue;
            }
            s.valueDue = false;
            s.inString = true;
            break;
        case '{':
        case '[':
            s.valueDue = false;
            ++s.depth;
            // Nested keys are not collected; the comma after a nested value makes the next
            // top-level key expected again.
            s.expectKey = s.depth == 1 && c == '{';
            break;
        case '}':
        case ']':
            --s.depth;
            break;
        case ':':
            if (s.depth == 1)
                s.valueDue = true;
            break;
        case ',':
            if (s.depth == 1) {
                s.expectKey = true;
                s.valueDue = false;
            }
            break;
        // Blanks leave valueDue set, so "Data" : "..." is recognised too. Any other character, as
        // in "Data": 5, clears it and the value stays in the message.
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            break;
        default:
            s.valueDue = false;
            break;
        }
        ++i;
    }
    if (!s.inData)
        keep(size);
    // Once the session is accepted, this bounds the JSON without the lifted text, whose decoded
    // size has its own limit.
    if (m_buffer.size() > messageLimit()) {
        fail(QStringLiteral("a message longer than %1 bytes").arg(messageLimit()));
        return false;
    }
    return true;
}

// Text after an error is swallowed, so that scanning can go on to the closing quote.
bool OVTCPFramer::takeDataText(const char *data, qsizetype size)
{
    Scan &s = m_scan;
    if (s.dataInvalid)
        return true;
    s.base64.append(data, size);
    if (s.base64.size() >= OVTCPFramerBase64Piece)
        return decodeBase64(false);
    return true;
}

// Invalid Base64 only drops the file and returns true; false means a limit or a write failure
// ended the framing.
bool OVTCPFramer::decodeBase64(bool last)
{
    Scan &s = m_scan;
    if (!s.dataInvalid) {
        // Four characters make three bytes, so a piece is cut at a multiple of 4: of 1048579
        // characters 1048576 are decoded and 3 wait. The last call takes whatever is left.
        const qsizetype whole = last ? s.base64.size() : s.base64.size() / 4 * 4;
        if (whole > 0) {
            // Padding ends the text: more after it is no Base64.
            if (s.dataPadded)
                s.dataInvalid = true;
            else {
                // A copy of its own, read only: decoding an rvalue would write into the buffer given.
                const QByteArray piece = s.base64.left(whole);
                const auto decoded = QByteArray::fromBase64Encoding(piece, QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    s.dataInvalid = true;
                else {
                    s.dataPadded = s.base64.at(whole - 1) == '=';
                    // Checked before appending, so the spool does not grow past the limit; a file
                    // of exactly that size passes.
                    if (m_messageData->size() + decoded.decoded.size() > m_limits.maximumFileBytes) {
                        fail(QStringLiteral("a message carrying a file of more than %1 bytes").arg(m_limits.maximumFileBytes));
                        return false;
                    }
                    if (!m_messageData->append(decoded.decoded)) {
                        fail(QStringLiteral("the file cannot be written: %1").arg(m_messageData->errorString()));
                        return false;
                    }
                }
            }
            s.base64.remove(0, whole);
        }
    }
    if (s.dataInvalid) {
        s.base64.clear();
        s.base64.squeeze();
    }
    return true;
}

// Takes the text and the file out and resets the scan before calling back, so the callback finds
// the framer ready for a new message or payload.
void OVTCPFramer::deliverMessage()
{
    QByteArray message;
    message.swap(m_buffer);
    std::optional<OVTCPPayload> data;
    if (m_messageData) {
        // A text cut short by the end of the message is no file either.
        if (!m_scan.inData && !m_scan.dataInvalid && !m_messageData->hasFailed())
            data = m_messageData->finish();
        m_messageData.reset();
    }
    resetMessage();
    if (onMessage)
        onMessage(message, std::move(data));
    else if (data)
        data->discard();
}

void OVTCPFramer::resetMessage()
{
    m_buffer.clear();
    m_messageBytes = 0;
    m_scan = Scan();
    m_messageData.reset();
}

// Needs an accepted session and a size from 0 to the file limit, else the framing fails. Turning
// raw mode off drops a payload received in part.
void OVTCPFramer::setReceivingRawTransferData(bool raw, qint64 size)
{
    if (m_failed)
        return;
    if (!raw) {
        m_raw = false;
        m_fileSizeToReach = 0;
        m_payloadDue = false;
        m_payload.reset();
        return;
    }
    if (!m_sessionAccepted) {
        fail(QStringLiteral("a file of %1 bytes announced before the session was accepted").arg(size));
        return;
    }
    if (size < 0 || size > m_limits.maximumFileBytes) {
        fail(QStringLiteral("a file of %1 bytes announced (limit %2)").arg(size).arg(m_limits.maximumFileBytes));
        return;
    }
    // Bytes of a message still being collected belong to no payload.
    resetMessage();
    m_raw = true;
    m_fileSizeToReach = size;
    m_payload = newSpool();
    // An empty payload is delivered by the next pass of feed(), not from here, so outside a read
    // the caller has to feed an empty array.
    m_payloadDue = size == 0;
}

// The result, error and request ID are copied and the raw state cleared before the callback, which
// may announce the next payload at once; clearing later would wipe that. The ID serves one payload
// and has to be set again for the next.
void OVTCPFramer::deliverCompletedPayload()
{
    OVTCPPayload payload = m_payload->finish();
    const bool failed = m_payload->hasFailed();
    const QString error = m_payload->errorString();
    m_payload.reset();
    const QString requestID = m_requestID;
    m_raw = false;
    m_fileSizeToReach = 0;
    m_requestID.clear();
    m_payloadDue = false;
    if (failed) {
        fail(QStringLiteral("the file cannot be written: %1").arg(error));
        return;
    }
    if (onFile)
        onFile(requestID, payload);
    else
        payload.discard();
}

// Drops both spools, so callers must not touch them afterwards and return at once. The callback
// comes last but still inside feed(), which is why OVTCPConnection puts its cancel off to the next
// turn.
void OVTCPFramer::fail(const QString &reason)
{
    m_failed = true;
    m_raw = false;
    m_payloadDue = false;
    m_payload.reset();
    resetMessage();
    m_buffer.squeeze();
    if (onFailure)
        onFailure(reason);
}
