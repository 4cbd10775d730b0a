#pragma once

#include <QString>
#include <QVariant>
#include <sqlite3.h>

// One prepared statement. The values a fetch is given (its condition's texts and numbers) are
// always bound, never written into the SQL text; only the model's own names and a fetch's window
// (its limit and offset) are part of the text, and so of the statement's shape.
class OVSQLiteStatement
{
public:
    OVSQLiteStatement(sqlite3 *db, const QString &sql);
    ~OVSQLiteStatement();
    OVSQLiteStatement(const OVSQLiteStatement &) = delete;
    OVSQLiteStatement &operator=(const OVSQLiteStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    // Stepped and not reset yet (rows being read).
    bool isBusy() const { return m_stmt && sqlite3_stmt_busy(m_stmt); }
    // 1-based, as SQLite numbers its parameters.
    bool bind(int index, const QVariant &value);
    bool bindAll(const QVariantList &values);
    // The same, without copying text: the value must stay alive and unchanged until the
    // statement is reset (a save's rows do).
    bool bindKept(int index, const QVariant &value);
    bool bindInt64(int index, qint64 value)
    {
        m_bound = true;
        return m_stmt && sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
    }
    bool bindNull(int index)
    {
        m_bound = true;
        return m_stmt && sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
    }
    // UTF-8 text that stays alive and unchanged until the statement is reset.
    bool bindUtf8(int index, const QByteArray &text)
    {
        m_bound = true;
        return m_stmt && sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_STATIC) == SQLITE_OK;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    bool exec();
    // Ready to step again, every value unbound; nothing to do when the statement was neither
    // stepped nor given a value since it was made or last reset.
    void reset();
    // Ready to step again with the values bound (for a caller that binds every value anew before
    // the next step); nothing to do when it was not stepped since it was made or last reset.
    void resetKeepingValues()
    {
        if (m_stmt && m_stepped) {
            sqlite3_reset(m_stmt);
            m_stepped = false;
        }
    }
    QVariant column(int index) const;
    qint64 columnInt64(int index) const { return sqlite3_column_int64(m_stmt, index); }
    bool columnIsNull(int index) const { return sqlite3_column_type(m_stmt, index) == SQLITE_NULL; }
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int columnType(int index) const { return sqlite3_column_type(m_stmt, index); }
    // A text column's UTF-8 bytes (valid until the next step or reset) and their number.
    const char *columnText(int index) const { return reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index)); }
    int columnBytes(int index) const { return sqlite3_column_bytes(m_stmt, index); }
    double columnDouble(int index) const { return sqlite3_column_double(m_stmt, index); }
    QString errorText() const;

    static QVariant bindableValue(const QVariant &value);

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_prepareError;
    // Stepped since it was made or last reset; given a value since it was made or last reset
    // with its values unbound.
    bool m_stepped = false;
    bool m_bound = false;
};
