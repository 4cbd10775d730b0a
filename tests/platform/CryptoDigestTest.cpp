#include "platform/crypto/OVCrypto.h"
#include "support/FixtureBuilders.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace
