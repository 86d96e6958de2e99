// The leaderboard's statements, written once for both stores (see SqlBackend.h).
//
// Contents: the schema · players · keeping a game · reading the boards.
#include "server/Leaderboard.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "server/BoardName.h"

namespace server {

// ---- the schema ----------------------------------------------------------------------------

std::vector<std::string> schemaSteps(const SqlBackend& b) {
    const std::string id = b.idColumn(), bytes = b.bytesColumn();
    return {
        // name_key is the name in lower case: "Ann" and "ann" are one name.
        "CREATE TABLE players (id " + id +
            ", name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE, key_hash TEXT NOT NULL UNIQUE)",
        "CREATE TABLE games (id " + id +
            ", player_id BIGINT NOT NULL REFERENCES players (id), board TEXT NOT NULL,"
            " score BIGINT NOT NULL, frames BIGINT NOT NULL, kept_at BIGINT NOT NULL, replay " +
            bytes + " NOT NULL)",
        "CREATE TABLE bests (board TEXT NOT NULL, player_id BIGINT NOT NULL REFERENCES players (id),"
        " score BIGINT NOT NULL, game_id BIGINT NOT NULL REFERENCES games (id), PRIMARY KEY (board, player_id))",
        "CREATE INDEX bests_by_rank ON bests (board, score DESC, game_id)",
        "CREATE INDEX games_by_player ON games (player_id, board)",
        "CREATE INDEX bests_by_game ON bests (game_id)",
    };
}

Leaderboard::Leaderboard(std::unique_ptr<SqlBackend> backend) : m_db(std::move(backend)) {
    migrate(*m_db, schemaSteps(*m_db));
}

std::string hashKey(const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// ---- players --------------------------------------------------------------------------------

namespace {

std::string nameKey(const std::string& name) {
    std::string k = name;
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    return k;
}

const Refusal kNameTaken{409, "that name is taken by another player"};
const Refusal kWrongKey{403, "that name belongs to another player"};

// The player's id, made or renamed when `write`; 0 when the key is new and nothing is written.
// One statement reads both the key's player and the name's, so both come from one moment even
// while another server registers the same player.
std::variant<int64_t, Refusal> resolvePlayer(SqlTransaction& tx, const std::string& name, const std::string& keyHash,
                                             bool write) {
    auto rows = tx.exec("SELECT id, name, key_hash FROM players WHERE key_hash = $1 OR name_key = $2",
                        {keyHash, nameKey(name)});
    const SqlRow *mine = nullptr, *owner = nullptr;
    for (const auto& r : rows) (r.text(2) == keyHash ? mine : owner) = &r;
    if (mine) {
        int64_t id = mine->integer(0);
        if (mine->text(1) == name) return id;
        if (owner) return kNameTaken;
        if (write) tx.exec("UPDATE players SET name = $1, name_key = $2 WHERE id = $3", {name, nameKey(name), id});
        return id;
    }
    if (owner) return kWrongKey;
    if (!write) return int64_t{0};
    auto made = tx.exec("INSERT INTO players (name, name_key, key_hash) VALUES ($1, $2, $3) RETURNING id",
                        {name, nameKey(name), keyHash});
    return made.at(0).integer(0);
}

}  // namespace

std::optional<Refusal> Leaderboard::checkPlayer(const std::string& name, const std::string& keyHash) {
    auto tx = m_db->begin(false);
    auto who = resolvePlayer(*tx, name, keyHash, false);
    if (auto r = std::get_if<Refusal>(&who)) return *r;
    return std::nullopt;
}

// ---- keeping a game -------------------------------------------------------------------------

namespace {

struct Best {
    int64_t score, game;
};

std::optional<Best> bestOf(SqlTransaction& tx, const std::string& board, int64_t player) {
    auto rows = tx.exec("SELECT score, game_id FROM bests WHERE board = $1 AND player_id = $2", {board, player});
    if (rows.empty()) return std::nullopt;
    return Best{rows[0].integer(0), rows[0].integer(1)};
}

// Keeps `score` as the player's best on `board` when it is higher than the best there, and
// tells whether it was. Another server may have kept a higher one meanwhile: the condition is
// part of the statement.
bool raiseBest(SqlTransaction& tx, const std::string& board, int64_t player, int64_t score, int64_t game) {
    auto rows = tx.exec(
        "INSERT INTO bests (board, player_id, score, game_id) VALUES ($1, $2, $3, $4)"
        " ON CONFLICT (board, player_id) DO UPDATE SET score = excluded.score, game_id = excluded.game_id"
        " WHERE excluded.score > bests.score RETURNING game_id",
        {board, player, score, game});
    return !rows.empty();
}

int64_t rankOf(SqlTransaction& tx, const std::string& board, const Best& best) {
    auto rows = tx.exec(
        "SELECT COUNT(*) FROM bests WHERE board = $1 AND (score > $2 OR (score = $2 AND game_id < $3))",
        {board, best.score, best.game});
    return rows.at(0).integer(0) + 1;
}

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

constexpr int kAttempts = 3;  // a write lost to another at the same time is tried again

}  // namespace

std::variant<Recorded, Refusal> Leaderboard::record(const GameRecord& game) {
    for (int attempt = 1;; ++attempt) {
        try {
            auto tx = m_db->begin(true);
            auto who = resolvePlayer(*tx, game.name, game.keyHash, true);
            if (auto r = std::get_if<Refusal>(&who)) return *r;
            int64_t player = std::get<int64_t>(who);

            Recorded out;
            out.score = game.score;
            auto old = bestOf(*tx, game.board, player);
            int64_t kept = 0;
            if (!old || game.score > old->score) {
                kept = tx->exec(
                             "INSERT INTO games (player_id, board, score, frames, kept_at, replay)"
                             " VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
                             {player, game.board, game.score, game.frames, nowSeconds(), Bytes{game.replay}})
                           .at(0)
                           .integer(0);
                out.improved = raiseBest(*tx, game.board, player, game.score, kept);
            }
            out.board = game.board;
            if (game.world > 0) {
                // A world's total is the sum of its levels' bests; its entry shows the game
                // that last raised it, and ties go to whoever reached the total first.
                out.board = worldBoard(game.world);
                if (out.improved) {
                    auto sum = tx->exec("SELECT COALESCE(SUM(score), 0) FROM bests WHERE player_id = $1 AND board LIKE $2",
                                        {player, out.board + "-%"});
                    raiseBest(*tx, out.board, player, sum.at(0).integer(0), kept);
                }
            }
            if (kept) {
                // The game this one replaced (once the world's entry has moved on from it too),
                // or this one when another beat it meanwhile.
                tx->exec(
                    "DELETE FROM games WHERE player_id = $1 AND board = $2"
                    " AND NOT EXISTS (SELECT 1 FROM bests WHERE bests.game_id = games.id)",
                    {player, game.board});
            }
            auto best = bestOf(*tx, out.board, player);
            if (best) {
                out.best = best->score;
                out.rank = rankOf(*tx, out.board, *best);
            }
            tx->commit();
            return out;
        } catch (const SqlConflict&) {
            if (attempt == kAttempts) throw;
        }
    }
}

// ---- reading the boards ---------------------------------------------------------------------

namespace {

std::vector<Entry> entries(const std::vector<SqlRow>& rows, int64_t firstRank) {
    std::vector<Entry> out;
    for (const auto& r : rows)
        out.push_back({firstRank++, r.text(0), r.integer(1), r.integer(2), false});
    return out;
}

const char* const kBoardPage =
    "SELECT players.name, bests.score, bests.game_id, bests.player_id FROM bests"
    " JOIN players ON players.id = bests.player_id WHERE bests.board = $1"
    " ORDER BY bests.score DESC, bests.game_id ASC LIMIT $2 OFFSET $3";

}  // namespace

std::vector<Entry> Leaderboard::top(const std::string& board, int count) {
    auto tx = m_db->begin(false);
    return entries(tx->exec(kBoardPage, {board, int64_t{count}, int64_t{0}}), 1);
}

std::vector<Entry> Leaderboard::around(const std::string& board, const std::string& keyHash) {
    auto tx = m_db->begin(false);
    auto me = tx->exec("SELECT id FROM players WHERE key_hash = $1", {keyHash});
    if (me.empty()) return {};
    int64_t player = me[0].integer(0);
    auto best = bestOf(*tx, board, player);
    if (!best) return {};
    int64_t rank = rankOf(*tx, board, *best);
    int64_t first = std::max<int64_t>(1, rank - 5);
    auto rows = tx->exec(kBoardPage, {board, int64_t{11}, first - 1});
    auto out = entries(rows, first);
    for (size_t i = 0; i < out.size(); ++i) out[i].you = rows[i].integer(3) == player;
    return out;
}

std::optional<std::string> Leaderboard::replay(int64_t id) {
    auto tx = m_db->begin(false);
    auto rows = tx->exec("SELECT replay FROM games WHERE id = $1", {id});
    if (rows.empty()) return std::nullopt;
    return rows[0].text(0);
}

}  // namespace server
