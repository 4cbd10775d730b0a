/*
 * Wraps a prepared SQLite statement and carries values between QVariant and SQLite's storage
 * classes. A caller binds values, steps, reads the columns of the current row and resets before
 * the next run. bind() copies text and blobs after bindableValue() has reduced the value, while
 * bindKept() takes shortcuts for common types and falls back to bind(). Two flags record stepping
 * and binding, so that reset() skips work that isn't needed. After a failed prepare there is no
 * statement, and binding returns false.
 */
#include "platform/store/OVSQLiteStatement_p.h"

#include "platform/store/OVManagedObject.h"

#include <QDateTime>

OVSQLiteStatement::OVSQLiteStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK) {
        // Read at once, because a later call on the connection may replace its message.
        m_prepareError = QString::fromUtf8(sqlite3_errmsg(db));
        m_stmt = nullptr;
    }
}

OVSQLiteStatement::~OVSQLiteStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

QVariant OVSQLiteStatement::bindableValue(const QVariant &value)
{
    // The invalid variant returned here is what bind() turns into SQL NULL.
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == qMetaTypeId<OVManagedObject *>()) {
        const OVManagedObject *o = value.value<OVManagedObject *>();
        return o ? QVariant::fromValue<qint64>(o->objectID().primaryKey()) : QVariant();
    }
    if (value.typeId() == qMetaTypeId<OVManagedObjectID>())
        return QVariant::fromValue<qint64>(value.value<OVManagedObjectID>().primaryKey());
    switch (value.typeId()) {
    // Milliseconds since the epoch: one second after it is stored as 1000, and the time zone is
    // not kept.
    case QMetaType::QDateTime: return QVariant::fromValue<qint64>(value.toDateTime().toMSecsSinceEpoch());
    case QMetaType::Bool: return QVariant::fromValue<qint64>(value.toBool() ? 1 : 0);
    default: return value;
    }
}

bool OVSQLiteStatement::bind(int index, const QVariant &raw)
{
    if (!m_stmt)
        return false;
    // Set before the bind is tried, so reset() clears the bindings even after a failure.
    m_bound = true;
    const QVariant value = bindableValue(raw);
    int rc = SQLITE_OK;
    if (!value.isValid()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString s = value.toString();
            // The length is in bytes, two per UTF-16 unit: "abc" gives 6. SQLite has to copy, as s
            // ends with this block.
            rc = sqlite3_bind_text16(m_stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return rc == SQLITE_OK;
}

bool OVSQLiteStatement::bindKept(int index, const QVariant &value)
{
    if (!m_stmt)
        return false;
    m_bound = true;
    // The common kinds straight from the value, without a converted copy.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
    case QMetaType::QString: {
        const QString *s = static_cast<const QString *>(value.constData());
        // A null string becomes NULL; an empty one that isn't null goes on as text of length 0.
        if (s->isNull())
            return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
        // The file keeps text as UTF-8: a short ASCII text (keys, names, most values) is handed
        // over as such, so that SQLite need not convert it at every step that compares or writes it.
        constexpr qsizetype kShortText = 256;
        const qsizetype length = s->size();
        if (length <= kShortText) {
            char ascii[kShortText];
            const ushort *chars = s->utf16();
            // Gathers the bits of every unit, so one test after the loop tells whether all were
            // ASCII: a single é (0xE9) lifts it past 0x7F.
            ushort all = 0;
            for (qsizetype i = 0; i < length; ++i) {
                all |= chars[i];
                ascii[i] = char(chars[i]);
            }
            // Copied by SQLite, since the buffer is on this function's stack.
            if (all < 0x80)
                return sqlite3_bind_text(m_stmt, index, ascii, int(length), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        // Points into the caller's string, which is why the value must outlive the binding.
        return sqlite3_bind_text16(m_stmt, index, s->utf16(), int(length * 2), SQLITE_STATIC) == SQLITE_OK;
    }
    case QMetaType::LongLong:
        return sqlite3_bind_int64(m_stmt, index, *static_cast<const qlonglong *>(value.constData())) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(m_stmt, index, *static_cast<const double *>(value.constData())) == SQLITE_OK;
    default:
        // Dates, booleans, objects and the rest need converting, so they take the copying path.
        return bind(index, value);
    }
}

bool OVSQLiteStatement::bindAll(const QVariantList &values)
{
    // Stops at the first failure and leaves the earlier values bound.
    for (int i = 0; i < values.size(); ++i)
        if (!bind(i + 1, values[i]))
            return false;
    return true;
}

int OVSQLiteStatement::step()
{
    m_stepped = true;
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

bool OVSQLiteStatement::exec()
{
    const int rc = step();
    // A row counts as success too; the statement then stays busy until it is reset.
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void OVSQLiteStatement::reset()
{
    if (!m_stmt)
        return;
    if (m_stepped)
        sqlite3_reset(m_stmt);
    if (m_bound)
        sqlite3_clear_bindings(m_stmt);
    m_stepped = m_bound = false;
}

QVariant OVSQLiteStatement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, index));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, index);
    case SQLITE_TEXT: {
        // The file keeps text as UTF-8: read it as it is instead of having SQLite convert it.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
        // Asked after the text call, so the count is that of the UTF-8 form.
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index));
    }
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, index)), sqlite3_column_bytes(m_stmt, index));
    default: return {};
    }
}

QString OVSQLiteStatement::errorText() const
{
    if (!m_stmt)
        return m_prepareError;
    // This is the connection's latest error, so ask before anything else uses the connection.
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}
