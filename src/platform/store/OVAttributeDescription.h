#pragma once

#include <QString>
#include <QVariant>

// One stored attribute of an entity: its name, its value type and the value a new object starts
// with. Values travel as QVariant; an invalid QVariant is "no value".
class OVAttributeDescription
{
public:
    enum class Type {
        String,     // QString
        Date,       // QDateTime (UTC), stored as milliseconds since the epoch
        Boolean,    // bool
        Integer64,  // qint64
        Double,     // double
        Decimal,    // exact decimal kept as its plain text (QString)
        Number      // optional boxed number: qint64 for whole numbers and flags, double otherwise
    };

    OVAttributeDescription() = default;
    OVAttributeDescription(QString name, Type type, QVariant defaultValue = {});

    const QString &name() const { return m_name; }
    Type type() const { return m_type; }
    const QVariant &defaultValue() const { return m_defaultValue; }

    // The value in the form the store keeps for this type, so that a value read back from the
    // file equals the value that was set. An unconvertible value becomes "no value".
    QVariant normalizedValue(const QVariant &value) const;
    static QVariant normalizedValue(Type type, const QVariant &value);

    static QString typeName(Type type);
    static bool typeFromName(const QString &name, Type *type);

private:
    QString m_name;
    Type m_type = Type::String;
    QVariant m_defaultValue;
};
