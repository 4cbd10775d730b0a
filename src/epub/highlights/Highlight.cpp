/*
 * Turns highlight elements of a page's markup into records and keeps them in an object database.
 * fromPageHTML() finds the element by id and builds a Highlight from it, which reaches the store
 * when the caller runs persist(). Writes go through writeHighlightStore(), which opens the
 * database and wraps one change in a transaction; reads open it themselves and rebuild objects
 * with fromRecord(). No database handle outlives a call. The style table ties the stored type
 * number to the CSS class in the page and to the colour, so all three depend on its row order.
 */
#include "epub/highlights/Highlight.h"

#include "epub/reader/BookReaderConfig.h"
#include "epub/reader/BookReaderHosts.h"
#include "platform/objectdb/OVObjectDatabase.h"
#include "platform/web/OVScriptText.h"

#include <QRegularExpression>
#include <array>

namespace {

// One row per highlight style. The colour parts run from 0 to 255; nightAlpha is the opacity in
// night mode, while the day colour is opaque.
struct HighlightStyleEntry
{
    const char *cssClass;
    int red;
    int green;
    int blue;
    double nightAlpha;
};

// The row number is what a record stores as its type. Reordering or removing rows would change the
// look of highlights already saved, so a new style belongs at the end.
constexpr std::array<HighlightStyleEntry, 5> highlightStyleTable = {{
    {"highlight-yellow", 255, 235, 107, 0.9},
    {"highlight-green", 192, 237, 114, 0.9},
    {"highlight-blue", 173, 216, 255, 0.9},
    {"highlight-pink", 255, 176, 202, 0.9},
    {"highlight-underline", 240, 40, 20, 0.6},
}};

// Type 3 gives the pink row; -1 or 7 falls back to row 0, yellow. The range is checked on the full
// 64-bit value before it is narrowed to an index.
const HighlightStyleEntry &highlightStyleEntry(qint64 style)
{
    return highlightStyleTable[style >= 0 && style < qint64(highlightStyleTable.size()) ? size_t(style) : 0];
}

// The highlight context: this many UTF-16 units on each side of the element.
constexpr qsizetype highlightContextUnits = 30;

// The caller owns the handle and must test it for null. The read functions pass a null error and
// so learn only that opening failed.
std::unique_ptr<OVObjectDatabase> openHighlightStore(const BookReaderConfig &configuration, OVError *error)
{
    return OVObjectDatabase::open(configuration.databaseConfiguration, Highlight::schema(), error);
}

// One change in one write transaction; the first failure is the answer.
std::optional<OVError> writeHighlightStore(const BookReaderConfig &configuration,
                                           const std::function<bool(OVObjectDatabase &, OVError *)> &change)
{
    OVError error;
    std::unique_ptr<OVObjectDatabase> database = openHighlightStore(configuration, &error);
    if (!database)
        return error;
    if (!database->beginWrite(&error))
        return error;
    // A change reports failure by returning false and filling the error; the transaction is then
    // cancelled, so nothing of it is kept. Returning true commits, even if the change wrote
    // nothing.
    if (!change(*database, &error)) {
        database->cancelWrite();
        return error;
    }
    if (!database->commitWrite(&error))
        return error;
    return std::nullopt;
}

// The window [begin, end) of the text, narrowed so that it never holds half of a surrogate pair.
QString highlightWindow(const QString &text, qsizetype begin, qsizetype end)
{
    begin = std::max<qsizetype>(begin, 0);
    end = std::min<qsizetype>(end, text.size());
    if (begin >= end)
        return {};
    // In "a😀b" the emoji takes units 1 and 2. A window starting at 2 would open with its second
    // half, so it starts at 3.
    if (text[begin].isLowSurrogate() && begin > 0 && text[begin - 1].isHighSurrogate())
        ++begin;
    // In the same text a window ending at 2 would close with the emoji's first half, so it ends at
    // 1.
    if (end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
        --end;
    // Narrowing can use up the window: from 2 to 3 in that text it becomes 3 to 3, and the result
    // is empty.
    return begin < end ? text.mid(begin, end - begin) : QString();
}

// Keeps "no value" apart from text: an absent or null database value stays an empty optional.
// optionalValue() is the way back.
std::optional<QString> optionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// One highlight element as the page script writes it: where it starts, its length, the class
// and the inner markup. Found by scanning, not by a pattern built from the id, so that an id
// is compared as text and an element of any length is found.
struct HighlightElement
{
    // The length covers both tags, so location plus length is the first unit after the element.
    // fromPageHTML() takes the text that follows from there.
    qsizetype location = -1;
    qsizetype length = 0;
    QString cssClass;
    QString inner;
};

// The first place at or after from where needle stands with no line break before it.
qsizetype highlightFindOnLine(const QString &text, const QString &needle, qsizetype from)
{
    const qsizetype found = text.indexOf(needle, from);
    if (found < 0)
        return -1;
    // The break is searched from the same start as the needle; one lying before the match means
    // the match belongs to a later line and does not count.
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'), from);
    return lineBreak >= 0 && lineBreak < found ? -1 : found;
}

// Expects the attributes in the order id, onclick, class. For <highlight id="h1" onclick="f()"
// class="highlight-pink">abc</highlight> at 0, the class begins at 40, the inner markup at 56 and
// the closing tag at 59, which makes the length 71.
std::optional<HighlightElement> firstHighlightElement(const QString &text, const QString &id)
{
    const QString opening = QStringLiteral("<highlight id=\"") + id + QStringLiteral("\" onclick=\"");
    const QString classMark = QStringLiteral("\" class=\"");
    const QString classEnd = QStringLiteral("\">");
    const QString closing = QStringLiteral("</highlight>");
    // A start whose onclick or class mark is not on its line is skipped, and the search goes on
    // one unit further for another element with the same id.
    for (qsizetype start = text.indexOf(opening); start >= 0; start = text.indexOf(opening, start + 1)) {
        // The onclick value and the class run to the first mark after them on their line; the
        // inner markup to the first closing tag, across lines.
        const qsizetype classAt = highlightFindOnLine(text, classMark, start + opening.size());
        if (classAt < 0)
            continue;
        const qsizetype classBegin = classAt + classMark.size();
        const qsizetype classEndAt = highlightFindOnLine(text, classEnd, classBegin);
        if (classEndAt < 0)
            continue;
        const qsizetype innerBegin = classEndAt + classEnd.size();
        const qsizetype closingAt = text.indexOf(closing, innerBegin);
        // Later candidates would begin their inner markup further on still, so without a closing
        // tag here none of them can have one either.
        if (closingAt < 0)
            return std::nullopt;
        HighlightElement element;
        element.location = start;
        element.length = closingAt + closing.size() - start;
        element.cssClass = text.mid(classBegin, classEndAt - classBegin);
        element.inner = text.mid(innerBegin, closingAt - innerBegin);
        return element;
    }
    return std::nullopt;
}

}

QString HighlightStyle::cssClass(qint64 style)
{
    return QLatin1String(highlightStyleEntry(style).cssClass);
}

// The whole class text must match, including case. An unknown class, or one with further names
// beside it, counts as yellow.
int HighlightStyle::style(const QString &cssClass)
{
    for (size_t i = 0; i < highlightStyleTable.size(); ++i) {
        if (cssClass == QLatin1String(highlightStyleTable[i].cssClass))
            return int(i);
    }
    return yellow;
}

// Scales each part to the range 0 to 1: blue's red part, 173, becomes about 0.68. At night the
// underline style is drawn at 0.6 opacity, the others at 0.9.
QColor HighlightStyle::color(qint64 style, bool nightMode)
{
    const HighlightStyleEntry &entry = highlightStyleEntry(style);
    return QColor::fromRgbF(float(entry.red / 255.0), float(entry.green / 255.0), float(entry.blue / 255.0),
                            float(nightMode ? entry.nightAlpha : 1.0));
}

// Built on the first call and shared from then on. The property names must agree with those in
// record() and fromRecord(), since a value is matched to its field by name alone.
const OVObjectSchema &Highlight::schema()
{
    using Type = OVObjectSchema::Type;
    static const OVObjectSchema highlightSchema{
        QStringLiteral("Highlight"),
        {
            {QStringLiteral("bookId"), Type::Text},
            {QStringLiteral("content"), Type::Text},
            {QStringLiteral("contentPost"), Type::Text},
            {QStringLiteral("contentPre"), Type::Text},
            {QStringLiteral("date"), Type::Date},
            {QStringLiteral("highlightId"), Type::Text},
            {QStringLiteral("page"), Type::Integer},
            {QStringLiteral("type"), Type::Integer},
            {QStringLiteral("startOffset"), Type::Integer},
            {QStringLiteral("endOffset"), Type::Integer},
            {QStringLiteral("noteForHighlight"), Type::Text},
        },
        QStringLiteral("highlightId"),
    };
    return highlightSchema;
}

// Unset optionals are written as invalid variants, which fromRecord() turns back into unset ones.
QVariantMap Highlight::record() const
{
    return {
        {QStringLiteral("bookId"), optionalValue(bookId)},
        {QStringLiteral("content"), optionalValue(content)},
        {QStringLiteral("contentPost"), optionalValue(contentPost)},
        {QStringLiteral("contentPre"), optionalValue(contentPre)},
        {QStringLiteral("date"), date ? QVariant(*date) : QVariant()},
        {QStringLiteral("highlightId"), optionalValue(highlightId)},
        {QStringLiteral("page"), page},
        {QStringLiteral("type"), type},
        {QStringLiteral("startOffset"), startOffset},
        {QStringLiteral("endOffset"), endOffset},
        {QStringLiteral("noteForHighlight"), optionalValue(noteForHighlight)},
    };
}

Highlight Highlight::fromRecord(const QVariantMap &record)
{
    Highlight highlight;
    highlight.bookId = optionalText(record.value(QStringLiteral("bookId")));
    highlight.content = optionalText(record.value(QStringLiteral("content")));
    highlight.contentPost = optionalText(record.value(QStringLiteral("contentPost")));
    highlight.contentPre = optionalText(record.value(QStringLiteral("contentPre")));
    const QVariant date = record.value(QStringLiteral("date"));
    if (date.isValid() && !date.isNull())
        highlight.date = date.toDateTime();
    highlight.highlightId = optionalText(record.value(QStringLiteral("highlightId")));
    highlight.page = record.value(QStringLiteral("page")).toLongLong();
    highlight.type = record.value(QStringLiteral("type")).toLongLong();
    // The default of -1 stands in when the key is absent, the same value offsetFromText() gives
    // for an unusable offset. Page and type have no such default and become 0.
    highlight.startOffset = record.value(QStringLiteral("startOffset"), -1).toLongLong();
    highlight.endOffset = record.value(QStringLiteral("endOffset"), -1).toLongLong();
    highlight.noteForHighlight = optionalText(record.value(QStringLiteral("noteForHighlight")));
    return highlight;
}

// Works synchronously: the completion, if there is one, runs once before this returns, with no
// error on success. The full record is handed over, the note included.
void Highlight::persist(const BookReaderConfig &configuration,
                        const std::function<void(const std::optional<OVError> &)> &completion) const
{
    const QVariantMap values = record();
    const std::optional<OVError> error = writeHighlightStore(
        configuration, [&values](OVObjectDatabase &database, OVError *error) { return database.addOrUpdate(values, error); });
    if (completion)
        completion(error);
}

std::optional<OVError> Highlight::remove(const BookReaderConfig &configuration) const
{
    const QString id = highlightId.value_or(QString());
    return writeHighlightStore(configuration, [&id](OVObjectDatabase &database, OVError *error) { return database.remove(id, error); });
}

std::optional<OVError> Highlight::deleteById(const BookReaderConfig &configuration, const QString &highlightId)
{
    OVError error;
    std::unique_ptr<OVObjectDatabase> database = openHighlightStore(configuration, &error);
    if (!database)
        return error;
    const QList<QVariantMap> found = database->objects({{QStringLiteral("highlightId"), highlightId}}, &error);
    // An empty result has two meanings. A filled error domain marks a failed query; otherwise the
    // id is unknown, and deleting it counts as success.
    if (found.isEmpty())
        return error.domain().isEmpty() ? std::nullopt : std::optional(error);
    // This handle is released first, because remove() opens the store again for its own write
    // transaction.
    database.reset();
    return fromRecord(found.first()).remove(configuration);
}

// The style is stored without a range check; the table lookup copes with odd values when the
// highlight is shown.
std::optional<OVError> Highlight::setStyleById(const BookReaderConfig &configuration, const QString &highlightId, qint64 style)
{
    return writeStoredValue(configuration, highlightId, QStringLiteral("type"), style);
}

std::optional<OVError> Highlight::setNoteById(const BookReaderConfig &configuration, const QString &highlightId, const QString &note)
{
    return writeStoredValue(configuration, highlightId, QStringLiteral("noteForHighlight"), note);
}

std::optional<OVError> Highlight::writeStoredValue(const BookReaderConfig &configuration, const QString &highlightId, const QString &property,
                                                   const QVariant &value)
{
    // Reading and writing back share one transaction, so the other properties keep the values they
    // had when the change began.
    return writeHighlightStore(configuration, [&](OVObjectDatabase &database, OVError *error) {
        QList<QVariantMap> found = database.objects({{QStringLiteral("highlightId"), highlightId}}, error);
        // An unknown id returns true and so ends as a successful, empty change; a failed query
        // returns false and cancels the transaction.
        if (found.isEmpty())
            return error->domain().isEmpty();
        found.first().insert(property, value);
        return database.addOrUpdate(found.first(), error);
    });
}

// An unknown id and a store that cannot be opened both give no highlight; a caller cannot tell
// them apart.
std::optional<Highlight> Highlight::findById(const BookReaderConfig &configuration, const QString &highlightId)
{
    std::unique_ptr<OVObjectDatabase> database = openHighlightStore(configuration, nullptr);
    if (!database)
        return std::nullopt;
    const QList<QVariantMap> found = database->objects({{QStringLiteral("highlightId"), highlightId}});
    if (found.isEmpty())
        return std::nullopt;
    return fromRecord(found.first());
}

// Without a page, the highlights of the whole book are returned. No order is asked of the
// database, and a store that cannot be opened gives an empty list.
QList<Highlight> Highlight::allByBookId(const BookReaderConfig &configuration, const QString &bookId,
                                        const std::optional<qint64> &page)
{
    OVObjectDatabase::Equalities equalities{{QStringLiteral("bookId"), bookId}};
    if (page)
        equalities.append({QStringLiteral("page"), *page});
    std::unique_ptr<OVObjectDatabase> database = openHighlightStore(configuration, nullptr);
    if (!database)
        return {};
    QList<Highlight> highlights;
    for (const QVariantMap &record : database->objects(equalities))
        highlights << fromRecord(record);
    return highlights;
}

// Like allByBookId(), but without a filter, so highlights of different books come mixed.
QList<Highlight> Highlight::allHighlights(const BookReaderConfig &configuration)
{
    std::unique_ptr<OVObjectDatabase> database = openHighlightStore(configuration, nullptr);
    if (!database)
        return {};
    QList<Highlight> highlights;
    for (const QVariantMap &record : database->objects())
        highlights << fromRecord(record);
    return highlights;
}

// Takes plain decimal digits with an optional sign: "+12" gives 12, while "12.5", " 12" and empty
// text give -1. Note that the text "-1" gives the same answer as a failure.
qint64 Highlight::offsetFromText(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return -1;
    // Digits alone do not make a number that fits: "9223372036854775808" is one too large for 64
    // bits and gives -1.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : -1;
}

// Builds the highlight without storing it or giving it a note. If the id has no complete element
// in the text, there is no result.
std::optional<Highlight> Highlight::fromPageHTML(const MatchingHighlight &matching)
{
    const std::optional<HighlightElement> element = firstHighlightElement(matching.text, matching.id);
    if (!element)
        return std::nullopt;
    const qsizetype end = element->location + element->length;
    // The window may begin inside a tag or hold whole ones. Keeping what follows the last ">"
    // leaves plain text: "<p>Once upon " becomes "Once upon ".
    QString before = highlightWindow(matching.text, element->location - highlightContextUnits, element->location);
    if (const qsizetype lastClose = before.lastIndexOf(QLatin1Char('>')); lastClose >= 0)
        before = before.mid(lastClose + 1);
    // The mirror case: the text stops at the first "<", so " a time</p>" becomes " a time".
    QString after = highlightWindow(matching.text, end, end + highlightContextUnits);
    if (const qsizetype firstOpen = after.indexOf(QLatin1Char('<')); firstOpen >= 0)
        after.truncate(firstOpen);

    Highlight highlight;
    highlight.highlightId = matching.id;
    highlight.type = HighlightStyle::style(element->cssClass);
    highlight.date = QDateTime::currentDateTime();
    highlight.content = joinSentenceSpans(element->inner);
    highlight.contentPre = joinSentenceSpans(before);
    highlight.contentPost = joinSentenceSpans(after);
    highlight.page = matching.currentPage;
    highlight.bookId = matching.bookId;
    highlight.startOffset = offsetFromText(matching.startOffset);
    highlight.endOffset = offsetFromText(matching.endOffset);
    return highlight;
}

// Changes the page only; the stored record has to be deleted separately. Without a page or web
// view it returns without calling the completion, so callers must not wait for it.
void Highlight::removeFromPage(BookReaderPageHost *page, const QString &highlightId,
                               std::function<void(const QString &)> completion)
{
    BookReaderWebViewHost *webView = page ? page->webView() : nullptr;
    if (!webView)
        return;
    // Quoting makes the id a string literal in the script; a bare id would be read as code.
    webView->runScript(QStringLiteral("removeHighlightById(") + OVScriptText::singleQuoted(highlightId) + QLatin1Char(')'),
                       std::move(completion));
}

// Joins the contents of the sentence spans and drops what stands between them: spans holding
// "One." and "Two." with a blank between give "One.Two.". Text without such spans comes back
// unchanged.
QString Highlight::joinSentenceSpans(const QString &text)
{
    static const QString opening = QStringLiteral("<span class=\"sentence\">");
    static const QString closing = QStringLiteral("</span>");
    QString joined;
    bool matched = false;
    for (qsizetype start = text.indexOf(opening); start >= 0;) {
        const qsizetype innerBegin = start + opening.size();
        const qsizetype closingAt = text.indexOf(closing, innerBegin);
        // A span that is not closed ends the walk; the sentences joined so far are kept.
        if (closingAt < 0)
            break;
        matched = true;
        joined += QStringView(text).mid(innerBegin, closingAt - innerBegin);
        start = text.indexOf(opening, closingAt + closing.size());
    }
    // If the spans were all empty, the whole input is returned, so text is not lost.
    return matched && !joined.isEmpty() ? joined : text;
}

// Does for a given pattern what joinSentenceSpans() does for spans, joining the first group of
// each match: "b([0-9])" on "b1 b2" gives "12". An invalid pattern, no match or empty groups give
// the text back.
QString Highlight::joinCaptures(const QString &pattern, const QString &text)
{
    const QRegularExpression expression(pattern);
    if (!expression.isValid())
        return text;
    QString joined;
    bool matched = false;
    for (QRegularExpressionMatchIterator it = expression.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        matched = true;
        joined += match.captured(1);
    }
    return matched && !joined.isEmpty() ? joined : text;
}
