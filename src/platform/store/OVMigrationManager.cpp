/*
 * Copies a store of an older model into a new file laid out for a newer one. migrateStore first
 * creates an empty destination store, then attaches the source to it and copies table by table
 * with INSERT ... SELECT in one transaction, so that SQLite moves the rows. Values that need
 * converting pass through the SQL function ov_transform, which calls back into the mapping and the
 * destination model. The source is only selected from, and a failed copy removes the destination.
 */
#include "platform/store/OVMigrationManager.h"

#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/store/OVSQLiteStatement_p.h"
#include "platform/store/OVStoreLayout_p.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>

namespace {
OVError migrationError(const QString &text)
{
    return OVError(OVError::appDomain(), 134110, QStringLiteral("The store can't be migrated."), text);
}

// Handed to SQLite as a bare pointer, so it and both objects it points to must outlive the
// connection's use of the function; migrateStore keeps it on its stack until after the close.
struct TransformContext
{
    const OVMappingModel *mapping = nullptr;
    const OVManagedObjectModel *destination = nullptr;
};

// ov_transform(entity, attribute, value): the mapping's transform of the value, in the
// attribute's stored form.
void transformFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *tc = static_cast<TransformContext *>(sqlite3_user_data(ctx));
    const QString entity = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    const QString attribute = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
    // SQL NULL leaves the variant invalid, and a transform is still called with it, so it can
    // supply a value for an empty column.
    QVariant value;
    switch (sqlite3_value_type(argv[2])) {
    case SQLITE_INTEGER: value = QVariant::fromValue<qint64>(sqlite3_value_int64(argv[2])); break;
    case SQLITE_FLOAT: value = sqlite3_value_double(argv[2]); break;
    case SQLITE_TEXT: value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2]))); break;
    default: break;
    }
    Q_UNUSED(argc);
    const OVMappingModel::Transform transform = tc->mapping->attributeTransform(entity, attribute);
    // The transform may be empty, because the function is also used for a mere change of type and
    // for rows of other entities in the same table. Such values are only normalised to the new
    // type below.
    if (transform)
        value = transform(value);
    if (const OVEntityDescription *e = tc->destination->entityNamed(entity))
        if (const OVAttributeDescription *a = e->attributeNamed(attribute))
            value = a->normalizedValue(value);
    value = OVSQLiteStatement::bindableValue(value);
    if (!value.isValid())
        sqlite3_result_null(ctx);
    else if (value.typeId() == QMetaType::QString) {
        const QByteArray utf8 = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the byte array
        // is gone when this block ends.
        sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    } else if (value.typeId() == QMetaType::Double)
        sqlite3_result_double(ctx, value.toDouble());
    else
        sqlite3_result_int64(ctx, value.toLongLong());
}
}

OVMigrationManager::OVMigrationManager(std::shared_ptr<OVManagedObjectModel> sourceModel, std::shared_ptr<OVManagedObjectModel> destinationModel)
    : m_source(std::move(sourceModel)), m_destination(std::move(destinationModel))
{
}

// The write-ahead log and shared memory files that SQLite keeps beside a database. They belong to
// one database file and must go with it, so that a new file at the same path doesn't meet an old
// log.
QStringList OVMigrationManager::companionFiles(const QString &storePath)
{
    return {storePath + QStringLiteral("-wal"), storePath + QStringLiteral("-shm")};
}

bool OVMigrationManager::removeStoreFiles(const QString &storePath, OVError *error)
{
    for (const QString &path : QStringList{storePath} + companionFiles(storePath)) {
        // A file that doesn't exist counts as removed. The first one that can't be deleted ends
        // the loop, with those before it already gone.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return OVError::fail(error, migrationError(QStringLiteral("%1 can't be removed.").arg(QFileInfo(path).fileName())));
    }
    return true;
}

bool OVMigrationManager::migrateStore(const QString &sourcePath, const QString &destinationPath, const OVMappingModel &mapping, OVError *error)
{
    if (!QFileInfo(sourcePath).isFile())
        return OVError::fail(error, migrationError(QStringLiteral("There is no store to migrate.")));
    // Whatever is at the destination path is deleted before anything is copied, so the two paths
    // must differ.
    if (!removeStoreFiles(destinationPath, error))
        return false;
    {
        // The destination starts as an empty store of the new model, without a log file.
        OVPersistentStoreCoordinator creator(m_destination);
        if (!creator.addSQLiteStore(destinationPath, OVPersistentStoreCoordinator::JournalMode::Delete, false, error))
            return false;
        creator.removeStore();
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(destinationPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        removeStoreFiles(destinationPath);
        return OVError::fail(error, migrationError(QStringLiteral("The new store can't be opened.")));
    }
    sqlite3_busy_timeout(db, 5000);
    OVPersistentStoreCoordinator::registerFunctions(db);
    TransformContext tc{&mapping, m_destination.get()};
    sqlite3_create_function_v2(db, "ov_transform", 3, SQLITE_UTF8, &tc, transformFunction, nullptr, nullptr, nullptr);
    QString failure;
    // Keeps the text of the first failure only, so a ROLLBACK or DETACH that fails afterwards
    // can't hide the real cause.
    auto exec = [&](const QString &sql, const QVariantList &binds = {}) {
        OVSQLiteStatement st(db, sql);
        if (!st.isValid() || !st.bindAll(binds) || !st.exec()) {
            if (failure.isEmpty())
                failure = st.errorText();
            return false;
        }
        return true;
    };
    // The order matters, as SQLite doesn't attach a database inside a transaction. If attaching
    // fails, BEGIN is skipped and so are the copies below.
    bool ok = exec(QStringLiteral("ATTACH DATABASE ?1 AS src"), {sourcePath}) && exec(QStringLiteral("BEGIN IMMEDIATE"));
    const OVStoreLayout sourceLayout(m_source.get());
    const OVStoreLayout destinationLayout(m_destination.get());
    for (const OVStoreLayout::Table &t : destinationLayout.tables()) {
        if (!ok)
            break;
        const OVStoreLayout::Table *old = sourceLayout.table(t.name);
        // A table that only the new model has stays empty.
        if (!old)
            continue;
        // Row keys are copied unchanged, so the rows of the join tables, copied as they are
        // further down, still point to the right objects.
        QStringList columns{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT")};
        QStringList select{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT")};
        for (const OVStoreLayout::Column &c : t.columns) {
            // Columns are matched by name. One that the old table lacks is left out of the INSERT
            // and gets what the new table gives by default.
            const int oi = old->columnIndex.value(c.name, -1);
            if (oi < 0)
                continue;
            const QString q = OVStoreLayout::quote(c.name);
            columns << q;
            // One table holds rows of several entities, so a transform for any of them sends the
            // whole column through the function, and the row's Z_ENT then picks the right one.
            // With a transform for Note.title alone, titles of a sibling's rows are only
            // normalised. The name stands in an SQL text literal here, hence the doubled single
            // quotes.
            if (c.isAttribute && (mapping.hasTransformsForAttribute(c.name) || old->columns[oi].attributeType != c.attributeType))
                select << QStringLiteral("ov_transform(Z_ENT, '%1', %2)").arg(QString(c.name).replace(QLatin1Char('\''), QLatin1String("''")), q);
            else
                select << q;
        }
        // Only the rows of entities the new model still has.
        QStringList params;
        QVariantList binds;
        for (const auto &e : m_destination->entities()) {
            if (e->tableName() != t.name)
                continue;
            binds << e->name();
            // Numbered after the append, so parameters start at 1: a table shared by two entities
            // gives "?1, ?2".
            params << QStringLiteral("?%1").arg(binds.size());
        }
        // The four texts go into one arg call, which replaces them in a single pass, so a percent
        // sign inside a name isn't taken for a placeholder.
        ok = exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM src.%1 WHERE Z_ENT IN (%4)")
                      .arg(OVStoreLayout::quote(t.name), columns.join(QLatin1String(", ")), select.join(QLatin1String(", ")), params.join(QLatin1String(", "))),
                  binds);
    }
    const QStringList oldJoins = sourceLayout.joinTables();
    for (const QString &j : destinationLayout.joinTables()) {
        // Links are copied only for join tables that both layouts have under the same name, with
        // their positions kept.
        if (ok && oldJoins.contains(j))
            ok = exec(QStringLiteral("INSERT INTO main.%1 (Z_SRC, Z_DST, Z_POS) SELECT Z_SRC, Z_DST, Z_POS FROM src.%1").arg(OVStoreLayout::quote(j)));
    }
    if (ok)
        ok = exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("ROLLBACK"));
    // Comes after COMMIT or ROLLBACK because SQLite can't detach inside a transaction. Its result
    // is ignored, as the outcome of the copy is already settled.
    exec(QStringLiteral("DETACH DATABASE src"));
    sqlite3_close(db);
    if (!ok) {
        // Done after the close, when this connection no longer holds the file, so a failure leaves
        // no half-filled store behind.
        removeStoreFiles(destinationPath);
        return OVError::fail(error, migrationError(failure));
    }
    return true;
}
