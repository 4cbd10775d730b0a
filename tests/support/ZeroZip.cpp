#include "support/ZeroZip.h"

#include <QFile>

#include <zlib.h>

namespace {

// Bits into bytes, least significant first, as deflate lays them out.
class ZeroZipBits
{
public:
    void put(quint32 bits, int count)
    {
        m_acc |= quint64(bits) << m_count;
        m_count += count;
        while (m_count >= 8) {
            m_out.append(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    // A Huffman code goes most significant bit first.
    void code(quint32 code, int length)
    {
        quint32 reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((code >> i) & 1) << (length - 1 - i);
        put(reversed, length);
    }
    QByteArray finish()
    {
        if (m_count > 0)
            m_out.append(char(m_acc & 0xFF));
        m_acc = 0;
        m_count = 0;
        return m_out;
    }
    QByteArray &out() { return m_out; }

private:
    QByteArray m_out;
    quint64 m_acc = 0;
    int m_count = 0;
};

// One final block with the fixed codes: a literal zero, then copies of 258 bytes from one back.
QByteArray zeroZipDeflated(qint64 size)
{
    ZeroZipBits bits;
    bits.out().reserve(qsizetype(size / 258 * 13 / 8 + 64));
    bits.put(1, 1); // last block
    bits.put(1, 2); // fixed codes
    qint64 left = size;
    const auto literalZero = [&bits, &left] {
        bits.code(0x30, 8);
        --left;
    };
    if (left > 0)
        literalZero();
    while (left >= 258) {
        bits.code(0xC5, 8); // length 258 (code 285)
        bits.code(0, 5);    // distance 1
        left -= 258;
    }
    while (left > 0)
        literalZero();
    bits.code(0, 7); // end of block
    return bits.finish();
}

quint32 zeroZipCrc(qint64 size)
{
    const QByteArray block(1 << 20, '\0');
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef *>(block.constData()), uInt(block.size()));
    uLong crc = 0;
    qint64 left = size;
    while (left >= block.size()) {
        crc = crc32_combine(crc, blockCrc, block.size());
        left -= block.size();
    }
    return quint32(crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(left)));
}

void zeroZipPut(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

bool ZeroZip::write(const QString &zipPath, const QByteArray &entryName, qint64 size, qint64 declaredSize)
{
    if (size < 0 || size >= 0xFFFFFFFFLL)
        return false;
    const QByteArray body = zeroZipDeflated(size);
    const quint32 crc = zeroZipCrc(size);
    const quint32 declared = quint32(declaredSize < 0 ? size : declaredSize);
    const auto common = [&](QByteArray &out) {
        zeroZipPut(out, 20, 2);     // version needed
        zeroZipPut(out, 0, 2);      // flags
        zeroZipPut(out, 8, 2);      // deflated
        zeroZipPut(out, 0, 2);      // time
        zeroZipPut(out, 0x5821, 2); // date (2024-01-01)
        zeroZipPut(out, crc, 4);
        zeroZipPut(out, quint32(body.size()), 4);
        zeroZipPut(out, declared, 4);
        zeroZipPut(out, quint32(entryName.size()), 2);
        zeroZipPut(out, 0, 2); // extra field
    };
    QByteArray local;
    zeroZipPut(local, 0x04034b50, 4);
    common(local);
    local += entryName;
    QByteArray directory;
    zeroZipPut(directory, 0x02014b50, 4);
    zeroZipPut(directory, (3 << 8) | 20, 2); // made on Unix
    common(directory);
    zeroZipPut(directory, 0, 2);                 // comment
    zeroZipPut(directory, 0, 2);                 // disk
    zeroZipPut(directory, 0, 2);                 // internal attributes
    zeroZipPut(directory, 0100644u << 16, 4);    // a plain file
    zeroZipPut(directory, 0, 4);                 // at the start
    directory += entryName;
    QByteArray end;
    zeroZipPut(end, 0x06054b50, 4);
    zeroZipPut(end, 0, 4);
    zeroZipPut(end, 1, 2);
    zeroZipPut(end, 1, 2);
    zeroZipPut(end, quint32(directory.size()), 4);
    zeroZipPut(end, quint32(local.size() + body.size()), 4);
    zeroZipPut(end, 0, 2);
    QFile file(zipPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(local) == local.size() && file.write(body) == body.size()
        && file.write(directory) == directory.size() && file.write(end) == end.size() && file.flush();
}
