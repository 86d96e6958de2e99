// The leaderboard's HTTP API, apart from the transport: a request as the HTTP layer read it
// goes through the limits (Limits.h) and then to its resource, one file each:
//
//   POST /api/v1/submissions            Submissions.cpp: the body is a replay file
//   GET  /api/v1/boards/NAME?top=N      Boards.cpp: the top of a board
//   GET  /api/v1/boards/NAME/around     Boards.cpp: the player's rank and the ten around it
//   GET  /api/v1/replays/ID             Replays.cpp: one entry's replay file
//
// Answers are JSON, errors {"reason": "..."} with a 4xx status (503 when busy).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/ApiTypes.h"
#include "server/Leaderboard.h"
#include "server/Limits.h"
#include "server/Verification.h"

namespace server {

ApiResponse jsonReason(int status, const std::string& reason);
ApiResponse refusal(const Refusal& r);

struct ApiSettings {
    RateSettings rates;
    std::vector<std::string> origins;  // allowed besides the server's own (scheme://host[:port])
    std::function<int64_t()> today;    // the UTC day; the clock unless a test sets another
};

class Api {
public:
    Api(Leaderboard& board, Verifier& verifier, ApiSettings settings);
    ApiResponse handle(const ApiRequest& request);

private:
    Leaderboard& m_board;
    Verifier& m_verifier;
    ApiSettings m_settings;
    RateLimits m_limits;
};

// The resources, each given a request the limits have let through.
ApiResponse submit(const Admitted& a, const ApiRequest& request, Leaderboard& board, Verifier& verifier, int64_t today);
ApiResponse boardTop(const Admitted& a, Leaderboard& board);
ApiResponse boardAround(const Admitted& a, Leaderboard& board);
ApiResponse replayFile(const Admitted& a, Leaderboard& board);

}  // namespace server
