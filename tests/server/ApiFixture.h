// The API over a store of either database, with a verifier that answers what the test says: the
// routes, limits and boards without playing games. Games played for real reach the API in
// VerifiedSubmissionTest.cpp.
#pragma once

#include <nlohmann/json.hpp>

#include "StoreFixture.h"
#include "server/Api.h"
#include "server/BoardName.h"

namespace servertest {

// Drives the Api in-process: submit and get build a request, hand it to handle, and return the
// response for json, reason and header to pick apart. The store comes from StoreTest, while the
// verifier and the day are fixed by the test, so results depend on neither real replays nor the
// clock. Set m_rates before the first request, because the Api is built then and kept.
inline constexpr int64_t kToday = 20447;  // 2025-12-25
inline const std::string kAnnKey = "ann-0123456789abcdefghijklmnopqrstuvwxyz";
inline const std::string kBobKey = "bob-0123456789abcdefghijklmnopqrstuvwxyz";

class TellingVerifier : public server::Verifier {
public:
    std::optional<server::Checked> verify(const std::string&) override {
        ++calls;
        return answer;
    }
    // Empty until a test sets it, and verify then returns no result at all, which differs from a
    // Checked whose ok is false.
    std::optional<server::Checked> answer;
    std::atomic<int> calls{0};
};

inline server::Checked classicGame(int64_t score) {
    server::Checked c;
    c.ok = true;
    c.mode = 1;
    c.score = score;
    c.frames = 36000;
    return c;
}

class ApiTest : public StoreTest {
protected:
    // Builds the Api on first use with the rates as they are at that moment; later changes to
    // m_rates do not reach its settings.
    server::Api& api() {
        if (!m_api) {
            server::ApiSettings s;
            s.rates = m_rates;
            s.today = [] { return kToday; };
            m_api = std::make_unique<server::Api>(board(), m_verifier, s);
        }
        return *m_api;
    }
    server::ApiResponse submit(const std::string& name, const std::string& key, const std::string& body = "a replay",
                               const std::string& address = "192.0.2.1") {
        server::ApiRequest r;
        r.method = "POST";
        r.path = "/api/v1/submissions";
        r.address = address;
        // An empty key or name leaves the header out entirely, which is how a test sends a request
        // without it.
        if (!key.empty()) r.headers["x-player-key"] = key;
        if (!name.empty()) r.headers["x-player-name"] = name;
        r.body = body;
        return api().handle(r);
    }
    server::ApiResponse get(const std::string& path, std::map<std::string, std::string> query = {},
                            std::map<std::string, std::string> headers = {}) {
        server::ApiRequest r;
        r.method = "GET";
        r.path = path;
        r.query = std::move(query);
        r.headers = std::move(headers);
        r.address = "192.0.2.2";
        return api().handle(r);
    }
    static nlohmann::json json(const server::ApiResponse& r) { return nlohmann::json::parse(r.body); }
    static std::string reason(const server::ApiResponse& r) {
        // Parsing without exceptions turns a malformed body into a value that is not an object, so
        // it ends as "(no reason)"; json above throws instead.
        auto j = nlohmann::json::parse(r.body, nullptr, false);
        return j.is_object() && j.contains("reason") ? j["reason"].get<std::string>() : "(no reason)";
    }
    static std::string header(const server::ApiResponse& r, const std::string& name) {
        for (const auto& [k, v] : r.headers)
            if (k == name) return v;
        return {};
    }

    TellingVerifier m_verifier;
    server::RateSettings m_rates{1000, 1000, 1000, 1000, 1000, 1000};
    // Declared after m_verifier, so it is destroyed before it.
    std::unique_ptr<server::Api> m_api;
};

}  // namespace servertest
