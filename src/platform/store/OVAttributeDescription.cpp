/*
 * Converts loosely typed QVariants to the form that belongs to an attribute type, and maps types
 * to their names and back. An invalid QVariant stands for "no value", both for missing input and
 * for input that cannot be converted. The constructor sends the default value through the same
 * conversion, so a default follows the same rules as other values.
 */
#include "platform/store/OVAttributeDescription.h"

#include <QDateTime>
#include <QTimeZone>

OVAttributeDescription::OVAttributeDescription(QString name, Type type, QVariant defaultValue)
    : m_name(std::move(name)), m_type(type)
{
    m_defaultValue = normalizedValue(type, defaultValue);
}

QVariant OVAttributeDescription::normalizedValue(const QVariant &value) const
{
    return normalizedValue(m_type, value);
}

// Judges by the stored type alone: a bool or a char counts as a number, the text "12" does not.
static bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Meaningful only after isNumeric(), as it is true for anything but a double or float, even a
// text.
static bool isWhole(const QVariant &v)
{
    return v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

QVariant OVAttributeDescription::normalizedValue(Type type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    bool ok = false;
    switch (type) {
    case Type::String:
    case Type::Decimal:
        // A null text is no value; an empty text is a value.
        if (value.typeId() == QMetaType::QString)
            return value.toString().isNull() ? QVariant() : value;
        if (value.canConvert<QString>())
            return value.toString();
        return {};
    case Type::Date: {
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            return dt.isValid() ? QVariant(dt.toUTC()) : QVariant();
        }
        // Numbers are milliseconds since 1970 in UTC: 1500 is one and a half seconds after the
        // epoch.
        if (isNumeric(value))
            return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
        return {};
    }
    case Type::Boolean:
        if (value.typeId() == QMetaType::Bool)
            return value;
        if (isNumeric(value))
            return value.toDouble() != 0.0;
        // Only these six words count, ignoring case and outer spaces. The text "2" gives no value,
        // whereas the number 2 is true.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("1"))
                return true;
            if (s == QLatin1String("false") || s == QLatin1String("no") || s == QLatin1String("0"))
                return false;
        }
        return {};
    case Type::Integer64: {
        // QVariant's toLongLong() rounds a double; the cast drops the fraction instead, so 2.7
        // gives 2. That branch leaves ok false, which is why the next test asks isNumeric() as
        // well.
        const qlonglong n = isNumeric(value) && !isWhole(value) ? qlonglong(value.toDouble()) : value.toLongLong(&ok);
        if (isNumeric(value) || ok)
            return QVariant::fromValue<qint64>(n);
        return {};
    }
    case Type::Double: {
        const double d = value.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    // Keeps whole numbers as qint64 and others as double. The text "42" becomes an integer, while
    // "42.0", or digits too large for 64 bits, fail the first conversion and become a double.
    case Type::Number: {
        if (isNumeric(value)) {
            if (isWhole(value))
                return QVariant::fromValue<qint64>(value.toLongLong());
            return value.toDouble();
        }
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            const qlonglong n = s.toLongLong(&ok);
            if (ok)
                return QVariant::fromValue<qint64>(n);
            const double d = s.toDouble(&ok);
            if (ok)
                return d;
        }
        return {};
    }
    }
    return {};
}

QString OVAttributeDescription::typeName(Type type)
{
    switch (type) {
    case Type::String: return QStringLiteral("string");
    case Type::Date: return QStringLiteral("date");
    case Type::Boolean: return QStringLiteral("boolean");
    case Type::Integer64: return QStringLiteral("int64");
    case Type::Double: return QStringLiteral("double");
    case Type::Decimal: return QStringLiteral("decimal");
    case Type::Number: return QStringLiteral("number");
    }
    return {};
}

// Compares with typeName() for each listed type, case-sensitively, so the spellings are kept in
// one place. On failure *type is left untouched.
bool OVAttributeDescription::typeFromName(const QString &name, Type *type)
{
    // A type left out of this list is not found by name, even if typeName() knows it.
    static const Type all[] = {Type::String, Type::Date, Type::Boolean, Type::Integer64,
                               Type::Double, Type::Decimal, Type::Number};
    for (Type t : all) {
        if (typeName(t) == name) {
            *type = t;
            return true;
        }
    }
    return false;
}
