#include "pdf/Helper/PVDate.h"

#include "pdf/PVGlobals.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace {

// Reads exactly count digits at i; none when there are fewer.
std::optional<int> pvDateDigits(const QByteArray &text, qsizetype &i, int count)
{
    if (i + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int n = 0; n < count; ++n) {
        const char c = text.at(i + n);
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    i += count;
    return value;
}

bool pvDateIsDigit(const QByteArray &text, qsizetype i)
{
    return i < text.size() && text.at(i) >= '0' && text.at(i) <= '9';
}

} // namespace

std::optional<QDateTime> PVDate::pv_dateFromPDFDateCString(const QByteArray &raw)
{
    QByteArray text = raw.trimmed();
    if (text.startsWith("D:"))
        text.remove(0, 2);
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == ' ')
        ++i;
    const auto year = pvDateDigits(text, i, 4);
    if (!year)
        return std::nullopt;
    // Each later field is optional, but only when all after it are missing too.
    int fields[5] = {1, 1, 0, 0, 0};
    for (int &field : fields) {
        if (!pvDateIsDigit(text, i))
            break;
        const auto value = pvDateDigits(text, i, 2);
        if (!value)
            return std::nullopt;
        field = *value;
    }
    // Some writers put fractions of seconds or stray digits here; they carry nothing we keep.
    while (pvDateIsDigit(text, i))
        ++i;
    while (i < text.size() && text.at(i) == ' ')
        ++i;
    int offsetSeconds = 0;
    if (i < text.size()) {
        const char designator = text.at(i++);
        if (designator == '+' || designator == '-') {
            while (i < text.size() && text.at(i) == ' ')
                ++i;
            const auto hours = pvDateDigits(text, i, 2);
            if (!hours || *hours > 23)
                return std::nullopt;
            int minutes = 0;
            while (i < text.size() && (text.at(i) == '\'' || text.at(i) == ' '))
                ++i;
            if (pvDateIsDigit(text, i)) {
                const auto value = pvDateDigits(text, i, 2);
                if (!value || *value > 59)
                    return std::nullopt;
                minutes = *value;
            }
            offsetSeconds = (designator == '-' ? -1 : 1) * (*hours * 3600 + minutes * 60);
        } else if (designator != 'Z' && designator != 'z') {
            PVLogWarning(QStringLiteral("Invalid date: %1").arg(QString::fromLatin1(raw)));
            return std::nullopt;
        }
    }
    const QDate date(*year, fields[0], fields[1]);
    const QTime time(fields[2], fields[3], fields[4]);
    if (!date.isValid() || !time.isValid()) {
        PVLogVerbose(QStringLiteral("Invalid date: %1").arg(QString::fromLatin1(raw)));
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

std::optional<QDateTime> PVDate::pv_dateFromPDFDateString(const QString &text)
{
    return pv_dateFromPDFDateCString(text.toUtf8());
}

std::optional<QDateTime> PVDate::pv_dateFromISO8601String(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid() || date.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return date.toUTC();
}

QString PVDate::pv_PDFDateString(const QDateTime &date)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);
    return utc.toString(QStringLiteral("'D:'yyyyMMddHHmmss")) + QStringLiteral("+00'00'");
}

QString PVDate::pv_ISO8601String(const QDateTime &date)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}
