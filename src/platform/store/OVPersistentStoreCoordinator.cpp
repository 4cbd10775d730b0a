#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/foundation/OVFaultSwitch.h"

#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectID.h"
#include "platform/store/OVPredicateSQL_p.h"
#include "platform/store/OVSQLiteStatement_p.h"
#include "platform/store/OVStoreLayout_p.h"
#include "platform/store/OVStoreRow_p.h"
#include "platform/store/OVStringComparison.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QVarLengthArray>
#include <algorithm>
#include <sqlite3.h>

struct OVPersistentStoreCoordinator::FetchPlan
{
    OVPredicateSQL::Plan plan;
    QString text;
    // The same rows' keys and versions only.
    QString keysText;
    std::shared_ptr<OVSQLiteStatement> statement;
    // The last fetch of this shape found that reading the keys first did not pay (most rows were
    // not held by the caller): the next one reads whole rows at once, until a fetch of this shape
    // finds most of its rows held again. Fetches by a key are of that kind: one row, rarely held.
    bool wholeRowsFirst = false;
};

namespace {
OVError storeError(const QString &title, const QString &text, int code = 134030)
{
    return OVError(OVError::appDomain(), code, title, text);
}

// A failure because another connection holds the file is told apart from a damaged file.
OVError storeErrorFor(sqlite3 *db, const QString &title, const QString &text)
{
    const int primary = db ? (sqlite3_extended_errcode(db) & 0xff) : SQLITE_OK;
    const bool busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    return storeError(title, text, busy ? OVPersistentStoreCoordinator::StoreBusyErrorCode : 134030);
}

QString dbMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database");
}

QVariant sqliteValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return QString(reinterpret_cast<const QChar *>(sqlite3_value_text16(v)), sqlite3_value_bytes16(v) / 2);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default: return {};
    }
}

void compareFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 4) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto op = static_cast<OVPredicate::Operator>(sqlite3_value_int(argv[0]));
    const int options = sqlite3_value_int(argv[1]);
    const bool hit = OVPredicate::compareValues(sqliteValue(argv[2]), op, sqliteValue(argv[3]), options);
    sqlite3_result_int(ctx, hit ? 1 : 0);
}

// Converts a stored value to another attribute type during migration. Text read as a number
// takes its leading whole number (0 when it has none).
void convertFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QVariant value = sqliteValue(argv[0]);
    const QString typeName = sqliteValue(argv[1]).toString();
    OVAttributeDescription::Type type;
    if (!OVAttributeDescription::typeFromName(typeName, &type)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    QVariant out = OVAttributeDescription::normalizedValue(type, value);
    const bool numeric = type == OVAttributeDescription::Type::Integer64 || type == OVAttributeDescription::Type::Number
                         || type == OVAttributeDescription::Type::Boolean;
    if (numeric && value.typeId() == QMetaType::QString && !out.isValid()) {
        const QString s = value.toString().trimmed();
        int i = 0;
        if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            ++i;
        const int digitsStart = i;
        while (i < s.size() && s[i].isDigit())
            ++i;
        out = QVariant::fromValue<qint64>(i > digitsStart ? s.left(i).toLongLong() : 0);
        if (type == OVAttributeDescription::Type::Boolean)
            out = QVariant::fromValue<qint64>(out.toLongLong() != 0);
    }
    const QVariant b = OVSQLiteStatement::bindableValue(out);
    if (!b.isValid())
        sqlite3_result_null(ctx);
    else if (b.typeId() == QMetaType::QString) {
        const QString s = b.toString();
        sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    } else if (b.typeId() == QMetaType::Double)
        sqlite3_result_double(ctx, b.toDouble());
    else
        sqlite3_result_int64(ctx, b.toLongLong());
}

int collate(void *arg, int la, const void *a, int lb, const void *b)
{
    const QString x = QString::fromUtf8(static_cast<const char *>(a), la);
    const QString y = QString::fromUtf8(static_cast<const char *>(b), lb);
    const int c = OVStringComparison::compare(x, y, arg ? OVStringComparison::CaseInsensitive : 0);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// One attribute's value out of a row, in the form the attribute keeps (what normalizedValue
// makes of the column). Most columns of a row are empty, and most others are stored in the
// attribute's own form already: those are taken as they are. The slot may hold the value of an
// earlier row.
void readAttribute(OVSQLiteStatement *st, int column, const OVAttributeDescription &attribute, QVariant *slot)
{
    using Type = OVAttributeDescription::Type;
    switch (st->columnType(column)) {
    case SQLITE_NULL:
        if (slot->isValid())
            *slot = QVariant();
        return;
    case SQLITE_TEXT:
        if (attribute.type() == Type::String || attribute.type() == Type::Decimal) {
            // The file keeps text as UTF-8.
            const char *text = st->columnText(column);
            if (text)
                *slot = QString::fromUtf8(text, st->columnBytes(column));
            else if (slot->isValid())
                *slot = QVariant();
            return;
        }
        break;
    case SQLITE_INTEGER:
        if (attribute.type() == Type::Integer64) {
            *slot = QVariant::fromValue<qint64>(st->columnInt64(column));
            return;
        }
        break;
    default:
        break;
    }
    *slot = attribute.normalizedValue(st->column(column));
}

// The row's attribute values packed straight from their columns (from column on, in the order
// of the attributes), as readAttribute and an object's packing would make them; false, with the
// row's packed values dropped, at the first value that takes the reading as a value.
bool readPackedAttributes(OVSQLiteStatement *st, int column, const std::vector<OVAttributeDescription> &attrs, OVStoreRow *row)
{
    using Type = OVAttributeDescription::Type;
    OVStoreRowPacking::begin(row, qsizetype(attrs.size()));
    for (size_t i = 0; i < attrs.size(); ++i, ++column) {
        const qsizetype index = qsizetype(i);
        const Type type = attrs[i].type();
        bool packed = true;
        switch (st->columnType(column)) {
        case SQLITE_NULL:
            break;
        case SQLITE_TEXT:
            packed = (type == Type::String || type == Type::Decimal) && OVStoreRowPacking::text(row, index, st->columnText(column), st->columnBytes(column));
            break;
        case SQLITE_INTEGER:
            // Whole numbers read as themselves, as a flag (not zero) or as a double.
            if (type == Type::Integer64 || type == Type::Number)
                OVStoreRowPacking::integer(row, index, st->columnInt64(column));
            else if (type == Type::Boolean)
                OVStoreRowPacking::boolean(row, index, st->columnInt64(column) != 0);
            else if (type == Type::Double)
                OVStoreRowPacking::real(row, index, double(st->columnInt64(column)));
            else
                packed = false;
            break;
        case SQLITE_FLOAT:
            if (type == Type::Double || type == Type::Number)
                OVStoreRowPacking::real(row, index, st->columnDouble(column));
            else
                packed = false;
            break;
        default:
            packed = false;
        }
        if (!packed) {
            row->packedAttributes.resize(0);
            return false;
        }
    }
    return true;
}

QVariantMap readMetadata(sqlite3 *db, OVError *error)
{
    QVariantMap meta;
    OVSQLiteStatement check(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'Z_METADATA'"));
    if (!check.isValid()) {
        OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), check.errorText()));
        return meta;
    }
    const int rc = check.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), check.errorText()));
        return meta;
    }
    OVSQLiteStatement st(db, QStringLiteral("SELECT Z_KEY, Z_VALUE FROM Z_METADATA"));
    while (st.step() == SQLITE_ROW)
        meta.insert(st.column(0).toString(), st.column(1));
    return meta;
}
}

void OVPersistentStoreCoordinator::registerFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "ov_cmp", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, compareFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ov_convert", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, convertFunction, nullptr, nullptr, nullptr);
    static int caseInsensitive = 1;
    sqlite3_create_collation_v2(db, "OVTEXT", SQLITE_UTF8, nullptr, collate, nullptr);
    sqlite3_create_collation_v2(db, "OVTEXTCI", SQLITE_UTF8, &caseInsensitive, collate, nullptr);
}

OVPersistentStoreCoordinator::OVPersistentStoreCoordinator(std::shared_ptr<OVManagedObjectModel> model)
    : m_model(std::move(model))
{
    if (m_model && !m_model->isFinalized())
        m_model->finalize();
    m_layout = std::make_unique<OVStoreLayout>(m_model.get());
}

OVPersistentStoreCoordinator::~OVPersistentStoreCoordinator()
{
    removeStore();
}

bool OVPersistentStoreCoordinator::execute(const QString &sql, OVError *error)
{
    if (sql == QLatin1String("COMMIT") && OVFaultSwitch::fails(OVFaultSwitch::Step::Commit))
        return OVError::fail(error, storeError(QStringLiteral("The store file can't be written."),
                                               QString::fromLatin1(OVFaultSwitch::describe(OVFaultSwitch::Step::Commit))));
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : dbMessage(m_db);
        sqlite3_free(message);
        return OVError::fail(error, storeError(QStringLiteral("The store file can't be written."), text));
    }
    return true;
}

QVariantMap OVPersistentStoreCoordinator::metadataForStoreAtPath(const QString &path, OVError *error)
{
    if (!QFileInfo(path).isFile())
        return {};
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        OVError::fail(error, storeError(QStringLiteral("The store file can't be opened."), dbMessage(db)));
        sqlite3_close(db);
        return {};
    }
    sqlite3_busy_timeout(db, 5000);
    const QVariantMap meta = readMetadata(db, error);
    sqlite3_close(db);
    return meta;
}

bool OVPersistentStoreCoordinator::isWholeDatabaseFile(const QString &path, OVError *error)
{
    // The header's layout is SQLite's file format: the name at 0, the page size at 16 (1 for
    // 65536), the change counter at 24, the page count at 28, valid when the number at 92 matches
    // the change counter. Big-endian.
    constexpr qsizetype kHeaderSize = 100;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return OVError::fail(error, storeError(QStringLiteral("The store file can't be opened."), file.errorString()));
    const QByteArray header = file.read(kHeaderSize);
    const auto number = [&header](int offset, int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | quint8(header.at(offset + i));
        return value;
    };
    if (header.size() < kHeaderSize || !header.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return OVError::fail(error, storeError(QStringLiteral("The file is not a store of this app."), QStringLiteral("%1 is no database").arg(path), 134031));
    const qint64 pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    const qint64 pageCount = number(28, 4);
    const bool sizeValid = pageSize >= 512 && (pageSize & (pageSize - 1)) == 0 && pageCount > 0 && number(24, 4) == number(92, 4);
    if (!sizeValid || pageSize * pageCount != file.size())
        return OVError::fail(error, storeError(QStringLiteral("The store file is damaged."),
                                               QStringLiteral("%1 bytes for %2 pages of %3").arg(file.size()).arg(pageCount).arg(pageSize)));
    return true;
}

bool OVPersistentStoreCoordinator::checkPages(OVError *error)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_db)
        return OVError::fail(error, storeError(QStringLiteral("The store is not open."), QString()));
    OVSQLiteStatement check(m_db, QStringLiteral("PRAGMA quick_check(1)"));
    if (check.step() != SQLITE_ROW)
        return OVError::fail(error, storeError(QStringLiteral("The store file is damaged."), check.errorText()));
    if (const QString verdict = check.column(0).toString(); verdict != QLatin1String("ok"))
        return OVError::fail(error, storeError(QStringLiteral("The store file is damaged."), verdict));
    return true;
}

bool OVPersistentStoreCoordinator::isModelCompatibleWithMetadata(const OVManagedObjectModel &model, const QVariantMap &metadata)
{
    return !metadata.isEmpty() && metadata.value(QStringLiteral("versionHash")).toByteArray() == model.versionHash();
}

void OVPersistentStoreCoordinator::loadSQLite()
{
    sqlite3_initialize();
}

bool OVPersistentStoreCoordinator::addSQLiteStore(const QString &path, JournalMode journalMode, bool migrateAutomatically, OVError *error)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_db)
        return OVError::fail(error, storeError(QStringLiteral("The store is already open."), m_path));
    const bool existed = QFileInfo(path).isFile();
    // The connection is used only under the coordinator's lock, which every context attached to
    // it takes: SQLite's own lock on each call would only be taken again.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const OVError e = storeErrorFor(m_db, QStringLiteral("The store file can't be opened."), dbMessage(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        return OVError::fail(error, e);
    }
    sqlite3_busy_timeout(m_db, 5000);
    registerFunctions(m_db);
    auto fail = [&](const OVError &e) {
        const bool busy = e.code() == 134030 && storeErrorFor(m_db, e.title(), e.text()).code() == StoreBusyErrorCode;
        sqlite3_close(m_db);
        m_db = nullptr;
        return OVError::fail(error, busy ? OVError(e.domain(), StoreBusyErrorCode, e.title(), e.text()) : e);
    };
    OVError readError;
    const QVariantMap meta = readMetadata(m_db, &readError);
    if (!readError.title().isEmpty())
        return fail(readError);
    // Refused before anything is written, not even the journal mode: the caller may take a copy
    // of the file as it is before it migrates it.
    if (!meta.isEmpty() && !migrateAutomatically && !isModelCompatibleWithMetadata(*m_model, meta))
        return fail(storeError(QStringLiteral("The store was written by another version of the app."),
                               meta.value(QStringLiteral("versionIdentifier")).toString(), 134100));
    {
        OVSQLiteStatement mode(m_db, journalMode == JournalMode::WAL ? QStringLiteral("PRAGMA journal_mode=WAL")
                                                                   : QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (mode.step() != SQLITE_ROW)
            return fail(storeError(QStringLiteral("The store file can't be opened."), mode.errorText()));
    }
    OVError e;
    if (meta.isEmpty()) {
        if (existed) {
            OVSQLiteStatement tables(m_db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"));
            if (tables.step() != SQLITE_ROW)
                return fail(storeError(QStringLiteral("The store file can't be read."), tables.errorText()));
            if (tables.columnInt64(0) > 0)
                return fail(storeError(QStringLiteral("The file is not a store of this app."), path, 134031));
        }
        if (!createSchema(&e))
            return fail(e);
    } else if (!isModelCompatibleWithMetadata(*m_model, meta)) {
        if (!migrateSchema(meta, &e))
            return fail(e);
    }
    if (!addVersionColumns(&e) || !addMissingIndexes(&e))
        return fail(e);
    execute(QStringLiteral("PRAGMA synchronous=NORMAL"), nullptr);
    // Room for the pages of a large library (SQLite's default is 2 MB): a search reads the rows of
    // its first screenful right after a save of thousands of rows went through the cache.
    execute(QStringLiteral("PRAGMA cache_size=-16384"), nullptr);
    m_path = path;
    m_nextPk.clear();
    // Every table's highest key in one statement, a column each.
    QStringList highest;
    for (const OVStoreLayout::Table &t : m_layout->tables())
        highest << QStringLiteral("(SELECT MAX(Z_PK) FROM %1)").arg(OVStoreLayout::quote(t.name));
    if (highest.isEmpty())
        return true;
    OVSQLiteStatement st(m_db, QStringLiteral("SELECT ") + highest.join(QLatin1String(", ")));
    if (st.step() != SQLITE_ROW)
        return fail(storeError(QStringLiteral("The store file can't be read."), st.errorText()));
    int column = 0;
    for (const OVStoreLayout::Table &t : m_layout->tables())
        m_nextPk.insert(t.name, st.columnInt64(column++) + 1);
    return true;
}

bool OVPersistentStoreCoordinator::addVersionColumns(OVError *error)
{
    // Files written before rows had versions: every row starts at 1. Which tables have the column
    // is asked of the schema SQLite has read (a table's name matches in any case), not of a query
    // over every table's columns.
    QStringList missing;
    for (const OVStoreLayout::Table &t : m_layout->tables()) {
        const QByteArray table = t.name.toUtf8();
        if (sqlite3_table_column_metadata(m_db, "main", table.constData(), "Z_OPT", nullptr, nullptr, nullptr, nullptr, nullptr) != SQLITE_OK)
            missing << t.name;
    }
    if (missing.isEmpty())
        return true;
    if (!execute(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    for (const QString &table : std::as_const(missing)) {
        if (!execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(OVStoreLayout::quote(table), OVStoreLayout::versionColumnDefinition()), error)) {
            execute(QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
    }
    if (!execute(QStringLiteral("COMMIT"), error)) {
        execute(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    return true;
}

bool OVPersistentStoreCoordinator::addMissingIndexes(OVError *error)
{
    // Files written before the model indexed a column get the index when they are opened; an index
    // changes no stored value, so the file keeps its model version.
    QSet<QString> existing;
    {
        OVSQLiteStatement list(m_db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
        int rc = SQLITE_ROW;
        while ((rc = list.step()) == SQLITE_ROW)
            existing.insert(list.column(0).toString().toCaseFolded());
        if (rc != SQLITE_DONE)
            return OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), list.errorText()));
    }
    QStringList missing;
    for (const OVStoreLayout::Index &index : m_layout->indexes())
        if (!existing.contains(index.name.toCaseFolded()))
            missing << index.createStatement;
    if (missing.isEmpty())
        return true;
    if (!execute(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    for (const QString &sql : std::as_const(missing)) {
        if (!execute(sql, error)) {
            execute(QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
    }
    if (!execute(QStringLiteral("COMMIT"), error)) {
        execute(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    return true;
}

bool OVPersistentStoreCoordinator::removeStore(OVError *error)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_fetchPlans.clear();
    m_statements.clear();
    if (!m_db)
        return true;
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    const int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK) {
        // A statement still open: close when it goes, and say so.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return OVError::fail(error, storeError(QStringLiteral("The store file could not be closed cleanly."), QString::number(rc)));
    }
    m_db = nullptr;
    return true;
}

bool OVPersistentStoreCoordinator::checkpoint(OVError *error)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_db)
        return true;
    if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        return OVError::fail(error, storeError(QStringLiteral("The store's log could not be written into the file."), dbMessage(m_db)));
    return true;
}

bool OVPersistentStoreCoordinator::compact(OVError *error)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_db)
        return true;
    return checkpoint(error) && execute(QStringLiteral("VACUUM"), error) && checkpoint(error);
}

bool OVPersistentStoreCoordinator::writeMetadata(OVError *error)
{
    if (!execute(QStringLiteral("CREATE TABLE IF NOT EXISTS Z_METADATA (Z_KEY TEXT PRIMARY KEY, Z_VALUE)"), error))
        return false;
    const QList<QPair<QString, QVariant>> entries{
        {QStringLiteral("versionIdentifier"), m_model->versionIdentifier()},
        {QStringLiteral("versionHash"), QString::fromLatin1(m_model->versionHash())},
        {QStringLiteral("model"), QString::fromUtf8(m_model->toJson())}};
    OVSQLiteStatement st(m_db, QStringLiteral("INSERT OR REPLACE INTO Z_METADATA (Z_KEY, Z_VALUE) VALUES (?1, ?2)"));
    for (const auto &entry : entries) {
        st.reset();
        st.bind(1, entry.first);
        st.bind(2, entry.second);
        if (!st.exec())
            return OVError::fail(error, storeError(QStringLiteral("The store file can't be written."), st.errorText()));
    }
    return true;
}

bool OVPersistentStoreCoordinator::createSchema(OVError *error)
{
    if (!execute(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    for (const QString &sql : m_layout->createStatements()) {
        if (!execute(sql, error)) {
            execute(QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
    }
    if (!writeMetadata(error) || !execute(QStringLiteral("COMMIT"), error)) {
        execute(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    return true;
}

bool OVPersistentStoreCoordinator::migrateSchema(const QVariantMap &metadata, OVError *error)
{
    OVError modelError;
    const auto oldModel = OVManagedObjectModel::fromJson(metadata.value(QStringLiteral("model")).toString().toUtf8(), &modelError);
    if (!oldModel) {
        OVError e = storeError(QStringLiteral("The store can't be migrated."), QStringLiteral("Its model is not readable."), 134110);
        e.setUnderlyingError(modelError);
        return OVError::fail(error, e);
    }
    if (!execute(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    auto rollback = [&]() {
        execute(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    };
    for (const OVStoreLayout::Table &t : m_layout->tables()) {
        QSet<QString> existing;
        OVSQLiteStatement info(m_db, QStringLiteral("PRAGMA table_info(%1)").arg(OVStoreLayout::quote(t.name)));
        while (info.step() == SQLITE_ROW)
            existing.insert(info.column(1).toString());
        if (existing.isEmpty())
            continue; // created below
        for (const OVStoreLayout::Column &c : t.columns) {
            if (!existing.contains(c.name)
                && !execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(OVStoreLayout::quote(t.name), OVStoreLayout::quote(c.name), c.sqlType), error))
                return rollback();
        }
    }
    for (const QString &sql : m_layout->createStatements())
        if (!execute(sql, error))
            return rollback();
    // Attribute types that changed are converted; attributes new to an existing entity take
    // their default value.
    for (const auto &e : m_model->entities()) {
        const OVEntityDescription *old = oldModel->entityNamed(e->name());
        if (!old)
            continue;
        for (const auto &a : e->ownAttributes()) {
            const OVAttributeDescription *oa = old->attributeNamed(a.name());
            const QString table = OVStoreLayout::quote(e->tableName());
            const QString col = OVStoreLayout::quote(a.name());
            if (oa && oa->type() != a.type()) {
                OVSQLiteStatement st(m_db, QStringLiteral("UPDATE %1 SET %2 = ov_convert(%2, ?1) WHERE Z_ENT = ?2").arg(table, col));
                st.bind(1, OVAttributeDescription::typeName(a.type()));
                st.bind(2, e->name());
                if (!st.exec())
                    return rollback() || OVError::fail(error, storeError(QStringLiteral("The store can't be migrated."), st.errorText(), 134110));
            } else if (!oa && a.defaultValue().isValid()) {
                QStringList params;
                QVariantList values{a.defaultValue()};
                for (const QString &n : e->entityNamesIncludingSubentities()) {
                    values << n;
                    params << QStringLiteral("?%1").arg(values.size());
                }
                OVSQLiteStatement st(m_db, QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %2 IS NULL AND Z_ENT IN (%3)")
                                               .arg(table, col, params.join(QLatin1String(", "))));
                if (!st.bindAll(values) || !st.exec())
                    return rollback() || OVError::fail(error, storeError(QStringLiteral("The store can't be migrated."), st.errorText(), 134110));
            }
        }
    }
    if (!writeMetadata(error) || !execute(QStringLiteral("COMMIT"), error))
        return rollback();
    return true;
}

QString OVPersistentStoreCoordinator::selectColumns(const QString &table, const QString &alias) const
{
    const OVStoreLayout::Table *t = m_layout->table(table);
    QStringList cols{alias + QStringLiteral(".Z_PK"), alias + QStringLiteral(".Z_ENT"), alias + QStringLiteral(".Z_OPT")};
    for (const OVStoreLayout::Column &c : t->columns)
        cols << alias + QLatin1Char('.') + OVStoreLayout::quote(c.name);
    return cols.join(QLatin1String(", "));
}

const QString &OVPersistentStoreCoordinator::entityColumns(const OVEntityDescription *entity)
{
    QString &cols = m_entityColumns[entity];
    if (cols.isEmpty()) {
        QStringList names{QStringLiteral("t0.Z_PK"), QStringLiteral("t0.Z_ENT"), QStringLiteral("t0.Z_OPT")};
        for (const auto &a : entity->attributes())
            names << QStringLiteral("t0.") + OVStoreLayout::quote(a.name());
        for (const OVRelationshipDescription *r : entity->relationships())
            if (!r->isToMany())
                names << QStringLiteral("t0.") + OVStoreLayout::quote(r->name());
        cols = names.join(QLatin1String(", "));
    }
    return cols;
}

bool OVPersistentStoreCoordinator::readRow(void *statement, OVStoreRow *row, int firstColumn, const OVEntityDescription *onlyEntity, bool packed)
{
    auto *st = static_cast<OVSQLiteStatement *>(statement);
    row->packedAttributes.resize(0);
    if (onlyEntity) {
        // Only the entity's own columns, in its order: attributes, then to-one relationships.
        row->pk = st->columnInt64(firstColumn);
        row->entity = const_cast<OVEntityDescription *>(onlyEntity);
        row->version = st->columnInt64(firstColumn + 2);
        const auto &attrs = onlyEntity->attributes();
        const int n = int(attrs.size());
        if (packed && readPackedAttributes(st, firstColumn + 3, attrs, row)) {
            row->attributes.resize(0);
        } else {
            row->attributes.resize(n);
            for (int i = 0; i < n; ++i)
                readAttribute(st, firstColumn + 3 + i, attrs[size_t(i)], &row->attributes[i]);
        }
        const auto &rels = onlyEntity->relationships();
        row->toOne.fill(0, qsizetype(rels.size()));
        int c = firstColumn + 3 + n;
        for (size_t i = 0; i < rels.size(); ++i)
            if (!rels[i]->isToMany())
                row->toOne[qsizetype(i)] = st->columnInt64(c++);
        return true;
    }
    row->pk = st->columnInt64(firstColumn);
    row->entity = m_model->entityNamed(st->column(firstColumn + 1).toString());
    if (!row->entity)
        return false;
    row->version = st->columnInt64(firstColumn + 2);
    const OVStoreLayout::EntityColumns &cols = m_layout->columnsOf(row->entity);
    const auto &attrs = row->entity->attributes();
    row->attributes.resize(qsizetype(attrs.size()));
    for (size_t i = 0; i < attrs.size(); ++i) {
        const int c = cols.attributeColumn[qsizetype(i)];
        if (c < 0)
            row->attributes[qsizetype(i)] = QVariant();
        else
            readAttribute(st, firstColumn + 3 + c, attrs[i], &row->attributes[qsizetype(i)]);
    }
    const auto &rels = row->entity->relationships();
    row->toOne.fill(0, qsizetype(rels.size()));
    for (size_t i = 0; i < rels.size(); ++i) {
        const int c = cols.relationColumn[qsizetype(i)];
        if (c >= 0)
            row->toOne[qsizetype(i)] = st->columnInt64(firstColumn + 3 + c);
    }
    return true;
}

qint64 OVPersistentStoreCoordinator::nextPrimaryKey(const OVEntityDescription *entity)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    qint64 &next = m_nextPk[entity->tableName()];
    if (next < 1)
        next = 1;
    return next++;
}

bool OVPersistentStoreCoordinator::loadRow(const OVEntityDescription *entity, qint64 pk, OVStoreRow *row, OVError *error)
{
    if (!m_db)
        return OVError::fail(error, storeError(QStringLiteral("There is no store."), QString(), 134032));
    QString &sql = m_loadRowSql[entity];
    if (sql.isEmpty())
        sql = QStringLiteral("SELECT %1 FROM %2 t0 WHERE t0.Z_PK = ?1")
                  .arg(selectColumns(entity->tableName(), QStringLiteral("t0")), OVStoreLayout::quote(entity->tableName()));
    OVSQLiteStatement &st = cachedStatement(sql);
    st.bind(1, QVariant::fromValue<qint64>(pk));
    const int rc = st.step();
    // Reset at once: a statement left open would keep this connection on an old snapshot.
    if (rc == SQLITE_ROW) {
        const bool ok = readRow(&st, row, 0);
        st.reset();
        return ok;
    }
    const QString text = st.errorText();
    st.reset();
    if (rc != SQLITE_DONE)
        return OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), text));
    return OVError::fail(error, storeError(QStringLiteral("The object is no longer in the store."), QString::number(pk), 133000));
}

bool OVPersistentStoreCoordinator::fetchRows(const OVFetchRequest &request, bool applyWindow, const std::function<void(OVStoreRow &)> &sink, OVError *error,
                                             const KnownRowValues &valuesKnown)
{
    const OVEntityDescription *entity = m_model->entityNamed(request.entityName());
    if (!entity)
        return OVError::fail(error, storeError(QStringLiteral("The fetch names an unknown entity."), request.entityName(), 134001));
    if (!m_db)
        return OVError::fail(error, storeError(QStringLiteral("There is no store."), QString(), 134032));
    // When every row is of the entity itself, only its own columns are read (a table of a
    // hierarchy holds the columns of all its entities).
    const bool onlyEntity = entity->subentities().empty() || !request.includesSubentities();
    const bool windowed = applyWindow && (request.fetchLimit() > 0 || request.fetchOffset() > 0);
    // A fetch of a shape translated before takes that translation, with its own values.
    // The shape is written into the room the thread's last fetch left (a fetch inside this one's
    // rows makes its own), so that working it out makes no text of its own.
    thread_local QString t_shape;
    QString shape = std::move(t_shape);
    const auto keepShape = qScopeGuard([&shape] {
        if (shape.isDetached()) {
            shape.truncate(0);
            t_shape = std::move(shape);
        }
    });
    shape.reserve(96);
    char16_t entityDigits[2 * sizeof(quintptr)];
    qsizetype digits = 0;
    for (quintptr e = quintptr(entity); e; e >>= 4)
        entityDigits[digits++] = char16_t(u"0123456789abcdef"[e & 0xf]);
    std::reverse(entityDigits, entityDigits + digits);
    shape += QStringView(entityDigits, digits);
    shape += request.includesSubentities() ? QLatin1Char('S') : QLatin1Char('s');
    // The window is written into the text (a number bound at each run costs more than the text
    // it saves), so it is part of the shape.
    const qint64 limit = request.fetchLimit() > 0 ? request.fetchLimit() : -1;
    const qint64 offset = request.fetchOffset();
    if (windowed) {
        const auto appendNumber = [&shape](qint64 n) {
            char16_t number[24];
            qsizetype at = 24;
            quint64 rest = n < 0 ? 0 - quint64(n) : quint64(n);
            do {
                number[--at] = char16_t(u'0' + rest % 10);
                rest /= 10;
            } while (rest);
            if (n < 0)
                number[--at] = u'-';
            shape += QStringView(number + at, 24 - at);
        };
        shape += QLatin1Char('W');
        appendNumber(limit);
        shape += QLatin1Char(',');
        appendNumber(offset);
    } else {
        shape += QLatin1Char('w');
    }
    QVariantList constants;
    constants.reserve(4);
    const bool shaped = OVPredicateSQL::shapeOf(request.predicate(), request.sortDescriptors(), &shape, &constants);
    QVariantList binds;
    QString text;
    QString keysText;
    std::shared_ptr<OVSQLiteStatement> statement;
    std::shared_ptr<FetchPlan> newPlan;
    const auto known = shaped ? m_fetchPlans.constFind(shape) : m_fetchPlans.constEnd();
    if (known != m_fetchPlans.constEnd() && known.value()->plan.holdsFor(constants)) {
        const FetchPlan &plan = *known.value();
        binds = plan.plan.bindsTheConstants(constants) ? constants : plan.plan.bindsFor(constants);
        text = plan.text;
        keysText = plan.keysText;
        if (plan.statement && !plan.statement->isBusy()) {
            statement = plan.statement;
            // Each of its values is bound anew below.
            statement->resetKeepingValues();
        }
    } else {
        OVPredicateSQL sql(*m_layout, entity, request.includesSubentities());
        if (!sql.setPredicate(request.predicate(), error) || !sql.setSort(request.sortDescriptors(), error))
            return false;
        binds = sql.binds();
        QString rest = sql.fromWhereOrder();
        if (windowed)
            rest += QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(offset);
        text = QStringLiteral("SELECT %1%2").arg(onlyEntity ? entityColumns(entity) : selectColumns(entity->tableName(), OVPredicateSQL::rowAlias()), rest);
        const QString alias = OVPredicateSQL::rowAlias();
        keysText = QStringLiteral("SELECT %1.Z_PK, %1.Z_ENT, %1.Z_OPT%2").arg(alias, rest);
        if (shaped && sql.isReusable()) {
            newPlan = std::make_shared<FetchPlan>();
            newPlan->plan = sql.plan();
            newPlan->text = text;
            newPlan->keysText = keysText;
        }
    }
    // The values stay as they are until a statement is reset: bound without copies. A null text
    // is bound as an empty one, as a condition's values always were.
    auto bindTo = [&binds](OVSQLiteStatement &st) {
        bool bound = st.isValid();
        for (qsizetype i = 0; bound && i < binds.size(); ++i) {
            const QVariant &value = binds[i];
            const bool nullText = value.typeId() == QMetaType::QString && static_cast<const QString *>(value.constData())->isNull();
            bound = nullText ? st.bind(int(i + 1), value) : st.bindKept(int(i + 1), value);
        }
        return bound;
    };
    // A new translation is kept once it ran; its statement of whole rows once that was made.
    auto keepPlan = [&](const std::shared_ptr<OVSQLiteStatement> &rows) {
        if (!newPlan)
            return;
        constexpr qsizetype kMaxFetchPlans = 256;
        if (m_fetchPlans.size() >= kMaxFetchPlans)
            m_fetchPlans.clear();
        newPlan->statement = rows;
        m_fetchPlans.insert(shape, newPlan);
        newPlan.reset();
    };
    // The plan that this fetch's shape keeps (the one known, or the new one once it ran).
    // Held here: a fetch made while this one hands on its rows may clear the plans.
    const std::shared_ptr<FetchPlan> shapePlan = newPlan ? newPlan : (known != m_fetchPlans.constEnd() ? known.value() : nullptr);
    if (valuesKnown && !(shapePlan && shapePlan->wholeRowsFirst)) {
        bool done = false;
        if (!fetchKnownRows(keysText, bindTo, onlyEntity ? entity : nullptr, sink, valuesKnown, &done, error))
            return false;
        if (done) {
            keepPlan(nullptr);
            return true;
        }
        if (shapePlan)
            shapePlan->wholeRowsFirst = true;
    }
    if (!statement)
        statement = fetchStatement(text);
    if (statement->isValid()) {
        keepPlan(statement);
        if (known != m_fetchPlans.constEnd() && !known.value()->statement)
            known.value()->statement = statement;
    }
    OVSQLiteStatement &st = *statement;
    // Reset when done, also on a failure: a statement left open would keep this connection on an
    // old snapshot. Its values stay bound: whoever takes it next binds every value anew (a fetch of
    // this shape) or unbinds them first (any other).
    const auto finished = qScopeGuard([&st] { st.resetKeepingValues(); });
    if (!bindTo(st))
        return OVError::fail(error, storeError(QStringLiteral("The fetch can't be run."), st.errorText(), 134001));
    int rc;
    // The row's value slots are made once per thread and kept for the next fetch (emptied, so
    // that no value outlives its fetch); a fetch inside this one's rows makes its own.
    thread_local std::unique_ptr<OVStoreRow> t_spareRow;
    std::unique_ptr<OVStoreRow> rowHolder = t_spareRow ? std::move(t_spareRow) : std::make_unique<OVStoreRow>();
    const auto keepRow = qScopeGuard([&rowHolder] {
        // Its slots stay for the next fetch, emptied of their values.
        for (QVariant &value : rowHolder->attributes) {
            if (value.isValid())
                value = QVariant();
        }
        rowHolder->toOne.clear();
        rowHolder->held = nullptr;
        if (!t_spareRow)
            t_spareRow = std::move(rowHolder);
    });
    OVStoreRow &row = *rowHolder;
    qsizetype rows = 0, held = 0;
    while ((rc = st.step()) == SQLITE_ROW) {
        ++rows;
        if (valuesKnown) {
            // The values of a row the caller holds at this version are those it holds: they are
            // not read again.
            const OVEntityDescription *rowEntity = onlyEntity ? entity : m_model->entityNamed(st.column(1).toString());
            const qint64 pk = st.columnInt64(0);
            const qint64 version = st.columnInt64(2);
            if (rowEntity && valuesKnown(rowEntity, pk, version)) {
                ++held;
                row.entity = const_cast<OVEntityDescription *>(rowEntity);
                row.pk = pk;
                row.version = version;
                row.attributes.clear();
                row.packedAttributes.resize(0);
                row.toOne.clear();
                sink(row);
                continue;
            }
        }
        if (readRow(&st, &row, 0, onlyEntity ? entity : nullptr, true))
            sink(row);
        // The statement's limit is reached: it has no row after this one.
        if (windowed && request.fetchLimit() > 0 && rows == request.fetchLimit()) {
            rc = SQLITE_DONE;
            break;
        }
    }
    if (rc != SQLITE_DONE)
        return OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), st.errorText()));
    // As many rows as a probe of the keys reads, most of them held: the keys first pay again.
    constexpr qsizetype kRowsToProbeAgain = 32;
    if (shapePlan && valuesKnown && rows >= kRowsToProbeAgain && held * 2 >= rows)
        shapePlan->wholeRowsFirst = false;
    return true;
}

bool OVPersistentStoreCoordinator::fetchKnownRows(const QString &keysText, const std::function<bool(OVSQLiteStatement &)> &bind,
                                                  const OVEntityDescription *onlyEntity, const std::function<void(OVStoreRow &)> &sink,
                                                  const KnownRowValues &valuesKnown, bool *done, OVError *error)
{
    // The rows' keys and versions are read first: most rows of a fetch are often held by the
    // caller already, and their other columns are then never decoded. The values of the rows it
    // does not hold are read one by one while the keys are still being read, so that they come
    // from the same state of the file. The first rows tell whether that pays: when most of them
    // are not held, the whole rows are read in one go instead (nothing was handed on yet).
    *done = false;
    const std::shared_ptr<OVSQLiteStatement> statement = fetchStatement(keysText);
    OVSQLiteStatement &keys = *statement;
    const auto finished = qScopeGuard([&keys] { keys.reset(); });
    if (!bind(keys))
        return OVError::fail(error, storeError(QStringLiteral("The fetch can't be run."), keys.errorText(), 134001));
    struct Key
    {
        const OVEntityDescription *entity;
        qint64 pk;
        qint64 version;
        bool known;
    };
    constexpr qsizetype kProbeRows = 32;
    QVarLengthArray<Key, kProbeRows> probe;
    qsizetype unknown = 0;
    auto readKey = [&](Key *key) {
        key->entity = onlyEntity ? onlyEntity : m_model->entityNamed(keys.column(1).toString());
        key->pk = keys.columnInt64(0);
        key->version = keys.columnInt64(2);
        key->known = key->entity && valuesKnown(key->entity, key->pk, key->version);
    };
    int rc = SQLITE_ROW;
    while (probe.size() < kProbeRows && (rc = keys.step()) == SQLITE_ROW) {
        Key key;
        readKey(&key);
        if (!key.known)
            ++unknown;
        probe.append(key);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), keys.errorText()));
    // Rows read one by one need the keys' read still open (rc is SQLITE_ROW): once the keys are
    // done, another connection may have changed the file.
    if (unknown * 2 > probe.size() || (unknown > 0 && rc == SQLITE_DONE))
        return true;
    OVStoreRow row;
    auto hand = [&](const Key &key) {
        if (key.known) {
            row.entity = const_cast<OVEntityDescription *>(key.entity);
            row.pk = key.pk;
            row.version = key.version;
            row.attributes.clear();
            row.packedAttributes.resize(0);
            row.toOne.clear();
            sink(row);
            return true;
        }
        if (!key.entity)
            return true;
        OVError e;
        if (loadRow(key.entity, key.pk, &row, &e)) {
            sink(row);
            return true;
        }
        // Gone through this connection while the rows were handed on: not listed.
        if (e.code() == 133000)
            return true;
        OVError::fail(error, e);
        return false;
    };
    for (const Key &key : std::as_const(probe))
        if (!hand(key))
            return false;
    if (rc == SQLITE_ROW) {
        while ((rc = keys.step()) == SQLITE_ROW) {
            Key key;
            readKey(&key);
            if (!hand(key))
                return false;
        }
        if (rc != SQLITE_DONE)
            return OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), keys.errorText()));
    }
    *done = true;
    return true;
}

bool OVPersistentStoreCoordinator::fetchValues(const OVFetchRequest &request, QList<QVariantMap> *rows, bool *supported, OVError *error)
{
    *supported = false;
    const OVEntityDescription *entity = m_model->entityNamed(request.entityName());
    if (!entity || !m_db)
        return true;
    OVPredicateSQL sql(*m_layout, entity, request.includesSubentities());
    const QStringList &paths = request.propertiesToFetch();
    QList<OVPredicateSQL::ResultColumn> columns;
    QStringList select;
    for (const QString &path : paths) {
        OVPredicateSQL::ResultColumn c;
        if (!sql.resultColumn(path, &c))
            return true;
        select << c.sql;
        if (!c.entitySql.isEmpty())
            select << c.entitySql;
        columns << c;
    }
    *supported = true;
    if (!sql.setPredicate(request.predicate(), error) || !sql.setSort(request.sortDescriptors(), error))
        return false;
    QVariantList binds = sql.binds();
    // No DISTINCT in SQL: repeats are dropped by the caller in row order, the first one kept, and
    // the window applies after that.
    const QString text = QStringLiteral("SELECT %1%2").arg(select.isEmpty() ? QStringLiteral("1") : select.join(QLatin1String(", ")), sql.fromWhereOrder());
    const std::shared_ptr<OVSQLiteStatement> statement = fetchStatement(text);
    OVSQLiteStatement &st = *statement;
    const auto finished = qScopeGuard([&st] { st.reset(); });
    if (!st.isValid() || !st.bindAll(binds))
        return OVError::fail(error, storeError(QStringLiteral("The fetch can't be run."), st.errorText(), 134001));
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        QVariantMap row;
        int index = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const OVPredicateSQL::ResultColumn &c = columns[i];
            const int valueColumn = index++;
            QVariant v;
            if (c.attribute) {
                v = c.attribute->normalizedValue(st.column(valueColumn));
            } else {
                const qint64 pk = st.columnInt64(valueColumn);
                OVEntityDescription *target = nullptr;
                if (c.entitySql.isEmpty()) {
                    target = m_model->entityNamed(c.destination->name());
                } else {
                    const int entityColumn = index++;
                    // A missing related row of a hierarchy has no entity to name it: no object.
                    if (!st.columnIsNull(entityColumn))
                        target = m_model->entityNamed(st.column(entityColumn).toString());
                }
                if (pk > 0 && target)
                    v = QVariant::fromValue(OVManagedObjectID(target, pk));
            }
            if (v.isValid())
                row.insert(paths[i], v);
        }
        rows->append(row);
    }
    if (rc != SQLITE_DONE)
        return OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), st.errorText()));
    return true;
}

bool OVPersistentStoreCoordinator::countRows(const OVFetchRequest &request, qint64 *count, OVError *error)
{
    *count = 0;
    const OVEntityDescription *entity = m_model->entityNamed(request.entityName());
    if (!entity)
        return OVError::fail(error, storeError(QStringLiteral("The count names an unknown entity."), request.entityName(), 134001));
    if (!m_db)
        return OVError::fail(error, storeError(QStringLiteral("There is no store."), QString(), 134032));
    OVPredicateSQL sql(*m_layout, entity, request.includesSubentities());
    if (!sql.setPredicate(request.predicate(), error))
        return false;
    // Prepared once for the counts of one shape, and reset at once: a statement left open
    // would keep this connection on an old snapshot.
    const std::shared_ptr<OVSQLiteStatement> statement = fetchStatement(QStringLiteral("SELECT COUNT(*)") + sql.fromWhere());
    OVSQLiteStatement &st = *statement;
    const auto finished = qScopeGuard([&st] { st.reset(); });
    if (!st.isValid() || !st.bindAll(sql.binds()) || st.step() != SQLITE_ROW)
        return OVError::fail(error, storeError(QStringLiteral("The count can't be run."), st.errorText(), 134001));
    qint64 n = st.columnInt64(0);
    n = qMax<qint64>(0, n - request.fetchOffset());
    if (request.fetchLimit() > 0)
        n = qMin<qint64>(n, request.fetchLimit());
    *count = n;
    return true;
}

bool OVPersistentStoreCoordinator::relatedRows(const OVRelationshipDescription *rel, qint64 ownerPk, QList<OVStoreRow> *rows, OVError *error)
{
    if (!m_db)
        return OVError::fail(error, storeError(QStringLiteral("There is no store."), QString(), 134032));
    const OVEntityDescription *dest = rel->destinationEntity();
    const QString table = OVStoreLayout::quote(dest->tableName());
    const QString cols = selectColumns(dest->tableName(), QStringLiteral("t0"));
    QString sql;
    if (const OVRelationshipDescription *inv = rel->inverseRelationship()) {
        const QString fk = OVStoreLayout::quote(inv->name());
        const QString order = rel->isOrdered() ? QStringLiteral("t0.%1, ").arg(OVStoreLayout::quote(OVStoreLayout::orderColumn(inv))) : QString();
        sql = QStringLiteral("SELECT %1 FROM %2 t0 WHERE t0.%3 = ?1 ORDER BY %4t0.Z_PK").arg(cols, table, fk, order);
    } else {
        sql = QStringLiteral("SELECT %1 FROM %2 j JOIN %3 t0 ON t0.Z_PK = j.Z_DST WHERE j.Z_SRC = ?1 ORDER BY j.Z_POS, j.rowid")
                  .arg(cols, OVStoreLayout::quote(OVStoreLayout::joinTable(rel)), table);
    }
    OVSQLiteStatement &st = cachedStatement(sql);
    st.bind(1, QVariant::fromValue<qint64>(ownerPk));
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        OVStoreRow row;
        // Rows of sibling entities share the inverse's column name; keep only the destination's.
        if (readRow(&st, &row, 0) && row.entity->isKindOfEntity(dest))
            rows->append(row);
    }
    const QString text = st.errorText();
    st.reset();
    if (rc != SQLITE_DONE)
        return OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), text));
    return true;
}

bool OVPersistentStoreCoordinator::relatedRowsOfOwners(const OVRelationshipDescription *rel, const QList<qint64> &ownerPks,
                                                       const std::function<void(qint64 ownerPk, OVStoreRow &row)> &sink, OVError *error)
{
    if (!m_db)
        return OVError::fail(error, storeError(QStringLiteral("There is no store."), QString(), 134032));
    if (rel->inverseRelationship() || !rel->isToMany())
        return OVError::fail(error, storeError(QStringLiteral("Only a to-many without an inverse is read for many owners at once."), rel->name()));
    if (ownerPks.isEmpty())
        return true;
    const OVEntityDescription *dest = rel->destinationEntity();
    const QString sql = QStringLiteral("SELECT j.Z_SRC, %1 FROM %2 j JOIN %3 t0 ON t0.Z_PK = j.Z_DST "
                                       "WHERE j.Z_SRC IN (SELECT value FROM json_each(?1)) ORDER BY j.Z_SRC, j.Z_POS, j.rowid")
                            .arg(selectColumns(dest->tableName(), QStringLiteral("t0")), OVStoreLayout::quote(OVStoreLayout::joinTable(rel)),
                                 OVStoreLayout::quote(dest->tableName()));
    QByteArray owners = "[";
    for (const qint64 pk : ownerPks) {
        if (owners.size() > 1)
            owners += ',';
        owners += QByteArray::number(pk);
    }
    owners += ']';
    OVSQLiteStatement &st = cachedStatement(sql);
    st.bind(1, QVariant(QString::fromLatin1(owners)));
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        OVStoreRow row;
        if (readRow(&st, &row, 1) && row.entity->isKindOfEntity(dest))
            sink(st.columnInt64(0), row);
    }
    const QString text = st.errorText();
    st.reset();
    if (rc != SQLITE_DONE)
        return OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), text));
    return true;
}

bool OVPersistentStoreCoordinator::ownersHoldingRelated(const OVRelationshipDescription *rel, qsizetype limit, QSet<qint64> *owners,
                                                        bool *complete, OVError *error)
{
    *complete = false;
    if (!m_db)
        return OVError::fail(error, storeError(QStringLiteral("There is no store."), QString(), 134032));
    if (!rel->isToMany())
        return OVError::fail(error, storeError(QStringLiteral("Only a to-many has rows that name their owners."), rel->name()));
    // Both read an index of the owner's column, and stop at the limit.
    QString sql;
    if (const OVRelationshipDescription *inv = rel->inverseRelationship()) {
        sql = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL LIMIT ?1")
                  .arg(OVStoreLayout::quote(inv->name()), OVStoreLayout::quote(rel->destinationEntity()->tableName()));
    } else {
        sql = QStringLiteral("SELECT DISTINCT Z_SRC FROM %1 LIMIT ?1").arg(OVStoreLayout::quote(OVStoreLayout::joinTable(rel)));
    }
    OVSQLiteStatement &st = cachedStatement(sql);
    st.bind(1, QVariant::fromValue<qint64>(qint64(limit) + 1));
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        owners->insert(st.columnInt64(0));
    const QString text = st.errorText();
    st.reset();
    if (rc != SQLITE_DONE)
        return OVError::fail(error, storeError(QStringLiteral("The store file can't be read."), text));
    *complete = owners->size() <= limit;
    return true;
}

OVSQLiteStatement &OVPersistentStoreCoordinator::cachedStatement(const QString &sql)
{
    // Prepared once per store: rows read one by one (faults, related objects) and saves repeat a
    // handful of statements many times.
    std::shared_ptr<OVSQLiteStatement> &slot = m_statements[sql];
    if (!slot)
        slot = std::make_shared<OVSQLiteStatement>(m_db, sql);
    slot->reset();
    return *slot;
}

std::shared_ptr<OVSQLiteStatement> OVPersistentStoreCoordinator::fetchStatement(const QString &sql)
{
    // Conditions of one shape give one text (their values are bound), so few texts repeat; the
    // cache stays small all the same.
    constexpr qsizetype kMaxCachedStatements = 512;
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto statement = std::make_shared<OVSQLiteStatement>(m_db, sql);
        if (statement->isValid() && m_statements.size() < kMaxCachedStatements)
            m_statements.insert(sql, statement);
        return statement;
    }
    if (it.value()->isBusy())
        return std::make_shared<OVSQLiteStatement>(m_db, sql);
    it.value()->reset();
    return it.value();
}

const QString &OVPersistentStoreCoordinator::insertStatement(const OVEntityDescription *entity)
{
    QString &sql = m_insertSql[entity];
    if (sql.isEmpty()) {
        const OVStoreLayout::Table *t = m_layout->table(entity->tableName());
        const OVStoreLayout::EntityColumns &cols = m_layout->columnsOf(entity);
        QStringList names{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT"), QStringLiteral("Z_OPT")};
        for (int c : cols.attributeColumn)
            names << OVStoreLayout::quote(t->columns[c].name);
        for (int c : cols.relationColumn)
            if (c >= 0)
                names << OVStoreLayout::quote(t->columns[c].name);
        QStringList params;
        for (int i = 1; i <= names.size(); ++i)
            params << QStringLiteral("?%1").arg(i);
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(OVStoreLayout::quote(entity->tableName()), names.join(QLatin1String(", ")), params.join(QLatin1String(", ")));
    }
    return sql;
}

bool OVPersistentStoreCoordinator::writeInserts(const OVStoreChanges &changes, QString *failure)
{
    // Each entity's statement and name looked up once per save, not once per row; every value of
    // a row is bound anew, so between rows the statement is only reset, and its values are let go
    // when the save is done.
    struct EntityInsert
    {
        OVSQLiteStatement *statement = nullptr;
        const OVStoreLayout::EntityColumns *columns = nullptr;
        QByteArray name;
    };
    QHash<const OVEntityDescription *, EntityInsert> inserts;
    const auto released = qScopeGuard([&inserts] {
        for (const EntityInsert &e : std::as_const(inserts))
            e.statement->reset();
    });
    for (const OVStoreRow &row : changes.inserted) {
        EntityInsert &insert = inserts[row.entity];
        if (!insert.statement) {
            insert.statement = &cachedStatement(insertStatement(row.entity));
            insert.columns = &m_layout->columnsOf(row.entity);
            insert.name = row.entity->name().toUtf8();
        }
        OVSQLiteStatement &st = *insert.statement;
        const OVStoreLayout::EntityColumns &cols = *insert.columns;
        int p = 1;
        bool ok = st.bindInt64(p++, row.pk) && st.bindUtf8(p++, insert.name) && st.bindInt64(p++, 1);
        for (qsizetype i = 0; ok && i < row.attributes.size(); ++i)
            ok = st.bindKept(p++, row.attributes[i]);
        for (qsizetype i = 0; ok && i < row.toOne.size(); ++i)
            if (cols.relationColumn[i] >= 0)
                ok = row.toOne[i] > 0 ? st.bindInt64(p++, row.toOne[i]) : st.bindNull(p++);
        if (!ok || !st.exec()) {
            *failure = st.errorText();
            return false;
        }
        st.resetKeepingValues();
    }
    return true;
}

// Sets the changed columns of one row. With an expected version the row must still have it;
// returns false on an error, and *applied tells whether a row took the write.
bool OVPersistentStoreCoordinator::writeColumns(const OVStoreUpdate &u, const QVector<bool> &keep, qint64 expectedVersion, bool *applied, QString *failure)
{
    const OVStoreLayout::Table *t = m_layout->table(u.entity->tableName());
    const OVStoreLayout::EntityColumns &cols = m_layout->columnsOf(u.entity);
    QStringList sets;
    QVariantList values;
    for (qsizetype k = 0; k < u.attributes.size(); ++k) {
        if (!keep[k])
            continue;
        values << u.values[k];
        sets << QStringLiteral("%1 = ?%2").arg(OVStoreLayout::quote(t->columns[cols.attributeColumn[u.attributes[k]]].name)).arg(values.size());
    }
    for (qsizetype k = 0; k < u.relations.size(); ++k) {
        if (!keep[u.attributes.size() + k])
            continue;
        values << (u.targets[k] > 0 ? QVariant::fromValue<qint64>(u.targets[k]) : QVariant());
        sets << QStringLiteral("%1 = ?%2").arg(OVStoreLayout::quote(t->columns[cols.relationColumn[u.relations[k]]].name)).arg(values.size());
    }
    sets << QStringLiteral("Z_OPT = Z_OPT + 1");
    values << QVariant::fromValue<qint64>(u.pk);
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE Z_PK = ?%3").arg(OVStoreLayout::quote(u.entity->tableName()), sets.join(QLatin1String(", "))).arg(values.size());
    if (expectedVersion > 0) {
        values << QVariant::fromValue<qint64>(expectedVersion);
        sql += QStringLiteral(" AND Z_OPT = ?%1").arg(values.size());
    }
    OVSQLiteStatement &st = cachedStatement(sql);
    const bool ok = st.bindAll(values) && st.exec();
    if (!ok)
        *failure = st.errorText();
    st.reset();
    *applied = ok && sqlite3_changes(m_db) > 0;
    return ok;
}

bool OVPersistentStoreCoordinator::writeUpdates(const OVStoreChanges &changes, OVStoreSaveResult *result, QString *failure)
{
    using Policy = OVStoreChanges::MergePolicy;
    const qsizetype n = changes.updated.size();
    result->newVersions.fill(0, n);
    result->merged.fill(false, n);
    for (qsizetype i = 0; i < n; ++i) {
        const OVStoreUpdate &u = changes.updated[i];
        QVector<bool> keep(u.attributes.size() + u.relations.size(), true);
        bool applied = false;
        if (u.expectedVersion > 0) {
            if (!writeColumns(u, keep, u.expectedVersion, &applied, failure))
                return false;
            if (applied) {
                result->newVersions[i] = u.expectedVersion + 1;
                continue;
            }
        }
        // The row changed since its values were read (or its version is not known): look at it.
        const OVStoreLayout::Table *t = m_layout->table(u.entity->tableName());
        const OVStoreLayout::EntityColumns &cols = m_layout->columnsOf(u.entity);
        QStringList names{QStringLiteral("Z_OPT")};
        for (int a : u.attributes)
            names << OVStoreLayout::quote(t->columns[cols.attributeColumn[a]].name);
        for (int r : u.relations)
            names << OVStoreLayout::quote(t->columns[cols.relationColumn[r]].name);
        OVSQLiteStatement &st = cachedStatement(QStringLiteral("SELECT %1 FROM %2 WHERE Z_PK = ?1").arg(names.join(QLatin1String(", ")), OVStoreLayout::quote(u.entity->tableName())));
        st.bind(1, QVariant::fromValue<qint64>(u.pk));
        const int rc = st.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            *failure = st.errorText();
            st.reset();
            return false;
        }
        const bool conflict = u.expectedVersion > 0;
        if (rc == SQLITE_DONE) {
            // Deleted by another context: there is nothing left to change.
            st.reset();
            if (conflict && changes.mergePolicy == Policy::Error)
                result->conflicts << int(i);
            result->merged[i] = true;
            continue;
        }
        const qint64 current = st.columnInt64(0);
        if (conflict && changes.mergePolicy == Policy::Error) {
            st.reset();
            result->conflicts << int(i);
            continue;
        }
        if (conflict && changes.mergePolicy == Policy::StoreWins) {
            // A property that others changed meanwhile keeps their value.
            const auto &attrs = u.entity->attributes();
            for (qsizetype k = 0; k < u.attributes.size(); ++k) {
                const QVariant stored = attrs[size_t(u.attributes[k])].normalizedValue(st.column(int(1 + k)));
                const QVariant &was = u.originals[k];
                keep[k] = stored.isValid() == was.isValid() && (!stored.isValid() || stored == was);
            }
            for (qsizetype k = 0; k < u.relations.size(); ++k)
                keep[u.attributes.size() + k] = st.columnInt64(int(1 + u.attributes.size() + k)) == u.originalTargets[k];
        }
        st.reset();
        if (!writeColumns(u, keep, 0, &applied, failure))
            return false;
        result->newVersions[i] = current + 1;
        result->merged[i] = true;
    }
    return true;
}

bool OVPersistentStoreCoordinator::writeDeletes(const OVStoreChanges &changes, QString *failure)
{
    auto run = [&](OVSQLiteStatement &st, const QVariantList &values) {
        const bool ok = st.bindAll(values) && st.exec();
        if (!ok)
            *failure = st.errorText();
        st.reset();
        return ok;
    };
    for (const auto &deleted : changes.deleted) {
        const OVEntityDescription *entity = deleted.first;
        const QVariant pk = QVariant::fromValue<qint64>(deleted.second);
        const QString table = entity->tableName();
        // A deletion wins over changes that others saved meanwhile.
        if (!run(cachedStatement(QStringLiteral("DELETE FROM %1 WHERE Z_PK = ?1").arg(OVStoreLayout::quote(table))), {pk}))
            return false;
        // Relationships without an inverse don't see the deletion: clear what still points here.
        for (const auto &e : m_model->entities()) {
            for (const auto &r : e->ownRelationships()) {
                if (r->inverseRelationship())
                    continue;
                const bool fromHere = e->tableName() == table;
                const bool toHere = r->destinationEntity()->tableName() == table;
                if (r->isToMany()) {
                    const QString jt = OVStoreLayout::quote(OVStoreLayout::joinTable(r.get()));
                    if (fromHere && !run(cachedStatement(QStringLiteral("DELETE FROM %1 WHERE Z_SRC = ?1").arg(jt)), {pk}))
                        return false;
                    if (toHere && !run(cachedStatement(QStringLiteral("DELETE FROM %1 WHERE Z_DST = ?1").arg(jt)), {pk}))
                        return false;
                } else if (toHere) {
                    QStringList params;
                    QVariantList values{pk};
                    for (const QString &name : e->entityNamesIncludingSubentities()) {
                        values << name;
                        params << QStringLiteral("?%1").arg(values.size());
                    }
                    // The rows change: their version moves on, so that a save based on the old
                    // value notices.
                    const QString sql = QStringLiteral("UPDATE %1 SET %2 = NULL, Z_OPT = Z_OPT + 1 WHERE %2 = ?1 AND Z_ENT IN (%3)")
                                            .arg(OVStoreLayout::quote(e->tableName()), OVStoreLayout::quote(r->name()), params.join(QLatin1String(", ")));
                    if (!run(cachedStatement(sql), values))
                        return false;
                }
            }
        }
    }
    return true;
}

bool OVPersistentStoreCoordinator::writeOrdersAndJoins(const OVStoreChanges &changes, QString *failure)
{
    auto run = [&](OVSQLiteStatement &st, const QVariantList &values) {
        const bool ok = st.bindAll(values) && st.exec();
        if (!ok)
            *failure = st.errorText();
        st.reset();
        return ok;
    };
    // An ordered list is written list by list. A long one is compared with the positions the file
    // holds for it now, inside this transaction, and only the members whose position differs are
    // written: appending one document to a folder of a hundred thousand writes one row, and the
    // file ends up as if every position had been written.
    constexpr qsizetype kOrderReadFrom = 32;
    const QList<OVStoreChanges::Order> &orders = changes.orders;
    for (qsizetype begin = 0; begin < orders.size();) {
        const OVStoreChanges::Order &first = orders[begin];
        qsizetype end = begin + 1;
        while (end < orders.size() && orders[end].owner == first.owner && orders[end].table == first.table && orders[end].column == first.column
               && orders[end].ownerColumn == first.ownerColumn)
            ++end;
        const QString table = OVStoreLayout::quote(first.table);
        const QString column = OVStoreLayout::quote(first.column);
        QHash<qint64, qint64> stored;
        if (end - begin >= kOrderReadFrom && !first.ownerColumn.isEmpty()) {
            OVSQLiteStatement &read = cachedStatement(QStringLiteral("SELECT Z_PK, %1 FROM %2 WHERE %3 = ?1 AND typeof(%1) = 'integer'")
                                                          .arg(column, table, OVStoreLayout::quote(first.ownerColumn)));
            read.bind(1, QVariant::fromValue<qint64>(first.owner));
            stored.reserve(end - begin);
            int rc;
            while ((rc = read.step()) == SQLITE_ROW)
                stored.insert(read.columnInt64(0), read.columnInt64(1));
            if (rc != SQLITE_DONE) {
                *failure = read.errorText();
                read.reset();
                return false;
            }
            read.reset();
        }
        OVSQLiteStatement &update = cachedStatement(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE Z_PK = ?2").arg(table, column));
        for (qsizetype i = begin; i < end; ++i) {
            const OVStoreChanges::Order &o = orders[i];
            const auto held = stored.constFind(o.pk);
            if (held != stored.cend() && *held == o.position)
                continue;
            if (!run(update, {QVariant::fromValue<qint64>(o.position), QVariant::fromValue<qint64>(o.pk)}))
                return false;
        }
        begin = end;
    }
    for (const OVStoreChanges::Join &j : changes.joins) {
        const QString table = OVStoreLayout::quote(j.table);
        if (!run(cachedStatement(QStringLiteral("DELETE FROM %1 WHERE Z_SRC = ?1").arg(table)), {QVariant::fromValue<qint64>(j.source)}))
            return false;
        const QString insert = QStringLiteral("INSERT INTO %1 (Z_SRC, Z_DST, Z_POS) VALUES (?1, ?2, ?3)").arg(table);
        for (int p = 0; p < j.destinations.size(); ++p)
            if (!run(cachedStatement(insert), {QVariant::fromValue<qint64>(j.source), QVariant::fromValue<qint64>(j.destinations[p]), QVariant::fromValue<qint64>(p)}))
                return false;
    }
    return true;
}

bool OVPersistentStoreCoordinator::saveChanges(const OVStoreChanges &changes, OVStoreSaveResult *result, OVError *error)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_db)
        return OVError::fail(error, storeError(QStringLiteral("There is no store to save to."), QString(), 134032));
    if (changes.isEmpty())
        return true;
    if (!execute(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    QString failure;
    const bool ok = writeInserts(changes, &failure) && writeUpdates(changes, result, &failure) && writeDeletes(changes, &failure)
                    && writeOrdersAndJoins(changes, &failure);
    if (ok && !result->conflicts.isEmpty()) {
        execute(QStringLiteral("ROLLBACK"), nullptr);
        QStringList names;
        for (int i : std::as_const(result->conflicts))
            names << OVManagedObjectID(changes.updated[i].entity, changes.updated[i].pk).uriRepresentation();
        return OVError::fail(error, storeError(QStringLiteral("The changes could not be saved."),
                                               QStringLiteral("Others changed these objects since they were read: %1").arg(names.join(QLatin1String(", "))),
                                               OVPersistentStoreCoordinator::MergeConflictErrorCode));
    }
    if (ok && !execute(QStringLiteral("COMMIT"), error)) {
        execute(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    if (!ok) {
        execute(QStringLiteral("ROLLBACK"), nullptr);
        return OVError::fail(error, storeError(QStringLiteral("The changes could not be saved."), failure, 134040));
    }
    return true;
}

QPair<qint64, qint64> OVPersistentStoreCoordinator::changeStamp()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!m_db)
        return {0, 0};
    // Rows written through this connection, and the file's version as other connections leave it
    // (asked inside a read of its own, so that a commit elsewhere is seen).
    OVSQLiteStatement &st = cachedStatement(QStringLiteral("PRAGMA data_version"));
    const auto finished = qScopeGuard([&st] { st.reset(); });
    const qint64 dataVersion = st.isValid() && st.step() == SQLITE_ROW ? st.columnInt64(0) : -1;
    return {qint64(sqlite3_total_changes64(m_db)), dataVersion};
}
