/*
 * Gives random read access to the plain bytes of a file encrypted with AES-256 in CBC mode, whose
 * first block is the IV and whose last block ends in padding. create derives the key, checks the
 * file's shape and decrypts the last block to learn the true length. readBytes then maps a byte
 * range to blocks and fetches them through decryptBlock, which seeks just when the reading order
 * is broken. File position, cipher state and m_lastBlockRead belong together, so calls that
 * decrypt must not overlap.
 */
#include "pdf/Encryption/PVAESCryptoDataProvider.h"

#include "pdf/PVGlobals.h"
#include "platform/crypto/OVCrypto.h"

#include <QFileInfo>

#include <openssl/evp.h>

#include <cstring>

namespace {

// Logs the text, puts it into the error as detail and returns null, so that create can fail in one
// statement.
std::shared_ptr<PVAESCryptoDataProvider> pvAESFail(OVError *error, const QString &text, bool warning = false)
{
    if (warning)
        PVLogWarning(text);
    else
        PVLogError(text);
    OVError::fail(error, OVError(QStringLiteral("PVAESCryptoDataProvider"), 1, QStringLiteral("Cannot open the encrypted document"), text));
    return nullptr;
}

}

std::shared_ptr<PVAESCryptoDataProvider> PVAESCryptoDataProvider::create(const QUrl &url, const QString &passphrase,
                                                                         const QString &salt, OVError *error)
{
    PVAssert(!url.isEmpty(), QStringLiteral("Invalid parameter not satisfying: URL"));
    PVAssert(!passphrase.isNull(), QStringLiteral("Invalid parameter not satisfying: passphrase"));
    PVAssert(!salt.isNull(), QStringLiteral("Invalid parameter not satisfying: salt"));
    if (!url.isLocalFile())
        return pvAESFail(error, QStringLiteral("You need to initialize the document with a *file* URL. (NSURL fileURLWithPath:)"));
    std::shared_ptr<PVAESCryptoDataProvider> provider(new PVAESCryptoDataProvider());
    provider->m_self = provider;
    provider->m_file.setFileName(url.toLocalFile());
    if (!QFileInfo(url.toLocalFile()).isFile() || !provider->m_file.open(QIODevice::ReadOnly))
        return pvAESFail(error, QStringLiteral("%1: Can't open input file\n").arg(url.toLocalFile()));
    provider->m_key = OVCrypto::pbkdf2Sha256(passphrase.toUtf8(), salt.toUtf8(), kKeyDerivationRounds, 32);
    provider->m_cryptor = EVP_CIPHER_CTX_new();
    // This call sets the cipher and the key; decryptBlock loads the matching IV whenever it seeks.
    const unsigned char zeroIV[kBlockSize] = {};
    if (!provider->m_cryptor || provider->m_key.size() != 32
        || EVP_DecryptInit_ex(provider->m_cryptor, EVP_aes_256_cbc(), nullptr,
                              reinterpret_cast<const unsigned char *>(provider->m_key.constData()), zeroIV) != 1)
        return pvAESFail(error, QStringLiteral("Failed to init cryptor: %1").arg(-1));
    // With padding on, OpenSSL would hold back a decrypted block until the final call, and
    // decryptBlock could not get a full block from each update. The padding is therefore evaluated
    // by hand below.
    EVP_CIPHER_CTX_set_padding(provider->m_cryptor, 0);
    const qint64 size = provider->m_file.size();
    if (size < kBlockSize)
        return pvAESFail(error, QStringLiteral("Error: The file is too small, it doesn't even contain the IV vector."));
    if (size % kBlockSize != 0)
        return pvAESFail(error, QStringLiteral("Error: The file isn't aligned to an AES block."));
    provider->m_onDiskFileSize = quint64(size);
    // The IV block is not counted: 128 bytes on disk are 8 blocks, of which 7 hold data. A file of
    // 16 bytes passes the size checks but has no data block and is refused below.
    provider->m_blockCount = quint64(size / kBlockSize - 1);
    PVLog(QStringLiteral("File has %1 blocks (each with %2 bytes)").arg(provider->m_blockCount).arg(kBlockSize));
    unsigned char last[kBlockSize];
    if (provider->m_blockCount == 0 || !provider->decryptBlock(provider->m_blockCount - 1, last))
        return pvAESFail(error, QStringLiteral("wanted to read last block but failed"), true);
    // The last byte tells how many bytes were added, from 1 up to a whole block. Other values
    // cannot be padding and point to a wrong key or a damaged file.
    const int pad = last[kBlockSize - 1];
    if (pad < 1 || pad > kBlockSize)
        return pvAESFail(error, QStringLiteral("The file appears to be invalid. Wrong passphrase/salt?"));
    // For 128 bytes on disk and a padding of 12 this gives 128 - 12 - 16 = 100 plain bytes.
    provider->m_decryptedFileSize = provider->m_onDiskFileSize - quint64(pad) - kBlockSize;
    return provider;
}

PVAESCryptoDataProvider::~PVAESCryptoDataProvider()
{
    PVLogVerbose(QStringLiteral("Release PVCryptoDataProvider"));
    if (m_cryptor)
        EVP_CIPHER_CTX_free(m_cryptor);
    // The derived key does not linger in freed memory.
    m_key.fill('\0');
}

bool PVAESCryptoDataProvider::isAESCryptoDataProvider(const OVPDFByteSource *source)
{
    return dynamic_cast<const PVAESCryptoDataProvider *>(source) != nullptr;
}

// Writes one whole block to the buffer, which must have room for kBlockSize bytes. An index past
// the end fails before the file or the cipher is touched.
bool PVAESCryptoDataProvider::decryptBlock(quint64 index, unsigned char *buffer)
{
    if (index >= m_blockCount)
        return false;
    // Reading on from the block before needs no seek: the cipher still chains from it.
    if (!(m_lastBlockRead >= 0 && index == quint64(m_lastBlockRead) + 1)) {
        // In CBC mode a block's IV is the cipher block before it, and the leading IV shifts the
        // data by one block. For index 3 the IV is at bytes 48 to 63 and the data follows at 64,
        // so one seek serves both reads.
        if (!m_file.seek(qint64(index) * kBlockSize))
            return false;
        const qint64 got = m_file.read(reinterpret_cast<char *>(m_currentIV), kBlockSize);
        ++m_ivReads;
        if (got != kBlockSize) {
            PVLogWarning(QStringLiteral("wanted to read IV (one block: %1 bytes) but got %2 bytes").arg(kBlockSize).arg(got));
            // After a failure the file position and the chain can no longer be relied on; -1 makes
            // the next call seek and load an IV again.
            m_lastBlockRead = -1;
            return false;
        }
        // The null arguments keep the cipher and key from create and replace the IV alone, which
        // spares a new key setup at each jump.
        if (EVP_DecryptInit_ex(m_cryptor, nullptr, nullptr, nullptr, m_currentIV) != 1) {
            m_lastBlockRead = -1;
            return false;
        }
    }
    unsigned char cipher[kBlockSize];
    const qint64 got = m_file.read(reinterpret_cast<char *>(cipher), kBlockSize);
    if (got != kBlockSize) {
        PVLogWarning(QStringLiteral("wanted to read one block (%1, %2 bytes) but got %3 bytes").arg(index).arg(kBlockSize).arg(got));
        m_lastBlockRead = -1;
        return false;
    }
    int produced = 0;
    if (EVP_DecryptUpdate(m_cryptor, buffer, &produced, cipher, kBlockSize) != 1 || produced != kBlockSize) {
        PVLogError(QStringLiteral("Crypto error decryption block %1 file: %2").arg(index).arg(produced));
        m_lastBlockRead = -1;
        return false;
    }
    std::memcpy(m_currentIV, cipher, kBlockSize);
    m_lastBlockRead = qint64(index);
    return true;
}

// Offset 20 and length 30 give head 4 and blocks 1 to 3, from which 12, 16 and 2 bytes are copied.
// The offset must not be negative and the range must end within the decrypted size, because the
// loop knows whole blocks, padding included. Within one call the blocks follow each other, so at
// most the first needs a seek.
qint64 PVAESCryptoDataProvider::readBytes(qint64 offset, char *buffer, qint64 length)
{
    const qint64 head = offset % kBlockSize;
    const quint64 first = quint64(offset / kBlockSize);
    const quint64 last = quint64((offset + length - 1) / kBlockSize);
    qint64 copied = 0;
    unsigned char block[kBlockSize];
    for (quint64 index = first; index <= last; ++index) {
        if (!decryptBlock(index, block)) {
            PVLogWarning(QStringLiteral("wanted to read block %1 but failed").arg(index));
            // A block that fails ends the read early: the result is then smaller than length and
            // tells how many bytes at the start of the buffer are valid.
            return copied;
        }
        const qint64 from = index == first ? head : 0;
        const qint64 take = std::min<qint64>(kBlockSize - from, length - copied);
        std::memcpy(buffer + copied, block + from, size_t(take));
        copied += take;
    }
    std::memset(block, 0, sizeof block);
    return copied;
}
