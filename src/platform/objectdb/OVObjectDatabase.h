#pragma once

#include "platform/foundation/OVError.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>

struct sqlite3;

// Where and how one object database lives: its file, the schema version the code speaks and
// whether it may be written. A file written by a newer schema is refused and left untouched.
struct OVObjectDatabaseConfiguration
{
    QString filePath;
    qint64 schemaVersion = 0;
    bool readOnly = false;

    // The database's default file in its default folder (the app home's Library).
    static QString defaultFilePath();
    // That file, schema version 2, read-write.
    static OVObjectDatabaseConfiguration defaultConfiguration();
};

// One record class: its name (the table), its stored properties in schema order and the
// property that is its primary key. Names are the code's own, never outside text.
struct OVObjectSchema
{
    enum class Type { Text, Integer, Date };
    struct Property
    {
        QString name;
        Type type = Type::Text;
    };
    QString className;
    QList<Property> properties;
    QString primaryKey;
};

// A small embedded object database over one SQLite file: records of one class as rows keyed by
// their primary key, filtered by equality of properties, changed only inside a write
// transaction. Statements are fixed; every value is bound. A handle belongs to the thread that
// opened it and is meant to be short-lived: open, do one change or query, let go.
class OVObjectDatabase
{
public:
    enum ErrorCode {
        OpenFailed = 1,
        NewerSchema = 2,
        WriteFailed = 3,
        QueryFailed = 4,
        NotInTransaction = 5,
        UnknownProperty = 6,
    };
    static QString errorDomain() { return QStringLiteral("OVObjectDatabase"); }

    // Creates the file (and its folder) when missing and writable; a read-only configuration
    // needs an existing file. Null with an error when the file cannot be opened or was written
    // by a newer schema.
    static std::unique_ptr<OVObjectDatabase> open(const OVObjectDatabaseConfiguration &configuration,
                                                  const OVObjectSchema &schema, OVError *error = nullptr);
    ~OVObjectDatabase();
    OVObjectDatabase(const OVObjectDatabase &) = delete;
    OVObjectDatabase &operator=(const OVObjectDatabase &) = delete;

    bool beginWrite(OVError *error = nullptr);
    bool commitWrite(OVError *error = nullptr);
    void cancelWrite();
    bool isInWriteTransaction() const { return m_inWrite; }

    // Inside a write transaction: inserts the record, or overwrites every property of the stored
    // record with the same primary key. Properties the record leaves out are stored as null.
    bool addOrUpdate(const QVariantMap &record, OVError *error = nullptr);
    // Inside a write transaction: removes the record with that primary key (none is no change).
    bool remove(const QVariant &primaryKey, OVError *error = nullptr);

    using Equalities = QList<QPair<QString, QVariant>>;
    // The records whose properties equal the given values (all of them when none is given), in
    // the order they were first stored. A property the schema does not have is an error.
    QList<QVariantMap> objects(const Equalities &equalities = {}, OVError *error = nullptr) const;

private:
    OVObjectDatabase(sqlite3 *db, OVObjectSchema schema);
    bool prepareSchema(const OVObjectDatabaseConfiguration &configuration, OVError *error);
    bool execute(const QString &sql, OVError *error, int code);
    OVError makeError(int code, const QString &what) const;

    sqlite3 *m_db = nullptr;
    OVObjectSchema m_schema;
    bool m_inWrite = false;
};
