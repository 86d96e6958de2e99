// The server's command line:
//
//   quorrin-server [--port N] [--public] [--db FILE | --db postgresql://...] [--site DIR]
//                  [--workers N] [--queue N] [--threads N] [--connections-per-address N] [--origin URL]...
//                  [--rate-address R] [--rate-submit-address R] [--rate-submit-key R] [--quiet]
//
// The database is a SQLite file by default ($QUORRIN_DATA_DIR, else $XDG_DATA_HOME/quorrin,
// else ~/.local/share/quorrin, then leaderboard.db), or a PostgreSQL URI. A PostgreSQL
// password belongs in PGPASSWORD or ~/.pgpass, not in the URI (which others may see in ps).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/Limits.h"

namespace server {

struct ServerOptions {
    int port = 8080;
    bool isPublic = false;  // every interface instead of 127.0.0.1
    std::string db;
    std::string site;
    int workers = 0;  // 0: one fewer than the cores, at least one
    int queue = 0;    // 0: four for each worker
    int threads = 128;
    int connectionsPerAddress = 32;
    std::vector<std::string> origins;
    RateSettings rates;
    bool quiet = false;
};

// The options, or nullopt with the reason in `why`.
std::optional<ServerOptions> parseServerOptions(const std::vector<std::string>& args, std::string& why);
std::string defaultDatabase();
const char* serverUsage();

}  // namespace server
