/*
 * Wraps one SQLite connection behind a recursive mutex, so worker threads run statements one at a
 * time and transaction can hold the lock across several calls. The constructor opens or creates
 * the file and turns on WAL journaling, foreign keys and secure deletion. query binds positional
 * values by their QVariant type, steps through every row and turns each column into a
 * name-to-value map.
 */
#include "database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace localserver {

Database::Database(const QString &path)
{
    // On failure the handle may still have been allocated, so it is closed before throwing;
    // closing a null handle does nothing in SQLite.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open database: " + error);
    }
    // While another connection holds a lock, statements retry for up to 5000 ms before failing
    // with a busy error.
    sqlite3_busy_timeout(m_db, 5000);
    // secure_delete: a deleted transcript or a replaced value is overwritten, not left in the file.
    script("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA secure_delete=ON;");
}

Database::~Database()
{
    sqlite3_close(m_db);
}

void Database::script(const char *sql)
{
    // sqlite3_exec runs each statement in the text in turn, which is why the schema goes through
    // here rather than through query.
    std::lock_guard lock(m_mutex);
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sql: " + message);
    }
}

// The mutex is recursive, so this can be called from inside transaction on the same thread without
// deadlocking.
std::vector<Row> Database::query(const char *sql, const QVariantList &values)
{
    std::lock_guard lock(m_mutex);
    return queryLocked(sql, values);
}

// All rows are still fetched and stepped; only the first is returned.
Row Database::one(const char *sql, const QVariantList &values)
{
    auto rows = query(sql, values);
    return rows.empty() ? Row() : rows.front();
}

std::vector<Row> Database::queryLocked(const char *sql, const QVariantList &values)
{
    sqlite3_stmt *statement = nullptr;
    // Only the first statement of sql is compiled; any text after it is ignored.
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sql prepare: ") + sqlite3_errmsg(m_db));
    // Finalizes the statement on every exit, including the throws from binding and stepping.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(statement, sqlite3_finalize);

    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        int rc;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(statement, i + 1);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(statement, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(statement, i + 1, v.toDouble());
            break;
        default: {
            // A null variant of any other type binds SQL NULL. Everything else is bound as its
            // string form in UTF-8, and SQLITE_TRANSIENT makes SQLite copy the bytes, since text
            // is destroyed at the end of this case.
            if (v.isNull()) {
                rc = sqlite3_bind_null(statement, i + 1);
                break;
            }
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()),
                                   SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            throw std::runtime_error(std::string("sql bind: ") + sqlite3_errmsg(m_db));
    }

    std::vector<Row> rows;
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw std::runtime_error(std::string("sql step: ") + sqlite3_errmsg(m_db));
        Row row;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(statement, c));
            // Integers come back as qint64, floats as double, NULL as an invalid QVariant, and any
            // other column, blobs included, as UTF-8 text of its bytes.
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                row.insert(name, qint64(sqlite3_column_int64(statement, c)));
                break;
            case SQLITE_FLOAT:
                row.insert(name, sqlite3_column_double(statement, c));
                break;
            case SQLITE_NULL:
                row.insert(name, QVariant());
                break;
            default:
                row.insert(name, QString::fromUtf8(reinterpret_cast<const char *>(
                                                       sqlite3_column_text(statement, c)),
                                                   sqlite3_column_bytes(statement, c)));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace localserver
