// What the leaderboard keeps and how it ranks, over either store: players (a display name and
// the hash of their key, nothing else), the games that are some player's best on some board
// (with their replays), and one best per player per board. Ranks order by score, highest
// first; of equal scores the earlier game ranks first (games are numbered as they are kept).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/Limits.h"
#include "server/SqlBackend.h"

namespace server {

struct Entry {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
    int64_t replay = 0;  // the id of the game's replay
    bool you = false;    // the asking player's own entry (around)
};

// A verified game to keep: `board` is where its score counts (an Adventure level's own board,
// whose world's total follows from it).
struct GameRecord {
    std::string name;
    std::string keyHash;
    std::string board;
    int world = 0;  // 1..3 for an Adventure level
    int64_t score = 0;
    int64_t frames = 0;
    std::string replay;
};

struct Recorded {
    std::string board;  // where the player is ranked: the world's board for an Adventure level
    int64_t score = 0;  // the game's score
    int64_t best = 0;   // the player's best there now (a world's total for Adventure)
    int64_t rank = 0;
    bool improved = false;  // the game was kept
};

class Leaderboard {
public:
    explicit Leaderboard(std::unique_ptr<SqlBackend> backend);  // applies the migrations

    // Whether this key may submit under this name: a known key keeps its player (and may take
    // a name no one else has), an unknown key may take a free name. Nothing is written.
    std::optional<Refusal> checkPlayer(const std::string& name, const std::string& keyHash);

    // Keeps the game when it beats the player's best on its board, in one transaction with the
    // player's entry (made or renamed here); else changes nothing. Refused as checkPlayer says.
    std::variant<Recorded, Refusal> record(const GameRecord& game);

    std::vector<Entry> top(const std::string& board, int count);
    // The player's entry and up to five on each side; empty when the player has none there.
    std::vector<Entry> around(const std::string& board, const std::string& keyHash);
    std::optional<std::string> replay(int64_t id);

private:
    std::unique_ptr<SqlBackend> m_db;
};

// The migrations of the schema, in order, in the column types of `backend`.
std::vector<std::string> schemaSteps(const SqlBackend& backend);

// The stored form of a player's key: SHA-256, in hex. Keys are random and long, so the hash
// alone tells nothing; the key itself is never kept or logged.
std::string hashKey(const std::string& key);

}  // namespace server
