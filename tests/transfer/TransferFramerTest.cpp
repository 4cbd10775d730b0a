/*
 * Feeds chunks of bytes into the TCP framer and checks what comes out of its callbacks: messages
 * ended by the byte 0x04, raw files of an announced length, and the Base64 text of a message's
 * Data, decoded on the way. The recording framer plays the protocol handler and switches to raw
 * mode from inside the message callback, so the rest of the same read already counts as file
 * bytes. Where the reads are cut must not change the result. A broken limit ends the stream for
 * good, and no partial file may stay in the spool folder.
 */
#include "support/TestAppHome.h"
#include "transfer/devices/OVTCPFramer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QList>
#include <gtest/gtest.h>

namespace {

// A framer with its deliveries recorded. A message "RAW:<n>" switches raw mode on for n bytes,
// as the protocol handler does for a status-1 message.
struct RecordingFramer
{
    // The callbacks hold this object's address, so it must stay where it was built and not be
    // copied or moved.
    explicit RecordingFramer(OVTCPFramer::Limits limits = {}, bool sessionAccepted = true) : framer(limits)
    {
        framer.setSessionAccepted(sessionAccepted);
        framer.onMessage = [this](const QByteArray &message, std::optional<OVTCPPayload> data) {
            // Adds one entry here and one to messageData for each message, so the same index in
            // both lists means the same message.
            messages << message;
            if (data) {
                // Taken as the handler takes it: read, then the file goes.
                messageData << data->readAll();
                data->discard();
            }
            else
                messageData << QByteArray("<none>");
            if (message.startsWith("RAW:")) {
                // The id is set before raw mode starts, because a payload of zero bytes is
                // complete at once and its delivery already carries the id.
                framer.setRequestID(QStringLiteral("R1"));
                framer.setReceivingRawTransferData(true, message.mid(4).toLongLong());
            }
        };
        framer.onFile = [this](const QString &id, const OVTCPPayload &payload) {
            files << qMakePair(id, payload.readAll());
            // Kept without being discarded, so that a test can look at the file on disk; that test
            // then has to discard it itself.
            payloads << payload;
        };
        framer.onRawChunk = [this](qint64 n) { rawBytes += n; };
        framer.onFailure = [this](const QString &reason) { failures << reason; };
    }
    bool feed(const QList<QByteArray> &reads)
    {
        bool fine = true;
        for (const QByteArray &read : reads)
            fine = framer.feed(read) && fine;
        return fine;
    }

    OVTCPFramer framer;
    QList<QByteArray> messages;
    // What each message's "Data" carried, "<none>" for nothing.
    QList<QByteArray> messageData;
    QList<QPair<QString, QByteArray>> files;
    QList<OVTCPPayload> payloads;
    QStringList failures;
    qint64 rawBytes = 0;
};

struct FramingCase
{
    const char *name;
    QList<QByteArray> reads;
    QList<QByteArray> messages;
    QList<QByteArray> files;
    // Bytes still held once the reads are used up: the start of an unfinished message or of an
    // unfinished file.
    qint64 buffered;
    bool rawAfter;
};

class TransferFraming : public TestAppHomeFixture, public ::testing::WithParamInterface<FramingCase>
{
};

TEST_P(TransferFraming, CutsTheStream)
{
    const FramingCase &c = GetParam();
    RecordingFramer r;
    EXPECT_TRUE(r.feed(c.reads));
    EXPECT_EQ(r.messages, c.messages);
    QList<QByteArray> payloads;
    for (const auto &file : r.files) {
        payloads << file.second;
        EXPECT_EQ(file.first, QStringLiteral("R1"));
    }
    EXPECT_EQ(payloads, c.files);
    EXPECT_EQ(r.framer.bufferedBytes(), c.buffered);
    EXPECT_EQ(r.framer.isReceivingRawTransferData(), c.rawAfter);
    // An unfinished message or file is no failure; the framer just waits for more.
    EXPECT_TRUE(r.failures.isEmpty());
}

// In overshootGoesBackToMessages the 14 bytes are RAW:3 and its terminator (6), the file xyz (3),
// then NEXT and its terminator (5). In rawEndingIn04 the two 0x04 bytes belong to the file, since
// its length decides and not the terminator. String literals are split after \x04 where a digit or
// a letter from A to F follows, because a C++ hex escape would swallow those characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferFraming,
    ::testing::Values(
        FramingCase{"splitMessage", {"{\"Sta", "tus\":9", "}\x04"}, {"{\"Status\":9}"}, {}, 0, false},
        FramingCase{"twoInOneRead", {"{\"a\":1}\x04{\"b\":2}\x04"}, {"{\"a\":1}", "{\"b\":2}"}, {}, 0, false},
        FramingCase{"messageAndTheStartOfTheNext", {"A\x04" "B"}, {"A"}, {}, 1, false},
        FramingCase{"messagePlusRawStart", {"RAW:6\x04" "abc", "def", "X\x04"}, {"RAW:6", "X"}, {"abcdef"}, 0, false},
        FramingCase{"rawEndingIn04", {"RAW:4\x04", QByteArray("ab\x04\x04", 4), "Y\x04"}, {"RAW:4", "Y"},
                    {QByteArray("ab\x04\x04", 4)}, 0, false},
        FramingCase{"overshootGoesBackToMessages", {QByteArray("RAW:3\x04xyzNEXT\x04", 14)}, {"RAW:3", "NEXT"}, {"xyz"}, 0,
                    false},
        FramingCase{"rawStillMissingBytes", {"RAW:10\x04", "12345"}, {"RAW:10"}, {}, 5, true},
        FramingCase{"zeroBytePayloadIsCompleteAtOnce", {"RAW:0\x04" "Z\x04"}, {"RAW:0", "Z"}, {""}, 0, false},
        FramingCase{"emptyReadsChangeNothing", {"", "A", "", "\x04", ""}, {"A"}, {}, 0, false}),
    [](const ::testing::TestParamInfo<FramingCase> &caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TransferFraming, OutOfLimitSizesAndMessagesFailTheStreamAndKeepNothing)
{
    OVTCPFramer::Limits limits;
    limits.maximumMessageBytes = 1024 * 1024;
    limits.maximumFileBytes = 4LL * 1024 * 1024 * 1024;
    // One size is negative; the other is 1 TiB against a limit of 4 GiB. Both are refused when
    // announced, before any file byte is taken.
    for (const char *announce : {"RAW:-1\x04", "RAW:1099511627776\x04"}) {
        RecordingFramer r(limits);
        EXPECT_FALSE(r.feed({QByteArray(announce) + "more\x04"}));
        EXPECT_EQ(r.failures.size(), 1) << announce;
        // The one message is the announcement itself, delivered before its size was found to be
        // bad.
        EXPECT_EQ(r.messages.size(), 1) << "nothing after the bad size is read";
        EXPECT_EQ(r.framer.bufferedBytes(), 0);
        // A failed framer stays failed: even a well-formed message is refused afterwards.
        EXPECT_FALSE(r.framer.feed("{}\x04"));
        EXPECT_EQ(r.messages.size(), 1);
    }
    RecordingFramer flood(limits);
    const QByteArray megabyte(1024 * 1024 / 4, 'x');
    bool fine = true;
    // The pieces are 256 KiB and never hold a terminator, so four of them fill the limit of 1 MiB.
    // The bound of 40 just keeps a framer without a limit from looping on.
    for (int i = 0; i < 40 && fine; ++i)
        fine = flood.framer.feed(megabyte);
    EXPECT_FALSE(fine);
    EXPECT_EQ(flood.failures.size(), 1);
    EXPECT_TRUE(flood.messages.isEmpty());
    EXPECT_EQ(flood.framer.bufferedBytes(), 0);
}

TEST_F(TransferFraming, BeforeTheSessionOnlyARequestSizedMessageIsHeldAndNoFile)
{
    RecordingFramer stranger({}, false);
    const QByteArray chunk(16 * 1024, 'x');
    bool fine = true;
    int fed = 0;
    // The counter includes the refused read: four reads of 16 KiB make the 64 KiB allowed, the
    // fifth fails and leaves fed at 5.
    for (; fed < 64 && fine; ++fed)
        fine = stranger.framer.feed(chunk);
    EXPECT_FALSE(fine);
    EXPECT_LE(fed, 5) << "a stranger's message stops at 64 KiB";
    EXPECT_EQ(stranger.framer.bufferedBytes(), 0);

    RecordingFramer file({}, false);
    // Ten bytes are far below any size limit; the file is refused because no session has been
    // accepted yet.
    EXPECT_FALSE(file.feed({"RAW:10\x04" "0123456789"}));
    EXPECT_TRUE(file.files.isEmpty());
    EXPECT_EQ(file.failures.size(), 1);

    // Accepted, the same bytes are fine.
    RecordingFramer accepted;
    EXPECT_TRUE(accepted.feed({QByteArray(200 * 1024, 'y') + "\x04", "RAW:3\x04" "abc"}));
    EXPECT_EQ(accepted.files.size(), 1);
}

TEST_F(TransferFraming, RawChunksAreCountedAsSignsOfLife)
{
    RecordingFramer r;
    // The two bytes that come in the same read as the message count as well: 2 + 3 = 5.
    r.feed({"RAW:5\x04" "ab", "cde"});
    EXPECT_EQ(r.rawBytes, 5);
    ASSERT_EQ(r.files.size(), 1);
}

// The top-level "Data" text of a message is decoded as it arrives, wherever the reads cut it:
// the message carries "Data":null and the file beside it; anything else is left as sent.
struct MessageDataCase
{
    const char *name;
    QList<QByteArray> reads;
    QByteArray message;
    QByteArray data;
};

class TransferFramingData : public TestAppHomeFixture, public ::testing::WithParamInterface<MessageDataCase>
{
};

TEST_P(TransferFramingData, DecodesTheTopLevelDataAsItArrives)
{
    const MessageDataCase &c = GetParam();
    RecordingFramer r;
    EXPECT_TRUE(r.feed(c.reads));
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages.first(), c.message);
    EXPECT_EQ(r.messageData.first(), c.data);
}

// In cutEverywhere the key and the Base64 text are both cut, and the pieces still join to
// aGVsbG8=, which is hello; the brace inside a string must not count as the end of the nested
// object. In escapedSlashes the text is ////, four groups of six set bits, so 24 bits or three
// bytes of 0xff. Text that cannot be decoded costs the message its file but does not fail the
// stream.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferFramingData,
    ::testing::Values(
        MessageDataCase{"oneRead", {"{\"Data\":\"aGVsbG8=\",\"Status\":1}\x04"}, "{\"Data\":null,\"Status\":1}", "hello"},
        MessageDataCase{"cutEverywhere",
                        {"{\"Custom", "Properties\":{\"a\":\"}\"},\"Da", "ta\"", " : \"aGVs", "bG8", "=\"", ",\"Size\":5}", "\x04"},
                        "{\"CustomProperties\":{\"a\":\"}\"},\"Data\" : null,\"Size\":5}", "hello"},
        MessageDataCase{"escapedSlashes", {"{\"Data\":\"\\/\\/\\/\\/\"}\x04"}, "{\"Data\":null}", QByteArray("\xff\xff\xff", 3)},
        MessageDataCase{"notBase64", {"{\"Data\":\"a*b=\"}\x04"}, "{\"Data\":null}", "<none>"},
        MessageDataCase{"otherEscape", {"{\"Data\":\"aGVs\\nbG8=\"}\x04"}, "{\"Data\":null}", "<none>"},
        MessageDataCase{"moreAfterPadding", {"{\"Data\":\"aGk=aGk=\"}\x04"}, "{\"Data\":null}", "<none>"},
        MessageDataCase{"cutShortByTheEnd", {"{\"Data\":\"aGVsbG8=\x04"}, "{\"Data\":null", "<none>"},
        MessageDataCase{"nestedDataStays", {"{\"CustomProperties\":{\"Data\":\"aGk=\"}}\x04"},
                        "{\"CustomProperties\":{\"Data\":\"aGk=\"}}", "<none>"},
        MessageDataCase{"aValueNamedDataStays", {"{\"Module\":\"Data\",\"X\":\"aGk=\"}\x04"},
                        "{\"Module\":\"Data\",\"X\":\"aGk=\"}", "<none>"},
        MessageDataCase{"nullDataStays", {"{\"Data\":null}\x04"}, "{\"Data\":null}", "<none>"},
        MessageDataCase{"emptyData", {"{\"Data\":\"\"}\x04"}, "{\"Data\":null}", ""}),
    [](const ::testing::TestParamInfo<MessageDataCase> &caseInfo) { return std::string(caseInfo.param.name); });

// A large file, as a payload or as a message's Base64 text, is written to the spool folder as
// it arrives: what is held in memory stays small, the file and its MD5 are whole at the end, and
// a stream that fails or goes away halfway leaves no file behind.
TEST_F(TransferFraming, LargeFilesGoToDiskAsTheyArriveAndNothingHalfWrittenStays)
{
    const QString folder = appHome().path("spool");
    OVTCPFramer::Limits limits;
    limits.spoolFolder = folder;
    limits.spoolMemoryBytes = 64 * 1024;
    QByteArray file(3 * 1024 * 1024 + 7, Qt::Uninitialized);
    // The step is odd, so the pattern runs through all 256 byte values, 0x04 among them, and the
    // file holds many bytes that would end a message.
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char((i * 7919) % 256);
    auto spooled = [&folder] {
        // Hidden files are counted too, so a leftover with a dot name would not be missed.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden).size();
    };
    auto inPieces = [](const QByteArray &bytes, qsizetype piece) {
        QList<QByteArray> reads;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            reads << bytes.mid(at, piece);
        return reads;
    };

    {
        RecordingFramer r(limits);
        qint64 mostHeld = 0;
        for (const QByteArray &read : inPieces("RAW:" + QByteArray::number(file.size()) + "\x04" + file, 100 * 1000)) {
            ASSERT_TRUE(r.framer.feed(read));
            mostHeld = std::max(mostHeld, r.framer.bufferedBytes());
        }
        ASSERT_EQ(r.payloads.size(), 1);
        EXPECT_TRUE(r.payloads.first().isOnDisk());
        EXPECT_EQ(r.payloads.first().size, file.size());
        EXPECT_EQ(r.payloads.first().md5, QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex()));
        EXPECT_EQ(r.files.first().second, file);
        // The bound is the spool's memory plus one read: 65536 + 100000 = 165536 bytes, for a file
        // of over 3 MB.
        EXPECT_LE(mostHeld, limits.spoolMemoryBytes + 100 * 1000);
        // The recorder keeps file payloads, so this one must be given up here or it would be
        // counted as a leftover below.
        r.payloads.first().discard();
    }
    {
        RecordingFramer r(limits);
        const QByteArray message = "{\"CustomProperties\":{},\"Data\":\"" + file.toBase64() + "\",\"Status\":1}\x04";
        qint64 mostHeld = 0;
        // 65521 is not a multiple of 4, so the cuts fall inside the groups of four Base64
        // characters and the decoder has to carry the rest over.
        for (const QByteArray &read : inPieces(message, 65521)) {
            ASSERT_TRUE(r.framer.feed(read));
            mostHeld = std::max(mostHeld, r.framer.bufferedBytes());
        }
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_EQ(r.messages.first(), "{\"CustomProperties\":{},\"Data\":null,\"Status\":1}");
        EXPECT_EQ(r.messageData.first(), file);
        EXPECT_LE(mostHeld, 2 * 1024 * 1024) << "the text is decoded in pieces, not held";
    }
    EXPECT_EQ(spooled(), 0);

    // Halfway: the peer goes (the framer with it), or breaks a limit.
    {
        RecordingFramer r(limits);
        ASSERT_TRUE(r.feed({"RAW:" + QByteArray::number(file.size()) + "\x04", file.left(file.size() / 2)}));
        ASSERT_TRUE(r.feed({"x"}));
        // Holds even after the single extra byte: once the file has gone to disk, small reads do
        // not gather in memory again.
        EXPECT_EQ(r.framer.bufferedBytes(), 0) << "the half lies on disk";
    }
    EXPECT_EQ(spooled(), 0);
    {
        RecordingFramer r(limits);
        ASSERT_TRUE(r.feed({"{\"Data\":\"" + file.left(1024 * 1024).toBase64()}));
        // What stays in memory is the short text of the message around the value, not the value
        // itself.
        EXPECT_LE(r.framer.bufferedBytes(), 64) << "the decoded half lies on disk";
    }
    EXPECT_EQ(spooled(), 0);
    OVTCPFramer::Limits small = limits;
    // The limit for files applies to Data as well: a decoded 3 MiB goes past 1 MiB partway
    // through.
    small.maximumFileBytes = 1024 * 1024;
    {
        RecordingFramer r(small);
        EXPECT_FALSE(r.feed({"{\"Data\":\"" + file.toBase64() + "\"}\x04"}));
        EXPECT_EQ(r.failures.size(), 1);
        EXPECT_TRUE(r.messages.isEmpty());
        // Checked while the framer is still alive, so it is the failure that removes the file and
        // not the destructor.
        EXPECT_EQ(spooled(), 0);
    }
}

}
