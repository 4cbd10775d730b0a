#include "support/TestAppHome.h"
#include "transfer/devices/OVTCPFramer.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// A framer with its deliveries recorded. A message "RAW:<n>" switches raw mode on for n bytes,
// as the protocol handler does for a status-1 message.
struct RecordingFramer
{
    explicit RecordingFramer(OVTCPFramer::Limits limits = {}, bool sessionAccepted = true) : framer(limits)
    {
        framer.setSessionAccepted(sessionAccepted);
        framer.onMessage = [this](const QByteArray &message, std::optional<OVTCPPayload> data) {
            messages << message;
            if (data)
                messageData << data->readAll();
            else
                messageData << QByteArray("<none>");
            if (message.startsWith("RAW:")) {
                framer.setRequestID(QStringLiteral("R1"));
                framer.setReceivingRawTransferData(true, message.mid(4).toLongLong());
            }
        };
        framer.onFile = [this](const QString &id, const OVTCPPayload &payload) {
            files << qMakePair(id, payload.readAll());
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
    EXPECT_TRUE(r.failures.isEmpty());
}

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
    for (const char *announce : {"RAW:-1\x04", "RAW:1099511627776\x04"}) {
        RecordingFramer r(limits);
        EXPECT_FALSE(r.feed({QByteArray(announce) + "more\x04"}));
        EXPECT_EQ(r.failures.size(), 1) << announce;
        EXPECT_EQ(r.messages.size(), 1) << "nothing after the bad size is read";
        EXPECT_EQ(r.framer.bufferedBytes(), 0);
        EXPECT_FALSE(r.framer.feed("{}\x04"));
        EXPECT_EQ(r.messages.size(), 1);
    }
    RecordingFramer flood(limits);
    const QByteArray megabyte(1024 * 1024 / 4, 'x');
    bool fine = true;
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
    for (; fed < 64 && fine; ++fed)
        fine = stranger.framer.feed(chunk);
    EXPECT_FALSE(fine);
    EXPECT_LE(fed, 5) << "a stranger's message stops at 64 KiB";
    EXPECT_EQ(stranger.framer.bufferedBytes(), 0);

    RecordingFramer file({}, false);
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
    r.feed({"RAW:5\x04" "ab", "cde"});
    EXPECT_EQ(r.rawBytes, 5);
    ASSERT_EQ(r.files.size(), 1);
}

}
