/*
 * Stores the records of one class as rows of one SQLite table whose columns come from the schema.
 * open() checks the schema, opens the file and prepares the table, and hands out a database only
 * when all of that succeeds. Writing goes beginWrite(), then addOrUpdate() or remove(), then
 * commitWrite() or cancelWrite(), with m_inWrite guarding the order; objects() reads with or
 * without a transaction. Record values pass through storedValue() into bound parameters and return
 * through readValue(), while names become part of the SQL text.
 */
#include "platform/objectdb/OVObjectDatabase.h"

#include "platform/store/OVSQLiteStatement_p.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <sqlite3.h>

namespace {

// Identifiers come from the code's schema; refusing anything else keeps them out of the SQL's
// grammar even if a later caller passes a name it did not write itself.
bool isPlainIdentifier(const QString &name)
{
    // Compiled once and shared by later calls. "user_id2" passes; "2nd", "a b" and an empty name
    // do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString quoted(const QString &name)
{
    // Quoting lets a property carry an SQL keyword such as "order" as its name. Quotes inside the
    // name are not doubled, so this relies on open() having passed the name through
    // isPlainIdentifier().
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString columnType(OVObjectSchema::Type type)
{
    // Dates get an INTEGER column too, because storedValue() turns them into a millisecond count.
    return type == OVObjectSchema::Type::Text ? QStringLiteral("TEXT") : QStringLiteral("INTEGER");
}

// The result points into the schema's own list, so it is valid only while that schema lives
// unchanged. The comparison is case-sensitive.
const OVObjectSchema::Property *findProperty(const OVObjectSchema &schema, const QString &name)
{
    for (const OVObjectSchema::Property &property : schema.properties) {
        if (property.name == name)
            return &property;
    }
    return nullptr;
}

// Dates are kept as milliseconds since the epoch (UTC): sortable and exact.
QVariant storedValue(const OVObjectSchema::Property &property, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Only the instant is kept, not the time zone: 01:00:01 at UTC+1 on 1 January 1970 is stored
    // as 1000 and read back as 00:00:01 UTC.
    if (property.type == OVObjectSchema::Type::Date)
        return value.toDateTime().toMSecsSinceEpoch();
    if (property.type == OVObjectSchema::Type::Integer)
        return value.toLongLong();
    return value.toString();
}

// The reverse of storedValue(): SQLite hands a date back as a plain integer, so the property's
// type decides what the caller gets.
QVariant readValue(const OVObjectSchema::Property &property, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (property.type == OVObjectSchema::Type::Date)
        return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
    if (property.type == OVObjectSchema::Type::Integer)
        return value.toLongLong();
    return value.toString();
}

}

QString OVObjectDatabaseConfiguration::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/orvanta/Library/default.sqlite");
}

OVObjectDatabaseConfiguration OVObjectDatabaseConfiguration::defaultConfiguration()
{
    OVObjectDatabaseConfiguration configuration;
    configuration.filePath = defaultFilePath();
    configuration.schemaVersion = 2;
    return configuration;
}

OVObjectDatabase::OVObjectDatabase(sqlite3 *db, OVObjectSchema schema)
    : m_db(db)
    , m_schema(std::move(schema))
{
}

OVObjectDatabase::~OVObjectDatabase()
{
    // A transaction still open here is rolled back, so changes that were never committed are lost
    // with the object.
    if (m_inWrite)
        cancelWrite();
    sqlite3_close_v2(m_db);
}

OVError OVObjectDatabase::makeError(int code, const QString &what) const
{
    // sqlite3_errmsg() describes the latest call on the connection, so the error must be built
    // before anything else runs on it. The handle can be null when SQLite could not allocate one.
    const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    return OVError(errorDomain(), code, what, reason);
}

std::unique_ptr<OVObjectDatabase> OVObjectDatabase::open(const OVObjectDatabaseConfiguration &configuration,
                                                         const OVObjectSchema &schema, OVError *error)
{
    // The primary key has to be one of the properties; the loop below then checks its spelling
    // with the others, and remove() can look it up without a null test.
    bool schemaSound = isPlainIdentifier(schema.className) && findProperty(schema, schema.primaryKey);
    for (const OVObjectSchema::Property &property : schema.properties)
        schemaSound = schemaSound && isPlainIdentifier(property.name);
    if (!schemaSound) {
        OVError::fail(error, OVError(errorDomain(), UnknownProperty, QStringLiteral("The record class is not usable."),
                                     schema.className));
        return {};
    }
    if (configuration.filePath.isEmpty()) {
        OVError::fail(error, OVError(errorDomain(), OpenFailed, QStringLiteral("The database has no file.")));
        return {};
    }
    // Without SQLite's own mutex, the connection must not be used by two threads at the same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (configuration.readOnly) {
        flags |= SQLITE_OPEN_READONLY;
    } else {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // SQLite creates a missing file but not its folders. If this fails, the open below reports
        // it.
        QDir().mkpath(QFileInfo(configuration.filePath).absolutePath());
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(configuration.filePath.toUtf8().constData(), &db, flags, nullptr);
    // SQLite usually returns a handle even when opening fails, and that handle must be closed as
    // well. Taking ownership before looking at rc covers this and lets makeError() read the reason
    // from it.
    std::unique_ptr<OVObjectDatabase> database(new OVObjectDatabase(db, schema));
    if (rc != SQLITE_OK) {
        OVError::fail(error, database->makeError(OpenFailed, QStringLiteral("The database cannot be opened.")));
        return {};
    }
    // While another connection holds a lock, a statement retries for up to five seconds before it
    // fails as busy.
    sqlite3_busy_timeout(db, 5000);
    if (!database->prepareSchema(configuration, error))
        return {};
    return database;
}

bool OVObjectDatabase::execute(const QString &sql, OVError *error, int code)
{
    OVSQLiteStatement statement(m_db, sql);
    // The error is titled with the first two words of the statement: "CREATE TABLE IF NOT EXISTS
    // ..." gives "CREATE TABLE", and "COMMIT" stays as it is.
    if (!statement.isValid() || !statement.exec())
        return OVError::fail(error, makeError(code, sql.section(QLatin1Char(' '), 0, 1)));
    return true;
}

bool OVObjectDatabase::prepareSchema(const OVObjectDatabaseConfiguration &configuration, OVError *error)
{
    // SQLite reports user_version 0 for a new file. With a configured version of 2, files at 0 or
    // 1 are stamped 2 at the end, 2 is left alone and 3 is refused.
    qint64 fileVersion = 0;
    {
        OVSQLiteStatement version(m_db, QStringLiteral("PRAGMA user_version"));
        if (!version.isValid() || version.step() != SQLITE_ROW)
            return OVError::fail(error, makeError(OpenFailed, QStringLiteral("The database cannot be read.")));
        fileVersion = version.columnInt64(0);
    }
    if (fileVersion > configuration.schemaVersion) {
        return OVError::fail(error, OVError(errorDomain(), NewerSchema,
                                            QStringLiteral("The database was written by a newer version."),
                                            QStringLiteral("Schema %1, this version reads up to %2.")
                                                .arg(fileVersion)
                                                .arg(configuration.schemaVersion)));
    }
    // A read-only connection can neither create the table nor stamp the version, so it stops after
    // the version check.
    if (configuration.readOnly)
        return true;
    QStringList columns;
    for (const OVObjectSchema::Property &property : m_schema.properties) {
        QString column = quoted(property.name) + QLatin1Char(' ') + columnType(property.type);
        if (property.name == m_schema.primaryKey)
            column += QStringLiteral(" PRIMARY KEY");
        columns << column;
    }
    if (!execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(m_schema.className), columns.join(u", ")),
                 error, OpenFailed))
        return false;
    if (fileVersion < configuration.schemaVersion)
        return execute(QStringLiteral("PRAGMA user_version = %1").arg(configuration.schemaVersion), error, OpenFailed);
    return true;
}

bool OVObjectDatabase::beginWrite(OVError *error)
{
    // Nested calls are not counted: a second beginWrite() joins the open transaction, and the
    // first commitWrite() or cancelWrite() ends it for both.
    if (m_inWrite)
        return true;
    // IMMEDIATE takes the write lock now, so a competing writer makes this call fail rather than a
    // later addOrUpdate() or remove().
    if (!execute(QStringLiteral("BEGIN IMMEDIATE"), error, WriteFailed))
        return false;
    m_inWrite = true;
    return true;
}

bool OVObjectDatabase::commitWrite(OVError *error)
{
    if (!m_inWrite)
        return OVError::fail(error, OVError(errorDomain(), NotInTransaction, QStringLiteral("No write transaction is open.")));
    if (!execute(QStringLiteral("COMMIT"), error, WriteFailed)) {
        // A failed COMMIT can leave the transaction open, so it is rolled back and the next
        // beginWrite() starts afresh. The caller's error is already filled in, and the rollback
        // does not touch it.
        cancelWrite();
        return false;
    }
    m_inWrite = false;
    return true;
}

void OVObjectDatabase::cancelWrite()
{
    if (!m_inWrite)
        return;
    execute(QStringLiteral("ROLLBACK"), nullptr, WriteFailed);
    m_inWrite = false;
}

bool OVObjectDatabase::addOrUpdate(const QVariantMap &record, OVError *error)
{
    if (!m_inWrite)
        return OVError::fail(error, OVError(errorDomain(), NotInTransaction, QStringLiteral("No write transaction is open.")));
    QStringList names;
    QStringList placeholders;
    QStringList updates;
    QVariantList values;
    // One pass fills the names, placeholders and values, which keeps them in the same order for
    // binding.
    for (const OVObjectSchema::Property &property : m_schema.properties) {
        names << quoted(property.name);
        placeholders << QStringLiteral("?");
        if (property.name != m_schema.primaryKey)
            updates << quoted(property.name) + QStringLiteral(" = excluded.") + quoted(property.name);
        // A property absent from the record is written as an empty value, so updating replaces the
        // whole row; it does not merge with what was stored.
        values << storedValue(property, record.value(property.name));
    }
    // For a key "id" and a property "name" the text ends in ON CONFLICT("id") DO UPDATE SET "name"
    // = excluded."name", where excluded is the row that could not be inserted. Updating in place
    // keeps the row's rowid, and with it the record's position in objects().
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(%4) DO ")
                      .arg(quoted(m_schema.className), names.join(u", "), placeholders.join(u", "),
                           quoted(m_schema.primaryKey));
    // A schema with nothing but its key has no column to set, and an empty SET list would not
    // parse.
    sql += updates.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + updates.join(u", ");
    OVSQLiteStatement statement(m_db, sql);
    if (!statement.isValid() || !statement.bindAll(values) || !statement.exec())
        return OVError::fail(error, makeError(WriteFailed, QStringLiteral("The record cannot be stored.")));
    return true;
}

bool OVObjectDatabase::remove(const QVariant &primaryKey, OVError *error)
{
    if (!m_inWrite)
        return OVError::fail(error, OVError(errorDomain(), NotInTransaction, QStringLiteral("No write transaction is open.")));
    const OVObjectSchema::Property *key = findProperty(m_schema, m_schema.primaryKey);
    OVSQLiteStatement statement(m_db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                          .arg(quoted(m_schema.className), quoted(m_schema.primaryKey)));
    // Parameters count from 1. The key is converted just as it was on storing, so the comparison
    // matches. Deleting a key that is not there also succeeds.
    if (!statement.isValid() || !statement.bind(1, storedValue(*key, primaryKey)) || !statement.exec())
        return OVError::fail(error, makeError(WriteFailed, QStringLiteral("The record cannot be removed.")));
    return true;
}

QList<QVariantMap> OVObjectDatabase::objects(const Equalities &equalities, OVError *error) const
{
    QStringList conditions;
    QVariantList values;
    for (const auto &[name, value] : equalities) {
        // Only names found in the schema reach the SQL text; the values are bound.
        const OVObjectSchema::Property *property = findProperty(m_schema, name);
        if (!property) {
            OVError::fail(error, OVError(errorDomain(), UnknownProperty, QStringLiteral("The record class has no such property."), name));
            return {};
        }
        conditions << quoted(name) + QStringLiteral(" = ?");
        values << storedValue(*property, value);
    }
    QStringList names;
    for (const OVObjectSchema::Property &property : m_schema.properties)
        names << quoted(property.name);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(u", "), quoted(m_schema.className));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Rows come in rowid order, which for an integer primary key is the order of the keys.
    sql += QStringLiteral(" ORDER BY rowid");
    OVSQLiteStatement statement(m_db, sql);
    if (!statement.isValid() || !statement.bindAll(values)) {
        OVError::fail(error, makeError(QueryFailed, QStringLiteral("The records cannot be read.")));
        return {};
    }
    QList<QVariantMap> records;
    int rc = SQLITE_ROW;
    while ((rc = statement.step()) == SQLITE_ROW) {
        QVariantMap record;
        // Column i belongs to property i because the SELECT list was built from the same list in
        // the same order.
        for (int i = 0; i < m_schema.properties.size(); ++i)
            record.insert(m_schema.properties[i].name, readValue(m_schema.properties[i], statement.column(i)));
        records << record;
    }
    // Any end other than SQLITE_DONE is a failure, and the rows read so far are discarded. An
    // empty list can therefore mean no match or an error; only the error argument tells them
    // apart.
    if (rc != SQLITE_DONE) {
        OVError::fail(error, makeError(QueryFailed, QStringLiteral("The records cannot be read.")));
        return {};
    }
    return records;
}
