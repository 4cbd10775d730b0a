#include "platform/application/OVWindowBuffer.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QThread>
#include <QWidget>
#include <cstdint>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// How many pages of the range the process has mapped.
long residentPages(const uchar *bits, qsizetype bytes)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bits) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(bits) + std::uintptr_t(bytes);
    std::vector<unsigned char> flags((end - begin + page - 1) / page);
    if (::mincore(reinterpret_cast<void *>(begin), end - begin, flags.data()) != 0)
        return -1;
    long resident = 0;
    for (unsigned char flag : flags)
        resident += flag & 1;
    return resident;
}

// A window asked for its pixels ahead: the worker maps the whole buffer before the first paint,
// and what is in it already stays (a paint that came first keeps what it drew).
TEST(WindowBuffer, MapsTheWholeBufferAheadAndKeepsWhatIsInIt)
{
    {
        void *probe = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(probe, MAP_FAILED);
        const bool supported = ::madvise(probe, 4096, MADV_POPULATE_WRITE) == 0;
        ::munmap(probe, 4096);
        if (!supported)
            GTEST_SKIP() << "this kernel cannot map pages ahead";
    }
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QBackingStore *store = window.backingStore();
    ASSERT_NE(store, nullptr);
    store->resize(window.size());
    auto *image = static_cast<QImage *>(store->paintDevice());
    ASSERT_EQ(image->size(), window.size() * window.devicePixelRatio());
    const qsizetype bytes = image->sizeInBytes();
    const long pages = (bytes + ::sysconf(_SC_PAGESIZE) - 1) / ::sysconf(_SC_PAGESIZE);
    uchar *bits = image->bits();
    {
        // A new buffer, whatever memory it reuses: none of its whole pages mapped.
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        const auto first = (reinterpret_cast<std::uintptr_t>(bits) + page - 1) & ~(page - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(bits) + std::uintptr_t(bytes)) & ~(page - 1);
        ASSERT_EQ(::madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED), 0);
    }
    // The first rows painted already, the rest not yet.
    const qsizetype painted = image->bytesPerLine() * 40;
    for (qsizetype at = 0; at < painted; ++at)
        bits[at] = uchar(at * 7 + 1);
    ASSERT_LT(residentPages(bits, bytes), pages / 2) << "the rest of a new buffer is not mapped yet";

    OVWindowBuffer::prepareAhead(store, window.size());
    EXPECT_EQ(static_cast<QImage *>(store->paintDevice())->constBits(), bits) << "the buffer of the window's size is kept";
    const QDeadlineTimer deadline(5000);
    while (residentPages(bits, bytes) < pages - 2 && !deadline.hasExpired())
        QThread::msleep(2);
    EXPECT_GE(residentPages(bits, bytes), pages - 2) << "every whole page of the buffer is mapped";
    bool kept = true;
    for (qsizetype at = 0; at < painted && kept; ++at)
        kept = bits[at] == uchar(at * 7 + 1);
    EXPECT_TRUE(kept) << "what was drawn is still there";

    // A store of another size is made at the window's; no store or no size is nothing to do.
    store->resize(QSize(300, 200));
    OVWindowBuffer::prepareAhead(store, window.size());
    EXPECT_EQ(store->size(), window.size());
    OVWindowBuffer::prepareAhead(nullptr, window.size());
    OVWindowBuffer::prepareAhead(store, QSize());
}

}
