#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <iterator>

// A dictionary that remembers the order in which its keys were first set, for places where the
// order of keys matters (loading a model's properties, writing dictionaries out in a fixed order).
// Setting an existing key keeps its place; removing and setting it again moves it to the end.
// Not thread-safe: one thread at a time.
template <typename Key, typename Value>
class PVOrderedDictionary
{
public:
    PVOrderedDictionary() = default;
    explicit PVOrderedDictionary(qsizetype capacity)
    {
        m_dictionary.reserve(capacity);
        m_keyArray.reserve(capacity);
    }
    // Keys are expected to be distinct; a repeated key keeps its first place and its last value.
    PVOrderedDictionary(const QList<Value> &objects, const QList<Key> &keys) : PVOrderedDictionary(objects.size())
    {
        for (qsizetype i = 0; i < keys.size() && i < objects.size(); ++i)
            setObject(objects.at(i), keys.at(i));
    }

    void setObject(const Value &value, const Key &key)
    {
        if (!m_dictionary.contains(key))
            m_keyArray.append(key);
        m_dictionary.insert(key, value);
    }
    void removeObjectForKey(const Key &key)
    {
        if (m_dictionary.remove(key))
            m_keyArray.removeOne(key);
    }
    // An existing key is taken out first, so the index counts places after that removal.
    void insertObject(const Value &value, const Key &key, qsizetype index)
    {
        removeObjectForKey(key);
        m_keyArray.insert(qBound<qsizetype>(0, index, m_keyArray.size()), key);
        m_dictionary.insert(key, value);
    }

    qsizetype count() const { return m_dictionary.size(); }
    bool contains(const Key &key) const { return m_dictionary.contains(key); }
    Value objectForKey(const Key &key) const { return m_dictionary.value(key); }
    const QList<Key> &keyArray() const { return m_keyArray; }
    QList<Key> reverseKeys() const { return QList<Key>(m_keyArray.crbegin(), m_keyArray.crend()); }
    Key keyAtIndex(qsizetype index) const { return m_keyArray.at(index); }
    Value objectAtIndex(qsizetype index) const { return m_dictionary.value(m_keyArray.at(index)); }

    // Enumerating the dictionary yields its keys in order.
    auto begin() const { return m_keyArray.cbegin(); }
    auto end() const { return m_keyArray.cend(); }

    bool operator==(const PVOrderedDictionary &other) const
    {
        return m_keyArray == other.m_keyArray && m_dictionary == other.m_dictionary;
    }

    // "{\n    key = value;\n}\n" at the indent level (four spaces a level), nested ordered
    // dictionaries indented one further.
    QString descriptionWithIndent(int level = 0) const
    {
        const QString indent(level * 4, QLatin1Char(' '));
        QString text = indent + QStringLiteral("{\n");
        for (const Key &key : m_keyArray)
            text += indent + QStringLiteral("    ") + describe(key, level) + QStringLiteral(" = ")
                    + describe(m_dictionary.value(key), level) + QStringLiteral(";\n");
        return text + indent + QStringLiteral("}\n");
    }

private:
    template <typename T>
    static QString describe(const T &value, int level)
    {
        if constexpr (std::is_same_v<T, QString>)
            return value;
        else if constexpr (std::is_same_v<T, QVariant>)
            return value.toString();
        else if constexpr (requires { value.descriptionWithIndent(level); })
            return value.descriptionWithIndent(level);
        else
            return QVariant::fromValue(value).toString();
    }

    QHash<Key, Value> m_dictionary;
    QList<Key> m_keyArray;
};

using PVOrderedVariantDictionary = PVOrderedDictionary<QString, QVariant>;
