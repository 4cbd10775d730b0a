/*
 * Builds a table from page index to label out of a catalog's /PageLabels, and finds labels by page
 * and pages by typed text. Every lookup goes through labels(), which has parseDocument fill the
 * table on first use and hands out copies; setLabels replaces the table under the same lock.
 * parseDocument borrows a document from the weakly held provider and passes its catalog entry to
 * labelsForPageLabels, a static function that needs neither provider nor lock.
 */
#include "pdf/Model/PVLabelParser.h"

#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "platform/pdf/OVPDFObject.h"

#include <QMap>

namespace {

// Lower case without diacritics, for partial matching.
QString pvLabelFolded(const QString &text)
{
    // Form D splits an accented letter into its base and combining marks; dropping the marks and
    // folding case last turns "É" into "e".
    QString folded;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    }
    return folded.toCaseFolded();
}

} // namespace

PVLabelParser::PVLabelParser(const std::shared_ptr<PVDocumentProvider> &documentProvider) : m_documentProvider(documentProvider) {}

QString PVLabelParser::romanNumerals(qint64 number)
{
    // The order must stay descending with the subtractive pairs in their places, since each value
    // is taken greedily: 1994 gives m, cm, xc, iv. Zero and negative numbers give an empty string.
    static const QList<std::pair<qint64, const char *>> values = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                                  {90, "xc"},  {50, "l"},   {40, "xl"},  {10, "x"},   {9, "ix"},
                                                                  {5, "v"},    {4, "iv"},   {1, "i"}};
    QString text;
    for (const auto &[value, letters] : values) {
        while (number >= value) {
            text += QLatin1String(letters);
            number -= value;
        }
    }
    return text;
}

QString PVLabelParser::letters(qint64 number)
{
    // One letter is repeated rather than counted in base 26: 26 is "z", 27 is "aa", 28 is "bb", 53
    // is "aaa".
    if (number < 1)
        return {};
    return QString((number - 1) / 26 + 1, QChar(u'a' + char16_t((number - 1) % 26)));
}

PVOrderedDictionary<quint64, QString> PVLabelParser::labelsForPageLabels(const OVPDFObject &pageLabels, quint64 pageCount)
{
    PVOrderedDictionary<quint64, QString> labels(qsizetype(std::min<quint64>(pageCount, 100000)) + 1);
    const OVPDFObject nums = pageLabels.dictionaryValue("Nums");
    if (nums.type() != OVPDFObjectType::Array)
        return labels;
    const qint64 count = nums.count().value_or(0);
    // /Nums alternates a start page and its range dictionary, hence the step of two. A range ends
    // where the next one starts, the last at the page count: with starts 0 and 4 in ten pages, the
    // ranges cover pages 0 to 3 and 4 to 9.
    for (qint64 l = 0; l < count; l += 2) {
        const qint64 start = nums.arrayItem(l).integerValue().value_or(0);
        const qint64 end = l + 2 < count ? nums.arrayItem(l + 2).integerValue().value_or(0) : qint64(pageCount);
        QString prefix;
        QString style;
        qint64 first = 1;
        const OVPDFObject range = l + 1 < count ? nums.arrayItem(l + 1) : OVPDFObject();
        if (range.type() == OVPDFObjectType::Dictionary) {
            prefix = range.dictionaryValue("P").textString().value_or(QString());
            style = QString::fromLatin1(range.dictionaryValue("S").nameValue().value_or(QByteArray()));
            first = range.dictionaryValue("St").integerValue().value_or(1);
        }
        // A range never runs past the document, whatever the file says.
        const qint64 stop = std::min<qint64>(end, qint64(pageCount));
        for (qint64 page = std::max<qint64>(start, 0); page < stop; ++page) {
            const qint64 step = page - start;
            // /St comes from the file, so the sum is capped at the largest qint64 instead of
            // overflowing.
            const qint64 number = first > std::numeric_limits<qint64>::max() - step ? std::numeric_limits<qint64>::max() : first + step;
            QString numeric;
            // Very long numerals fall back to digits, which bounds the work per page: roman from
            // 65000 on, letters from 1665 on (1664 is still 64 times "z").
            const QString lower = style.toLower();
            if (lower == QLatin1String("r"))
                numeric = number / 1000 > kMaxNumericPartLength ? QString::number(number) : romanNumerals(number);
            else if (lower == QLatin1String("a"))
                numeric = number > 0 && (number - 1) / 26 + 1 > kMaxNumericPartLength ? QString::number(number) : letters(number);
            else if (lower == QLatin1String("d"))
                numeric = QString::number(quint64(number));
            // Only the numeric part changes case; the prefix stays as the file wrote it.
            if (style == QLatin1String("R") || style == QLatin1String("A"))
                numeric = numeric.toUpper();
            // A page with neither a known style nor a prefix gets no entry. A known style always
            // makes one, even with an empty label, as for roman 0.
            const bool hasNumericPart = lower == QLatin1String("r") || lower == QLatin1String("a") || lower == QLatin1String("d");
            if (hasNumericPart || !prefix.isEmpty())
                labels.setObject(prefix + numeric, quint64(page));
        }
    }
    return labels;
}

std::optional<PVOrderedDictionary<quint64, QString>> PVLabelParser::parseDocument()
{
    const auto provider = m_documentProvider.lock();
    if (!provider)
        return std::nullopt;
    const auto document = provider->requestDocumentRefWithOwner(this);
    std::optional<PVOrderedDictionary<quint64, QString>> labels;
    if (document && document->isUnlocked())
        labels = labelsForPageLabels(document->catalog().dictionaryValue("PageLabels"), quint64(std::max<qint64>(0, document->pageCount())));
    // Released on every path after the request, with the same owner, also when the document turned
    // out to be null or locked.
    provider->releaseDocumentRef(document, this);
    return labels;
}

PVOrderedDictionary<quint64, QString> PVLabelParser::labels()
{
    // The lock is held through the parse and is not recursive, so an override of parseDocument
    // must not call labels() or setLabels(). A parse without a result is stored as an empty table
    // and not repeated.
    std::lock_guard guard(m_lock);
    if (!m_labels)
        m_labels = parseDocument().value_or(PVOrderedDictionary<quint64, QString>());
    return *m_labels;
}

void PVLabelParser::setLabels(const PVOrderedDictionary<quint64, QString> &labels)
{
    std::lock_guard guard(m_lock);
    m_labels = labels;
}

QString PVLabelParser::pageLabelForPage(quint64 page)
{
    const auto table = labels();
    return table.contains(page) ? table.objectForKey(page) : QString();
}

qint64 PVLabelParser::pageForPageLabel(const QString &text, bool partialMatching)
{
    const auto table = labels();
    // A label that is the text itself wins, so "iv" finds iv even after i.
    for (const quint64 page : table) {
        if (table.objectForKey(page).compare(text, Qt::CaseInsensitive) == 0)
            return qint64(page);
    }
    QMap<qsizetype, quint64> noted;
    const QString foldedText = pvLabelFolded(text);
    for (const quint64 page : table) {
        const QString label = table.objectForKey(page);
        // The empty check is needed because any text contains the empty string. A hit here returns
        // at once, ahead of a partial match noted on an earlier page.
        if (!label.isEmpty() && text.contains(label, Qt::CaseInsensitive))
            return qint64(page);
        if (partialMatching && !foldedText.isEmpty()) {
            const QString foldedLabel = pvLabelFolded(label);
            // The key is the same for every label, so the first label in table order that contains
            // the text is the one kept.
            if (foldedLabel.contains(foldedText) && !noted.contains(foldedText.size()))
                noted.insert(foldedText.size(), page);
        }
    }
    return noted.isEmpty() ? kNotFound : qint64(noted.first());
}

QString PVLabelParser::description()
{
    // Printing a description can trigger the first parse, through labels().
    const auto provider = m_documentProvider.lock();
    return QStringLiteral("<PVLabelParser: %1 labels:%2 documentProvider:%3>")
        .arg(quintptr(this), 0, 16)
        .arg(labels().descriptionWithIndent())
        .arg(provider ? provider->description() : QStringLiteral("(null)"));
}
