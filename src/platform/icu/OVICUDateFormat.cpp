/*
 * Formats and parses dates through an ICU formatter that is built only when first needed. The
 * settings in Private (pattern, locale, zone, styles) are the source of truth, and ensure()
 * derives the ICU object from them and caches it. Setters change a setting under the lock and then
 * drop or adjust the cached object, so the next parse(), format() or pattern() works with current
 * values. Copies take the settings alone, while moves hand over the whole Private and give the
 * source a new one.
 */
#include "platform/icu/OVICUDateFormat.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>

namespace {

// Passes the length explicitly, so a NUL inside the text does not cut it short. The ICU string
// holds its own copy of the characters.
icu::UnicodeString toUnicode(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromUnicode(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// None maps to kNone, which leaves that half out: a Short date with a None time prints the date
// alone. ensure() handles the case where both are None before it gets here.
icu::DateFormat::EStyle icuStyle(OVICUDateFormat::Style style)
{
    switch (style) {
    case OVICUDateFormat::Style::Short: return icu::DateFormat::kShort;
    case OVICUDateFormat::Style::Medium: return icu::DateFormat::kMedium;
    case OVICUDateFormat::Style::Long: return icu::DateFormat::kLong;
    case OVICUDateFormat::Style::Full: return icu::DateFormat::kFull;
    case OVICUDateFormat::Style::None: break;
    }
    return icu::DateFormat::kNone;
}

} // namespace

// An empty localeId or timeZoneId is kept as empty and resolved only in ensure(), so the getters
// return what was set, not what it resolved to.
struct OVICUDateFormat::Private
{
    QString pattern;
    QString localeId;
    QString timeZoneId;
    Style dateStyle = Style::None;
    Style timeStyle = Style::None;

    // Mutable because const calls such as parse() also lock, and may build and store the formatter
    // through ensure().
    mutable QMutex mutex;
    mutable std::unique_ptr<icu::SimpleDateFormat> format; // built on first use

    // Leaves out the mutex, which cannot be copied, and the built formatter, which the copy makes
    // for itself on first use. The caller holds the lock of the source if others can reach it.
    void copySettings(const Private &other)
    {
        pattern = other.pattern;
        localeId = other.localeId;
        timeZoneId = other.timeZoneId;
        dateStyle = other.dateStyle;
        timeStyle = other.timeStyle;
    }

    std::unique_ptr<icu::TimeZone> makeTimeZone() const
    {
        // The system zone is looked up when the formatter is built, so a later change of the
        // system's zone shows only after something drops the cached formatter.
        const QString id = timeZoneId.isEmpty() ? OVICUDateFormat::systemTimeZoneId() : timeZoneId;
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(id)));
        // ICU answers an unknown identifier with its "unknown" zone, which behaves like GMT,
        // instead of failing. Comparing against it turns a misspelt identifier into ICU's default
        // zone rather than silent GMT times.
        if (!zone || *zone == icu::TimeZone::getUnknown())
            zone.reset(icu::TimeZone::createDefault());
        return zone;
    }

    // Called with the lock held.
    icu::SimpleDateFormat *ensure() const
    {
        if (format)
            return format.get();
        UErrorCode status = U_ZERO_ERROR;
        const QString name = localeId.isEmpty() ? OVICUDateFormat::currentLocaleId() : localeId;
        const icu::Locale locale = icu::Locale::createCanonical(name.toUtf8().constData());
        std::unique_ptr<icu::SimpleDateFormat> made;
        if (!pattern.isEmpty()) {
            made = std::make_unique<icu::SimpleDateFormat>(toUnicode(pattern), locale, status);
        } else {
            // Without pattern and styles the locale's medium forms apply.
            const bool noStyles = dateStyle == Style::None && timeStyle == Style::None;
            // With one style set, the other stays None: Medium and None give a date without a
            // time, whereas None and None give both in medium form.
            std::unique_ptr<icu::DateFormat> styled(icu::DateFormat::createDateTimeInstance(
                noStyles ? icu::DateFormat::kMedium : icuStyle(dateStyle),
                noStyles ? icu::DateFormat::kMedium : icuStyle(timeStyle), locale));
            // Only a SimpleDateFormat has a pattern to read or replace. Ownership moves after the
            // cast succeeds; if it fails, styled still deletes the object and made stays null.
            if (auto *simple = dynamic_cast<icu::SimpleDateFormat *>(styled.get())) {
                styled.release();
                made.reset(simple);
            }
        }
        // Nothing is cached on failure, so each later call tries again and a corrected setting
        // takes effect.
        if (U_FAILURE(status) || !made)
            return nullptr;
        std::unique_ptr<icu::TimeZone> zone = makeTimeZone();
        // Set explicitly because a locale may bring another calendar: th_TH would otherwise count
        // Buddhist years, showing 2567 for 2024.
        auto *calendar = new icu::GregorianCalendar(*zone, locale, status);
        if (U_FAILURE(status)) {
            delete calendar;
            return nullptr;
        }
        // The formatter owns the calendar from here on. Strictness has to be set after this, since
        // setLenient() also acts on the calendar in place, and a calendar adopted later would
        // bring its own lenient default.
        made->adoptCalendar(calendar);
        made->setTimeZone(*zone);
        made->setLenient(false);
        format = std::move(made);
        return format.get();
    }
};

OVICUDateFormat::OVICUDateFormat(const QString &pattern, const QString &localeId, const QString &timeZoneId)
    : d(std::make_unique<Private>())
{
    d->pattern = pattern;
    d->localeId = localeId;
    d->timeZoneId = timeZoneId;
}

OVICUDateFormat OVICUDateFormat::withStyles(Style dateStyle, Style timeStyle, const QString &localeId,
                                            const QString &timeZoneId)
{
    OVICUDateFormat format(QString(), localeId, timeZoneId);
    format.d->dateStyle = dateStyle;
    format.d->timeStyle = timeStyle;
    return format;
}

OVICUDateFormat::OVICUDateFormat(const OVICUDateFormat &other) : d(std::make_unique<Private>())
{
    QMutexLocker lock(&other.d->mutex);
    d->copySettings(*other.d);
}

OVICUDateFormat &OVICUDateFormat::operator=(const OVICUDateFormat &other)
{
    if (this == &other)
        return *this;
    // Going through a local copy means the two locks are never held together. Otherwise a = b in
    // one thread and b = a in another could each wait for the other's lock.
    Private copy;
    {
        QMutexLocker lock(&other.d->mutex);
        copy.copySettings(*other.d);
    }
    QMutexLocker lock(&d->mutex);
    d->copySettings(copy);
    d->format.reset();
    return *this;
}

// A moved-from formatter is left with the default settings, ready for use again.
OVICUDateFormat::OVICUDateFormat(OVICUDateFormat &&other) : d(std::move(other.d))
{
    // Every method dereferences d, so the source needs a new Private. Locale and zone are filled
    // in because empty values would mean the user's locale and the system's zone, not the
    // constructor's defaults.
    other.d = std::make_unique<Private>();
    other.d->localeId = QStringLiteral("en_US_POSIX");
    other.d->timeZoneId = QStringLiteral("GMT");
}

OVICUDateFormat &OVICUDateFormat::operator=(OVICUDateFormat &&other)
{
    if (this != &other) {
        d = std::move(other.d);
        other.d = std::make_unique<Private>();
        other.d->localeId = QStringLiteral("en_US_POSIX");
        other.d->timeZoneId = QStringLiteral("GMT");
    }
    return *this;
}

OVICUDateFormat::~OVICUDateFormat() = default;

QString OVICUDateFormat::pattern() const
{
    QMutexLocker lock(&d->mutex);
    // A set pattern is returned as it stands, without building a formatter, even if ICU could not
    // use it.
    if (!d->pattern.isEmpty())
        return d->pattern;
    icu::SimpleDateFormat *format = d->ensure();
    if (!format)
        return QString();
    icu::UnicodeString out;
    format->toPattern(out);
    return fromUnicode(out);
}

void OVICUDateFormat::setPattern(const QString &pattern)
{
    QMutexLocker lock(&d->mutex);
    if (pattern == d->pattern)
        return;
    d->pattern = pattern;
    // A new pattern can go into the existing formatter, which keeps its locale, zone and calendar.
    // An empty one means a return to the styles, and that needs a rebuild.
    if (d->format && !pattern.isEmpty())
        d->format->applyPattern(toUnicode(pattern));
    else
        d->format.reset();
}

QString OVICUDateFormat::localeId() const
{
    QMutexLocker lock(&d->mutex);
    return d->localeId;
}

void OVICUDateFormat::setLocaleId(const QString &localeId)
{
    QMutexLocker lock(&d->mutex);
    d->localeId = localeId;
    // The locale is fixed when the ICU object is made, so a new one calls for a new object.
    d->format.reset();
}

QString OVICUDateFormat::timeZoneId() const
{
    QMutexLocker lock(&d->mutex);
    return d->timeZoneId;
}

void OVICUDateFormat::setTimeZoneId(const QString &timeZoneId)
{
    QMutexLocker lock(&d->mutex);
    d->timeZoneId = timeZoneId;
    d->format.reset();
}

QDateTime OVICUDateFormat::parse(const QString &text) const
{
    if (text.isEmpty())
        return QDateTime();
    QMutexLocker lock(&d->mutex);
    icu::SimpleDateFormat *format = d->ensure();
    if (!format)
        return QDateTime();
    const icu::UnicodeString input = toUnicode(text);
    icu::ParsePosition position(0);
    const UDate date = format->parse(input, position);
    // ICU stops quietly at the first character the pattern does not cover, so the end position is
    // checked too: "2024-01-05x" against yyyy-MM-dd stops at 10 of 11 and is refused. A date such
    // as 2024-02-30 already fails in the strict parse.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(date)), Qt::UTC);
}

QString OVICUDateFormat::format(const QDateTime &date) const
{
    if (!date.isValid())
        return QString();
    QMutexLocker lock(&d->mutex);
    icu::SimpleDateFormat *format = d->ensure();
    if (!format)
        return QString();
    icu::UnicodeString out;
    // Only the instant is passed on. The output is in the formatter's zone, whatever time zone the
    // QDateTime carries.
    format->format(UDate(date.toMSecsSinceEpoch()), out);
    return fromUnicode(out);
}

QString OVICUDateFormat::currentLocaleId()
{
    const QString name = QLocale().name();
    // Qt calls its neutral locale "C"; the POSIX locale is ICU's counterpart.
    if (name.isEmpty() || name == QLatin1String("C"))
        return QStringLiteral("en_US_POSIX");
    return name;
}

QString OVICUDateFormat::systemTimeZoneId()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}
