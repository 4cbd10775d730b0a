#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The PDF object syntax over the raw text of an object, for the code that rewrites objects it did
// not write itself (a page's /Annots, a pop-up's /Parent, the keys of an annotation it replaces).
// Values are found as byte spans of the text, so whatever is not changed is written back exactly
// as the file had it: direct dictionaries, nulls, generations and comments included. Texts come
// from outside files: every scan is bounded by the text, nesting runs on a count (no recursion),
// and damaged text gives an empty answer, never a guess. Free functions, any thread.

// One value of a dictionary or an array: [start, end) in the text.
struct PVPDFValueSpan
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// One entry of a dictionary: the key's name without its slash, the key's start (at the slash)
// and its value.
struct PVPDFDictionaryEntry
{
    QByteArray key;
    qsizetype keyStart = 0;
    PVPDFValueSpan value;
};

// A PDF object reference "N G R".
struct PVPDFReference
{
    qint64 number = 0;
    qint64 generation = 0;
    bool isNull() const { return number <= 0; }
    bool operator==(const PVPDFReference &other) const = default;
    QByteArray text() const { return QByteArray::number(number) + ' ' + QByteArray::number(generation) + " R"; }
};

// The position after white space and comments from at on.
qsizetype PVPDFSkipWhite(const QByteArray &text, qsizetype at);
// One past the end of the value starting at at ("12 0 R" is one value); -1 for damaged text.
qsizetype PVPDFObjectEnd(const QByteArray &text, qsizetype at);
// The top-level entries of the dictionary that the text holds (white space and comments may
// come first); none when the text holds no whole dictionary. openAt, when given, receives the
// position of its "<<".
std::optional<QList<PVPDFDictionaryEntry>> PVPDFDictionaryEntries(const QByteArray &text, qsizetype *openAt = nullptr);
// The top-level values of the array that the text holds from at on; none when there is no whole
// array there.
std::optional<QList<PVPDFValueSpan>> PVPDFArrayItems(const QByteArray &text, qsizetype at = 0);
// The value text "N G R" as a reference; none for anything else.
std::optional<PVPDFReference> PVPDFReferenceFromText(const QByteArray &valueText);
// The text of the value of a key at the top level of a dictionary's PDF text ("<< ... >>"), as
// the file writes it (references kept); empty when the key is missing or the text is damaged.
QByteArray PVPDFValueTextForKey(const QByteArray &dictionaryText, const QByteArray &key);
// The dictionary text with the key's value replaced (the key added before the closing ">>" when
// it is missing); empty when the text holds no whole dictionary. Everything else stays as it was.
QByteArray PVPDFDictionarySettingValue(const QByteArray &dictionaryText, const QByteArray &key, const QByteArray &valueText);
