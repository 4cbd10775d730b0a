#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

struct evp_md_ctx_st;

// A digest fed in pieces: a file read in blocks, bytes as they arrive from a peer. OpenSSL's
// implementations, which use the processor's digest instructions where it has them.
class OVCryptoDigest
{
public:
    enum Algorithm { Md5, Sha256 };
    explicit OVCryptoDigest(Algorithm algorithm);
    ~OVCryptoDigest();
    OVCryptoDigest(const OVCryptoDigest &) = delete;
    OVCryptoDigest &operator=(const OVCryptoDigest &) = delete;

    void addData(QByteArrayView data);
    // The raw digest of everything added since the start or the last reset; empty on failure.
    // The digest starts again afterwards.
    QByteArray result();
    void reset();

    // The digest of a file read in blocks, with its length; nothing when it cannot be read.
    static std::optional<QByteArray> ofFile(Algorithm algorithm, const QString &path, qint64 *length = nullptr);

private:
    struct Free
    {
        void operator()(evp_md_ctx_st *context) const;
    };
    Algorithm m_algorithm;
    std::unique_ptr<evp_md_ctx_st, Free> m_context;
    bool m_failed = false;
};

// A digest made on a thread of its own while the caller goes on reading or writing: each piece
// is copied into a queue of queueBytes (further pieces wait until the thread catches up), so the
// digest costs the caller little more than the copy and never more memory than its queue. One
// thread adds the pieces.
class OVBackgroundDigest
{
public:
    static constexpr qsizetype defaultQueueBytes = 256 * 1024;
    explicit OVBackgroundDigest(OVCryptoDigest::Algorithm algorithm, qsizetype queueBytes = defaultQueueBytes);
    ~OVBackgroundDigest();
    OVBackgroundDigest(const OVBackgroundDigest &) = delete;
    OVBackgroundDigest &operator=(const OVBackgroundDigest &) = delete;

    void addData(QByteArrayView data);
    // Waits for the pieces added so far and gives their raw digest; empty on failure. The
    // digest starts again afterwards.
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> d;
};

// The digest of a file that a writer is still appending to, made on a thread of its own that
// reads what is already in the file (from the page cache, through a descriptor of its own) and
// waits for more, so that it ends soon after the writer's last byte. The writer does no work for
// it but say where the file ends: writerFinished once it has closed the file, or writerFailed.
// Until then only the writer appends to the file; a change after the writer's end is seen (the
// digest is given up, or its identity is not that of the file as it is then).
// Copies share one digest; when the last copy goes before the digest is complete, it is
// abandoned (the thread stops within a block).
class OVFollowingFileDigest
{
public:
    struct Result
    {
        QByteArray digest; // raw; empty when the file could not be followed to the end the writer gave
        qint64 length = -1;
        // OVCrypto::fileIdentity of the file when the writer finished, also when the digest ended
        // (the digest is given up when the file changed in between).
        QByteArray identity;
    };

    // Opens the file at the path, which the writer has just created; call before its first write.
    OVFollowingFileDigest(OVCryptoDigest::Algorithm algorithm, const QString &path);

    // The writer's end: it closed the file at this length, or gave up.
    void writerFinished(qint64 length) const;
    void writerFailed() const;
    // Waits for the digest once the writer has finished; an empty result at once when the writer
    // has not said so (yet) or failed.
    Result result() const;

private:
    struct State;
    std::shared_ptr<State> d;
};

// Digests, symmetric ciphers and random bytes over OpenSSL.
namespace OVCrypto {

QByteArray md5(const QByteArray &data);
// MD5 of a file read in blocks; empty when the file cannot be read.
QByteArray md5OfFile(const QString &path);
// What tells one file at a path from another put there later, or from itself changed: device,
// inode, length and the time of the last write; empty when there is no file. Unlike
// OVFileIdentity it leaves out the change time, which a rename into place moves on: a digest
// follows its file through the renames.
QByteArray fileIdentity(const QString &path);
// Whether the text can be an MD5 digest in hex: 32 hex digits, of either case.
bool isMd5Hex(const QString &text);
QByteArray sha1(const QByteArray &data);
QByteArray sha256(const QByteArray &data);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);

QByteArray randomBytes(int count);

// AES-256-GCM: the result is nonce (12 bytes) + ciphertext + tag (16 bytes).
// Decryption returns nothing when the key is wrong or the data was altered.
QByteArray aes256GcmEncrypt(const QByteArray &key32, const QByteArray &plain, const QByteArray &aad = {});
std::optional<QByteArray> aes256GcmDecrypt(const QByteArray &key32, const QByteArray &sealed, const QByteArray &aad = {});

// AES in CBC mode with PKCS#7 padding, key of 16, 24 or 32 bytes and a 16-byte IV.
std::optional<QByteArray> aesCbcEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain);
std::optional<QByteArray> aesCbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &cipher);

// PBKDF2 with HMAC-SHA256.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);
// Compares in time that depends only on the length, not on where the bytes differ (for secrets
// and their digests). Different lengths are unequal.
bool constantTimeEquals(const QByteArray &first, const QByteArray &second);

}
