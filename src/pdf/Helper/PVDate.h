#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Dates of PDF files and annotations: the PDF date form "D:YYYYMMDDHHmmSSOHH'mm'" and ISO 8601.
// Free of shared state; any thread.
namespace PVDate {

// Every form a PDF date may take: the year alone up to the seconds, with or without a zone
// ("Z", "+HH'mm'", "-HH"); a date without a zone is read as UTC. None for anything else (a bad
// zone designator writes a warning line).
std::optional<QDateTime> pv_dateFromPDFDateString(const QString &text);
std::optional<QDateTime> pv_dateFromPDFDateCString(const QByteArray &text);
// "2023-01-15T14:30:00Z", "...+01:00" or "...+0100"; none without a zone or for other text.
std::optional<QDateTime> pv_dateFromISO8601String(const QString &text);
// "D:YYYYMMDDHHmmSS+00'00'" in UTC, whole seconds.
QString pv_PDFDateString(const QDateTime &date);
// "YYYY-MM-DDTHH:MM:SSZ" in UTC, whole seconds.
QString pv_ISO8601String(const QDateTime &date);

}
