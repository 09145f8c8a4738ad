#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <mutex>
#include <vector>

struct sqlite3;

namespace localserver {

using Row = QVariantMap;

// One SQLite database shared by the server's worker threads. Every statement binds its values as
// parameters; nothing from a request is ever spliced into SQL text.
class Database
{
public:
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs one statement; returns its rows (column name -> value). Throws std::runtime_error.
    std::vector<Row> query(const char *sql, const QVariantList &values = {});
    // The first row, or an empty map.
    Row one(const char *sql, const QVariantList &values = {});
    void exec(const char *sql, const QVariantList &values = {}) { query(sql, values); }
    // Runs several statements (schema); no values.
    void script(const char *sql);
    // Holds the lock across several statements.
    template <typename F> auto transaction(F &&work)
    {
        std::lock_guard lock(m_mutex);
        runLocked("BEGIN");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                runLocked("COMMIT");
            } else {
                auto result = work();
                runLocked("COMMIT");
                return result;
            }
        } catch (...) {
            runLocked("ROLLBACK");
            throw;
        }
    }

private:
    std::vector<Row> queryLocked(const char *sql, const QVariantList &values);
    void runLocked(const char *sql) { queryLocked(sql, {}); }

    sqlite3 *m_db = nullptr;
    std::recursive_mutex m_mutex;
};

} // namespace localserver
