// POST /api/v1/submissions: the body is a replay. The server plays it again itself and ranks
// the score it found there; the client never sends a score. Where the game counts:
//   Classic, Challenge           their boards
//   today's game (Classic with a day)   that day's board, and only on that day, with its seed
//   an Adventure level, won      the level's best, which the world's total adds up
#include <nlohmann/json.hpp>

#include "server/Api.h"
#include "server/BoardName.h"

namespace server {

namespace {

// The board a verified game counts on, or why it counts nowhere.
std::variant<GameRecord, Refusal> placeOf(const Checked& c, int64_t today) {
    GameRecord g;
    switch (c.mode) {
        case 1:
            if (c.day == 0) {
                g.board = "classic";
            } else if (!c.dailySeed) {
                return Refusal{422, "the game's seed is not the seed of its day"};
            } else if (c.day != today) {
                return Refusal{422, "this is the game of " + dayText(c.day) + "; today's board takes only today's game"};
            } else {
                g.board = todayBoard(c.day);
            }
            break;
        case 2:
            if (c.day != 0) return Refusal{422, "only Classic has a game of the day"};
            g.board = "challenge";
            break;
        case 3:
            if (c.world < 1 || c.world > kWorlds || c.level < 1 || c.level > kLevelsPerWorld)
                return Refusal{422, "no such level"};
            if (!c.won) return Refusal{422, "a level that was not won scores nothing"};
            g.board = levelBoard(c.world, c.level);
            g.world = c.world;
            break;
        default:
            return Refusal{422, "no such mode"};
    }
    return g;
}

}  // namespace

ApiResponse submit(const Admitted& a, const ApiRequest& request, Leaderboard& board, Verifier& verifier,
                   int64_t today) {
    // A wrong key is refused before any replaying is spent on it.
    if (auto refused = board.checkPlayer(a.name, a.keyHash)) return refusal(*refused);

    auto checked = verifier.verify(request.body);
    if (!checked) return refusal({503, "busy, try later", 1});
    if (checked->unavailable) return refusal({503, checked->reason, 5});
    if (!checked->ok) return jsonReason(422, checked->reason);

    auto place = placeOf(*checked, today);
    if (auto refused = std::get_if<Refusal>(&place)) return refusal(*refused);
    GameRecord game = std::get<GameRecord>(place);
    game.name = a.name;
    game.keyHash = a.keyHash;
    game.score = checked->score;
    game.frames = checked->frames;
    game.replay = request.body;

    auto kept = board.record(game);
    if (auto refused = std::get_if<Refusal>(&kept)) return refusal(*refused);
    const Recorded& r = std::get<Recorded>(kept);
    ApiResponse response;
    response.status = r.improved ? 201 : 200;
    response.body = nlohmann::json{{"board", r.board}, {"score", r.score}, {"rank", r.rank},
                                   {"best", r.best},   {"kept", r.improved}}
                        .dump();
    return response;
}

}  // namespace server
