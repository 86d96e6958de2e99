// The SQLite store: one file in WAL mode, so readers never wait for the writer, and a small
// pool of connections on it. Every write transaction starts with BEGIN IMMEDIATE: it waits for
// the write lock at the start (busy timeout) instead of failing when a reader would upgrade.
#include <sqlite3.h>

#include <cstdlib>

#include "server/ConnectionPool.h"
#include "server/SqlBackend.h"

namespace server {

namespace {

// How long a statement waits for another connection's lock before SQLite gives up with
// SQLITE_BUSY, which fail() turns into an SqlConflict.
constexpr int kBusyMs = 5000;

// One handle on the file. It is opened with NOMUTEX, which leaves out SQLite's own locking of the
// handle, so two threads must not use one at the same time.
class SqliteConnection {
public:
    explicit SqliteConnection(const std::string& file) {
        int rc = sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still yields a handle. It holds the message, so the text is
            // copied before the close; without a handle only the code can be explained.
            std::string why = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
            sqlite3_close(m_db);
            m_db = nullptr;
            throw SqlError("cannot open the database " + file + ": " + why);
        }
        sqlite3_busy_timeout(m_db, kBusyMs);
        run("PRAGMA journal_mode=WAL");
        // In WAL mode this skips the sync at each commit: a power cut may lose the latest commits
        // but does not corrupt the file.
        run("PRAGMA synchronous=NORMAL");
        run("PRAGMA foreign_keys=ON");
    }
    ~SqliteConnection() { sqlite3_close(m_db); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void run(const char* sql) { exec(sql, {}); }

    // Prepares, binds, steps to the end and copies every row out, so nothing returned points into
    // SQLite's memory. The text must hold one statement: SQLite compiles only the first and the
    // rest would be dropped unseen.
    std::vector<SqlRow> exec(const std::string& sql, const std::vector<SqlValue>& params) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        // Finalizes the statement on every way out, the throws below included; one left open would
        // make sqlite3_close refuse to close the connection.
        struct Finalize {
            sqlite3_stmt* st;
            ~Finalize() { sqlite3_finalize(st); }
        } finalize{st};
        // $1, $2 ... by name: SQLite numbers named parameters in the order they first appear.
        if (static_cast<size_t>(sqlite3_bind_parameter_count(st)) != params.size())
            throw SqlError("a statement was given the wrong number of parameters");
        for (size_t i = 0; i < params.size(); ++i) {
            // The index is looked up because it follows first appearance, not the number: in "a =
            // $2 AND b = $1", $2 has index 1 and so receives params[1]. A parameter used twice
            // counts once in the check above.
            int index = sqlite3_bind_parameter_index(st, ("$" + std::to_string(i + 1)).c_str());
            if (index == 0) throw SqlError("a statement has no parameter $" + std::to_string(i + 1));
            bind(st, index, params[i]);
        }
        std::vector<SqlRow> rows;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            SqlRow row;
            int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                // The type is asked before the value is read, since reading a number as text
                // converts it in place and leaves the type undefined.
                int type = sqlite3_column_type(st, c);
                if (type == SQLITE_NULL) {
                    row.cells.emplace_back();
                } else if (type == SQLITE_BLOB) {
                    auto p = static_cast<const char*>(sqlite3_column_blob(st, c));
                    // SQLite returns a null pointer for an empty blob; it becomes an empty string
                    // here, distinct from the empty optional that stands for NULL.
                    row.cells.emplace_back(std::string(p ? p : "", sqlite3_column_bytes(st, c)));
                } else {
                    // Integers come out as decimal text, 42 as "42", which SqlRow::integer parses
                    // back. The length is asked after the conversion, so it counts the bytes of
                    // the text.
                    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    row.cells.emplace_back(std::string(p ? p : "", sqlite3_column_bytes(st, c)));
                }
            }
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) fail(rc);
        return rows;
    }

private:
    // Text and blobs are copied by SQLite (SQLITE_TRANSIENT). An empty Bytes still has a non-null
    // data pointer, so it is bound as an empty blob and not as NULL.
    void bind(sqlite3_stmt* st, int i, const SqlValue& v) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(v)) rc = sqlite3_bind_null(st, i);
        else if (auto n = std::get_if<int64_t>(&v)) rc = sqlite3_bind_int64(st, i, *n);
        else if (auto s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text(st, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        else if (auto b = std::get_if<Bytes>(&v))
            rc = sqlite3_bind_blob(st, i, b->data.data(), static_cast<int>(b->data.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) fail(rc);
    }

    [[noreturn]] void fail(int rc) {
        std::string why = sqlite3_errmsg(m_db);
        // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE, 2067,
        // gives 19, SQLITE_CONSTRAINT.
        int primary = rc & 0xff;
        if (primary == SQLITE_CONSTRAINT || primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw SqlConflict(why);
        throw SqlError(why);
    }

    sqlite3* m_db = nullptr;
};

using Pool = ConnectionPool<SqliteConnection>;

class SqliteTransaction : public SqlTransaction {
public:
    // If BEGIN throws, the destructor does not run, so no ROLLBACK is tried for a transaction that
    // never opened.
    SqliteTransaction(Pool::Lease lease, bool write) : m_lease(std::move(lease)) {
        m_lease->run(write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    // The rollback runs before m_lease is destroyed, while the connection is still held. An
    // SqlError must not leave a destructor, as that would end the process.
    ~SqliteTransaction() override {
        if (!m_done) {
            try {
                m_lease->run("ROLLBACK");
            } catch (const SqlError&) {
                // Nothing was open any more: a failed COMMIT already rolled back.
            }
        }
    }
    std::vector<SqlRow> exec(const std::string& sql, const std::vector<SqlValue>& params) override {
        return m_lease->exec(sql, params);
    }
    void commit() override {
        m_lease->run("COMMIT");
        // Reached only when COMMIT succeeded; after a failed one the destructor still tries to
        // roll back.
        m_done = true;
    }

private:
    Pool::Lease m_lease;
    bool m_done = false;
};

class SqliteBackend : public SqlBackend {
public:
    SqliteBackend(const std::string& file, int connections) {
        // At least one connection, or begin() would have none to take. All are opened here, so a
        // file that cannot be opened throws at startup and not at the first request.
        for (int i = 0; i < std::max(1, connections); ++i) m_pool.add(std::make_unique<SqliteConnection>(file));
    }
    std::unique_ptr<SqlTransaction> begin(bool write) override {
        return std::make_unique<SqliteTransaction>(m_pool.take(), write);
    }
    // SQLite numbers rows by itself only for a key declared with exactly the type INTEGER; INT
    // PRIMARY KEY would not do.
    std::string idColumn() const override { return "INTEGER PRIMARY KEY"; }
    std::string bytesColumn() const override { return "BLOB"; }

    // BEGIN IMMEDIATE has taken the file's write lock, which every server on the file shares.
    void lockSchema(SqlTransaction&) override {}


private:
    Pool m_pool;
};

}  // namespace

std::unique_ptr<SqlBackend> openSqlite(const std::string& file, int connections) {
    return std::make_unique<SqliteBackend>(file, connections);
}

}  // namespace server
