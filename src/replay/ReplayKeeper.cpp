// Keeping finished games in the replay table, and reading them back.
#include "replay/ReplayKeeper.h"

#include <cstdio>
#include <ctime>

#include "platform/ReplayTable.h"
#include "replay/Recorder.h"

namespace replay {

namespace {

// Stores finished games as encoded bytes in a table, under "last" and, when good enough, under
// their board's best name. keepGames() registers keep() as the handler; keep() reads the old best
// through loadKept(), which removes an entry that no longer decodes, so a broken best counts as
// none.
const char* const kLast = "last";

// Two characters at most keep v below 100; a leading zero passes, so "07" reads as 7.
bool readBoard(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 2) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    out = v;
    return true;
}

}  // namespace

void keepGames() {
    stage::ReplayTable::getInstance();             // opened now, not inside a frame
    setKeeper(&keep);
}

std::string bestName(const Replay& replay) { return "best:" + boardName(replay); }

void keep(const Replay& replay) {
    std::vector<uint8_t> bytes = encode(replay);
    if (bytes.size() > kMaxBytes) return;
    stage::StoreTable* table = stage::ReplayTable::getInstance();
    const std::string best = bestName(replay);
    Replay kept;
    const bool have = loadKept(best, kept);
    const bool sameDay = kept.day == replay.day;
    // A tie keeps the older game. A best of another day gives way to any positive score: 50 today
    // replaces 900 from yesterday. This put comes before the one below, which moves bytes away.
    if (replay.score > 0 && (!have || !sameDay || replay.score > kept.score)) table->put(best, bytes);
    table->put(kLast, std::move(bytes));
}

bool loadKept(const std::string& name, Replay& out) {
    stage::StoreTable* table = stage::ReplayTable::getInstance();
    std::vector<uint8_t> bytes;
    if (!table->get(name, bytes)) return false;
    std::string why;
    if (decode(bytes, out, why)) return true;
    std::printf("Replays: the kept game \"%s\" cannot be read (%s): dropped\n", name.c_str(), why.c_str());
    std::fflush(stdout);
    table->remove(name);
    return false;
}

std::string keptNameOf(const std::string& board) {
    if (board == kLast) return kLast;
    if (board == "classic" || board == "challenge" || board == "today") return "best:" + board;
    const std::string prefix = "adventure:";
    if (board.compare(0, prefix.size(), prefix) != 0) return {};
    const std::string rest = board.substr(prefix.size());
    const size_t colon = rest.find(':');
    int world = 0, level = 0;
    if (colon == std::string::npos || !readBoard(rest.substr(0, colon), 1, 3, world) ||
        !readBoard(rest.substr(colon + 1), 1, 20, level))
        return {};
    // Rebuilt from the numbers, so "adventure:2:07" finds the key "best:adventure:2:7".
    return "best:adventure:" + std::to_string(world) + ":" + std::to_string(level);
}

uint32_t today() {
    const std::time_t now = std::time(nullptr);
    // A clock that fails returns -1, which becomes day 0.
    return now > 0 ? uint32_t(now / 86400) : 0;
}

}  // namespace replay
