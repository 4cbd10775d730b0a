#pragma once

#include "platform/foundation/OVError.h"

#include <QDateTime>
#include <QString>

// The name of a flight-folder package file, e.g. D-AXYZ_XY123_240305_AAA_BBB_F240305120000.eff:
// registration, flight, departure date (yyMMdd, UTC), departure and arrival airports, then the
// full/update flag directly followed by the time stamp (yyMMddHHmmss, UTC).
class ArincEFFFileName
{
public:
    ArincEFFFileName() = default;
    // Parses the last component of the path (any extension). A name that does not follow the
    // grammar keeps the parts that could be read, and the error says what is wrong.
    explicit ArincEFFFileName(const QString &filePath, OVError *error = nullptr) { initWithFilePath(filePath, error); }
    static ArincEFFFileName effFileWithFilePath(const QString &filePath, OVError *error = nullptr);
    bool initWithFilePath(const QString &filePath, OVError *error = nullptr);

    // Whether the last parse followed the grammar.
    bool isValid() const { return m_valid; }

    QString aircraftRegistration() const { return m_aircraftRegistration; }
    void setAircraftRegistration(const QString &value) { m_aircraftRegistration = value; }
    QString flightIdentification() const { return m_flightIdentification; }
    void setFlightIdentification(const QString &value) { m_flightIdentification = value; }
    QDateTime departureDate() const { return m_departureDate; }
    void setDepartureDate(const QDateTime &value) { m_departureDate = value; }
    QString departureAirport() const { return m_departureAirport; }
    void setDepartureAirport(const QString &value) { m_departureAirport = value; }
    QString arrivalAirport() const { return m_arrivalAirport; }
    void setArrivalAirport(const QString &value) { m_arrivalAirport = value; }
    QString eFFUpdateOrFulleFF() const { return m_eFFUpdateOrFulleFF; }
    void setEFFUpdateOrFulleFF(const QString &value) { m_eFFUpdateOrFulleFF = value; }
    QDateTime dateTimestamp() const { return m_dateTimestamp; }
    void setDateTimestamp(const QDateTime &value) { m_dateTimestamp = value; }

    bool isFullEFF() const { return m_eFFUpdateOrFulleFF == QLatin1String("F"); }
    bool isEFFUpdate() const { return m_eFFUpdateOrFulleFF == QLatin1String("U"); }

    // The name built from the parts, with the extension "eff". Empty (and the error) when a part
    // is missing or a text part holds "_" or a path separator, since the name could not be read
    // back or would leave its folder.
    QString fileName(OVError *error = nullptr) const;

    // One line per field, "name: value".
    QString description() const;

    // yyMMdd and yyMMddHHmmss in UTC; a null date when the text does not match.
    static QDateTime dateFromShortText(const QString &text);
    static QDateTime timestampFromText(const QString &text);
    static QString shortTextFromDate(const QDateTime &date);
    static QString textFromTimestamp(const QDateTime &date);

private:
    QString m_aircraftRegistration;
    QString m_flightIdentification;
    QDateTime m_departureDate;
    QString m_departureAirport;
    QString m_arrivalAirport;
    QString m_eFFUpdateOrFulleFF;
    QDateTime m_dateTimestamp;
    bool m_valid = false;
};
