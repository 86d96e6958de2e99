// GET /api/v1/replays/ID: the replay file of an entry, as the game wrote it. A kept replay
// never changes, so caches may keep it.
#include "server/Api.h"

namespace server {

ApiResponse replayFile(const Admitted& a, Leaderboard& board) {
    auto bytes = board.replay(a.replayId);
    if (!bytes) return jsonReason(404, "no such replay");
    ApiResponse r;
    r.contentType = "application/octet-stream";
    r.body = std::move(*bytes);
    r.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    return r;
}

}  // namespace server
