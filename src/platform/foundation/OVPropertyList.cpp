#include "platform/foundation/OVPropertyList.h"

#include "platform/foundation/OVReadAhead.h"
#include "platform/foundation/OVSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTimeZone>

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr qint64 maximumInputSize = qint64(64) * 1024 * 1024;
// Deeper nesting than this is no settings file; it would only exhaust the stack.
constexpr int maximumDepth = 256;
// Values that references to the same containers may expand a binary list to (some hundred MB in
// libplist's nodes and the values made from them); a list of more is no settings file.
constexpr quint64 maximumExpandedValues = 1000000;

// The epoch of property-list dates.
const QDateTime &referenceDate()
{
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return epoch;
}

OVError plistError(int code, const QString &text)
{
    return OVError(OVError::appDomain(), code, QStringLiteral("The property list could not be processed."), text);
}

struct PlistHolder
{
    plist_t node = nullptr;
    ~PlistHolder()
    {
        if (node)
            plist_free(node);
    }
};

// libplist's readers recurse once per nesting level and overflow the stack on input nested a
// few ten thousand levels deep, so the nesting is measured before the input reaches them.
bool xmlNestingWithin(const QByteArray &data, int limit)
{
    const char *p = data.constData();
    const char *end = p + data.size();
    int depth = 0;
    auto startsWith = [&](const char *at, const char *text) {
        const size_t n = strlen(text);
        return size_t(end - at) >= n && memcmp(at, text, n) == 0;
    };
    auto skipPast = [&](const char *at, const char *text) {
        const QByteArrayView rest(at, end - at);
        const qsizetype found = rest.indexOf(QByteArrayView(text));
        return found < 0 ? end : at + found + qsizetype(strlen(text));
    };
    while (p < end) {
        const char *open = static_cast<const char *>(memchr(p, '<', size_t(end - p)));
        if (!open)
            break;
        p = open + 1;
        if (startsWith(open, "<!--")) {
            p = skipPast(open + 4, "-->");
            continue;
        }
        if (startsWith(open, "<![CDATA[")) {
            p = skipPast(open + 9, "]]>");
            continue;
        }
        const bool closing = p < end && *p == '/';
        const char *name = closing ? p + 1 : p;
        size_t nameLength = 0;
        if (startsWith(name, "array"))
            nameLength = 5;
        else if (startsWith(name, "dict"))
            nameLength = 4;
        else
            continue;
        const char *after = name + nameLength;
        if (after < end && *after != '>' && *after != '/' && !isspace(static_cast<unsigned char>(*after)))
            continue;
        const char *close = static_cast<const char *>(memchr(after, '>', size_t(end - after)));
        if (!close)
            break;
        if (closing) {
            depth = std::max(0, depth - 1);
        } else if (close[-1] != '/' && ++depth > limit) {
            return false;
        }
        p = close + 1;
    }
    return true;
}

// The layout of a binary property list, as its trailer describes it, and its objects' children.
struct BinaryLayout
{
    const unsigned char *bytes = nullptr;
    quint64 size = 0;
    quint64 trailer = 0;
    unsigned offsetSize = 0;
    unsigned refSize = 0;
    quint64 objectCount = 0;
    quint64 topObject = 0;
    quint64 tableOffset = 0;

    // False for a list the reader refuses by itself, without recursing.
    bool read(const QByteArray &data)
    {
        bytes = reinterpret_cast<const unsigned char *>(data.constData());
        size = quint64(data.size());
        if (size < 8 + 32)
            return false;
        trailer = size - 32;
        offsetSize = bytes[trailer + 6];
        refSize = bytes[trailer + 7];
        if (!number(trailer + 8, 8, &objectCount) || !number(trailer + 16, 8, &topObject)
            || !number(trailer + 24, 8, &tableOffset))
            return false;
        return !(offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8 || objectCount == 0
                 || topObject >= objectCount || tableOffset >= trailer || (trailer - tableOffset) / offsetSize < objectCount);
    }

    bool number(quint64 at, unsigned width, quint64 *out) const
    {
        if (width == 0 || width > 8 || at > size || size - at < width)
            return false;
        quint64 value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = (value << 8) | bytes[at + i];
        *out = value;
        return true;
    }

    bool offsetOf(quint64 object, quint64 *offset) const
    {
        return number(tableOffset + object * offsetSize, offsetSize, offset) && *offset < trailer;
    }

    // The count of a string or container object: in the marker, or in the integer after it.
    bool count(quint64 offset, quint64 *count, quint64 *contentStart) const
    {
        *count = bytes[offset] & 0xF;
        *contentStart = offset + 1;
        if (*count != 0xF)
            return true;
        if (*contentStart >= trailer || (bytes[*contentStart] >> 4) != 0x1)
            return false;
        const unsigned width = 1u << (bytes[*contentStart] & 0xF);
        if (!number(*contentStart + 1, width, count))
            return false;
        *contentStart += 1 + width;
        return true;
    }

    // Where a container's references start and how many there are (a dictionary's keys first,
    // then its values); false for an object that is no container, or one the reader refuses.
    bool references(quint64 object, quint64 *start, quint64 *references, quint64 *keys) const
    {
        quint64 offset = 0;
        if (!offsetOf(object, &offset))
            return false;
        const unsigned kind = bytes[offset] >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return false;
        quint64 n = 0;
        if (!count(offset, &n, start))
            return false;
        *keys = kind == 0xD ? n : 0;
        if (kind == 0xD)
            n *= 2;
        if (*start > trailer || n > (trailer - *start) / refSize)
            return false;
        *references = n;
        return true;
    }

    bool child(quint64 start, quint64 i, quint64 *object) const
    {
        return number(start + i * refSize, refSize, object) && *object < objectCount;
    }

    bool keyHoldsNul(quint64 object) const
    {
        quint64 offset = 0, n = 0, start = 0;
        if (!offsetOf(object, &offset) || !count(offset, &n, &start))
            return false;
        const unsigned kind = bytes[offset] >> 4;
        const quint64 unit = kind == 0x5 ? 1 : kind == 0x6 ? 2 : 0; // ASCII or UTF-16 text
        if (unit == 0 || start > trailer || n > (trailer - start) / unit)
            return false;
        for (quint64 i = 0; i < n; ++i) {
            if (bytes[start + i * unit] == 0 && (unit == 1 || bytes[start + i * unit + 1] == 0))
                return true;
        }
        return false;
    }
};

// Also refuses (keyWithNul) a dictionary key that holds a NUL character: libplist reads such a
// key with an assertion that aborts the process.
bool binaryNestingWithin(const BinaryLayout &list, int limit, bool *keyWithNul)
{
    // Longest path from the top object, walked without recursion. An object is walked again
    // only when reached deeper than before, so a reference cycle ends as "too deep".
    std::vector<int> deepest(size_t(list.objectCount), -1);
    std::vector<std::pair<quint64, int>> pending{{list.topObject, 1}};
    while (!pending.empty()) {
        const auto [object, depth] = pending.back();
        pending.pop_back();
        if (depth > limit)
            return false;
        if (deepest[size_t(object)] >= depth)
            continue;
        deepest[size_t(object)] = depth;
        quint64 start = 0, count = 0, keys = 0;
        if (!list.references(object, &start, &count, &keys))
            continue;
        for (quint64 i = 0; i < count; ++i) {
            quint64 child = 0;
            if (!list.child(start, i, &child))
                continue;
            if (i < keys && list.keyHoldsNul(child)) {
                *keyWithNul = true;
                return false;
            }
            pending.emplace_back(child, depth + 1);
        }
    }
    return true;
}

// libplist gives every reference to an object a copy of its own, so a list whose containers refer
// to the same container again expands to a tree far beyond its size (ten references to an array
// of ten references, seven levels deep, are ten million values from 127 bytes). The tree is
// counted before the reader builds it, each object's size reckoned once: true when it holds at
// most `limit` values, or no more than one value per reference in the file (no container reached
// twice: what a writer makes). Run after binaryNestingWithin, which refuses reference cycles.
bool binaryExpansionWithin(const BinaryLayout &list, quint64 limit)
{
    quint64 fileReferences = 0;
    for (quint64 object = 0; object < list.objectCount; ++object) {
        quint64 start = 0, count = 0, keys = 0;
        if (list.references(object, &start, &count, &keys))
            fileReferences += count;
    }
    const quint64 allowed = std::max(limit, fileReferences + 1);
    // Values in the tree of each object, capped just above what is allowed; 0: not yet counted.
    std::vector<quint64> expanded(size_t(list.objectCount), 0);
    std::vector<std::pair<quint64, bool>> pending{{list.topObject, false}};
    while (!pending.empty()) {
        const auto [object, childrenCounted] = pending.back();
        pending.pop_back();
        if (expanded[size_t(object)] != 0)
            continue;
        quint64 start = 0, count = 0, keys = 0;
        const bool container = list.references(object, &start, &count, &keys);
        if (!childrenCounted && container) {
            pending.emplace_back(object, true);
            for (quint64 i = 0; i < count; ++i) {
                quint64 child = 0;
                if (list.child(start, i, &child) && expanded[size_t(child)] == 0)
                    pending.emplace_back(child, false);
            }
            continue;
        }
        quint64 total = 1;
        for (quint64 i = 0; container && i < count && total <= allowed; ++i) {
            quint64 child = 0;
            if (list.child(start, i, &child))
                total += std::max<quint64>(expanded[size_t(child)], 1);
        }
        if (total > allowed)
            return false;
        expanded[size_t(object)] = total;
    }
    return true;
}

std::optional<QVariant> toVariant(plist_t node, int depth, QString *why)
{
    if (depth >= maximumDepth) {
        *why = QStringLiteral("The property list is nested too deeply.");
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        // libplist keeps every integer in one 64-bit slot; values are signed as the formats
        // write them.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        // libplist's XML reader lets a NUL byte into a string while counting the bytes after it,
        // and its plist_get_string_val then fails an assertion and aborts the process. The text
        // ends at the NUL byte, as the buffer does.
        uint64_t length = 0;
        const char *value = plist_get_string_ptr(node, &length);
        return QVariant(value ? QString::fromUtf8(value, qsizetype(strnlen(value, size_t(length)))) : QString());
    }
    case PLIST_KEY: {
        char *value = nullptr;
        plist_get_key_val(node, &value);
        QString text = value ? QString::fromUtf8(value) : QString();
        free(value);
        return QVariant(text);
    }
    case PLIST_DATA: {
        char *value = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &value, &length);
        QByteArray bytes(value ? value : "", value ? qsizetype(length) : 0);
        free(value);
        return QVariant(bytes);
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        const qint64 ms = qint64(seconds) * 1000 + qint64(std::llround(microseconds / 1000.0));
        return QVariant(referenceDate().addMSecs(ms));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_ARRAY: {
        // Walked with an iterator: libplist finds an item by its index from the start of the array.
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        if (!iter)
            return QVariant(list);
        for (;;) {
            plist_t child = nullptr;
            plist_array_next_item(node, iter, &child);
            if (!child)
                break;
            auto item = toVariant(child, depth + 1, why);
            if (!item) {
                free(iter);
                return std::nullopt;
            }
            list.append(*item);
        }
        free(iter);
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return QVariant(map);
        bool ok = true;
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!value) {
                free(key);
                break;
            }
            auto item = toVariant(value, depth + 1, why);
            const QString keyText = key ? QString::fromUtf8(key) : QString();
            free(key);
            if (!item) {
                ok = false;
                break;
            }
            map.insert(keyText, *item);
        }
        free(iter);
        if (!ok)
            return std::nullopt;
        return QVariant(map);
    }
    default:
        *why = QStringLiteral("The property list holds a value of an unknown kind.");
        return std::nullopt;
    }
}

plist_t fromVariant(const QVariant &value, int depth, QString *why)
{
    if (depth >= maximumDepth) {
        *why = QStringLiteral("The value is nested too deeply.");
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        return plist_new_uint(static_cast<uint64_t>(value.toULongLong()));
    case QMetaType::ULongLong: {
        const quint64 number = value.toULongLong();
        if (number > quint64(std::numeric_limits<qint64>::max())) {
            *why = QStringLiteral("An integer is too large for a property list.");
            return nullptr;
        }
        return plist_new_uint(number);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QUrl:
        return plist_new_string(value.toUrl().toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime date = value.typeId() == QMetaType::QDate
            ? value.toDate().startOfDay(QTimeZone::utc())
            : value.toDateTime();
        if (!date.isValid()) {
            *why = QStringLiteral("A date is not valid.");
            return nullptr;
        }
        const qint64 ms = referenceDate().msecsTo(date.toUTC());
        // The library stores whole seconds in 32 bits.
        qint64 seconds = ms / 1000;
        qint64 rest = ms % 1000;
        if (rest < 0) {
            rest += 1000;
            seconds -= 1;
        }
        if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) {
            *why = QStringLiteral("A date lies outside the range a property list can hold.");
            return nullptr;
        }
        return plist_new_date(int32_t(seconds), int32_t(rest * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        plist_t array = plist_new_array();
        for (const QVariant &item : list) {
            plist_t child = fromVariant(item, depth + 1, why);
            if (!child) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, child);
        }
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        plist_t dict = plist_new_dict();
        auto addItem = [&](const QString &key, const QVariant &item) {
            plist_t child = fromVariant(item, depth + 1, why);
            if (!child)
                return false;
            plist_dict_set_item(dict, key.toUtf8().constData(), child);
            return true;
        };
        if (value.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (!addItem(it.key(), it.value())) {
                    plist_free(dict);
                    return nullptr;
                }
            }
        } else {
            // Sorted keys keep the written file stable from one save to the next.
            const QVariantHash hash = value.toHash();
            QStringList keys = hash.keys();
            keys.sort();
            for (const QString &key : keys) {
                if (!addItem(key, hash.value(key))) {
                    plist_free(dict);
                    return nullptr;
                }
            }
        }
        return dict;
    }
    default:
        if (!value.isValid())
            *why = QStringLiteral("A property list cannot hold an empty value.");
        else
            *why = QStringLiteral("A property list cannot hold a value of type %1.")
                       .arg(QString::fromLatin1(value.typeName()));
        return nullptr;
    }
}

}

std::optional<QVariant> OVPropertyList::read(const QByteArray &data, OVError *error)
{
    if (data.isEmpty()) {
        OVError::fail(error, plistError(1, QStringLiteral("The property list is empty.")));
        return std::nullopt;
    }
    if (data.size() > maximumInputSize) {
        OVError::fail(error, plistError(2, QStringLiteral("The property list is larger than 64 MiB.")));
        return std::nullopt;
    }
    const bool binary = data.startsWith("bplist00");
    bool keyWithNul = false;
    BinaryLayout layout;
    const bool laidOut = binary && layout.read(data);
    if (!(binary ? !laidOut || binaryNestingWithin(layout, maximumDepth, &keyWithNul) : xmlNestingWithin(data, maximumDepth))) {
        OVError::fail(error, plistError(3, keyWithNul ? QStringLiteral("A key of the property list holds a NUL character.")
                                                      : QStringLiteral("The property list is nested too deeply.")));
        return std::nullopt;
    }
    if (laidOut && !binaryExpansionWithin(layout, maximumExpandedValues)) {
        OVError::fail(error, plistError(3, QStringLiteral("The property list refers to the same values so often that it would "
                                                          "expand to more than %1 values.")
                                               .arg(maximumExpandedValues)));
        return std::nullopt;
    }
    PlistHolder root;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root.node);
    if (!root.node) {
        OVError::fail(error, plistError(3, QStringLiteral("The property list is damaged or not a property list.")));
        return std::nullopt;
    }
    QString why;
    auto value = toVariant(root.node, 0, &why);
    if (!value)
        OVError::fail(error, plistError(3, why));
    return value;
}

namespace {

// The file read and parsed, by whoever asks (readFile, or the worker of readAhead).
std::optional<QVariant> readFileItself(const QString &path, OVError *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        OVError::fail(error, plistError(4, QStringLiteral("The file \"%1\" could not be opened: %2")
                                               .arg(QFileInfo(path).fileName(), file.errorString())));
        return std::nullopt;
    }
    if (file.size() > maximumInputSize) {
        OVError::fail(error, plistError(2, QStringLiteral("The property list is larger than 64 MiB.")));
        return std::nullopt;
    }
    return OVPropertyList::read(file.readAll(), error);
}

OVReadAhead &readAheadFiles()
{
    static OVReadAhead files([](const QString &path) { return readFileItself(path, nullptr); });
    return files;
}

}

void OVPropertyList::readAhead(const QStringList &paths)
{
    readAheadFiles().start(paths);
}

std::optional<QVariant> OVPropertyList::readFile(const QString &path, OVError *error)
{
    if (std::optional<QVariant> ahead = readAheadFiles().take(path))
        return ahead;
    return readFileItself(path, error);
}

QByteArray OVPropertyList::write(const QVariant &value, Format format, OVError *error)
{
    QString why;
    PlistHolder root;
    root.node = fromVariant(value, 0, &why);
    if (!root.node) {
        OVError::fail(error, plistError(5, why));
        return {};
    }
    char *bytes = nullptr;
    uint32_t length = 0;
    QByteArray out;
    if (format == Format::XML) {
        plist_to_xml(root.node, &bytes, &length);
        if (bytes)
            out = QByteArray(bytes, qsizetype(length));
        plist_to_xml_free(bytes);
    } else {
        plist_to_bin(root.node, &bytes, &length);
        if (bytes)
            out = QByteArray(bytes, qsizetype(length));
        plist_to_bin_free(bytes);
    }
    if (out.isEmpty())
        OVError::fail(error, plistError(5, QStringLiteral("The property list could not be encoded.")));
    return out;
}

bool OVPropertyList::canHold(const QVariant &value, OVError *error)
{
    QString why;
    PlistHolder root;
    root.node = fromVariant(value, 0, &why);
    if (!root.node)
        return OVError::fail(error, plistError(5, why));
    return true;
}

bool OVPropertyList::writeFile(const QVariant &value, const QString &path, Format format, OVError *error)
{
    readAheadFiles().forget(path);
    const QByteArray bytes = write(value, format, error);
    if (bytes.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return OVError::fail(error, plistError(6, QStringLiteral("The folder of \"%1\" could not be created.")
                                                      .arg(info.fileName())));
    OVSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return OVError::fail(error, plistError(6, QStringLiteral("The file \"%1\" could not be written: %2")
                                                      .arg(info.fileName(), file.errorString())));
    return true;
}
