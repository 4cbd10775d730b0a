#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

// A date formatter for Unicode date patterns ("yyyy-MM-dd'T'HH:mm:ssZ") over ICU, with a locale,
// a time zone and the Gregorian calendar. Parsing is strict: the whole text must match the
// pattern and the fields must form a real date. Every call takes the formatter's own lock, so an
// instance may be used from several threads, but callers that keep formatters per thread (as
// the app's shared formats do) never wait on each other.
class OVICUDateFormat
{
public:
    enum class Style { None, Short, Medium, Long, Full };

    // An empty time zone stands for the system's zone; an empty locale for currentLocaleId().
    explicit OVICUDateFormat(const QString &pattern = QString(),
                             const QString &localeId = QStringLiteral("en_US_POSIX"),
                             const QString &timeZoneId = QStringLiteral("GMT"));
    // The locale's own date and time styles, used until a pattern is set.
    static OVICUDateFormat withStyles(Style dateStyle, Style timeStyle, const QString &localeId,
                                      const QString &timeZoneId);
    OVICUDateFormat(const OVICUDateFormat &other);
    OVICUDateFormat &operator=(const OVICUDateFormat &other);
    OVICUDateFormat(OVICUDateFormat &&other);
    OVICUDateFormat &operator=(OVICUDateFormat &&other);
    ~OVICUDateFormat();

    // The pattern in use (from the styles when none was set).
    QString pattern() const;
    void setPattern(const QString &pattern);
    QString localeId() const;
    void setLocaleId(const QString &localeId);
    QString timeZoneId() const;
    void setTimeZoneId(const QString &timeZoneId);

    // Null when the text does not match the whole pattern.
    QDateTime parse(const QString &text) const;
    // Empty for an invalid date.
    QString format(const QDateTime &date) const;

    // The locale the user runs the app in (QLocale's default), as an ICU locale name.
    static QString currentLocaleId();
    // The system's time zone as an IANA identifier.
    static QString systemTimeZoneId();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
