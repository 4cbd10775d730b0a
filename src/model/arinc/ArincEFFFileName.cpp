/*
 * Converts between a package file name and its separate fields, in both directions. Reading takes
 * the last path component, cuts the extension, splits the rest at "_" and fills the fields by
 * position before judging them, so a rejected name still leaves what could be read. Writing works
 * from the current fields alone, not from the result of an earlier parse, so an object filled
 * through its setters can produce a name too. Both directions share the same date helpers, which
 * work in UTC, and report problems through one error builder.
 */
#include "model/arinc/ArincEFFFileName.h"

#include <QDate>
#include <QFileInfo>
#include <QStringList>
#include <QTimeZone>

namespace {

// Each naming problem has the same code and title, so only the detail text tells them apart.
OVError nameError(const QString &text)
{
    return OVError(OVError::appDomain(), 1, QStringLiteral("The flight folder file name is not valid"), text);
}

// Accepts ASCII digits only. The length alone would not do, because toInt also takes signs and
// surrounding spaces, so "+1" would pass as a month.
bool allDigits(const QString &text, qsizetype count)
{
    if (text.size() != count)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Two-digit years fall within the 80 years before and the 20 years after the current one.
int fullYear(int twoDigits)
{
    const int current = QDate::currentDate().year();
    // Starts in the current century and shifts at most once. If the current year is 2024, 44 gives
    // 2044 and stays, while 45 gives 2045, which is past the limit and becomes 1945.
    int year = current - current % 100 + twoDigits;
    if (year > current + 20)
        year -= 100;
    else if (year <= current - 80)
        year += 100;
    return year;
}

// A "_" inside a part would shift the later parts when the name is split again. A dot within a
// longer part is allowed, since parsing cuts only at the last one.
bool isSafeTextPart(const QString &part)
{
    return !part.isEmpty() && !part.contains(QLatin1Char('_')) && !part.contains(QLatin1Char('/'))
           && !part.contains(QLatin1Char('\\')) && !part.contains(QChar(0)) && part != QLatin1String(".")
           && part != QLatin1String("..");
}

} // namespace

QDateTime ArincEFFFileName::dateFromShortText(const QString &text)
{
    if (!allDigits(text, 6))
        return QDateTime();
    const QDate date(fullYear(text.mid(0, 2).toInt()), text.mid(2, 2).toInt(), text.mid(4, 2).toInt());
    // Digits that form no calendar day, such as 240230, give a null date; a real day becomes
    // midnight UTC.
    return date.isValid() ? QDateTime(date, QTime(0, 0), Qt::UTC) : QDateTime();
}

QDateTime ArincEFFFileName::timestampFromText(const QString &text)
{
    if (!allDigits(text, 12))
        return QDateTime();
    const QDateTime day = dateFromShortText(text.left(6));
    // QTime rejects values such as hour 24 or second 60, which the digit check lets through.
    const QTime time(text.mid(6, 2).toInt(), text.mid(8, 2).toInt(), text.mid(10, 2).toInt());
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(day.date(), time, Qt::UTC);
}

QString ArincEFFFileName::shortTextFromDate(const QDateTime &date)
{
    // The conversion comes before formatting because it can change the day: 00:30 on 5 March at
    // UTC+1 is written as 240304.
    return date.isValid() ? date.toUTC().toString(QStringLiteral("yyMMdd")) : QString();
}

QString ArincEFFFileName::textFromTimestamp(const QDateTime &date)
{
    return date.isValid() ? date.toUTC().toString(QStringLiteral("yyMMddHHmmss")) : QString();
}

ArincEFFFileName ArincEFFFileName::effFileWithFilePath(const QString &filePath, OVError *error)
{
    return ArincEFFFileName(filePath, error);
}

bool ArincEFFFileName::initWithFilePath(const QString &filePath, OVError *error)
{
    *this = ArincEFFFileName();
    const QString lastComponent = QFileInfo(filePath).fileName();
    const qsizetype dot = lastComponent.lastIndexOf(QLatin1Char('.'));
    // A dot in first position does not start an extension, so such a name is kept whole.
    const QString base = dot > 0 ? lastComponent.left(dot) : lastComponent;
    const QStringList parts = base.split(QLatin1Char('_'));
    // Missing positions read as empty text, which lets the assignments below run on a short name
    // without an index check.
    const auto part = [&](int i) { return i < parts.size() ? parts.at(i) : QString(); };

    m_aircraftRegistration = part(0);
    m_flightIdentification = part(1);
    m_departureDate = dateFromShortText(part(2));
    m_departureAirport = part(3);
    m_arrivalAirport = part(4);
    const QString last = part(5);
    // The flag and the time stamp share one part: "F240305120000" splits into "F" and 12:00:00 on
    // 5 March 2024.
    m_eFFUpdateOrFulleFF = last.left(1);
    m_dateTimestamp = timestampFromText(last.mid(1));

    QString problem;
    // The first failed check supplies the message, so the count comes first and a short name is
    // not reported as having an empty part.
    if (parts.size() < 6)
        problem = QStringLiteral("\"%1\" has %2 of the six parts joined by \"_\".").arg(base).arg(parts.size());
    else if (m_aircraftRegistration.isEmpty() || m_flightIdentification.isEmpty() || m_departureAirport.isEmpty()
             || m_arrivalAirport.isEmpty() || last.isEmpty())
        problem = QStringLiteral("\"%1\" has an empty part.").arg(base);
    else if (!m_departureDate.isValid())
        problem = QStringLiteral("\"%1\": the departure date \"%2\" is not yyMMdd.").arg(base, part(2));
    else if (!isFullEFF() && !isEFFUpdate())
        problem = QStringLiteral("\"%1\": the package is marked \"%2\", not F or U.").arg(base, m_eFFUpdateOrFulleFF);
    else if (!m_dateTimestamp.isValid())
        problem = QStringLiteral("\"%1\": the time stamp \"%2\" is not yyMMddHHmmss.").arg(base, last.mid(1));
    // Set only here, so later setter calls do not change what isValid returns.
    m_valid = problem.isEmpty();
    if (!m_valid)
        return OVError::fail(error, nameError(problem));
    return true;
}

QString ArincEFFFileName::fileName(OVError *error) const
{
    for (const QString &part : {m_aircraftRegistration, m_flightIdentification, m_departureAirport, m_arrivalAirport,
                                m_eFFUpdateOrFulleFF}) {
        if (!isSafeTextPart(part)) {
            OVError::fail(error, nameError(QStringLiteral("The part \"%1\" cannot stand in a package file name.").arg(part)));
            return QString();
        }
    }
    if (!m_departureDate.isValid() || !m_dateTimestamp.isValid()) {
        OVError::fail(error, nameError(QStringLiteral("The departure date and the time stamp are both needed.")));
        return QString();
    }
    // The order must match the positions read in initWithFilePath, with no "_" between flag and
    // time stamp, or the name would have seven parts.
    return QStringList{m_aircraftRegistration, m_flightIdentification, shortTextFromDate(m_departureDate),
                       m_departureAirport, m_arrivalAirport,
                       m_eFFUpdateOrFulleFF + textFromTimestamp(m_dateTimestamp)}
               .join(QLatin1Char('_'))
           + QStringLiteral(".eff");
}

QString ArincEFFFileName::description() const
{
    const auto date = [](const QDateTime &d) { return d.isValid() ? d.toUTC().toString(Qt::ISODate) : QString(); };
    QStringList lines;
    // Called without an error target, so fields that cannot form a name just leave this value
    // blank.
    lines << QStringLiteral("fileName: ") + fileName();
    lines << QStringLiteral("aircraftRegistration: ") + m_aircraftRegistration;
    lines << QStringLiteral("flightIdentification: ") + m_flightIdentification;
    lines << QStringLiteral("departureDate: ") + date(m_departureDate);
    lines << QStringLiteral("departureAirport: ") + m_departureAirport;
    lines << QStringLiteral("arrivalAirport: ") + m_arrivalAirport;
    lines << QStringLiteral("eFFUpdateOrFulleFF: ") + m_eFFUpdateOrFulleFF;
    lines << QStringLiteral("dateTimestamp: ") + date(m_dateTimestamp);
    return lines.join(QLatin1Char('\n'));
}
