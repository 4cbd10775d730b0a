/*
 * Wraps OpenSSL's digests, ciphers, HMAC, random numbers and key derivation in QByteArray calls
 * that report failure as an empty array or nullopt instead of throwing. Two further digests run on
 * a thread of their own: one takes pieces from a caller through a bounded ring, the other reads a
 * file while somebody else is still writing it. Both guard their shared state with one mutex and
 * one condition variable, and both join their thread before anything it uses is released. The
 * digest object itself is not locked; it is touched by the worker, or by the caller once the
 * worker is known to be idle.
 */
#include "platform/crypto/OVCrypto.h"

#include <QFile>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <sys/mman.h>

namespace {

// Device, inode, size and modification time as text: device 2049, inode 77, 10 bytes, changed at 5
// s and 7 ns gives "2049:77:10:5.7". The last part is two whole numbers, not a decimal fraction. A
// file put in another's place differs by its inode, one rewritten where it is by its time or size.
QByteArray fileIdentityOf(const struct stat &info)
{
    return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino)) + ':'
           + QByteArray::number(qlonglong(info.st_size)) + ':' + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(info.st_mtim.tv_nsec));
}

// Asks the open descriptor, not a path, so it keeps describing the same file after a rename. Empty
// when the descriptor is invalid or cannot be queried.
QByteArray descriptorIdentity(int fd)
{
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 ? fileIdentityOf(info) : QByteArray();
}

// No supported digest is zero bytes long, so an empty array can only mean failure.
QByteArray digest(const EVP_MD *md, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), out, &len, md, nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

// The key's length in bytes picks the AES variant; null for another length makes runCipher()
// refuse, so OpenSSL never reads past a short key.
const EVP_CIPHER *cbcCipher(int keyLength)
{
    switch (keyLength) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

std::optional<QByteArray> runCipher(const EVP_CIPHER *cipher, const QByteArray &key, const QByteArray &iv,
                                    const QByteArray &in, bool encrypt)
{
    // CBC needs an IV of one block, and OpenSSL reads 16 bytes from the pointer without knowing
    // the array's size.
    if (!cipher || iv.size() != 16)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                  reinterpret_cast<const unsigned char *>(iv.constData()), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds at most one block of 16 bytes, so 32 extra leaves room for whatever the two
    // steps write.
    QByteArray out(in.size() + 32, Qt::Uninitialized);
    int len = 0, total = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len,
                         reinterpret_cast<const unsigned char *>(in.constData()), int(in.size())) != 1)
        return std::nullopt;
    total = len;
    // Padding is on by default, so the last block comes from here. Encrypting 20 bytes, the update
    // writes 16 and this 16 more, 32 in all; decrypting those, the update holds the last block
    // back and this writes the remaining 4. It fails when the input is not whole blocks or the
    // padding does not fit.
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + total, &len) != 1)
        return std::nullopt;
    out.resize(total + len);
    return out;
}

} // namespace

QByteArray OVCrypto::md5(const QByteArray &data) { return digest(EVP_md5(), data); }
QByteArray OVCrypto::sha1(const QByteArray &data) { return digest(EVP_sha1(), data); }
QByteArray OVCrypto::sha256(const QByteArray &data) { return digest(EVP_sha256(), data); }

QByteArray OVCrypto::md5OfFile(const QString &path)
{
    // Any failure to open or read becomes an empty array, while an empty file still gives the 16
    // bytes of its MD5.
    return OVCryptoDigest::ofFile(OVCryptoDigest::Md5, path).value_or(QByteArray());
}

void OVCryptoDigest::Free::operator()(evp_md_ctx_st *context) const { EVP_MD_CTX_free(context); }

OVCryptoDigest::OVCryptoDigest(Algorithm algorithm)
    : m_algorithm(algorithm), m_context(EVP_MD_CTX_new())
{
    reset();
}

OVCryptoDigest::~OVCryptoDigest() = default;

// Starts a new digest in the same context, dropping data added so far and clearing an earlier
// failure. Without a context the object stays failed.
void OVCryptoDigest::reset()
{
    const EVP_MD *md = m_algorithm == Md5 ? EVP_md5() : EVP_sha256();
    m_failed = !m_context || EVP_DigestInit_ex(m_context.get(), md, nullptr) != 1;
}

// A failure sticks: later pieces are ignored and result() comes back empty, so callers need to
// check only once, at the end.
void OVCryptoDigest::addData(QByteArrayView data)
{
    if (!m_failed && !data.isEmpty() && EVP_DigestUpdate(m_context.get(), data.data(), size_t(data.size())) != 1)
        m_failed = true;
}

QByteArray OVCryptoDigest::result()
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    const bool done = !m_failed && EVP_DigestFinal_ex(m_context.get(), out, &len) == 1;
    // A finished context takes no more data, so it is started afresh here and the object can serve
    // for the next digest.
    reset();
    return done ? QByteArray(reinterpret_cast<const char *>(out), int(len)) : QByteArray();
}

// Reads in blocks, so the file's size does not matter to memory. The length is stored only on
// success and counts the bytes actually digested.
std::optional<QByteArray> OVCryptoDigest::ofFile(Algorithm algorithm, const QString &path, qint64 *length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    OVCryptoDigest digest(algorithm);
    QByteArray block(256 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        digest.addData(QByteArrayView(block.constData(), n));
        total += n;
    }
    QByteArray result = digest.result();
    if (result.isEmpty())
        return std::nullopt;
    if (length)
        *length = total;
    return result;
}

// The queue is a ring of pages of its own, taken from the system when the digest starts and given
// back whole when it ends: the pieces wait in it without an allocation each, and what they used
// never stays behind with the allocator. One thread adds (a digest takes its pieces in order); the
// worker digests what waits a part at a time, so that room comes free as it goes.
struct OVBackgroundDigest::State
{
    // The ring is at least 4096 bytes, even for a queue size of zero or less. The worker is not
    // started here but by the owner, once every member is in place.
    State(OVCryptoDigest::Algorithm algorithm, qsizetype queueBytes)
        : digest(algorithm), capacity(std::max<qsizetype>(queueBytes, 4096))
    {
        void *pages = ::mmap(nullptr, size_t(capacity), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ring = pages == MAP_FAILED ? nullptr : static_cast<char *>(pages);
        failed = ring == nullptr;
    }
    ~State()
    {
        if (ring)
            ::munmap(ring, size_t(capacity));
    }

    OVCryptoDigest digest;
    const qsizetype capacity;
    char *ring = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    qsizetype start = 0;  // of the bytes waiting
    qsizetype waiting = 0;
    bool busy = false;    // bytes taken from the ring are being digested
    bool stopping = false;
    bool failed = false;  // no ring: the digest gives no result
    std::thread worker;

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || waiting > 0; });
            // Checked before the waiting bytes: an object being destroyed drops what is still
            // queued.
            if (stopping)
                return;
            // One unbroken stretch, no longer than a quarter of the ring (but at least 4096
            // allowed). With capacity 65536, start 60000 and 20000 waiting, the first part is the
            // 5536 bytes up to the ring's end; start then wraps to 0 and the next part is the
            // other 14464.
            const qsizetype length = std::min({waiting, capacity - start, std::max<qsizetype>(capacity / 4, 4096)});
            busy = true;
            // Digesting without the lock lets the caller add meanwhile. The bytes still count as
            // waiting until the part is done, so addData() cannot write over them.
            lock.unlock();
            digest.addData(QByteArrayView(ring + start, length));
            lock.lock();
            busy = false;
            start = (start + length) % capacity;
            waiting -= length;
            changed.notify_all();
        }
    }
};

OVBackgroundDigest::OVBackgroundDigest(OVCryptoDigest::Algorithm algorithm, qsizetype queueBytes)
    : d(std::make_unique<State>(algorithm, queueBytes))
{
    d->worker = std::thread([state = d.get()] { state->run(); });
}

// The flag is set under the mutex so that the worker cannot miss it between testing and sleeping.
// The join comes before State goes, which unmaps the ring the worker reads.
OVBackgroundDigest::~OVBackgroundDigest()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->changed.notify_all();
    d->worker.join();
}

void OVBackgroundDigest::addData(QByteArrayView data)
{
    // Read without the lock because only State's constructor, which ends before the worker starts,
    // writes it.
    if (d->failed)
        return;
    while (!data.isEmpty()) {
        qsizetype end = 0, length = 0;
        {
            std::unique_lock<std::mutex> lock(d->mutex);
            // A full ring blocks the caller until the worker has finished a part; this bounds the
            // memory used.
            d->changed.wait(lock, [this] { return d->waiting < d->capacity; });
            // Stays right after the lock is released: the worker moves start on and lowers waiting
            // by the same amount, so their sum modulo the capacity does not change. With capacity
            // 65536, start 60000 and 3000 waiting, a piece of 4000 goes in as 2536 bytes at 63000
            // and 1464 at 0.
            end = (d->start + d->waiting) % d->capacity;
            length = std::min({data.size(), d->capacity - d->waiting, d->capacity - end});
        }
        // The room past the waiting bytes is the caller's alone until it is counted in.
        std::memcpy(d->ring + end, data.data(), size_t(length));
        {
            // Counted in only after the copy, so the worker never sees bytes that are not there
            // yet.
            std::lock_guard<std::mutex> lock(d->mutex);
            d->waiting += length;
        }
        d->changed.notify_all();
        data = data.sliced(length);
    }
}

QByteArray OVBackgroundDigest::result()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // Once nothing waits, the worker sleeps and would need this mutex to go on, so the digest can
    // be finished from the calling thread. A failed ring never has bytes waiting and passes
    // straight through.
    d->changed.wait(lock, [this] { return d->waiting == 0 && !d->busy; });
    if (d->failed)
        return {};
    return d->digest.result();
}

QByteArray OVCrypto::fileIdentity(const QString &path)
{
    struct stat info {};
    // Follows symbolic links, so it describes the target, in the same form as the identity taken
    // from a descriptor.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? fileIdentityOf(info) : QByteArray();
}

// The thread reads behind the writer and never goes back, so the result is right only for a file
// written from start to end without changing earlier bytes. A mutex guards the writer's report and
// the outcome; the digest is the thread's alone.
struct OVFollowingFileDigest::State
{
    // Small enough to stay in the core's cache between the read and the digest.
    static constexpr qsizetype blockBytes = 256 * 1024;
    // How long the thread waits when it has caught up with the writer before it looks again.
    static constexpr std::chrono::milliseconds pause{2};

    State(OVCryptoDigest::Algorithm algorithm, const QString &path)
        : digest(algorithm), fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // Started in the body, when all members are initialised. It holds a plain pointer, not a
        // share of the state, so a running thread does not keep the state alive and the destructor
        // can end it.
        worker = std::thread([this] { run(); });
    }

    ~State()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            abandoned = true;
        }
        changed.notify_all();
        // The thread must be gone before the descriptor is closed, or it could read from a number
        // the system has given to another file.
        worker.join();
        if (fd >= 0)
            ::close(fd);
    }

    OVCryptoDigest digest;
    const int fd;
    std::mutex mutex;
    std::condition_variable changed;
    bool abandoned = false;
    enum class Writer { Writing, Finished, Failed } writer = Writer::Writing;
    qint64 finalLength = -1;
    QByteArray identityAtEnd; // when the writer finished
    bool done = false;
    Result result;
    std::thread worker;

    // Reads what the writer has written so far; false when the file cannot be followed.
    bool follow(qint64 *offset, QByteArray &block)
    {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_size < *offset)
            return false; // gone, or cut short under the digest
        // The size is the one seen at the start of the call; bytes written since are left for the
        // next call.
        while (*offset < info.st_size) {
            const size_t want = size_t(qMin<qint64>(info.st_size - *offset, block.size()));
            const ssize_t n = ::pread(fd, block.data(), want, off_t(*offset));
            if (n < 0 && errno == EINTR)
                continue;
            // End of file before the size just reported means the file was cut meanwhile.
            if (n <= 0)
                return false;
            digest.addData(QByteArrayView(block.constData(), n));
            *offset += n;
            // Looked at after each block, so that destroying the object in the middle of a large
            // file does not wait for the rest of it.
            std::lock_guard<std::mutex> lock(mutex);
            if (abandoned)
                return false;
        }
        return true;
    }

    void run()
    {
        QByteArray block(blockBytes, Qt::Uninitialized);
        qint64 offset = 0;
        // A file that could not be opened skips the loop and ends with an empty result.
        while (fd >= 0) {
            bool writerEnded = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (abandoned || writer == Writer::Failed)
                    break;
                // Noted before reading. If the writer ends during follow(), its last bytes may lie
                // beyond the size seen there, so that round does not count as final and another
                // one follows.
                writerEnded = writer == Writer::Finished;
            }
            if (!follow(&offset, block))
                break;
            std::unique_lock<std::mutex> lock(mutex);
            if (writerEnded) {
                // Read after the writer's end: this is the whole file.
                if (offset == finalLength && descriptorIdentity(fd) == identityAtEnd) {
                    // Finishing the digest needs no lock, and the identity can be read without it
                    // because the first report is the only one that is stored.
                    lock.unlock();
                    Result made{digest.result(), offset, identityAtEnd};
                    lock.lock();
                    result = made;
                }
                break;
            }
            // Wakes early when the writer reports or the object goes; otherwise the file is looked
            // at again after the pause.
            changed.wait_for(lock, pause, [this] { return abandoned || writer != Writer::Writing; });
        }
        std::lock_guard<std::mutex> lock(mutex);
        // Reached from every way out of the loop, success or not, since result() waits for it
        // without a time limit. Leaving the loop has released the lock held there, so taking it
        // again cannot deadlock.
        done = true;
        changed.notify_all();
    }
};

OVFollowingFileDigest::OVFollowingFileDigest(OVCryptoDigest::Algorithm algorithm, const QString &path)
    : d(std::make_shared<State>(algorithm, path))
{
}

// The writer must have passed all its bytes to the system before calling this: bytes still in a
// buffer of its own would make the length or the identity disagree, and no result would be given.
// Only the first report counts.
void OVFollowingFileDigest::writerFinished(qint64 length) const
{
    // Taken here, on the writer's side, so that a change after the writer's end is seen.
    const QByteArray identity = descriptorIdentity(d->fd);
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->writer != State::Writer::Writing)
            return;
        // Without an identity there is nothing to compare the file with at the end, so the result
        // is given up.
        d->writer = identity.isEmpty() ? State::Writer::Failed : State::Writer::Finished;
        d->finalLength = length;
        d->identityAtEnd = identity;
    }
    d->changed.notify_all();
}

void OVFollowingFileDigest::writerFailed() const
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->writer == State::Writer::Writing)
            d->writer = State::Writer::Failed;
    }
    d->changed.notify_all();
}

OVFollowingFileDigest::Result OVFollowingFileDigest::result() const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // Returns empty at once while the writer is still writing or after it failed; it blocks only
    // after writerFinished(), until the thread has read the rest.
    if (d->writer != State::Writer::Finished)
        return {};
    d->changed.wait(lock, [this] { return d->done; });
    return d->result;
}

bool OVCrypto::isMd5Hex(const QString &text)
{
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        // Compares with the ASCII ranges because QChar's own digit test also accepts digits of
        // other scripts.
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

QByteArray OVCrypto::hmacSha256(const QByteArray &key, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
              size_t(data.size()), out, &len))
        return {};
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

QByteArray OVCrypto::randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // Asking for none succeeds with an empty array; for a positive count an empty array means the
    // generator failed.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        return {};
    return out;
}

// The additional data is authenticated but not part of the output, so the caller must supply the
// same bytes again to decrypt.
QByteArray OVCrypto::aes256GcmEncrypt(const QByteArray &key32, const QByteArray &plain, const QByteArray &aad)
{
    if (key32.size() != 32)
        return {};
    const QByteArray nonce = randomBytes(12);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                   reinterpret_cast<const unsigned char *>(key32.constData()),
                                   reinterpret_cast<const unsigned char *>(nonce.constData())) != 1)
        return {};
    int len = 0;
    if (!aad.isEmpty())
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()), int(aad.size()));
    QByteArray cipher(plain.size() + 16, Qt::Uninitialized);
    if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()), &len,
                          reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) != 1)
        return {};
    int total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()) + total, &len) != 1)
        return {};
    total += len;
    cipher.resize(total);
    QByteArray tag(16, Qt::Uninitialized);
    // The tag exists only after the final step has run.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag.data()) != 1)
        return {};
    // Nonce, ciphertext and tag in one array, as decryption needs all three: 5 bytes of text
    // become 12 + 5 + 16 = 33.
    return nonce + cipher + tag;
}

std::optional<QByteArray> OVCrypto::aes256GcmDecrypt(const QByteArray &key32, const QByteArray &sealed, const QByteArray &aad)
{
    // 28 is the nonce and tag around an empty text; anything shorter cannot be split. Of 33 bytes,
    // the middle 5 are ciphertext.
    if (key32.size() != 32 || sealed.size() < 28)
        return std::nullopt;
    const QByteArray nonce = sealed.left(12);
    QByteArray tag = sealed.right(16);
    const QByteArray cipher = sealed.mid(12, sealed.size() - 28);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                   reinterpret_cast<const unsigned char *>(key32.constData()),
                                   reinterpret_cast<const unsigned char *>(nonce.constData())) != 1)
        return std::nullopt;
    int len = 0;
    if (!aad.isEmpty())
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()), int(aad.size()));
    QByteArray plain(cipher.size() + 16, Qt::Uninitialized);
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &len,
                          reinterpret_cast<const unsigned char *>(cipher.constData()), int(cipher.size())) != 1)
        return std::nullopt;
    int total = len;
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    // The tag is compared here, so it has to be set before. The text already written by the update
    // is unverified until this succeeds and is dropped otherwise; a wrong key, changed bytes or
    // other additional data end here.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + total, &len) != 1)
        return std::nullopt;
    plain.resize(total + len);
    return plain;
}

// The IV is not put into the output, so the caller has to keep it for decrypting.
std::optional<QByteArray> OVCrypto::aesCbcEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain)
{
    return runCipher(cbcCipher(int(key.size())), key, iv, plain, true);
}

std::optional<QByteArray> OVCrypto::aesCbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &cipher)
{
    // An optional, so that a text that decrypts to nothing differs from a failure.
    return runCipher(cbcCipher(int(key.size())), key, iv, cipher, false);
}

// The same password, salt, iteration count and length give the same bytes, so the last three must
// be kept to derive a key again.
QByteArray OVCrypto::pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), length, reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}

bool OVCrypto::constantTimeEquals(const QByteArray &first, const QByteArray &second)
{
    if (first.size() != second.size())
        return false;
    // Takes as long for a difference in the first byte as in the last, unlike operator==; only
    // unequal lengths return early. Two empty arrays are equal.
    return first.isEmpty() || CRYPTO_memcmp(first.constData(), second.constData(), size_t(first.size())) == 0;
}
