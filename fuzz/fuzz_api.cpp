// The leaderboard API's request handling fed random requests: the limits, the routes, the
// resources and the store behind them (SQLite), with replays checked by the game's own rules
// in this process. The input is a request in a plain form:
//   byte 0          the method (GET, POST, OPTIONS or PUT, by its value modulo 4)
//   line 1          the path, with an optional ?query
//   lines to blank  headers, "name: value"
//   the rest        the body
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "server/Api.h"

namespace {

struct World {
    World() {
        char pattern[] = "/tmp/quorrin-fuzz-api-XXXXXX";
        folder = mkdtemp(pattern);
        board = std::make_unique<server::Leaderboard>(server::openSqlite(folder + "/leaderboard.db", 1));
        server::ApiSettings s;
        s.rates = {1e6, 1e6, 1e6, 1e6, 1e6, 1e6};
        s.today = [] { return int64_t{20447}; };
        api = std::make_unique<server::Api>(*board, verifier, s);
    }
    ~World() {
        api.reset();
        board.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    server::InProcessVerifier verifier;
    std::unique_ptr<server::Leaderboard> board;
    std::unique_ptr<server::Api> api;
};

World& world() {
    static World w;
    return w;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

server::ApiRequest requestOf(const uint8_t* data, size_t size) {
    static const char* const methods[] = {"GET", "POST", "OPTIONS", "PUT"};
    server::ApiRequest r;
    r.address = "192.0.2.1";
    if (size == 0) return r;
    r.method = methods[data[0] % 4];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t end = text.find('\n');
    std::string target = text.substr(0, end);
    size_t q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos) {
        std::string query = target.substr(q + 1);
        size_t at = 0;
        while (at <= query.size()) {
            size_t amp = query.find('&', at);
            std::string pair = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
            size_t eq = pair.find('=');
            r.query.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
            if (amp == std::string::npos) break;
            at = amp + 1;
        }
    }
    size_t at = end == std::string::npos ? text.size() : end + 1;
    while (at < text.size()) {
        size_t next = text.find('\n', at);
        std::string line = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next == std::string::npos ? text.size() : next + 1;
        if (line.empty()) break;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        r.headers.emplace(lower(line.substr(0, colon)), value);
    }
    r.body = text.substr(std::min(at, text.size()));
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    server::ApiResponse a = world().api->handle(requestOf(data, size));
    // Every answer is a status the API gives, and JSON with a reason when it refuses.
    if (a.status < 200 || a.status > 599) __builtin_trap();
    if (a.status == 500 || (a.status == 503 && a.body.find("busy") == std::string::npos)) __builtin_trap();
    if (a.contentType == "application/json" && !a.body.empty()) {
        auto j = nlohmann::json::parse(a.body, nullptr, false);
        if (j.is_discarded()) __builtin_trap();
        if (a.status >= 400 && (!j.contains("reason") || j["reason"].get<std::string>().empty())) __builtin_trap();
    }
    return 0;
}
