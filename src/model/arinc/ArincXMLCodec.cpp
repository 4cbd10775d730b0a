/*
 * Turns flight-folder XML attributes and child elements into typed values and back. Reading gives
 * a null or invalid result for something absent, and writing leaves such values out unless an
 * "Always" method is used. Attribute reads pass through one helper, which can share equal texts
 * while a SharedTextsScope is alive on the thread. Date-times take a short path for the common
 * form and otherwise go to XMLDateHelper. Further down, nested XML is kept as text and put back
 * into a tree by work on libxml2 nodes, and managed objects are rendered as text for diagnostics.
 */
#include "model/arinc/ArincXMLCodec.h"

#include "core/XMLDateHelper.h"
#include "platform/icu/OVICUDateFormat.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLMemory.h"

#include <libxml/tree.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

// Attribute texts met during one scope, kept per attribute name. An entry only serves to hand out
// an equal string, so a text filed under the wrong name costs sharing and never changes a value.
struct ArincXMLCodec::SharedTextsScope::Pool
{
    struct Texts
    {
        QSet<QString> texts;
        bool open = true;
    };
    // By the attribute name's characters: the readers pass the same literal every time.
    QHash<const QChar *, Texts> byName;
};

namespace {

// More distinct texts than this and the attribute is not one whose texts repeat.
constexpr qsizetype kArincSharedTextsPerName = 64;
// Names beyond this many (names made at run time) are not looked at.
constexpr qsizetype kArincSharedTextNames = 256;
constexpr qsizetype kArincSharedTextLength = 64;

// The innermost pool of this thread, or null outside a scope. Each thread has its own pointer, so
// no lock is needed.
thread_local ArincXMLCodec::SharedTextsScope::Pool *arincSharedTexts = nullptr;

// Returns a string equal to the text, if possible one that shares its characters with an earlier
// equal text. QString copies share their buffer, so a word repeated over many documents can be
// held once.
QString arincSharedText(const QString &name, const QString &text)
{
    ArincXMLCodec::SharedTextsScope::Pool *pool = arincSharedTexts;
    if (!pool || text.isEmpty() || text.size() > kArincSharedTextLength)
        return text;
    // Found by address, not by content: two literals with the same letters at different places may
    // get separate entries.
    auto slot = pool->byName.find(name.constData());
    if (slot == pool->byName.end()) {
        if (pool->byName.size() >= kArincSharedTextNames)
            return text;
        slot = pool->byName.insert(name.constData(), {});
    }
    if (!slot->open)
        return text;
    const auto known = slot->texts.constFind(text);
    if (known != slot->texts.cend())
        return *known;
    // The 65th distinct text closes the name: the set is dropped to free its memory, and later
    // reads return early. Strings handed out before stay valid, as each holds its own reference to
    // its characters.
    if (slot->texts.size() >= kArincSharedTextsPerName) {
        slot->open = false;
        slot->texts = QSet<QString>();
        return text;
    }
    slot->texts.insert(text);
    return text;
}

QString attributeText(const OVXMLElement &element, const QString &name)
{
    if (element.isNull())
        return QString();
    return arincSharedText(name, element.attributeValue(name));
}

// Gives the zero-based place of an exact, case-sensitive match. "Revised" gives 2 in the change
// table; "revised" gives an invalid value, just as an absent attribute does.
QVariant indexInTable(const QString &text, const QStringList &table)
{
    if (text.isNull())
        return QVariant();
    const qsizetype index = table.indexOf(text);
    return index < 0 ? QVariant() : QVariant(int(index));
}

void writeTableText(OVXMLElement &element, const QString &name, const QVariant &value, const QStringList &table)
{
    if (!value.isValid() || value.isNull())
        return;
    bool ok = false;
    const qulonglong index = value.toULongLong(&ok);
    // A number that has no entry in the table writes nothing, and the access below cannot go past
    // its end.
    if (!ok || index >= qulonglong(table.size()))
        return;
    ArincXMLCodec::addAttributeWithStringValue(element, name, table.at(qsizetype(index)));
}

// The form nearly every date of a flight folder has, "2024-03-05T05:30:00+0000", read and
// written without the date formatter, which takes most of the time of a large folder. Only
// strictly valid texts of that form in the years 1600 to 9999 (where the formatter's calendar
// and QDate's agree) take this path; everything else goes to XMLDateHelper as before, and the
// answers are the same.
constexpr int kArincFastFirstYear = 1600;

// Reads exactly count ASCII digits and gives -1 when another character is among them. The caller
// must make sure that many characters exist.
int arincDigits(const QChar *text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::optional<QDateTime> arincFastDateTime(const QString &text)
{
    if (text.size() != 24)
        return std::nullopt;
    const QChar *t = text.constData();
    if (t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':' || t[16] != u':' || (t[19] != u'+' && t[19] != u'-'))
        return std::nullopt;
    const int year = arincDigits(t, 4), month = arincDigits(t + 5, 2), day = arincDigits(t + 8, 2);
    const int hour = arincDigits(t + 11, 2), minute = arincDigits(t + 14, 2), second = arincDigits(t + 17, 2);
    const int zoneHours = arincDigits(t + 20, 2), zoneMinutes = arincDigits(t + 22, 2);
    // A field that held a non-digit is -1 and fails here: the year, time and zone bounds catch
    // theirs, and QDate::isValid() rejects a bad month or day, along with dates such as 30
    // February.
    if (year < kArincFastFirstYear || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59
        || zoneHours < 0 || zoneHours > 14 || zoneMinutes < 0 || zoneMinutes > 59 || !QDate::isValid(year, month, day))
        return std::nullopt;
    // The text shows local time, so the zone is subtracted: "2024-03-05T05:30:00+0200" has an
    // offset of 7200 seconds and gives 03:30 UTC. With "-0200" the offset is negative and the
    // result is 07:30 UTC.
    const qint64 offset = (qint64(zoneHours) * 60 + zoneMinutes) * 60 * (t[19] == u'-' ? -1 : 1);
    const qint64 local = QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(local - offset * 1000, Qt::UTC);
}

std::optional<QString> arincFastDateTimeText(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    if (day.year() < kArincFastFirstYear || day.year() > 9999)
        return std::nullopt;
    // The 24 characters and the ending zero fit, since the year test above keeps the year at four
    // digits. Milliseconds are dropped.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d+0000", day.year(), day.month(), day.day(), time.hour(),
                  time.minute(), time.second());
    return QString::fromLatin1(text);
}

QString toQ(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

// Elements in the stored element's default namespace are moved to no namespace, so that once
// added to the written tree they take the default namespace declared there.
void releaseDefaultNamespace(xmlNodePtr node, const xmlChar *href)
{
    for (xmlNodePtr n = node; n; n = n->next) {
        // Only elements are descended into: the children pointer of an entity reference leads to
        // its declaration, not to content.
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // Clears just this element's pointer; the declaration stays with the element that owns it.
        // Prefixed elements and those in another default namespace keep theirs.
        if (n->ns && !n->ns->prefix && n->ns->href && href && xmlStrEqual(n->ns->href, href))
            n->ns = nullptr;
        releaseDefaultNamespace(n->children, href);
    }
}

} // namespace

// The position of a word is the number kept in the model, from "Never" as 0 to "OnLoad" as 4. A
// word can be added at the end, but moving one changes the meaning of numbers already stored.
const QStringList &ArincXMLCodec::resetCommadsValues()
{
    static const QStringList values = {QStringLiteral("Never"), QStringLiteral("OnLoadOnBoard"),
                                       QStringLiteral("OnLoadOnGround"), QStringLiteral("OnNewDocument"),
                                       QStringLiteral("OnLoad")};
    return values;
}

// Positions are kept as numbers here too, from "New" as 0 to "Deactivated" as 3, so the order has
// to stay.
const QStringList &ArincXMLCodec::changeValueValues()
{
    static const QStringList values = {QStringLiteral("New"), QStringLiteral("Unchanged"), QStringLiteral("Revised"),
                                       QStringLiteral("Deactivated")};
    return values;
}

OVICUDateFormat &ArincXMLCodec::arincDateFormatter()
{
    static OVICUDateFormat *formatter = new OVICUDateFormat(QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ssZ"),
                                                            QStringLiteral("en_US_POSIX"), QStringLiteral("UTC"));
    return *formatter;
}

OVICUDateFormat &ArincXMLCodec::arincShortDateFormatter()
{
    static OVICUDateFormat *formatter = new OVICUDateFormat(QStringLiteral("yyyy'-'MM'-'dd"),
                                                            QStringLiteral("en_US_POSIX"), QStringLiteral("UTC"));
    return *formatter;
}

QString ArincXMLCodec::xmlStringFromDate(const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    QString text = arincDateFormatter().format(date);
    // The formatter ends with a zone such as +0000, and the XML form is +00:00. Index 22 lies
    // between the zone's hours and minutes in "2024-03-05T05:30:00+0000".
    if (text.size() > 22)
        text.insert(22, QLatin1Char(':'));
    return text;
}

QDateTime ArincXMLCodec::dateFromXMLString(const QString &text)
{
    if (text.size() < 3)
        return QDateTime();
    QString plain = text;
    // Undoes the colon that xmlStringFromDate() inserts. In a text ending in +00:00 the third
    // character from the end is the colon; in "2024-03-05" it is a hyphen and nothing is removed.
    if (plain.at(plain.size() - 3) == QLatin1Char(':'))
        plain.remove(plain.size() - 3, 1);
    const QDateTime date = arincDateFormatter().parse(plain);
    if (date.isValid())
        return date;
    // A text without a time fails the first pattern and is tried as a plain date.
    return arincShortDateFormatter().parse(plain);
}

// Reads a leading whole number and ignores what follows, so " -12kg" gives -12 and a text without
// digits gives 0. Results out of range are held at the int limits.
int ArincXMLCodec::intFromText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const char *p = bytes.constData();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        // Further digits are skipped once the value is above LLONG_MAX / 100. This prevents
        // overflow, and as such a value is already far above INT_MAX the clamp below gives the
        // same answer.
        if (value <= LLONG_MAX / 100)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// Skips white space, one sign and zeros, then decides by a single character: Y, y, T, t or 1 to 9
// is true. "007" is true through its 7, "000" runs out of text and is false, and "false" stops at
// its f.
bool ArincXMLCodec::booleanFromText(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
           || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

double ArincXMLCodec::decimalFromText(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return 0.0;
    bool ok = false;
    const double value = match.captured(0).trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Normalises a decimal while it stays text, so no digits are lost to a double. Unlike in
// decimalFromText() the whole text must be a number: "12abc" gives "NaN".
QString ArincXMLCodec::decimalNumberFromText(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,6}))?\\s*$"));
    const QRegularExpressionMatch match = number.match(text);
    const QString nan = QStringLiteral("NaN");
    // The pattern lets both digit groups be empty, so "-" and "." match it and are turned away
    // here.
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty()))
        return nan;
    const bool negative = match.captured(1) == QLatin1String("-");
    QString digits = match.captured(2) + match.captured(3);
    // The value is the digits times ten to the exponent. "-0.0120" starts as digits 00120 and
    // exponent -4; stripping the zeros leaves 12 and -3, which comes out as "-0.012".
    int exponent = -int(match.captured(3).size()) + (match.captured(4).isEmpty() ? 0 : match.captured(4).toInt());
    while (!digits.isEmpty() && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    while (!digits.isEmpty() && digits.back() == QLatin1Char('0')) {
        digits.chop(1);
        ++exponent;
    }
    // Zero has no digits left after the stripping. It also loses its sign, so "-0.0" becomes "0".
    if (digits.isEmpty())
        return QStringLiteral("0");
    // The range of an exact decimal: 38 significant digits, exponents -128 to 127.
    if (digits.size() > 38 || exponent > 127 || exponent < -128)
        return nan;
    QString plain;
    if (exponent >= 0) {
        plain = digits + QString(exponent, QLatin1Char('0'));
    } else if (digits.size() > -exponent) {
        plain = digits;
        // "12.50" has become digits 125 and exponent -1 by now, so the point goes in at 3 - 1 = 2
        // and gives "12.5".
        plain.insert(digits.size() + exponent, QLatin1Char('.'));
    } else {
        plain = QStringLiteral("0.") + QString(-exponent - digits.size(), QLatin1Char('0')) + digits;
    }
    return negative ? QLatin1Char('-') + plain : plain;
}

QString ArincXMLCodec::stringAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    return attributeText(element, name);
}

QString ArincXMLCodec::idREFAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    return attributeText(element, name);
}

QString ArincXMLCodec::anyURIAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    return attributeText(element, name);
}

QVariant ArincXMLCodec::intAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    const QString text = attributeText(element, name);
    // Null means absent and gives an invalid value; an empty attribute is present and reads as 0.
    return text.isNull() ? QVariant() : QVariant(intFromText(text));
}

QVariant ArincXMLCodec::booleanAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    const QString text = attributeText(element, name);
    return text.isNull() ? QVariant() : QVariant(booleanFromText(text));
}

QVariant ArincXMLCodec::decimalAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    const QString text = attributeText(element, name);
    return text.isNull() ? QVariant() : QVariant(decimalFromText(text));
}

QString ArincXMLCodec::decimalNumberAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    const QString text = attributeText(element, name);
    return text.isNull() ? QString() : decimalNumberFromText(text);
}

QVariant ArincXMLCodec::resetCommandsAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    return indexInTable(attributeText(element, name), resetCommadsValues());
}

QVariant ArincXMLCodec::changeValueAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    return indexInTable(attributeText(element, name), changeValueValues());
}

QDateTime ArincXMLCodec::dateTimeAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    const QString text = attributeText(element, name);
    if (text.isNull())
        return QDateTime();
    if (const std::optional<QDateTime> date = arincFastDateTime(text))
        return *date;
    return XMLDateHelper::dateFromXMLDateTime(text);
}

QDateTime ArincXMLCodec::dateAttributeOrNilForName(const OVXMLElement &element, const QString &name)
{
    const QString text = attributeText(element, name);
    return text.isNull() ? QDateTime() : XMLDateHelper::dateFromXMLDate(text);
}

OVXMLElement ArincXMLCodec::elementOrNilForName(const OVXMLElement &element, const QString &name)
{
    if (element.isNull())
        return OVXMLElement();
    const QList<OVXMLElement> children = element.elementsForName(name);
    return children.isEmpty() ? OVXMLElement() : children.first();
}

QString ArincXMLCodec::stringElementOrNilForName(const OVXMLElement &element, const QString &name)
{
    const OVXMLElement child = elementOrNilForName(element, name);
    if (child.isNull())
        return QString();
    const QString text = child.stringValue();
    // An existing element without text must give an empty string, because null tells the typed
    // readers below that there is no such element.
    return text.isNull() ? QStringLiteral("") : text;
}

QVariant ArincXMLCodec::intElementOrNilForName(const OVXMLElement &element, const QString &name)
{
    const QString text = stringElementOrNilForName(element, name);
    return text.isNull() ? QVariant() : QVariant(intFromText(text));
}

QVariant ArincXMLCodec::booleanElementOrNilForName(const OVXMLElement &element, const QString &name)
{
    const QString text = stringElementOrNilForName(element, name);
    return text.isNull() ? QVariant() : QVariant(booleanFromText(text));
}

QDateTime ArincXMLCodec::dateElementOrNilForName(const OVXMLElement &element, const QString &name)
{
    const QString text = stringElementOrNilForName(element, name);
    return text.isNull() ? QDateTime() : XMLDateHelper::dateFromXMLDateTime(text);
}

void ArincXMLCodec::addAttributeWithStringValue(OVXMLElement &element, const QString &name, const QString &value)
{
    // An attribute already present is kept, so the first write wins and a second one with the same
    // name has no effect.
    if (value.isNull() || element.isNull() || !element.attributeForName(name).isNull())
        return;
    element.setAttribute(name, value);
}

void ArincXMLCodec::addAttributeWithAnyURIValue(OVXMLElement &element, const QString &name, const QString &value)
{
    addAttributeWithStringValue(element, name, value);
}

void ArincXMLCodec::addAttributeWithIntValue(OVXMLElement &element, const QString &name, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return;
    addAttributeWithStringValue(element, name, QString::number(value.toLongLong()));
}

void ArincXMLCodec::addAttributeWithBooleanValue(OVXMLElement &element, const QString &name, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return;
    addAttributeWithStringValue(element, name, value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
}

void ArincXMLCodec::addAttributeWithResetCommandsValue(OVXMLElement &element, const QString &name, const QVariant &value)
{
    writeTableText(element, name, value, resetCommadsValues());
}

void ArincXMLCodec::addAttributeWithChangeValueValue(OVXMLElement &element, const QString &name, const QVariant &value)
{
    writeTableText(element, name, value, changeValueValues());
}

void ArincXMLCodec::addAttributeWithDateTimeValue(OVXMLElement &element, const QString &name, const QDateTime &value)
{
    if (!value.isValid())
        return;
    const std::optional<QString> text = arincFastDateTimeText(value);
    addAttributeWithStringValue(element, name, text ? *text : XMLDateHelper::xmlDateTimeFromDate(value));
}

void ArincXMLCodec::addAttributeWithDateValue(OVXMLElement &element, const QString &name, const QDateTime &value)
{
    if (value.isValid())
        addAttributeWithStringValue(element, name, XMLDateHelper::xmlDateFromDate(value));
}

void ArincXMLCodec::addAlwaysStringAttribute(OVXMLElement &element, const QString &name, const QString &value)
{
    // Replaces null by an empty string so that addAttributeWithStringValue() does not skip it. An
    // attribute already there is still kept.
    addAttributeWithStringValue(element, name, value.isNull() ? QStringLiteral("") : value);
}

void ArincXMLCodec::addAlwaysDateTimeAttribute(OVXMLElement &element, const QString &name, const QDateTime &value)
{
    const std::optional<QString> text = value.isValid() ? arincFastDateTimeText(value) : std::nullopt;
    addAlwaysStringAttribute(element, name, text ? *text : value.isValid() ? XMLDateHelper::xmlDateTimeFromDate(value) : QString());
}

void ArincXMLCodec::appendAttributeBytes(QByteArray &out, QByteArrayView name, const QString &value)
{
    if (value.isNull())
        return;
    QByteArray text = value.toUtf8();
    // The tree holds C strings, which end at the first zero byte, so the text is cut there to give
    // the same output.
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        text.truncate(nul);
    out += ' ';
    out += name;
    out += "=\"";
    // The escapes of the tree's serialiser for an attribute of a document with an encoding:
    // characters outside ASCII stay as they are.
    qsizetype plain = 0;
    // Works on UTF-8 bytes: those of characters outside ASCII are 0x80 or above and cannot match a
    // case. For "a&b" the run "a" is copied, then the escape, and plain moves to 2 so that the
    // tail "b" follows after the loop.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char *escape = nullptr;
        switch (text.at(i)) {
        case '\n': escape = "&#10;"; break;
        case '\r': escape = "&#13;"; break;
        case '\t': escape = "&#9;"; break;
        case '"': escape = "&quot;"; break;
        case '<': escape = "&lt;"; break;
        case '>': escape = "&gt;"; break;
        case '&': escape = "&amp;"; break;
        default: continue;
        }
        out.append(text.constData() + plain, i - plain);
        out += escape;
        plain = i + 1;
    }
    out.append(text.constData() + plain, text.size() - plain);
    out += '"';
}

void ArincXMLCodec::appendAlwaysAttributeBytes(QByteArray &out, QByteArrayView name, const QString &value)
{
    appendAttributeBytes(out, name, value.isNull() ? QStringLiteral("") : value);
}

// Null for an absent value, which appendAttributeBytes() turns into no attribute, so the byte path
// omits the same values as addAttributeWithIntValue().
QString ArincXMLCodec::intAttributeText(const QVariant &value)
{
    return !value.isValid() || value.isNull() ? QString() : QString::number(value.toLongLong());
}

QString ArincXMLCodec::booleanAttributeText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
}

QString ArincXMLCodec::dateTimeAttributeText(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const std::optional<QString> text = arincFastDateTimeText(value);
    return text ? *text : XMLDateHelper::xmlDateTimeFromDate(value);
}

QList<OVXMLElement> ArincXMLCodec::childElements(const OVXMLElement &element, const QString &name)
{
    QList<OVXMLElement> result;
    if (element.isNull())
        return result;
    // The namespaces compared as the tree holds them (no namespace and an empty one alike).
    const auto href = [](const OVXMLElement &e) {
        const xmlNode *node = e.xmlNode();
        return node && node->ns && node->ns->href && node->ns->href[0] ? node->ns->href : nullptr;
    };
    const xmlChar *uri = href(element);
    for (const OVXMLElement &child : element.elementsForName(name)) {
        const xmlChar *childURI = href(child);
        // Comparing the pointers first also settles the case of two elements without a namespace;
        // the texts are compared only when both have one.
        if (childURI == uri || (childURI && uri && xmlStrEqual(childURI, uri)))
            result.append(child);
    }
    return result;
}

namespace {

// A reference still in the tree stands for an entity that is never read (external, or declared
// nowhere): it stood for nothing in the folder as read, and a text taken out of the document
// cannot keep it, since the declarations stay behind.
void arincDropEntityReferences(xmlNodePtr node)
{
    // An attribute value is a node list of its own, so references inside it have to be looked for
    // apart from the element's children.
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
        for (xmlNodePtr part = attribute->children; part;) {
            xmlNodePtr next = part->next;
            if (part->type == XML_ENTITY_REF_NODE) {
                xmlUnlinkNode(part);
                xmlFreeNode(part);
            }
            part = next;
        }
    }
    for (xmlNodePtr child = node->children; child;) {
        xmlNodePtr next = child->next;
        if (child->type == XML_ENTITY_REF_NODE) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            arincDropEntityReferences(child);
        }
        child = next;
    }
}

// Clears the pointers to one declaration throughout the subtree so that the declaration can be
// freed. Attributes are not visited, as a default namespace does not apply to them.
void arincReleaseNamespace(xmlNodePtr node, xmlNsPtr ns)
{
    if (node->ns == ns)
        node->ns = nullptr;
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            arincReleaseNamespace(child, ns);
    }
}

} // namespace

// Gives the element as text that can be kept by itself and later be put back by appendNestedXML().
// The changes are made on a copy, so the element passed in stays as it is.
QString ArincXMLCodec::nestedXMLStringOfElement(const OVXMLElement &element)
{
    if (element.isNull())
        return QString();
    // A copy in a document of its own declares on itself every namespace its content uses.
    const OVXMLNode copy = element.copy();
    xmlNodePtr root = copy.xmlNode();
    if (!root)
        return QString();
    arincDropEntityReferences(root);
    // The element's default namespace (the flight folder's) is not part of the kept text: it
    // reads as the element does inside its document, so unprefixed paths find its content, and
    // written back it takes the namespace of the folder it goes into.
    if (root->ns && !root->ns->prefix) {
        xmlNsPtr own = root->ns;
        // Walks the links rather than the nodes, so that unhooking works the same for the first
        // declaration as for a later one.
        for (xmlNsPtr *link = &root->nsDef; *link; link = &(*link)->next) {
            if (*link == own) {
                // Has to come before the free below, or elements would be left pointing at
                // released memory.
                arincReleaseNamespace(root, own);
                *link = own->next;
                own->next = nullptr;
                xmlFreeNs(own);
                break;
            }
        }
    }
    return copy.XMLString().trimmed();
}

// Merges kept text into an element, attributes first and then children. Attributes the target
// already has win, and an unprefixed one named in handled is left out even when the target lacks
// it. Blank text counts as success with nothing to do, even for a null target.
bool ArincXMLCodec::appendNestedXML(OVXMLElement &target, const QString &nestedXml, const QStringList &handled, OVError *error)
{
    if (nestedXml.trimmed().isEmpty())
        return true;
    if (target.isNull())
        return OVError::fail(error, OVError(OVError::appDomain(), 3, QStringLiteral("The flight folder cannot be written"),
                                            QStringLiteral("There is no element to write into.")));
    // Parsed before the target is touched, so a text that does not parse leaves the target as it
    // was.
    OVError parseError;
    OVXMLElement stored = OVXMLElement::elementWithXMLString(nestedXml, &parseError);
    if (stored.isNull()) {
        OVError e(OVError::appDomain(), 3, QStringLiteral("The flight folder cannot be written"),
                  QStringLiteral("The kept content of %1 does not parse: %2").arg(target.name(), parseError.text()));
        e.setUnderlyingError(parseError);
        return OVError::fail(error, e);
    }
    xmlNodePtr source = stored.xmlNode();
    xmlNodePtr destination = target.xmlNode();

    for (xmlAttrPtr attribute = source->properties; attribute; attribute = attribute->next) {
        const QString name = toQ(attribute->name);
        // An allocated string with entities resolved, which has to be released here once copied.
        // Null is taken as an empty value.
        xmlChar *value = xmlNodeListGetString(source->doc, attribute->children, 1);
        const QByteArray text = value ? QByteArray(reinterpret_cast<const char *>(value)) : QByteArray();
        if (value)
            OVXMLMemory::release(value);
        if (!attribute->ns) {
            if (handled.contains(name) || xmlHasProp(destination, attribute->name))
                continue;
            xmlSetProp(destination, attribute->name, reinterpret_cast<const xmlChar *>(text.constData()));
            continue;
        }
        // Prefixed attributes are matched by namespace and local name, as the prefix may differ
        // between the two trees.
        if (xmlHasNsProp(destination, attribute->name, attribute->ns->href))
            continue;
        xmlNsPtr ns = xmlSearchNsByHref(destination->doc, destination, attribute->ns->href);
        // The search may find a default namespace, which cannot serve an attribute, so a
        // declaration is then added to the element.
        if (!ns || !ns->prefix)
            ns = xmlNewNs(destination, attribute->ns->href, attribute->ns->prefix);
        if (ns)
            xmlSetNsProp(destination, ns, attribute->name, reinterpret_cast<const xmlChar *>(text.constData()));
    }

    const xmlChar *defaultURI = source->ns && !source->ns->prefix ? source->ns->href : nullptr;
    // Has to run before the children are added, so that they can take the target's default
    // namespace. When the stored root has no default namespace the URI is null and nothing
    // changes.
    releaseDefaultNamespace(source->children, defaultURI);
    for (const OVXMLNode &child : stored.children())
        target.addChild(child);
    return true;
}

namespace {

// Dates and booleans are tested before the general conversion, since they too convert to a string
// and would come out in Qt's own form. A type without a text form is shown by its type name.
QString diagnosticValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

// Appends the object with its attributes and goes down through its to-many relationships. A to-one
// relationship is shown as an empty pair of tags.
void appendXMLString(const OVManagedObject *object, QString &out, QSet<const OVManagedObject *> &path)
{
    const OVEntityDescription *entity = object->entity();
    const QString entityName = entity ? entity->name() : QStringLiteral("OVManagedObject");
    // "/" with the host and path of the object's identifier URI.
    QString uri = object->objectID().uriRepresentation();
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        uri = uri.mid(scheme + 3);
    out += QLatin1Char('<') + entityName + QStringLiteral(" id=\"/") + uri + QLatin1Char('"');
    // An object met again below itself (both sides of a many-to-many relationship) is named,
    // not rendered again, so the text stays finite.
    if (!entity || path.contains(object)) {
        out += QStringLiteral("/>\n");
        return;
    }
    for (const OVAttributeDescription &attribute : entity->attributes()) {
        const QVariant value = object->valueForKey(attribute.name());
        if (!value.isValid() || value.isNull())
            continue;
        out += QLatin1Char(' ') + attribute.name() + QStringLiteral("=\"") + diagnosticValue(value) + QLatin1Char('"');
    }
    if (entity->relationships().empty()) {
        out += QStringLiteral("/>\n");
        return;
    }
    out += QStringLiteral(">\n");
    // Inserted before going down and removed on the way back, so path holds just the ancestors. An
    // object reached by two separate branches is therefore rendered in full under each.
    path.insert(object);
    for (const OVRelationshipDescription *relationship : entity->relationships()) {
        out += QLatin1Char('<') + relationship->name() + QStringLiteral(">\n");
        if (relationship->isToMany()) {
            for (const OVManagedObject *related : object->objectsForKey(relationship->name()))
                appendXMLString(related, out, path);
        }
        out += QStringLiteral("</") + relationship->name() + QStringLiteral(">\n");
    }
    path.remove(object);
    out += QStringLiteral("</") + entityName + QStringLiteral(">\n");
}

} // namespace

QString ArincXMLCodec::xmlString(const OVManagedObject *object)
{
    if (!object)
        return QString();
    QString out;
    QSet<const OVManagedObject *> path;
    appendXMLString(object, out, path);
    return out;
}

// Remembers the pool in force before, so scopes can be nested; the inner one starts empty and
// shares nothing with the outer.
ArincXMLCodec::SharedTextsScope::SharedTextsScope() : m_pool(std::make_unique<Pool>()), m_previous(arincSharedTexts)
{
    arincSharedTexts = m_pool.get();
}

// The previous pool is back in place before m_pool is freed, as members are destroyed after this
// body. Scopes must end in reverse order on the thread that made them, which holds for local
// variables.
ArincXMLCodec::SharedTextsScope::~SharedTextsScope()
{
    arincSharedTexts = m_previous;
}
