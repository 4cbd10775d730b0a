/*
 * Scans PDF object text by byte offset without building objects, so that one value can be read or
 * replaced while the bytes around it stay as they are. PVPDFSkipWhite and PVPDFObjectEnd do the
 * stepping; the dictionary and array readers use them to produce spans of start and one past the
 * end, and the lookup and setting functions work on those spans. Damaged input gives -1, no value
 * or an empty array, not a partial result. No state is kept between calls.
 */
#include "pdf/Model/PVPDFSyntax.h"

#include <QByteArrayView>

namespace {

bool pvSyntaxIsWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool pvSyntaxIsDelimiter(char c)
{
    return pvSyntaxIsWhite(c) || QByteArrayView("()<>[]{}/%").contains(c);
}

// One past a literal string starting at at: nested parentheses balance, a backslash escapes the
// next byte.
qsizetype pvSyntaxLiteralStringEnd(const QByteArray &text, qsizetype at)
{
    // Expects at on the opening parenthesis. In "(a\)b(c))" the escaped parenthesis is skipped and
    // the depth runs 1, 2, 1, 0, so the end is after the last byte; an unclosed string gives -1.
    int depth = 0;
    for (qsizetype i = at; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\\')
            ++i;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i + 1;
    }
    return -1;
}

qsizetype pvSyntaxTokenEnd(const QByteArray &text, qsizetype at)
{
    // The first byte is taken unseen, so a name's own slash does not end it and a scan always
    // advances: in "/Type/Page" the token from 0 ends at 5.
    qsizetype end = at + 1;
    while (end < text.size() && !pvSyntaxIsDelimiter(text.at(end)))
        ++end;
    return end;
}

bool pvSyntaxIsInteger(QByteArrayView token)
{
    // Eighteen digits always fit a qint64, so later conversions cannot overflow. Signs are not
    // accepted.
    if (token.isEmpty() || token.size() > 18)
        return false;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

qsizetype PVPDFSkipWhite(const QByteArray &text, qsizetype at)
{
    while (at < text.size()) {
        if (pvSyntaxIsWhite(text.at(at))) {
            ++at;
        } else if (text.at(at) == '%') {
            // Stops at the line end, which the outer loop then skips as white space. Call this
            // only between tokens, since a percent sign inside a string is not a comment.
            while (at < text.size() && text.at(at) != '\n' && text.at(at) != '\r')
                ++at;
        } else {
            break;
        }
    }
    return at;
}

qsizetype PVPDFObjectEnd(const QByteArray &text, qsizetype at)
{
    // Expects at on the first byte of the value, with white space already skipped. The result is
    // one past the value, or -1 when none starts here or it is not closed.
    if (at < 0 || at >= text.size())
        return -1;
    const char c = text.at(at);
    if (c == '(')
        return pvSyntaxLiteralStringEnd(text, at);
    if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}')
        return -1;
    // A single "<" opens a hex string, which runs to the next ">".
    if (c == '<' && (at + 1 >= text.size() || text.at(at + 1) != '<')) {
        const qsizetype end = text.indexOf('>', at);
        return end < 0 ? -1 : end + 1;
    }
    if (c == '<' || c == '[') {
        // Dictionaries and arrays: brackets counted, strings and comments stepped over whole.
        QByteArray open;  // the kinds still open, '<' or '[', so "[ >>" is damage, not an end
        qsizetype i = at;
        // The first pass pushes the opening bracket, and the scan ends when the stack is empty
        // again. For "[1 <</A [2]>>]" it grows to three entries and shrinks back to none. The
        // branches that continue leave the stack as it is, so they can skip that test.
        while (i < text.size()) {
            const char d = text.at(i);
            if (d == '(') {
                i = pvSyntaxLiteralStringEnd(text, i);
                if (i < 0)
                    return -1;
                continue;
            }
            if (d == '%') {
                i = PVPDFSkipWhite(text, i);
                continue;
            }
            // Double brackets are tested before single ones; otherwise "<<" would be read as the
            // start of a hex string.
            if (d == '<' && i + 1 < text.size() && text.at(i + 1) == '<') {
                open += '<';
                i += 2;
            } else if (d == '>' && i + 1 < text.size() && text.at(i + 1) == '>') {
                if (open.isEmpty() || open.back() != '<')
                    return -1;
                open.chop(1);
                i += 2;
            } else if (d == '<') {
                // Stepping over the hex string with its own ">" leaves the right pair to close the
                // dictionary in "<</A <41>>>".
                const qsizetype end = text.indexOf('>', i);
                if (end < 0)
                    return -1;
                i = end + 1;
                continue;
            } else if (d == '[') {
                open += '[';
                ++i;
            } else if (d == ']') {
                if (open.isEmpty() || open.back() != '[')
                    return -1;
                open.chop(1);
                ++i;
            } else if (d == '>') {
                return -1;
            } else {
                ++i;
            }
            if (open.isEmpty())
                return i;
        }
        return -1;
    }
    const qsizetype end = pvSyntaxTokenEnd(text, at);
    // "12 0 R" is one value.
    if (pvSyntaxIsInteger(QByteArrayView(text).sliced(at, end - at))) {
        // Looks ahead for a generation and an R standing alone. If either fails, as in "12 0 5" or
        // "12 0 Rx", only the first number is the value.
        const qsizetype second = PVPDFSkipWhite(text, end);
        if (second < text.size() && !pvSyntaxIsDelimiter(text.at(second))) {
            const qsizetype secondEnd = pvSyntaxTokenEnd(text, second);
            const qsizetype r = PVPDFSkipWhite(text, secondEnd);
            if (pvSyntaxIsInteger(QByteArrayView(text).sliced(second, secondEnd - second)) && r < text.size() && text.at(r) == 'R'
                && (r + 1 == text.size() || pvSyntaxIsDelimiter(text.at(r + 1))))
                return r + 1;
        }
    }
    return end;
}

std::optional<QList<PVPDFDictionaryEntry>> PVPDFDictionaryEntries(const QByteArray &text, qsizetype *openAt)
{
    qsizetype at = PVPDFSkipWhite(text, 0);
    if (!QByteArrayView(text).sliced(at).startsWith("<<"))
        return std::nullopt;
    // Set as soon as the opening is found, so it may be written even when the entries then prove
    // damaged. Text after the closing ">>" is not looked at.
    if (openAt)
        *openAt = at;
    at += 2;
    QList<PVPDFDictionaryEntry> entries;
    while (true) {
        at = PVPDFSkipWhite(text, at);
        if (at >= text.size())
            return std::nullopt;
        if (QByteArrayView(text).sliced(at).startsWith(">>"))
            return entries;
        if (text.at(at) != '/')
            return std::nullopt;
        PVPDFDictionaryEntry entry;
        entry.keyStart = at;
        const qsizetype nameEnd = pvSyntaxTokenEnd(text, at);
        // The key loses its slash but keeps any #xx escapes as written, so keys are compared byte
        // for byte.
        entry.key = text.mid(at + 1, nameEnd - at - 1);
        entry.value.start = PVPDFSkipWhite(text, nameEnd);
        entry.value.end = PVPDFObjectEnd(text, entry.value.start);
        // A key without a value, as in "<</A>>", fails the whole dictionary because ">" cannot
        // start a value.
        if (entry.value.end < 0)
            return std::nullopt;
        at = entry.value.end;
        entries.append(std::move(entry));
    }
}

std::optional<QList<PVPDFValueSpan>> PVPDFArrayItems(const QByteArray &text, qsizetype at)
{
    at = PVPDFSkipWhite(text, at);
    if (at >= text.size() || text.at(at) != '[')
        return std::nullopt;
    ++at;
    QList<PVPDFValueSpan> items;
    while (true) {
        at = PVPDFSkipWhite(text, at);
        if (at >= text.size())
            return std::nullopt;
        if (text.at(at) == ']')
            return items;
        // Nested arrays and references each count as one item: "[1 0 R 2 0 R]" gives the spans 1
        // to 6 and 7 to 12.
        const qsizetype end = PVPDFObjectEnd(text, at);
        if (end < 0)
            return std::nullopt;
        items.append({at, end});
        at = end;
    }
}

std::optional<PVPDFReference> PVPDFReferenceFromText(const QByteArray &valueText)
{
    const QList<QByteArray> parts = valueText.simplified().split(' ');
    if (parts.size() != 3 || parts.at(2) != "R" || !pvSyntaxIsInteger(parts.at(0)) || !pvSyntaxIsInteger(parts.at(1)))
        return std::nullopt;
    PVPDFReference reference{parts.at(0).toLongLong(), parts.at(1).toLongLong()};
    // Object 0 heads the free list and is never a usable target, and 65535 is the highest
    // generation PDF allows.
    if (reference.number <= 0 || reference.generation > 65535)
        return std::nullopt;
    return reference;
}

QByteArray PVPDFValueTextForKey(const QByteArray &dictionaryText, const QByteArray &key)
{
    // The first entry wins when a key occurs twice. An empty result means a missing key or damaged
    // text, as a value that was read has at least one byte.
    const auto entries = PVPDFDictionaryEntries(dictionaryText);
    if (!entries)
        return {};
    for (const PVPDFDictionaryEntry &entry : *entries) {
        if (entry.key == key)
            return dictionaryText.mid(entry.value.start, entry.value.end - entry.value.start);
    }
    return {};
}

QByteArray PVPDFDictionarySettingValue(const QByteArray &dictionaryText, const QByteArray &key, const QByteArray &valueText)
{
    const auto entries = PVPDFDictionaryEntries(dictionaryText);
    if (!entries)
        return {};
    QByteArray text = dictionaryText;
    for (const PVPDFDictionaryEntry &entry : *entries) {
        if (entry.key == key) {
            // Returns at once because the remaining spans refer to the old text and may no longer
            // fit. The new value goes in as given, unchecked.
            text.replace(entry.value.start, entry.value.end - entry.value.start, valueText);
            return text;
        }
    }
    // The closing ">>" follows the last entry (or the opening "<<").
    qsizetype open = 0;
    PVPDFDictionaryEntries(dictionaryText, &open);
    // Skipping from the last value passes any comment there, so the new entry cannot land inside
    // it. Setting B to 2 in "<</A 1>>" gives "<</A 1 /B 2 >>".
    const qsizetype close = PVPDFSkipWhite(dictionaryText, entries->isEmpty() ? open + 2 : entries->last().value.end);
    text.insert(close, " /" + key + ' ' + valueText + ' ');
    return text;
}
