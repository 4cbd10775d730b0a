#pragma once

#include "platform/foundation/OVError.h"
#include "platform/pdf/OVPDFByteSource.h"

#include <QFile>
#include <QString>
#include <QUrl>

#include <memory>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// The plaintext of a passphrase-encrypted PDF, served block by block: the file is a 16-byte
// initialisation vector followed by AES-256-CBC blocks of the padded PDF (the last plaintext byte
// holds the pad length, 1 to 16); the key is PBKDF2-HMAC-SHA256 of the passphrase over the salt
// (both UTF-8), 50,000 rounds. Only the blocks that cover a read are decrypted, and the plaintext
// is never held beyond one block per read, so a decrypted copy reaches neither disk nor memory.
//
// Thread contract: it is a byte source: reads are serialised by the source's mutex, so the file
// position and the cipher's chaining state are never shared between two reads.
class PVAESCryptoDataProvider : public OVPDFByteSource
{
public:
    static constexpr int kBlockSize = 16;
    static constexpr int kKeyDerivationRounds = 50000;

    // None (with a log line and the error) when the URL is not a file URL, the file cannot be
    // read, is under 16 bytes, is not whole blocks, has no data block, or the last block's pad
    // length is outside 1 to 16 (a wrong passphrase or salt, nearly always).
    static std::shared_ptr<PVAESCryptoDataProvider> create(const QUrl &url, const QString &passphrase,
                                                           const QString &salt, OVError *error = nullptr);
    ~PVAESCryptoDataProvider() override;

    // The byte source that serves the plaintext (this object).
    std::shared_ptr<OVPDFByteSource> dataProvider() { return m_self.lock(); }
    static bool isAESCryptoDataProvider(const OVPDFByteSource *source);
    static bool isAESCryptoFeatureAvailable() { return true; }

    qint64 size() const override { return qint64(m_decryptedFileSize); }
    quint64 blockCount() const { return m_blockCount; }
    // Decrypts block index (0 to blockCount − 1) into buffer (16 bytes); false on failure. Call
    // through a read (which holds the mutex) or, in tests, from one thread.
    bool decryptBlock(quint64 index, unsigned char *buffer);
    // Tests: how often an initialisation vector was read from the file.
    int initialisationVectorReads() const { return m_ivReads; }

protected:
    qint64 readBytes(qint64 offset, char *buffer, qint64 length) override;

private:
    PVAESCryptoDataProvider() = default;

    EVP_CIPHER_CTX *m_cryptor = nullptr;
    QByteArray m_key;
    QFile m_file;
    quint64 m_blockCount = 0;
    quint64 m_onDiskFileSize = 0;
    quint64 m_decryptedFileSize = 0;
    unsigned char m_currentIV[kBlockSize] = {};
    qint64 m_lastBlockRead = -1;
    int m_ivReads = 0;
    std::weak_ptr<PVAESCryptoDataProvider> m_self;
};
