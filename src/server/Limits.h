// Every limit of the API in one place, checked before any work is done for a request: sizes,
// the player's key and name, board names and counts, and the rate limits per key and address.
// A request that passes here is small and well formed; the resources never check sizes again.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/ApiTypes.h"

namespace server {

constexpr size_t kMaxBody = 1024 * 1024;       // a replay file
constexpr size_t kMinKey = 32, kMaxKey = 128;  // the player's key: letters, digits, - and _
constexpr size_t kMinName = 3, kMaxName = 16;  // the display name
constexpr int kDefaultTop = 100, kMaxTop = 100;
constexpr size_t kMaxPath = 256;
constexpr size_t kMaxHeaderValue = 1024;

// A refusal: the HTTP status, the reason the client shows, and for 429 the seconds to wait.
struct Refusal {
    int status = 400;
    std::string reason;
    int retryAfter = 0;
};

// A player's key and display name, when well formed; else why not.
std::optional<Refusal> checkKey(const std::string& key);
std::optional<Refusal> checkName(const std::string& name);

// The number in ?top=N: 1 to kMaxTop, kDefaultTop when absent; else nullopt.
std::optional<int> parseTop(const std::string* text);

// A replay id as the path carries it: decimal, positive, at most 18 digits.
std::optional<int64_t> parseReplayId(const std::string& text);

// Token buckets: `rate` requests a second on average, bursts up to `burst`. Kept per caller
// (an address or a key's hash) in memory; a server keeps no other state, and forgetting the
// buckets on a restart only forgives a few requests. The table is bounded: when it is full,
// callers whose buckets have refilled are forgotten first, then the oldest.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(double rate, double burst, size_t maxCallers = 100000);

    // 0 when the request may go on (a token is taken), else the whole seconds to wait.
    int take(const std::string& caller, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    void prune(Clock::time_point now);

    double m_rate, m_burst;
    size_t m_maxCallers;
    std::mutex m_mutex;
    std::map<std::string, Bucket> m_buckets;
};

struct RateSettings {
    double perAddress = 20, addressBurst = 60;        // every API request of an address
    double submitsPerAddress = 1, submitBurst = 20;   // submissions of an address
    double submitsPerKey = 0.2, keyBurst = 5;         // submissions of one player
};

struct RateLimits {
    explicit RateLimits(const RateSettings& s)
        : address(s.perAddress, s.addressBurst),
          submitAddress(s.submitsPerAddress, s.submitBurst),
          submitKey(s.submitsPerKey, s.keyBurst) {}
    RateLimiter address, submitAddress, submitKey;
};

enum class Route { Submit, Top, Around, Replay, Preflight };

// A request the limits let through, with what its route needs, read and checked.
struct Admitted {
    Route route = Route::Top;
    std::string board;  // Top, Around: the stored name ("today" already made a date)
    int top = kDefaultTop;
    int64_t replayId = 0;
    std::string name;     // Submit
    std::string keyHash;  // Submit, Around
    std::string origin;   // the caller's own origin, to allow in the answer; empty for none
};

// The one gate in front of the API: route, method, sizes, key, name, origin and rates, in that
// order, before any work is done. `origins` are the allowed origins besides the server's own.
std::variant<Admitted, Refusal> admit(const ApiRequest& request, RateLimits& limits,
                                      const std::vector<std::string>& origins, int64_t today);

}  // namespace server
