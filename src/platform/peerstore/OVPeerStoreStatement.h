#pragma once

#include "platform/foundation/OVError.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// A statement of the store's query language, parsed. Only these shapes exist, with any amount of
// whitespace between their words:
//   SELECT * FROM c [WHERE f = :a] [ORDER BY f [ASC|DESC]]
//   INSERT INTO c DOCUMENTS (:doc) [ON ID CONFLICT DO MERGE]
//   UPDATE c SET f = :a[, g = :b ...] WHERE f = :c
//   DELETE FROM c WHERE f = :a
//   EVICT FROM c [WHERE _id = :id]
//   ALTER SYSTEM SET DQL_STRICT_MODE = false   (accepted, changes nothing)
// Keywords are matched without regard to case; collection and field names are plain identifiers
// (letters, digits, underscores, not starting with a digit) and stay case-sensitive. Values never
// appear in the text: every value is a named argument (":name"). The parser only reads text; it
// never builds SQL from it.
class OVPeerStoreStatement
{
public:
    enum class Kind { Select, Insert, Update, Delete, Evict, StrictModeOff };

    // Error codes of OVError::appDomain() given by parse() and by the store's execution.
    static constexpr int ErrorMalformed = 3801;
    static constexpr int ErrorMissingArgument = 3802;
    static constexpr int ErrorInvalidDocument = 3803;
    static constexpr int ErrorDuplicateID = 3804;
    static constexpr int ErrorTooLarge = 3805;
    static constexpr int ErrorStorage = 3806;
    static constexpr int ErrorNotRunning = 3807;

    static std::optional<OVPeerStoreStatement> parse(const QString &text, OVError *error = nullptr);
    static constexpr int maximumStatementLength = 64 * 1024;

    Kind kind() const { return m_kind; }
    const QString &collection() const { return m_collection; }

    // WHERE f = :a (SELECT, UPDATE, DELETE, EVICT); empty field when there is none.
    const QString &whereField() const { return m_whereField; }
    const QString &whereArgument() const { return m_whereArgument; }
    bool hasWhere() const { return !m_whereField.isEmpty(); }

    // ORDER BY (SELECT).
    const QString &orderField() const { return m_orderField; }
    bool orderDescending() const { return m_orderDescending; }

    // INSERT: the argument that holds the document and whether an existing row is merged.
    const QString &documentArgument() const { return m_documentArgument; }
    bool mergeOnConflict() const { return m_merge; }

    // UPDATE: the fields to set, each with the argument that holds its value, in order.
    const QList<QPair<QString, QString>> &assignments() const { return m_assignments; }

    // Every argument name the statement needs.
    QStringList argumentNames() const;

private:
    Kind m_kind = Kind::Select;
    QString m_collection;
    QString m_whereField;
    QString m_whereArgument;
    QString m_orderField;
    bool m_orderDescending = false;
    QString m_documentArgument;
    bool m_merge = false;
    QList<QPair<QString, QString>> m_assignments;

    friend class OVPeerStoreStatementParser;
};
