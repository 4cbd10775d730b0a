#include "platform/crypto/OVCrypto.h"
#include "support/FixtureBuilders.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// Known digests of "abc" and of a million "a" (the standard test vectors), fed whole, in uneven
// pieces and from a file; a second result after a result is that of nothing again.
TEST(CryptoDigestTest, PiecesWholeAndFilesGiveTheStandardDigests)
{
    const QByteArray million(1000000, 'a');
    const struct Case
    {
        OVCryptoDigest::Algorithm algorithm;
        QByteArray input;
        const char *hex;
    } cases[] = {
        {OVCryptoDigest::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {OVCryptoDigest::Md5, million, "7707d6ae4e027c70eea2a935c2296f21"},
        {OVCryptoDigest::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {OVCryptoDigest::Sha256, million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input.bin"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        OVCryptoDigest digest(c.algorithm);
        OVBackgroundDigest background(c.algorithm);
        for (qsizetype at = 0, step = 1; at < c.input.size(); at += step, step = step * 3 + 1) {
            digest.addData(c.input.mid(at, step));
            background.addData(c.input.mid(at, step));
        }
        EXPECT_EQ(digest.result().toHex(), QByteArray(c.hex));
        EXPECT_EQ(background.result().toHex(), QByteArray(c.hex));
        digest.addData(c.input);
        background.addData(c.input);
        EXPECT_EQ(digest.result().toHex(), QByteArray(c.hex)); // started again after the first result
        EXPECT_EQ(background.result().toHex(), QByteArray(c.hex));

        FixtureBuilders::writeFile(path, c.input);
        qint64 length = -1;
        const std::optional<QByteArray> ofFile = OVCryptoDigest::ofFile(c.algorithm, path, &length);
        ASSERT_TRUE(ofFile.has_value());
        EXPECT_EQ(ofFile->toHex(), QByteArray(c.hex));
        EXPECT_EQ(length, c.input.size());
    }
    EXPECT_EQ(OVCrypto::md5OfFile(path).toHex(), QByteArray("7707d6ae4e027c70eea2a935c2296f21"));
    EXPECT_FALSE(OVCryptoDigest::ofFile(OVCryptoDigest::Sha256, folder.filePath(QStringLiteral("missing"))).has_value());
    EXPECT_TRUE(OVCrypto::md5OfFile(folder.filePath(QStringLiteral("missing"))).isEmpty());
}

// More than the background digest queues: the caller waits for room, the digest stays whole (also
// through a queue of an odd size, smaller than the pieces, that they wrap round at other places
// each time); one dropped with pieces still queued ends without a result.
TEST(CryptoDigestTest, ABackgroundDigestTakesMoreThanItQueuesAndCanBeDroppedMidWay)
{
    QByteArray piece(3 * 1024 * 1024, Qt::Uninitialized);
    OVCryptoDigest digest(OVCryptoDigest::Md5);
    OVCryptoDigest shorterDigest(OVCryptoDigest::Md5);
    OVBackgroundDigest background(OVCryptoDigest::Md5);
    OVBackgroundDigest small(OVCryptoDigest::Md5, 5003);
    for (int i = 0; i < 12; ++i) {
        piece.fill(char('a' + i));
        piece[i * 4099] = char(i);
        const QByteArrayView shorter = QByteArrayView(piece).first(piece.size() - i * 777);
        digest.addData(piece);
        background.addData(piece);
        shorterDigest.addData(shorter);
        small.addData(shorter);
    }
    EXPECT_EQ(background.result(), digest.result());
    EXPECT_EQ(small.result(), shorterDigest.result());
    {
        OVBackgroundDigest dropped(OVCryptoDigest::Sha256);
        for (int i = 0; i < 4; ++i)
            dropped.addData(piece);
    }
}

// A writer appending to a file the way a download does: its own descriptor, pieces of uneven
// length with pauses, so that the following digest catches up and waits at times.
struct FollowedWriter
{
    explicit FollowedWriter(const QString &path) : fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600)) {}
    ~FollowedWriter() { close(); }
    void write(const QByteArray &bytes)
    {
        for (qsizetype at = 0, step = 4093; at < bytes.size(); at += step, step = step * 2 + 1) {
            const QByteArray piece = bytes.mid(at, step);
            ASSERT_EQ(::write(fd, piece.constData(), size_t(piece.size())), ssize_t(piece.size()));
            if (step < 300000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int fd;
};

QByteArray followedBytes(char seed, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + (i >> 11));
    return bytes;
}

// The digest of a file followed while it is written is the digest of the whole file, with its
// length and identity, also when the file was renamed after the writer's end (a download's file
// is moved into place before it is checked).
TEST(CryptoDigestTest, AFollowingDigestIsThatOfTheWholeFileItsWriterWrote)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("growing.part"));
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(5 * 1024 * 1024 + 17)}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = followedBytes('x', size);
        FollowedWriter writer(path);
        const OVFollowingFileDigest digest(OVCryptoDigest::Md5, path);
        writer.write(bytes);
        writer.close();
        digest.writerFinished(size);
        const QString moved = folder.filePath(QStringLiteral("moved.bin"));
        ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()), 0);
        const OVFollowingFileDigest::Result made = digest.result();
        EXPECT_EQ(made.digest, OVCrypto::md5(bytes));
        EXPECT_EQ(made.length, size);
        EXPECT_EQ(made.identity, OVCrypto::fileIdentity(moved));
    }
}

// No digest passes for a file other than the one its writer ended with: a writer that failed, a
// length the file does not have, a file put in its place after its writer's end. The digest is then empty, or its identity is not that of the file as it is
// now (which is how its user tells); one asked for before the writer's end is empty at once, and
// one dropped mid-way ends without waiting for the writer.
TEST(CryptoDigestTest, AFollowingDigestNeverPassesForAFileOtherThanTheOneAtThePath)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("growing.part"));
    const QByteArray bytes = followedBytes('a', 3 * 1024 * 1024 + 5);
    const QByteArray other = followedBytes('b', 2 * 1024 * 1024);
    enum class Fault { WriterFailed, LongerThanWritten, ReplacedAfterTheEnd };
    for (const Fault fault : {Fault::WriterFailed, Fault::LongerThanWritten, Fault::ReplacedAfterTheEnd}) {
        SCOPED_TRACE(int(fault));
        FollowedWriter writer(path);
        const OVFollowingFileDigest digest(OVCryptoDigest::Md5, path);
        writer.write(bytes);
        EXPECT_TRUE(digest.result().digest.isEmpty()); // the writer has not ended
        if (fault == Fault::WriterFailed) {
            writer.close();
            digest.writerFailed();
        } else if (fault == Fault::LongerThanWritten) {
            writer.close();
            digest.writerFinished(bytes.size() + 1);
        } else {
            writer.close();
            digest.writerFinished(bytes.size());
            FixtureBuilders::writeFile(path, other);
        }
        const OVFollowingFileDigest::Result made = digest.result();
        EXPECT_FALSE(!made.digest.isEmpty() && made.identity == OVCrypto::fileIdentity(path));
    }
    {
        FollowedWriter writer(path);
        const OVFollowingFileDigest dropped(OVCryptoDigest::Md5, path);
        writer.write(bytes);
    }
}

} // namespace
