/*
 * Decides whether an API request may go on, before any database work. admit turns the path into a
 * route, checks method, origin, rate and sizes, then reads in a switch what that route needs; the
 * first check to fail returns a Refusal with its HTTP status. The small parsers hold no state.
 * What lasts between requests is the token buckets inside RateLimiter, which its mutex guards so
 * that threads can share one limiter.
 */
#include "server/Limits.h"

#include <algorithm>
#include <cmath>

#include "server/BoardName.h"
#include "server/Leaderboard.h"

namespace server {

namespace {

// Spelled-out ASCII ranges keep the answer independent of the locale, which isalnum would not.
bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
           c == '_' || c == '-';
}

// Empty text fails, and so do signs and leading spaces, which std::stoi and std::stoll would
// otherwise accept.
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A missing key gets 401 and a malformed one 400; admit passes an absent header as empty text.
std::optional<Refusal> checkKey(const std::string& key) {
    if (key.empty()) return Refusal{401, "a player key is needed"};
    if (key.size() < kMinKey || key.size() > kMaxKey || !std::all_of(key.begin(), key.end(), isKeyChar))
        return Refusal{400, "the player key is not well formed"};
    return std::nullopt;
}

// The length test comes first because front() and back() below need at least one character.
std::optional<Refusal> checkName(const std::string& name) {
    if (name.size() < kMinName || name.size() > kMaxName)
        return Refusal{400, "a name has 3 to 16 letters, digits, spaces or . _ -"};
    if (!std::all_of(name.begin(), name.end(), isNameChar))
        return Refusal{400, "a name has only letters, digits, spaces and . _ -"};
    // "Ann" and "Ann " would look the same on the board.
    if (name.front() == ' ' || name.back() == ' ' || name.find("  ") != std::string::npos)
        return Refusal{400, "a name does not start or end with a space, nor hold two in a row"};
    return std::nullopt;
}

std::optional<int> parseTop(const std::string* text) {
    if (!text) return kDefaultTop;
    // Three digits are enough for kMaxTop and keep std::stoi from overflowing: "007" gives 7,
    // while "0100" is refused for its length.
    if (!allDigits(*text) || text->size() > 3) return std::nullopt;
    int n = std::stoi(*text);
    if (n < 1 || n > kMaxTop) return std::nullopt;
    return n;
}

std::optional<int64_t> parseReplayId(const std::string& text) {
    // Eighteen digits stay below the int64_t maximum of about 9.2e18, so std::stoll cannot go out
    // of range.
    if (!allDigits(text) || text.size() > 18) return std::nullopt;
    int64_t id = std::stoll(text);
    if (id < 1) return std::nullopt;
    return id;
}

// A burst below 1 could never hold the whole token a request costs, so it is raised to 1. Room for
// at least one caller keeps prune from looking for the oldest entry of an empty table.
RateLimiter::RateLimiter(double rate, double burst, size_t maxCallers)
    : m_rate(rate), m_burst(std::max(1.0, burst)), m_maxCallers(std::max<size_t>(1, maxCallers)) {}

// Buckets refill when they are next used, from the time elapsed, so no timer is needed. With rate
// 0.2 and burst 5, five calls at once empty the bucket and a sixth is told to wait ceil(1 / 0.2) =
// 5 seconds. A refused call takes no token.
int RateLimiter::take(const std::string& caller, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_buckets.find(caller);
    if (it == m_buckets.end()) {
        // Pruning comes before the insert, so the new caller's bucket cannot be the one dropped.
        if (m_buckets.size() >= m_maxCallers) prune(now);
        it = m_buckets.emplace(caller, Bucket{m_burst, now}).first;
    }
    Bucket& b = it->second;
    double elapsed = std::chrono::duration<double>(now - b.last).count();
    // The default now is read before the lock is taken, so another thread may have stored a later
    // time; a negative elapsed then counts as zero.
    b.tokens = std::min(m_burst, b.tokens + std::max(0.0, elapsed) * m_rate);
    b.last = now;
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    // Without a refill the division below has no usable answer, so a fixed wait is given.
    if (m_rate <= 0) return 3600;
    // Zero means admitted, so a refusal must report at least 1.
    return std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / m_rate)));
}

// Expects m_mutex to be held, as take does. Dropping a bucket that would be full by now changes
// nothing, since a returning caller starts with a full one.
void RateLimiter::prune(Clock::time_point now) {
    for (auto it = m_buckets.begin(); it != m_buckets.end();) {
        double elapsed = std::chrono::duration<double>(now - it->second.last).count();
        if (it->second.tokens + elapsed * m_rate >= m_burst) it = m_buckets.erase(it);
        else ++it;
    }
    // If no refilled bucket made room, the least recently used ones go until one more caller fits.
    while (m_buckets.size() >= m_maxCallers) {
        auto oldest = std::min_element(m_buckets.begin(), m_buckets.end(),
                                       [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
        m_buckets.erase(oldest);
    }
}

// ---- the gate -------------------------------------------------------------------------------

namespace {

const std::string kApi = "/api/v1/";

struct Path {
    Route route;
    std::string part;  // the board's name or the replay's id
};

// Sorts by the text of the path alone: "boards/x" becomes Top and "boards/x/around" becomes
// Around, both with part "x". Whether that board or replay id is valid is left to admit.
std::optional<Path> routeOf(const std::string& path) {
    if (path.rfind(kApi, 0) != 0) return std::nullopt;
    std::string rest = path.substr(kApi.size());
    if (rest == "submissions") return Path{Route::Submit, {}};
    auto slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string kind = rest.substr(0, slash), part = rest.substr(slash + 1);
    if (kind == "replays" && part.find('/') == std::string::npos) return Path{Route::Replay, part};
    if (kind != "boards") return std::nullopt;
    const std::string around = "/around";
    // The strict comparison demands a non-empty board name: "boards//around" fails it and is then
    // refused for its slash.
    if (part.size() > around.size() && part.compare(part.size() - around.size(), around.size(), around) == 0)
        return Path{Route::Around, part.substr(0, part.size() - around.size())};
    if (part.find('/') == std::string::npos) return Path{Route::Top, part};
    return std::nullopt;
}

// The origin a browser names when a page of another site calls; empty when the request is the
// server's own page's (or no browser's). Refused when it is neither ours nor allowed.
std::variant<std::string, Refusal> checkOrigin(const ApiRequest& r, const std::vector<std::string>& origins) {
    const std::string* origin = r.header("origin");
    if (!origin) return std::string();
    const std::string* host = r.header("host");
    // Host carries no scheme, so either one counts as the server's own.
    bool own = host && (*origin == "http://" + *host || *origin == "https://" + *host);
    if (own || std::find(origins.begin(), origins.end(), *origin) != origins.end()) return *origin;
    return Refusal{403, "requests from other sites are not accepted"};
}

std::optional<Refusal> tooMany(RateLimiter& limiter, const std::string& caller) {
    int wait = limiter.take(caller);
    if (wait == 0) return std::nullopt;
    return Refusal{429, "too many requests, try again in " + std::to_string(wait) + " s", wait};
}

}  // namespace

std::variant<Admitted, Refusal> admit(const ApiRequest& r, RateLimits& limits, const std::vector<std::string>& origins,
                                      int64_t today) {
    if (r.path.size() > kMaxPath) return Refusal{414, "the path is too long"};
    auto path = routeOf(r.path);
    if (!path) return Refusal{404, "no such resource"};
    Admitted a;
    a.route = path->route;
    if (r.method == "OPTIONS") {
        a.route = Route::Preflight;
    } else if (r.method != (a.route == Route::Submit ? "POST" : "GET")) {
        return Refusal{405, a.route == Route::Submit ? "submissions are sent with POST" : "this resource is read with GET"};
    }
    auto origin = checkOrigin(r, origins);
    if (auto refused = std::get_if<Refusal>(&origin)) return *refused;
    a.origin = std::get<std::string>(origin);
    // A preflight ends here and spends no token.
    if (a.route == Route::Preflight) return a;
    // The address pays before sizes and fields are checked, so malformed requests use up its
    // tokens too.
    if (auto refused = tooMany(limits.address, r.address)) return *refused;

    for (const auto& [name, value] : r.headers)
        if (value.size() > kMaxHeaderValue) return Refusal{431, "the header " + name + " is too long"};
    if (r.body.size() > kMaxBody) return Refusal{413, "the replay is larger than 1 MB"};
    if (a.route != Route::Submit && !r.body.empty()) return Refusal{400, "this request takes no body"};

    switch (a.route) {
        case Route::Top: {
            auto it = r.query.find("top");
            auto top = parseTop(it == r.query.end() ? nullptr : &it->second);
            if (!top) return Refusal{400, "top is a number from 1 to 100"};
            a.top = *top;
            [[fallthrough]];
        }
        case Route::Around: {
            auto board = resolveBoard(path->part, today);
            if (!board) return Refusal{404, "no such board"};
            a.board = *board;
            // Top shares the board lookup and leaves here; Around goes on to need the key.
            if (a.route == Route::Top) return a;
            const std::string* key = r.header("x-player-key");
            // An absent header is refused as an empty key, so key is not null when it is hashed
            // below.
            if (auto bad = checkKey(key ? *key : std::string())) return *bad;
            a.keyHash = hashKey(*key);
            return a;
        }
        case Route::Replay: {
            auto id = parseReplayId(path->part);
            if (!id) return Refusal{404, "no such replay"};
            a.replayId = *id;
            return a;
        }
        case Route::Submit: {
            const std::string* key = r.header("x-player-key");
            if (auto bad = checkKey(key ? *key : std::string())) return *bad;
            const std::string* name = r.header("x-player-name");
            if (!name) return Refusal{400, "a player name is needed"};
            if (auto bad = checkName(*name)) return *bad;
            if (r.body.empty()) return Refusal{400, "the body is the replay file, and it is empty"};
            a.name = *name;
            a.keyHash = hashKey(*key);
            // Submission tokens are spent last, so a malformed submission costs none. If the
            // address is refused, the key's bucket stays untouched.
            if (auto refused = tooMany(limits.submitAddress, r.address)) return *refused;
            if (auto refused = tooMany(limits.submitKey, a.keyHash)) return *refused;
            return a;
        }
        case Route::Preflight:
            break;
    }
    return a;
}

}  // namespace server
