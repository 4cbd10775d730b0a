#include "pdf/Model/PVDocumentParser.h"

#include "pdf/Model/PVIncrementalUpdateWriter.h"

#include "pdf/Helper/PVData.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/pdf/OVPDFRevision.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype kPVParserChunk = 1024;
constexpr qsizetype kPVParserWindow = 1030;
constexpr qsizetype kPVParserSectionChunk = 10240;
constexpr qsizetype kPVParserMaxSectionSize = qsizetype(64) * 1024 * 1024;
// The highest object number taken from a cross-reference section or a /Size (beyond what readers
// of PDF handle at all); entries above it are passed over, so new object numbers never overflow.
constexpr qint64 kPVParserMaxObjectNumber = std::numeric_limits<qint32>::max();
constexpr int kPVParserMaxObjectStreamNesting = 4;

bool pvParserIsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// A text scanner over bytes in the manner of a string scanner that skips white space before every
// value it reads.
struct PVParserScanner
{
    const QByteArray &text;
    qsizetype position = 0;

    bool atEnd() const { return position >= text.size(); }
    void skipSpace()
    {
        while (position < text.size() && pvParserIsSpace(text.at(position)))
            ++position;
    }
    bool skipPast(const QByteArray &key)
    {
        const qsizetype found = text.indexOf(key, position);
        if (found < 0) {
            position = text.size();
            return false;
        }
        position = found + key.size();
        return true;
    }
    bool scanLiteral(const QByteArray &literal)
    {
        skipSpace();
        if (text.mid(position, literal.size()) != literal)
            return false;
        position += literal.size();
        return true;
    }
    std::optional<qint64> scanInteger()
    {
        skipSpace();
        qsizetype p = position;
        bool negative = false;
        if (p < text.size() && (text.at(p) == '-' || text.at(p) == '+'))
            negative = text.at(p++) == '-';
        const qsizetype digitsStart = p;
        qint64 value = 0;
        while (p < text.size() && text.at(p) >= '0' && text.at(p) <= '9') {
            const int digit = text.at(p) - '0';
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                value = std::numeric_limits<qint64>::max();
            else
                value = value * 10 + digit;
            ++p;
        }
        if (p == digitsStart)
            return std::nullopt;
        position = p;
        return negative ? -value : value;
    }
    // Up to (not including) any of the stop bytes; empty results count as nothing read.
    QByteArray scanUpTo(const char *stops)
    {
        skipSpace();
        const qsizetype start = position;
        while (position < text.size() && !std::strchr(stops, text.at(position)))
            ++position;
        return text.mid(start, position - start);
    }
};

// The object text with its nested dictionaries and its strings blanked out (positions stay), so
// that a key scan finds only the keys of the object's own dictionary: a page's
// "/Trans << /Type /Trans >>" or "/Group << /Type /Group >>" is not the page's /Type.
QByteArray pvParserOwnKeys(const QByteArray &text)
{
    QByteArray keys = text;
    const qsizetype size = text.size();
    int depth = 0;
    qsizetype i = 0;
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < size; ++k)
            keys[k] = ' ';
    };
    while (i < size) {
        const char c = text.at(i);
        if (c == '(') {
            // A literal string: nested parentheses balance, a backslash escapes the next byte.
            qsizetype end = i + 1;
            for (int open = 1; end < size && open > 0; ++end) {
                if (text.at(end) == '\\')
                    ++end;
                else if (text.at(end) == '(')
                    ++open;
                else if (text.at(end) == ')')
                    --open;
            }
            blank(i, end);
            i = end;
        } else if (c == '<' && i + 1 < size && text.at(i + 1) == '<') {
            if (++depth >= 2)
                blank(i, i + 2);
            i += 2;
        } else if (c == '>' && i + 1 < size && text.at(i + 1) == '>') {
            if (depth-- >= 2)
                blank(i, i + 2);
            i += 2;
        } else if (c == '<') {
            // A hex string.
            const qsizetype close = text.indexOf('>', i);
            const qsizetype end = close < 0 ? size : close + 1;
            blank(i, end);
            i = end;
        } else {
            if (depth >= 2)
                keys[i] = ' ';
            ++i;
        }
    }
    return keys;
}

// The end of ">>[ \n]*stream" inside the window, or -1; withLineFeed asks for "stream\n".
qsizetype pvParserStreamMatchEnd(const QByteArray &text, qsizetype windowStart, bool withLineFeed)
{
    qsizetype from = windowStart;
    while (true) {
        const qsizetype found = text.indexOf("stream", from);
        if (found < 0)
            return -1;
        from = found + 1;
        qsizetype p = found;
        while (p > windowStart && (text.at(p - 1) == ' ' || text.at(p - 1) == '\n'))
            --p;
        if (p - 2 < windowStart || text.at(p - 1) != '>' || text.at(p - 2) != '>')
            continue;
        qsizetype end = found + 6;
        if (withLineFeed) {
            if (end >= text.size() || text.at(end) != '\n')
                continue;
            ++end;
        }
        return end;
    }
}

quint64 pvParserBigEndian(const QByteArray &bytes, qsizetype start, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | quint8(bytes.at(start + i));
    return value;
}

int pvParserPaeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes PNG row filters: each row is one filter-type byte and rowLength bytes.
std::optional<QByteArray> pvParserUndoPNGPredictor(const QByteArray &input, qsizetype rowLength, int bytesPerPixel)
{
    if (rowLength <= 0)
        return std::nullopt;
    const qsizetype stride = rowLength + 1;
    const qsizetype rows = input.size() / stride;
    QByteArray output(rows * rowLength, '\0');
    auto *out = reinterpret_cast<quint8 *>(output.data());
    const auto *in = reinterpret_cast<const quint8 *>(input.constData());
    for (qsizetype row = 0; row < rows; ++row) {
        const quint8 type = in[row * stride];
        const quint8 *source = in + row * stride + 1;
        quint8 *current = out + row * rowLength;
        const quint8 *previous = row > 0 ? current - rowLength : nullptr;
        for (qsizetype i = 0; i < rowLength; ++i) {
            const int left = i >= bytesPerPixel ? current[i - bytesPerPixel] : 0;
            const int up = previous ? previous[i] : 0;
            const int upLeft = previous && i >= bytesPerPixel ? previous[i - bytesPerPixel] : 0;
            int value = source[i];
            switch (type) {
            case 0: break;
            case 1: value += left; break;
            case 2: value += up; break;
            case 3: value += (left + up) / 2; break;
            case 4: value += pvParserPaeth(left, up, upLeft); break;
            default: return std::nullopt;
            }
            current[i] = quint8(value);
        }
    }
    return output;
}

} // namespace

QString PVXRefEntry::description() const
{
    return QStringLiteral("<PVXRefEntry: %1 #%2 offset:%3 streamNumber:%4 isCompressed:%5 isDeleted:%6>")
        .arg(quintptr(this), 0, 16)
        .arg(objectNumber)
        .arg(byteOffset)
        .arg(objectStreamNumber)
        .arg(int(isCompressed))
        .arg(int(isDeleted));
}

PVDocumentParser::PVDocumentParser(const std::shared_ptr<PVDocumentProvider> &documentProvider)
    : PVDocumentParser(documentProvider ? documentProvider->fileURL().toLocalFile() : QString(),
                       documentProvider ? documentProvider->data() : QByteArray(),
                       documentProvider && documentProvider->dataProvider() != nullptr)
{
    m_documentProvider = documentProvider;
}

PVDocumentParser::PVDocumentParser(QString filePath, QByteArray data, bool hasDataProvider)
    : m_filePath(std::move(filePath)), m_data(std::move(data)), m_hasDataProvider(hasDataProvider)
{
}

std::unique_ptr<PVDocumentParser> PVDocumentParser::createWithFilePath(const QString &filePath)
{
    return std::unique_ptr<PVDocumentParser>(new PVDocumentParser(filePath, {}, false));
}

std::unique_ptr<PVDocumentParser> PVDocumentParser::createWithData(const QByteArray &data)
{
    return std::unique_ptr<PVDocumentParser>(new PVDocumentParser({}, data, false));
}

PVDocumentParser::~PVDocumentParser() = default;

QString PVDocumentParser::description() const
{
    return QStringLiteral("<PVDocumentParser: %1 needsParsing:%2 rootObjectNumber:%3>")
        .arg(quintptr(this), 0, 16)
        .arg(int(m_needsParsing))
        .arg(m_rootObjectNumber);
}

// ---- File access ----

bool PVDocumentParser::openFileHandleIfNeeded(OVError *error)
{
    if (m_handle || m_filePath.isEmpty())
        return true;
    auto handle = std::make_unique<QFile>(m_filePath);
    if (!handle->open(QIODevice::ReadOnly)) {
        const QString reason = handle->errorString();
        PVLogError(QStringLiteral("Error while opening file handle: %1").arg(reason));
        if (error)
            *error = OVError(PVErrorDomain(), kErrorDocumentStructure, reason);
        return false;
    }
    m_handle = std::move(handle);
    return true;
}

void PVDocumentParser::closeFileHandle()
{
    m_handle.reset();
}

quint64 PVDocumentParser::totalFileSize()
{
    if (m_handle) {
        const quint64 size = quint64(std::max<qint64>(0, m_handle->size()));
        return m_completeLength && m_completeLength->first == size ? m_completeLength->second : size;
    }
    return quint64(m_data.size());
}

QByteArray PVDocumentParser::dataAtOffset(quint64 offset, quint64 length)
{
    // Lookups after a parse (which closes the handle) reopen it.
    if (!m_handle && !m_filePath.isEmpty())
        openFileHandleIfNeeded();
    if (m_handle) {
        const quint64 size = totalFileSize();
        if (offset > size || offset > quint64(std::numeric_limits<qint64>::max())) {
            PVLogWarning(QStringLiteral("Failed to read data at offset %1: beyond the end").arg(offset));
            return {};
        }
        if (quint64(m_handle->pos()) != offset && !m_handle->seek(qint64(offset))) {
            PVLogWarning(QStringLiteral("Failed to read data at offset %1: %2").arg(offset).arg(m_handle->errorString()));
            return {};
        }
        // Never ask for more than the file holds: a length from the file may be a lie.
        const quint64 count = std::min(length, size - offset);
        QByteArray bytes = m_handle->read(qint64(count));
        if (bytes.isEmpty())
            return count == 0 ? QByteArray("") : QByteArray();
        return bytes;
    }
    if (!m_data.isNull()) {
        const quint64 dataLength = quint64(m_data.size());
        const quint64 start = std::min(offset, dataLength);
        const quint64 count = std::min(dataLength - start, length);
        if (count == 0)
            return {};
        return m_data.mid(qsizetype(start), qsizetype(count));
    }
    PVLogWarning(QStringLiteral("Annotation writing to CGDataProvider is not yet supported."));
    return {};
}

// ---- Objects ----

QByteArray PVDocumentParser::readObjectFromOffset(qint64 offset, bool wantData)
{
    if (offset < 0)
        return {};
    QByteArray text;
    quint64 position = quint64(offset);
    qsizetype objStart = -1;
    // The stream's /Length, resolved once when it comes into view: resolving an indirect one may
    // read an object stream, so doing it for every chunk would multiply the reads.
    std::optional<QByteArray> lengthText;
    while (true) {
        const QByteArray chunk = dataAtOffset(position, kPVParserChunk);
        const qsizetype searchFrom = std::max<qsizetype>(0, text.size() - 2);
        text += chunk;
        const qsizetype windowStart = text.size() > kPVParserWindow ? text.size() - kPVParserWindow : 0;
        // Only the new bytes are searched for the first "obj", so a long run without one stays linear.
        if (objStart < 0)
            objStart = text.indexOf("obj", searchFrom);
        const qsizetype endobj = text.indexOf("endobj", windowStart);
        if (endobj >= 0 && !(wantData && endobj == 0)) {
            if (objStart < 0 || endobj <= objStart + 3)
                return {};
            return text.mid(objStart + 3, endobj - objStart - 3);
        }
        if (!wantData) {
            const qsizetype streamEnd = pvParserStreamMatchEnd(text, windowStart, false);
            if (streamEnd >= 0) {
                PVLogVerbose(QStringLiteral("Stream detected, breaking early"));
                const qsizetype end = streamEnd - 6;
                if (objStart < 0 || end <= objStart + 3)
                    return {};
                return text.mid(objStart + 3, end - objStart - 3);
            }
        } else {
            const QByteArray window = text.mid(windowStart);
            if (!lengthText && window.contains("/Length"))
                lengthText = scanStringForKey("/Length", window).trimmed();
            bool ok = false;
            const qint64 length = lengthText ? lengthText->toLongLong(&ok) : 0;
            const qsizetype streamEnd = pvParserStreamMatchEnd(text, windowStart, true);
            if (ok && length > 0 && streamEnd >= 0 && objStart >= 0 && objStart + 3 <= streamEnd) {
                PVLogVerbose(QStringLiteral("Stream detected, using length %1.").arg(length));
                const quint64 start = quint64(offset) + quint64(objStart + 3);
                const quint64 total = quint64(streamEnd - objStart - 3) + quint64(length) + 11;
                return dataAtOffset(start, total);
            }
        }
        if (chunk.isEmpty() || text.size() > kMaxObjectTextSize) {
            if (wantData)
                PVLogWarning(QStringLiteral("object end not found!"));
            return {};
        }
        position += quint64(chunk.size());
    }
}

QByteArray PVDocumentParser::indirectObjectWithByteOffset(qint64 offset)
{
    return readObjectFromOffset(offset, false);
}

QByteArray PVDocumentParser::indirectObjectDataWithByteOffset(qint64 offset)
{
    return readObjectFromOffset(offset, true);
}

QByteArray PVDocumentParser::indirectObjectWithObjectNumber(quint64 objectNumber)
{
    const auto found = m_crossReferenceTable.constFind(qint64(objectNumber));
    if (found == m_crossReferenceTable.constEnd())
        return {};
    return indirectObjectWithEntry(&found.value(), m_crossReferenceTable);
}

QByteArray PVDocumentParser::indirectObjectDataWithObjectNumber(quint64 objectNumber)
{
    const auto found = m_crossReferenceTable.constFind(qint64(objectNumber));
    if (found == m_crossReferenceTable.constEnd() || found->isCompressed || found->isDeleted)
        return {};
    return indirectObjectDataWithByteOffset(found->byteOffset);
}

QByteArray PVDocumentParser::indirectObjectWithEntry(const PVXRefEntry *entry, const PVXRefTable &table)
{
    if (!entry)
        return {};
    if (m_cachedObjects) {
        const auto cached = m_cachedObjects->constFind(entry->objectNumber);
        if (cached != m_cachedObjects->constEnd())
            return cached.value();
    }
    if (entry->isDeleted)
        return {};
    if (!entry->isCompressed) {
        QByteArray text = indirectObjectWithByteOffset(entry->byteOffset);
        if (m_cachedObjects && !text.isNull())
            m_cachedObjects->insert(entry->objectNumber, text);
        return text;
    }
    return objectFromObjectStream(*entry, table);
}

QByteArray PVDocumentParser::objectFromObjectStream(const PVXRefEntry &entry, const PVXRefTable &table)
{
    // Reading an object stream resolves its /Length, which may be an object in an object stream
    // again, up to one whose /Length leads back here: the nesting is bounded.
    if (m_objectStreamDepth >= kPVParserMaxObjectStreamNesting)
        return {};
    ++m_objectStreamDepth;
    const auto leave = qScopeGuard([this] { --m_objectStreamDepth; });
    const auto streamEntry = table.constFind(entry.objectStreamNumber);
    // An object stream is itself an uncompressed object; anything else would be a loop.
    if (streamEntry == table.constEnd() || streamEntry->isCompressed || streamEntry->isDeleted)
        return {};
    const QByteArray streamData = indirectObjectDataWithByteOffset(streamEntry->byteOffset);
    if (streamData.isNull())
        return {};
    const qint64 first = scanIntegerForKey("/First", streamData, 0);
    const QByteArray decoded = decodeStreamWithData(streamData);
    if (decoded.isNull() || first < 0 || decoded.size() < first)
        return {};
    const QByteArray header = decoded.left(qsizetype(first));
    const QByteArray body = decoded.mid(qsizetype(first));
    QList<std::pair<qint64, qint64>> listed;
    PVParserScanner scanner{header};
    while (true) {
        const auto number = scanner.scanInteger();
        const auto offset = number ? scanner.scanInteger() : std::nullopt;
        if (!number || !offset)
            break;
        listed.append({*number, *offset});
    }
    QByteArray result;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const auto [number, offset] = listed.at(i);
        // Offsets outside the body are skipped; an object ends at the next listed offset, or at
        // the end of the body when that offset is out of order.
        if (offset < 0 || offset > body.size())
            continue;
        qint64 end = body.size();
        if (i + 1 < listed.size() && listed.at(i + 1).second >= offset && listed.at(i + 1).second <= body.size())
            end = listed.at(i + 1).second;
        const QByteArray text = body.mid(qsizetype(offset), qsizetype(end - offset));
        if (m_cachedObjects) {
            const auto listedEntry = table.constFind(number);
            if (listedEntry != table.constEnd() && listedEntry->isCompressed
                && listedEntry->objectStreamNumber == entry.objectStreamNumber)
                m_cachedObjects->insert(number, text);
        }
        if (number == entry.objectNumber && result.isNull())
            result = text;
    }
    return result;
}

QByteArray PVDocumentParser::decodeStreamWithData(const QByteArray &data)
{
    if (data.isNull())
        return {};
    qsizetype start = data.indexOf("stream");
    if (start < 0)
        return {};
    start += 6;
    while (start < data.size() && (data.at(start) == '\r' || data.at(start) == '\n'))
        ++start;
    const QByteArray dictionary = data.left(start);
    const qint64 length = scanStringForKey("/Length", dictionary).trimmed().toLongLong();
    const QByteArray raw = data.mid(start, qsizetype(std::clamp<qint64>(length, 0, data.size() - start)));

    const qsizetype filterKey = dictionary.indexOf("/Filter");
    if (filterKey < 0)
        return raw;
    const qsizetype slash = dictionary.indexOf('/', filterKey + 7);
    if (slash < 0)
        return raw;
    qsizetype nameEnd = slash + 1;
    while (nameEnd < dictionary.size() && !std::strchr(" >/\n]\r\t", dictionary.at(nameEnd)))
        ++nameEnd;
    const QByteArray filter = dictionary.mid(slash + 1, nameEnd - slash - 1);
    if (filter.isEmpty())
        return raw;
    if (filter != "FlateDecode") {
        PVLogError(QStringLiteral("*** Unsupported filter: '%1'").arg(QString::fromLatin1(filter)));
        return {};
    }
    const auto inflated = PVData::pv_zlibInflate(raw, kMaxDecodedStreamSize);
    if (!inflated) {
        PVLogError(QStringLiteral("*** Stream could not be inflated"));
        return {};
    }
    const qint64 columns = scanIntegerForKey("/Columns", dictionary, 1);
    const qint64 predictor = scanIntegerForKey("/Predictor", dictionary, 1);
    if (predictor == 1)
        return inflated->isNull() ? QByteArray("") : *inflated;
    if (predictor >= 10 && predictor <= 15 && columns >= 1 && columns <= 1 << 20) {
        const qint64 colors = std::clamp<qint64>(scanIntegerForKey("/Colors", dictionary, 1), 1, 32);
        const qint64 bits = std::clamp<qint64>(scanIntegerForKey("/BitsPerComponent", dictionary, 8), 1, 16);
        const qsizetype rowLength = qsizetype((colors * bits * columns + 7) / 8);
        const int bytesPerPixel = int(std::max<qint64>(1, colors * bits / 8));
        if (auto undone = pvParserUndoPNGPredictor(*inflated, rowLength, bytesPerPixel))
            return *undone;
    }
    PVLogError(QStringLiteral("*** Unsupported predictor: %1").arg(predictor));
    return {};
}

// ---- Scanners ----

QByteArray PVDocumentParser::scanStringForKey(const QByteArray &key, const QByteArray &text, qint64 *dereferencedObjectNumber)
{
    if (dereferencedObjectNumber)
        *dereferencedObjectNumber = 0;
    if (text.isEmpty())
        return {};
    PVParserScanner scanner{text};
    if (!scanner.skipPast(key))
        return {};
    const QByteArray value = scanner.scanUpTo(">/");
    const QByteArray trimmed = value.trimmed();
    if (trimmed.endsWith('R')) {
        PVParserScanner reference{trimmed};
        const auto number = reference.scanInteger();
        if (number && *number > 0) {
            if (dereferencedObjectNumber)
                *dereferencedObjectNumber = *number;
            return indirectObjectWithObjectNumber(quint64(*number)).trimmed();
        }
    }
    return value;
}

qint64 PVDocumentParser::scanIntegerForKey(const QByteArray &key, const QByteArray &text, qint64 defaultValue)
{
    PVParserScanner scanner{text};
    if (!scanner.skipPast(key))
        return defaultValue;
    return scanner.scanInteger().value_or(defaultValue);
}

QByteArray PVDocumentParser::scanNameForKey(const QByteArray &key, const QByteArray &text)
{
    PVParserScanner scanner{text};
    if (!scanner.skipPast(key) || !scanner.scanLiteral("/"))
        return {};
    const qsizetype start = scanner.position;
    while (!scanner.atEnd() && !std::strchr(" >/\n\r\t[]<(", text.at(scanner.position)))
        ++scanner.position;
    return text.mid(start, scanner.position - start).trimmed();
}

// ---- Structure ----

bool PVDocumentParser::parseDocument(OVError *error)
{
    OVError handleError;
    const bool handleOpened = openFileHandleIfNeeded(&handleError);
    std::lock_guard lock(m_parserLock);
    if (!m_needsParsing && !m_filePath.isEmpty() && handleOpened && m_parsedFileSize != totalFileSize())
        m_needsParsing = true;
    if (!m_needsParsing)
        return !m_pageObjectNumbers.isEmpty();
    if (m_hasDataProvider && m_data.isNull() && m_filePath.isEmpty()) {
        PVLogWarning(QStringLiteral("Annotation saving is not yet supported for dataprovider-based documents."));
        m_needsParsing = false;
        return false;
    }
    m_pageObjectNumbers.clear();
    m_crossReferenceTable.clear();
    m_cachedObjects.emplace();

    QString structureFault;
    m_completeLength.reset();
    if (m_handle) {
        const qint64 complete = OVPDFRevision::completeLength(*m_handle);
        if (complete < m_handle->size()) {
            PVLogWarning(QStringLiteral("%1 ends in an unfinished update after byte %2; read up to there").arg(m_filePath).arg(complete));
            m_completeLength = std::pair(quint64(m_handle->size()), quint64(complete));
        }
    }
    const quint64 fileSize = totalFileSize();
    const quint64 tailStart = fileSize > 1024 ? fileSize - 1024 : 0;
    const QByteArray tail = dataAtOffset(tailStart, kToTheEnd);
    std::optional<qint64> startOffset;
    for (qsizetype at = tail.indexOf("startxref"); at >= 0; at = tail.indexOf("startxref", at + 9)) {
        PVParserScanner scanner{tail, at + 9};
        if (const auto value = scanner.scanInteger())
            startOffset = *value;
    }
    WorkingTable table;
    if (!startOffset) {
        structureFault = QStringLiteral("The file has no cross-reference start.");
    } else if (*startOffset < 0 || quint64(*startOffset) >= fileSize) {
        structureFault = QStringLiteral("The cross-reference start %1 lies outside the file.").arg(*startOffset);
    } else {
        m_prevXrefOffset = quint64(*startOffset);
        parseXrefAtOffset(quint64(*startOffset), table, 0);
    }

    if (table.encrypt)
        m_encryptObjectNumber = *table.encrypt;
    if (table.id)
        m_documentID = *table.id;
    if (table.info)
        m_infoObjectNumber = *table.info;
    if (table.size)
        m_trailerSize = *table.size;
    if (table.root) {
        m_rootObjectNumber = *table.root;
        m_crossReferenceTable = table.objects;
        const auto rootEntry = m_crossReferenceTable.constFind(m_rootObjectNumber);
        const QByteArray rootText = indirectObjectWithEntry(rootEntry == m_crossReferenceTable.constEnd() ? nullptr : &rootEntry.value(),
                                                            m_crossReferenceTable);
        m_pageObjectNumbers = orderedPageObjectNumbers(rootText, m_crossReferenceTable);
        if (m_pageObjectNumbers.isEmpty() && structureFault.isEmpty())
            structureFault = QStringLiteral("The file's page tree holds no pages.");
    } else if (structureFault.isEmpty()) {
        PVLogWarning(QStringLiteral("No root object found in %1").arg(m_filePath));
        structureFault = QStringLiteral("The file has no root object.");
    }
    m_cachedObjects.reset();

    m_encryptionFilter.clear();
    const auto encryptEntry = m_crossReferenceTable.constFind(m_encryptObjectNumber);
    if (m_encryptObjectNumber != 0 && encryptEntry != m_crossReferenceTable.constEnd()) {
        const QString encryptText = QString::fromLatin1(indirectObjectWithEntry(&encryptEntry.value(), m_crossReferenceTable));
        static const QRegularExpression filterExpression(QStringLiteral("/Filter/([^/]*)/"),
                                                         QRegularExpression::CaseInsensitiveOption);
        const auto match = filterExpression.match(encryptText);
        if (match.hasMatch() && match.captured(1) != QLatin1String("Standard")) {
            m_encryptionFilter = match.captured(1);
            PVLogWarning(QStringLiteral("Found encryption filter: %1").arg(m_encryptionFilter));
        }
    }

    m_needsParsing = false;
    m_parsedFileSize = fileSize;
    closeFileHandle();
    if (!handleOpened) {
        if (error)
            *error = handleError;
        return false;
    }
    if (!structureFault.isEmpty()) {
        PVError(kErrorDocumentStructure, structureFault, error);
        return false;
    }
    return true;
}

void PVDocumentParser::parseXrefAtOffset(quint64 offset, WorkingTable &table, int depth)
{
    if (depth > kMaxSections || table.visitedOffsets.contains(offset))
        return;
    table.visitedOffsets.insert(offset);

    QByteArray bytes;
    quint64 position = offset;
    while (bytes.size() < kPVParserMaxSectionSize) {
        const QByteArray chunk = dataAtOffset(position, kPVParserSectionChunk);
        if (chunk.isEmpty())
            break;
        const qsizetype searchFrom = std::max<qsizetype>(0, bytes.size() - 5);
        bytes += chunk;
        position += quint64(chunk.size());
        if (bytes.indexOf("%%EOF", searchFrom) >= 0 || bytes.indexOf("endobj", searchFrom) >= 0)
            break;
    }
    const qsizetype eof = bytes.indexOf("%%EOF");
    if (eof >= 0) {
        bytes.truncate(eof + 5);
    } else {
        const qsizetype endobj = bytes.indexOf("endobj");
        if (endobj >= 0)
            bytes.truncate(endobj);
    }
    const QByteArray &text = bytes;

    PVXRefTable section;
    if (text.startsWith("xref") || text.startsWith("ref")) {
        parseClassicTable(text.mid(text.startsWith("xref") ? 4 : 3), section);
        // A hybrid file hides the objects of its object streams behind free entries of the
        // table; the stream named by /XRefStm supplies them.
        const qint64 xrefStream = scanIntegerForKey("/XRefStm", text, 0);
        if (xrefStream > 0 && quint64(xrefStream) != offset && !table.visitedOffsets.contains(quint64(xrefStream))) {
            table.visitedOffsets.insert(quint64(xrefStream));
            QByteArray streamBytes;
            quint64 streamPosition = quint64(xrefStream);
            while (streamBytes.size() < kPVParserMaxSectionSize) {
                const QByteArray chunk = dataAtOffset(streamPosition, kPVParserSectionChunk);
                if (chunk.isEmpty())
                    break;
                const qsizetype searchFrom = std::max<qsizetype>(0, streamBytes.size() - 5);
                streamBytes += chunk;
                streamPosition += quint64(chunk.size());
                if (streamBytes.indexOf("endobj", searchFrom) >= 0)
                    break;
            }
            PVXRefTable hidden;
            parseXrefStream(streamBytes, hidden);
            for (auto it = hidden.cbegin(); it != hidden.cend(); ++it) {
                const auto existing = section.constFind(it.key());
                if (existing == section.constEnd() || existing->isDeleted)
                    section.insert(it.key(), it.value());
            }
        }
    } else {
        parseXrefStream(text, section);
    }
    for (auto it = section.cbegin(); it != section.cend(); ++it) {
        if (!table.objects.contains(it.key()))
            table.objects.insert(it.key(), it.value());
    }
    readTrailerKeys(text, table);

    const qint64 prev = scanIntegerForKey("/Prev", text, 0);
    if (prev > 0 && quint64(prev) != offset)
        parseXrefAtOffset(quint64(prev), table, depth + 1);
}

void PVDocumentParser::parseClassicTable(const QByteArray &text, PVXRefTable &section)
{
    PVParserScanner scanner{text};
    while (!scanner.atEnd()) {
        const auto first = scanner.scanInteger();
        if (!first)
            return;
        const auto count = scanner.scanInteger();
        if (!count || *first < 0 || *count < 0)
            return;
        for (qint64 index = 0; index < *count; ++index) {
            const auto byteOffset = scanner.scanInteger();
            const auto generation = byteOffset ? scanner.scanInteger() : std::nullopt;
            if (!byteOffset || !generation)
                return;
            const QByteArray type = scanner.scanUpTo("\r\n");
            if (index > kPVParserMaxObjectNumber - *first)
                continue;
            const qint64 number = *first + index;
            if (section.contains(number))
                continue;
            PVXRefEntry entry;
            entry.objectNumber = number;
            if (type.trimmed().startsWith('n'))
                entry.byteOffset = *byteOffset;
            else
                entry.isDeleted = true;
            section.insert(number, entry);
        }
    }
}

void PVDocumentParser::parseXrefStream(const QByteArray &bytes, PVXRefTable &section)
{
    const QByteArray decoded = decodeStreamWithData(bytes);
    if (decoded.isNull())
        return;
    const qsizetype streamKeyword = bytes.indexOf("stream");
    const QByteArray dictionary = streamKeyword >= 0 ? bytes.left(streamKeyword) : bytes;

    qint64 widths[3] = {0, 0, 0};
    PVParserScanner widthScanner{dictionary};
    if (widthScanner.skipPast("/W") && widthScanner.scanLiteral("[")) {
        for (qint64 &width : widths)
            width = widthScanner.scanInteger().value_or(0);
    }
    widths[2] = std::max<qint64>(0, widths[2]);
    // Fields wider than 64 bits cannot be read; such a section is skipped.
    for (const qint64 width : widths) {
        if (width < 0 || width > 8)
            return;
    }
    const qint64 rowSize = widths[0] + widths[1] + widths[2];
    if (rowSize == 0)
        return;

    QList<std::pair<qint64, qint64>> pairs;
    PVParserScanner indexScanner{dictionary};
    if (indexScanner.skipPast("/Index") && indexScanner.scanLiteral("[")) {
        while (true) {
            const auto first = indexScanner.scanInteger();
            const auto count = first ? indexScanner.scanInteger() : std::nullopt;
            if (!first || !count)
                break;
            pairs.append({*first, *count});
        }
    } else {
        pairs.append({0, scanIntegerForKey("/Size", dictionary, 0)});
    }

    qsizetype position = 0;
    for (const auto &[first, count] : pairs) {
        if (first < 0 || count < 0)
            continue;
        for (qint64 index = 0; index < count; ++index) {
            if (position + rowSize > decoded.size())
                return;
            const quint64 type = widths[0] == 0 ? 1 : pvParserBigEndian(decoded, position, int(widths[0]));
            const quint64 field2 = widths[1] == 0 ? 0 : pvParserBigEndian(decoded, position + widths[0], int(widths[1]));
            position += rowSize;
            if (index > kPVParserMaxObjectNumber - first)
                continue;
            const qint64 number = first + index;
            if (type == 2)
                m_containsObjectStreams = true;
            if (type > 2 || section.contains(number) || field2 > quint64(std::numeric_limits<qint64>::max()))
                continue;
            PVXRefEntry entry;
            entry.objectNumber = number;
            if (type == 0) {
                entry.isDeleted = true;
            } else if (type == 1) {
                entry.byteOffset = qint64(field2);
            } else {
                entry.isCompressed = true;
                entry.objectStreamNumber = qint64(field2);
            }
            section.insert(number, entry);
        }
    }
}

void PVDocumentParser::readTrailerKeys(const QByteArray &text, WorkingTable &table)
{
    if (!table.root) {
        const qint64 root = scanIntegerForKey("/Root", text, 0);
        const auto entry = table.objects.constFind(root);
        if (root != 0 && !(entry != table.objects.constEnd() && entry->isDeleted))
            table.root = root;
    }
    if (!table.info) {
        if (const qint64 info = scanIntegerForKey("/Info", text, 0); info != 0)
            table.info = info;
    }
    if (!table.id) {
        const qsizetype idKey = text.indexOf("/ID");
        const qsizetype close = idKey >= 0 ? text.indexOf(']', idKey) : -1;
        if (close >= 0)
            table.id = text.mid(idKey + 3, close - idKey - 3).trimmed() + "]";
    }
    if (!table.encrypt) {
        if (const qint64 encrypt = scanIntegerForKey("/Encrypt", text, 0); encrypt != 0)
            table.encrypt = encrypt;
    }
    if (!table.size) {
        if (const qint64 size = scanIntegerForKey("/Size", text, 0); size > 0 && size <= kPVParserMaxObjectNumber + 1)
            table.size = size;
    }
}

QList<qint64> PVDocumentParser::orderedPageObjectNumbers(const QByteArray &rootText, const PVXRefTable &table)
{
    QList<qint64> pages;
    const qint64 pagesRoot = scanIntegerForKey("/Pages", rootText, 0);
    if (pagesRoot == 0)
        return pages;
    QSet<qint64> visited;
    parsePageNode(pagesRoot, table, pages, visited, 0);
    return pages;
}

void PVDocumentParser::parsePageNode(qint64 objectNumber, const PVXRefTable &table, QList<qint64> &pages,
                                     QSet<qint64> &visited, int depth)
{
    // A page tree from a file may point back at itself or nest without end.
    if (depth > kMaxPageTreeDepth || visited.contains(objectNumber))
        return;
    const auto entry = table.constFind(objectNumber);
    if (entry == table.constEnd() || entry->isDeleted)
        return;
    visited.insert(objectNumber);
    const QByteArray text = pvParserOwnKeys(indirectObjectWithEntry(&entry.value(), table));
    const qint64 count = scanIntegerForKey("/Count", text, 0);
    if (count < 1) {
        if (scanNameForKey("/Type", text) == "Page")
            pages.append(objectNumber);
        return;
    }
    const qsizetype kidsKey = text.indexOf("/Kids");
    const qsizetype open = kidsKey >= 0 ? text.indexOf('[', kidsKey) : -1;
    const qsizetype close = open >= 0 ? text.indexOf(']', open) : -1;
    if (close < 0)
        return;
    const QByteArray kidsText = text.mid(open + 1, close - open - 1);
    PVParserScanner scanner{kidsText};
    QList<qint64> kids;
    while (true) {
        const auto number = scanner.scanInteger();
        const auto generation = number ? scanner.scanInteger() : std::nullopt;
        if (!number || !generation || !scanner.scanLiteral("R"))
            break;
        kids.append(*number);
    }
    // Kids are visited one by one: taking them as pages on their count alone would list an
    // intermediate node as a page.
    for (const qint64 kid : kids)
        parsePageNode(kid, table, pages, visited, depth + 1);
}

qint64 PVDocumentParser::numberForNewObject() const
{
    qint64 highest = 0;
    for (auto it = m_crossReferenceTable.cbegin(); it != m_crossReferenceTable.cend(); ++it)
        highest = std::max(highest, it.key());
    return std::max(highest + 1, m_trailerSize);
}

qint64 PVDocumentParser::objectNumberForPageIndex(quint64 pageIndex) const
{
    if (pageIndex >= quint64(m_pageObjectNumbers.size()))
        return kNotFound;
    return m_pageObjectNumbers.at(qsizetype(pageIndex));
}

QByteArray PVDocumentParser::objectDictionaryForPageIndex(quint64 pageIndex)
{
    const qint64 number = objectNumberForPageIndex(pageIndex);
    return number == kNotFound ? QByteArray() : objectDictionaryForNumber(quint64(number));
}

bool PVDocumentParser::isObjectCompressedForPageIndex(quint64 pageIndex) const
{
    const qint64 number = objectNumberForPageIndex(pageIndex);
    const auto entry = m_crossReferenceTable.constFind(number);
    return entry != m_crossReferenceTable.constEnd() && entry->isCompressed;
}

QByteArray PVDocumentParser::objectDictionaryForNumber(quint64 objectNumber)
{
    return indirectObjectWithObjectNumber(objectNumber);
}

QByteArray PVDocumentParser::objectDataForNumber(quint64 objectNumber)
{
    return indirectObjectDataWithObjectNumber(objectNumber);
}

qint64 PVDocumentParser::generationForObjectNumber(quint64 objectNumber)
{
    const auto entry = m_crossReferenceTable.constFind(qint64(objectNumber));
    if (entry == m_crossReferenceTable.constEnd() || entry->isCompressed || entry->isDeleted)
        return 0;
    const QByteArray head = dataAtOffset(quint64(entry->byteOffset), 64);
    PVParserScanner scanner{head};
    const auto number = scanner.scanInteger();
    const auto generation = number ? scanner.scanInteger() : std::nullopt;
    return generation && *generation > 0 && *generation < 65536 ? *generation : 0;
}

std::optional<QList<QByteArray>> PVDocumentParser::annotsEntryTextsForPageText(const QByteArray &pageText)
{
    const auto entries = PVPDFDictionaryEntries(pageText);
    if (!entries)
        return std::nullopt;
    for (const PVPDFDictionaryEntry &entry : *entries) {
        if (entry.key != "Annots")
            continue;
        QByteArray arrayText = pageText.mid(entry.value.start, entry.value.end - entry.value.start);
        if (arrayText == "null")
            return QList<QByteArray>();
        if (const auto reference = PVPDFReferenceFromText(arrayText))
            arrayText = indirectObjectWithObjectNumber(quint64(reference->number));
        const auto items = PVPDFArrayItems(arrayText);
        if (!items)
            return std::nullopt;
        QList<QByteArray> texts;
        for (const PVPDFValueSpan &item : *items)
            texts << arrayText.mid(item.start, item.end - item.start);
        return texts;
    }
    return QList<QByteArray>();
}

QList<qint64> PVDocumentParser::annotationObjectNumbersForPageIndex(quint64 pageIndex)
{
    QList<qint64> numbers;
    if (m_needsParsing)
        parseDocument();
    for (const QByteArray &entry : annotsEntryTextsForPageText(objectDictionaryForPageIndex(pageIndex)).value_or(QList<QByteArray>())) {
        const auto reference = PVPDFReferenceFromText(entry);
        numbers.append(reference ? reference->number : 0);
    }
    return numbers;
}

qint64 PVDocumentParser::objectNumberForAnnotationIndex(quint64 annotationIndex, quint64 pageIndex)
{
    const QList<qint64> numbers = annotationObjectNumbersForPageIndex(pageIndex);
    return annotationIndex < quint64(numbers.size()) ? numbers.at(qsizetype(annotationIndex)) : kNotFound;
}

// ---- Incremental updates ----

bool PVDocumentParser::saveAnnotations(const PVAnnotationsByPage &annotations, OVError *error)
{
    return PVIncrementalUpdateWriter(*this).saveAnnotationsOnPages(annotations, false, error);
}

bool PVDocumentParser::removeWatermarks(OVError *error)
{
    return PVIncrementalUpdateWriter(*this).removeWatermarks(error);
}

QByteArray PVDocumentParser::generateTrailerWithObjects(const PVObjectsToWrite &objects, qint64 startObjectNumber)
{
    return PVIncrementalUpdateWriter(*this).generateTrailerWithObjects(objects, startObjectNumber);
}

QByteArray PVDocumentParser::markerData()
{
    return PVIncrementalUpdateWriter::markerData();
}
