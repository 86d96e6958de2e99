/*
 * Reads checked values from result rows, brings the schema up to date and picks a backend by URI
 * prefix. The migration reads its version through the same row checks, so a malformed one throws
 * before any step runs.
 */
#include "server/SqlBackend.h"

#include <charconv>

namespace server {

// The whole cell must be one number: "12a" stops at the a and throws, as do an empty cell and one
// beyond 64 bits.
int64_t SqlRow::integer(size_t i) const {
    const std::string& t = text(i);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) throw SqlError("not a number in column " + std::to_string(i));
    return v;
}

const std::string& SqlRow::text(size_t i) const {
    const auto& cell = cells.at(i);
    if (!cell) throw SqlError("a null in column " + std::to_string(i));
    return *cell;
}

void migrate(SqlBackend& backend, const std::vector<std::string>& steps) {
    auto tx = backend.begin(true);
    backend.lockSchema(*tx);
    tx->exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto rows = tx->exec("SELECT version FROM schema_version");
    int64_t version = rows.empty() ? 0 : rows[0].integer(0);
    if (rows.empty()) tx->exec("INSERT INTO schema_version (version) VALUES (0)");
    if (version > static_cast<int64_t>(steps.size()))
        throw SqlError("the database was made by a newer server (schema " + std::to_string(version) + ")");
    // Version 2 with five steps runs steps[2] to steps[4], so new steps go at the end and applied
    // ones keep their places.
    for (size_t i = static_cast<size_t>(version); i < steps.size(); ++i) tx->exec(steps[i]);
    tx->exec("UPDATE schema_version SET version = $1", {static_cast<int64_t>(steps.size())});
    tx->commit();
}

std::unique_ptr<SqlBackend> openBackend(const std::string& where, int connections) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return openPostgres(where, connections);
    return openSqlite(where, connections);
}

}  // namespace server
