/*
 * Takes a request through three steps: admit() refuses it or yields a route with its values, the
 * route's function builds the answer, and the headers shared by admitted requests go on last. The
 * day is read once and given to both the limits and submit(), so a request that crosses midnight
 * UTC keeps one day throughout. Database errors become a 503 here; other exceptions go on to the
 * caller.
 */
#include "server/Api.h"

#include <nlohmann/json.hpp>

#include "server/BoardName.h"

namespace server {

const std::string* ApiRequest::header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? nullptr : &it->second;
}

ApiResponse jsonReason(int status, const std::string& reason) {
    ApiResponse r;
    r.status = status;
    // With the replace handler, invalid UTF-8 in a reason becomes U+FFFD; the default handler
    // would throw while the error is being answered.
    r.body = nlohmann::json{{"reason", reason}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return r;
}

ApiResponse refusal(const Refusal& refused) {
    ApiResponse r = jsonReason(refused.status, refused.reason);
    if (refused.retryAfter > 0) r.headers.emplace_back("Retry-After", std::to_string(refused.retryAfter));
    return r;
}

// The limits read m_settings.rates, since the parameter has been moved from by then: m_settings
// must stay declared before m_limits.
Api::Api(Leaderboard& board, Verifier& verifier, ApiSettings settings)
    : m_board(board), m_verifier(verifier), m_settings(std::move(settings)), m_limits(m_settings.rates) {
    if (!m_settings.today) m_settings.today = todayUtc;
}

ApiResponse Api::handle(const ApiRequest& request) {
    int64_t today = m_settings.today();
    auto admitted = admit(request, m_limits, m_settings.origins, today);
    if (auto refused = std::get_if<Refusal>(&admitted)) return refusal(*refused);
    const Admitted& a = std::get<Admitted>(admitted);

    ApiResponse response;
    try {
        switch (a.route) {
            case Route::Submit: response = submit(a, request, m_board, m_verifier, today); break;
            case Route::Top: response = boardTop(a, m_board); break;
            case Route::Around: response = boardAround(a, m_board); break;
            case Route::Replay: response = replayFile(a, m_board); break;
            case Route::Preflight:
                response.status = 204;
                response.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
                response.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type, X-Player-Key, X-Player-Name");
                response.headers.emplace_back("Access-Control-Max-Age", "600");
                break;
        }
    } catch (const SqlError& e) {
        // The database's first line stays in the server's log (its detail lines may quote a
        // player's name); the client learns only that it may try again.
        std::string what = e.what();
        // Without a newline find() gives npos, and substr() then keeps the whole text.
        std::fprintf(stderr, "quorrin-server: database: %s\n", what.substr(0, what.find('\n')).c_str());
        response = jsonReason(503, "the leaderboard is unavailable, try later");
    }
    // Done after the catch, so that a 503 carries the origin too and a page from that origin can
    // read the reason. Vary stops a cache from handing one origin's answer to another.
    if (!a.origin.empty()) {
        response.headers.emplace_back("Access-Control-Allow-Origin", a.origin);
        response.headers.emplace_back("Vary", "Origin");
    }
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return response;
}

}  // namespace server
