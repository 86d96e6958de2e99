// GET /api/v1/boards/NAME?top=N and GET /api/v1/boards/NAME/around: a board's entries, each
// with its rank, the player's name, the score and the id of its replay.
#include <nlohmann/json.hpp>

#include "server/Api.h"

namespace server {

namespace {

ApiResponse page(const std::string& board, const std::vector<Entry>& entries, bool marked) {
    auto list = nlohmann::json::array();
    for (const auto& e : entries) {
        nlohmann::json j{{"rank", e.rank}, {"name", e.name}, {"score", e.score}, {"replay", e.replay}};
        if (marked) j["you"] = e.you;
        list.push_back(std::move(j));
    }
    ApiResponse r;
    r.body = nlohmann::json{{"board", board}, {"entries", std::move(list)}}.dump();
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

}  // namespace

ApiResponse boardTop(const Admitted& a, Leaderboard& board) { return page(a.board, board.top(a.board, a.top), false); }

ApiResponse boardAround(const Admitted& a, Leaderboard& board) {
    return page(a.board, board.around(a.board, a.keyHash), true);
}

}  // namespace server
