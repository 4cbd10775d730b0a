#include "model/OVModelIdentifiers.h"

#include <QUuid>

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/random.h>

namespace {

// Bytes of the system's random generator, drawn a page at a time for the thread: inserting an
// object makes one or two identifiers, and asking the system for each of them took longer than
// the rest of the insert.
struct IdentifierRandomPool
{
    unsigned char bytes[4096];
    size_t used = sizeof bytes;
};

thread_local IdentifierRandomPool t_identifierPool;

// A forked child draws afresh: it must not hand out the identifiers its parent will.
void identifierPoolForgetInChild()
{
    t_identifierPool.used = sizeof t_identifierPool.bytes;
}

bool identifierRandomBytes(unsigned char out[16])
{
    static const int forkHandler = pthread_atfork(nullptr, nullptr, identifierPoolForgetInChild);
    (void)forkHandler;
    IdentifierRandomPool &pool = t_identifierPool;
    if (pool.used + 16 > sizeof pool.bytes) {
        size_t filled = 0;
        while (filled < sizeof pool.bytes) {
            const ssize_t n = getrandom(pool.bytes + filled, sizeof pool.bytes - filled, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            filled += size_t(n);
        }
        pool.used = 0;
    }
    std::memcpy(out, pool.bytes + pool.used, 16);
    // Bytes handed out don't stay behind in the pool.
    std::memset(pool.bytes + pool.used, 0, 16);
    pool.used += 16;
    return true;
}

} // namespace

QString OVModelIdentifiers::newUUIDString()
{
    unsigned char b[16];
    if (!identifierRandomBytes(b))
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40); // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80); // the variant of RFC 4122
    static const char16_t hex[] = u"0123456789ABCDEF";
    QString text(36, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (int i = 0, at = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[at++] = u'-';
        out[at++] = hex[b[i] >> 4];
        out[at++] = hex[b[i] & 15];
    }
    return text;
}
