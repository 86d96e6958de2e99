// The storage behind the leaderboard: one small interface, with a SQLite implementation (one
// file in WAL mode, the default) and a PostgreSQL one (libpqxx). Both speak the same SQL: the
// leaderboard's statements are written once (src/server/Leaderboard.cpp), with parameters
// bound as $1, $2 ... in the order they first appear, never spliced into the text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace server {

// A value bound to a parameter or read from a column. Bytes are kept apart from text: SQLite
// stores them as a BLOB, PostgreSQL as BYTEA.
struct Bytes {
    std::string data;
};
using SqlValue = std::variant<std::nullptr_t, int64_t, std::string, Bytes>;

struct SqlRow {
    std::vector<std::optional<std::string>> cells;  // text of each column, or bytes for a blob
    int64_t integer(size_t i) const;
    const std::string& text(size_t i) const;
    bool isNull(size_t i) const { return !cells.at(i); }
};

// A database error: the statement failed for a reason the caller cannot mend by itself.
struct SqlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A write lost to another at the same time (a unique key taken, a serialisation failure): the
// caller may run its transaction again.
struct SqlConflict : SqlError {
    using SqlError::SqlError;
};

class SqlTransaction {
public:
    virtual ~SqlTransaction() = default;  // rolls back unless committed
    virtual std::vector<SqlRow> exec(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    virtual void commit() = 0;
};

class SqlBackend {
public:
    virtual ~SqlBackend() = default;
    // A transaction on a connection of the pool, waiting for one when all are busy. A write
    // transaction takes the write lock at once (SQLite), so two never deadlock on upgrading.
    virtual std::unique_ptr<SqlTransaction> begin(bool write) = 0;
    // The column types the schema uses, where the two differ.
    virtual std::string idColumn() const = 0;     // an integer key that numbers itself
    virtual std::string bytesColumn() const = 0;  // BLOB or BYTEA
    // Takes, inside a write transaction, a lock that every server on this database shares.
    virtual void lockSchema(SqlTransaction& tx) = 0;
};

// Applies the steps of the schema not yet applied, in order, in one transaction that holds the
// schema lock: servers starting together migrate once. The schema's version is the number of
// steps applied; a database of a newer version is refused rather than written wrongly.
void migrate(SqlBackend& backend, const std::vector<std::string>& steps);

// "postgresql://..." or "postgres://..." opens PostgreSQL, anything else is a SQLite file.
std::unique_ptr<SqlBackend> openBackend(const std::string& where, int connections);

std::unique_ptr<SqlBackend> openSqlite(const std::string& file, int connections);
std::unique_ptr<SqlBackend> openPostgres(const std::string& uri, int connections);

}  // namespace server
