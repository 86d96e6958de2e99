// The leaderboard client. Sections: 1. the store's rows, 2. the server and the queue,
// 3. the name, 4. reading boards and replays.
#include "services/LeaderboardClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/Director.h"
#include "platform/StoreTable.h"
#include "platform/WebRequest.h"
#include "progress/GameOverLayer.h"
#include "replay/Recorder.h"
#include "replay/ReplayKeeper.h"

using stage::StoreTable;
using stage::WebAnswer;
using stage::WebRequest;
using stage::WebRequestParams;

namespace {

// Keeps a queue of finished games, posts them to the server one at a time and turns the server's
// JSON answers into states, ranks and board pages. A finished game is saved as a row before it is
// sent, so it outlasts the run; answered() then marks it accepted or refused, leaves it waiting
// for a timed retry, or holds it until another name is picked. setServer() has to come before
// start(), which installs the frame listener that drives retries only when an address is set.
// load() must run before the name, key or numbers are changed, since it fills them from the store.
const char* const kKeyRow = "player:key";
const char* const kNameRow = "player:name";
const char* const kGamePrefix = "game:";
constexpr int kFirstWait = 2, kLongestWait = 120;  // seconds between tries while it fails
constexpr size_t kMaxBoardText = 40, kMaxReason = 400;

// Ten digits hold the largest 32-bit number, so padded names also sort in playing order: number 7
// becomes "game:0000000007". load() compares a row's name with this.
std::string rowName(uint32_t number) {
    char text[24];
    std::snprintf(text, sizeof text, "%s%010u", kGamePrefix, number);
    return text;
}

StoreTable* table() { return StoreTable::named(LeaderboardClient::kTable); }

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The reason in an error's {"reason": ...}, or a line of our own.
std::string reasonOf(int status, const std::string& body) {
    // With exceptions off, a body that is not JSON parses to a discarded value, which is no
    // object, so the status line below is used.
    const auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_object() && j.contains("reason") && j["reason"].is_string()) {
        std::string reason = j["reason"].get<std::string>();
        // decodeSubmission() turns down a row whose reason is longer than this, so a longer one
        // would lose the row at the next load.
        if (reason.size() > kMaxReason) reason.resize(kMaxReason);
        return reason;
    }
    return "refused by the server (" + std::to_string(status) + ")";
}

// Lowest byte first whatever the machine's own order: 258 (0x102) is written as 02 01 00 00.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Reads the row's fields in turn; any read past the end fails them all.
struct Reader {
    // A reference, not a copy: the row's bytes must outlive the Reader.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool ok = true;
    uint32_t u32() {
        // `at` never passes the end, so the unsigned subtraction cannot wrap. The comma expression
        // clears ok and returns 0; later reads then fail too, which lets the caller check once
        // after a run of reads.
        if (!ok || bytes.size() - at < 4) return ok = false, 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + i]) << (8 * i);
        at += 4;
        return v;
    }
    std::string textOf(size_t size) {
        if (!ok || bytes.size() - at < size) return ok = false, std::string();
        std::string out(bytes.begin() + long(at), bytes.begin() + long(at + size));
        at += size;
        return out;
    }
};

}  // namespace

LeaderboardClient* LeaderboardClient::m_sInstance = nullptr;

LeaderboardClient* LeaderboardClient::getInstance() {
    if (!m_sInstance) m_sInstance = new LeaderboardClient();
    return m_sInstance;
}

// The next getInstance() starts from an empty object, which reads the store again on its first
// load().
void LeaderboardClient::destroyInstance() {
    delete m_sInstance;
    m_sInstance = nullptr;
}

// ---- 1. the store's rows -----------------------------------------------------------------------
//
// A submission's row: "QSUB", the version 1, the state, then the number, score and rank (32
// bits, little-endian), the board and the reason (each its length in 32 bits, then its bytes)
// and the replay's bytes (the same). A pending row carries a replay that reads; the others none.

std::vector<uint8_t> LeaderboardClient::encodeSubmission(const Submission& s) {
    std::vector<uint8_t> out = {'Q', 'S', 'U', 'B', 1, uint8_t(s.state)};
    putU32(out, s.number);
    putU32(out, uint32_t(s.score));
    putU32(out, uint32_t(s.rank));
    for (const std::string* t : {&s.board, &s.reason}) {
        putU32(out, uint32_t(t->size()));
        out.insert(out.end(), t->begin(), t->end());
    }
    putU32(out, uint32_t(s.replay.size()));
    out.insert(out.end(), s.replay.begin(), s.replay.end());
    return out;
}

// Checks everything into a local Submission and moves it to `out` at the very end, so `out` is
// untouched on failure. The smallest row that passes the length checks has 30 bytes: 6 of header,
// three numbers and three zero lengths.
bool LeaderboardClient::decodeSubmission(const std::vector<uint8_t>& in, Submission& out, std::string& why) {
    if (in.size() < 6 || text(std::vector<uint8_t>(in.begin(), in.begin() + 4)) != "QSUB") {
        why = "not a submission";
        return false;
    }
    if (in[4] != 1) {
        why = "a row of another version";
        return false;
    }
    if (in[5] > uint8_t(State::Refused)) {
        why = "no such state";
        return false;
    }
    Submission s;
    s.state = State(in[5]);
    Reader r{in, 6};
    s.number = r.u32();
    s.score = int32_t(r.u32());
    s.rank = int32_t(r.u32());
    const uint32_t boardSize = r.u32();
    // Each length is held to its limit before its bytes are read, so a damaged length does not
    // lead to a huge copy.
    if (r.ok && boardSize > kMaxBoardText) r.ok = false;
    s.board = r.textOf(boardSize);
    const uint32_t reasonSize = r.u32();
    if (r.ok && reasonSize > kMaxReason) r.ok = false;
    s.reason = r.textOf(reasonSize);
    const uint32_t replaySize = r.u32();
    if (r.ok && replaySize > replay::kMaxBytes) r.ok = false;
    const std::string replayBytes = r.textOf(replaySize);
    // The fields must end exactly at the row's last byte; extra bytes are as much an error as
    // missing ones.
    if (!r.ok || r.at != in.size()) {
        why = r.ok ? "bytes left over" : "cut short or a length out of range";
        return false;
    }
    s.replay = bytes(replayBytes);
    // A waiting game is posted from these bytes as they are, so they are decoded here once to
    // prove that they read; the decoded game itself is thrown away.
    if (s.state == State::Pending) {
        replay::Replay game;
        std::string bad;
        if (!replay::decode(s.replay, game, bad)) {
            why = "its game does not read: " + bad;
            return false;
        }
    } else if (!s.replay.empty()) {
        why = "a finished submission with a game";
        return false;
    }
    out = std::move(s);
    return true;
}

// Reads the store once per instance; later calls return at once, so callers may call it freely
// before touching the queue or the name.
void LeaderboardClient::load() {
    if (m_loaded) return;
    m_loaded = true;
    StoreTable* t = table();
    std::vector<uint8_t> value;
    if (t->get(kKeyRow, value)) m_key = text(value);
    // A stored name that breaks the rule is ignored, which leaves m_name empty and makes
    // needsName() hold sending back until one is picked.
    if (t->get(kNameRow, value) && checkName(text(value)).empty()) m_name = text(value);
    for (const std::string& row : t->names()) {
        if (row.rfind(kGamePrefix, 0) != 0 || !t->get(row, value)) continue;
        Submission s;
        std::string why;
        // save() and forget() find a row by its number, so a row under another name could never be
        // updated or removed through its submission. `why` is still empty when only the name is
        // wrong.
        if (!decodeSubmission(value, s, why) || rowName(s.number) != row) {
            if (why.empty()) why = "its name is not its number";
            std::printf("Leaderboard: the queued game \"%s\" cannot be read (%s): dropped\n", row.c_str(), why.c_str());
            std::fflush(stdout);
            t->remove(row);
            continue;
        }
        m_submissions.push_back(std::move(s));
    }
    // The order matters beyond display: sendPending() and trimResults() take the first match as
    // the oldest.
    std::sort(m_submissions.begin(), m_submissions.end(),
              [](const Submission& a, const Submission& b) { return a.number < b.number; });
    // Continues after the highest number kept, so a new game does not overwrite a row: with 3 and
    // 7 stored, the next is 8.
    if (!m_submissions.empty()) m_nextNumber = m_submissions.back().number + 1;
}

void LeaderboardClient::save(const Submission& s) { table()->put(rowName(s.number), encodeSubmission(s)); }

void LeaderboardClient::forget(const Submission& s) { table()->remove(rowName(s.number)); }

// The oldest answers go first; waiting games are never dropped here.
void LeaderboardClient::trimResults() {
    size_t results = 0;
    for (const Submission& s : m_submissions) results += s.state != State::Pending;
    for (auto it = m_submissions.begin(); results > kKeptResults && it != m_submissions.end();) {
        if (it->state == State::Pending) {
            ++it;
            continue;
        }
        forget(*it);
        it = m_submissions.erase(it);
        --results;
    }
}

size_t LeaderboardClient::pendingCount() const {
    return size_t(std::count_if(m_submissions.begin(), m_submissions.end(),
                                [](const Submission& s) { return s.state == State::Pending; }));
}

void LeaderboardClient::changed() {
    if (m_listener) m_listener();
}

// ---- 2. the server and the queue ----------------------------------------------------------------

bool LeaderboardClient::isServerAddress(const std::string& url) {
    std::string origin, path;
    if (url.size() > 200 || !WebRequest::splitUrl(url, origin, path)) return false;
    return path == "/" || path.empty();
}

bool LeaderboardClient::setServer(const std::string& url, bool tentative) {
    if (url.empty()) {
        m_server.clear();
        m_reachable = false;
        return true;
    }
    if (!isServerAddress(url)) return false;
    // Final slashes are cut because url() appends paths that begin with one.
    m_server = url;
    while (!m_server.empty() && m_server.back() == '/') m_server.pop_back();
    m_tentative = tentative;
    m_reachable = false;
    return true;
}

void LeaderboardClient::start() {
    // The keeper is set even without a server, so replay::keep() still gets each game;
    // gameFinished() then returns at once.
    replay::setKeeper([](const replay::Replay& r) {
        replay::keep(r);
        LeaderboardClient::getInstance()->gameFinished(r);
    });
    if (!configured()) return;
    load();
    WebRequest::setFrameListener([] {
        // Asks m_sInstance directly, as getInstance() would create a new client after
        // destroyInstance().
        if (m_sInstance) m_sInstance->frame();
    });
    probe();
}

// Asks for one line of the classic board, enough to tell a leaderboard from another server by its
// "entries". Status 0 stands for no answer at all.
void LeaderboardClient::probe() {
    if (!configured()) return;
    WebRequest::send({"GET", url("/api/v1/boards/classic?top=1"), {}, {}, {}}, [this](const WebAnswer& a) {
        // Only a leaderboard's answer is read: a page's server answers here with an error page.
        bool api = false;
        if (a.status == 200) {
            const auto j = nlohmann::json::parse(a.body, nullptr, false);
            api = j.is_object() && j.contains("entries");
        }
        // Only a tentative address is given up, and only when something answered: a 404 page drops
        // it, while silence leads to a retry. Clearing the server makes configured() false, which
        // stops all later requests.
        if (a.status != 0 && !api && m_tentative) {
            // Something else answers here (a page served without the leaderboard).
            std::printf("Leaderboard: no leaderboard at %s\n", m_server.c_str());
            std::fflush(stdout);
            setServer("");
            changed();
            return;
        }
        m_reachable = api;
        changed();
        if (api) {
            m_backoff = 0;
            sendPending();
        } else if (a.status == 0 || a.status >= 500) {
            retryLater(a.retryAfter);              // asked again later, then what waits is sent
        }
    });
}

// Queues a finished game that scored and tries to send it at once. The row is written before any
// request, so a game is kept even if the run ends before the answer.
void LeaderboardClient::gameFinished(const replay::Replay& game) {
    if (!configured() || game.end != replay::End::Over || game.score <= 0) return;
    // An Adventure level scores only when it is won: a lost one would only come back refused.
    if (game.mode == 3 && !GameOverLayer::getInstance()->showsMissionComplete()) return;
    load();
    std::vector<uint8_t> file = replay::encode(game);
    // The same limit decodeSubmission() applies: a larger game would be dropped at the next load.
    if (file.size() > replay::kMaxBytes) return;
    if (pendingCount() >= kMaxPending) {
        // A queue that has waited this long keeps its newest games.
        auto oldest = std::find_if(m_submissions.begin(), m_submissions.end(),
                                   [](const Submission& s) { return s.state == State::Pending; });
        std::printf("Leaderboard: %zu games wait already: the oldest is dropped\n", kMaxPending);
        std::fflush(stdout);
        // With kMaxPending games waiting the search above always finds one. The row goes first, as
        // the entry holds the number that names it.
        forget(*oldest);
        m_submissions.erase(oldest);
    }
    Submission s;
    s.number = m_nextNumber++;
    s.board = replay::boardName(game);
    s.score = game.score;
    s.replay = std::move(file);
    // Saved before the move below empties `s`.
    save(s);
    m_submissions.push_back(std::move(s));
    changed();
    // A new game starts the waits over, and sendPending() tries now even if a retry was set for
    // later.
    m_backoff = 0;
    sendPending();
}

// Draws 32 bytes from the system's random source and stores them at once, since a key lost between
// runs would make later games another player's. load() must have run, or a stored key would be
// replaced; sendPending() gets here only with a waiting game, and those enter the queue after
// load().
const std::string& LeaderboardClient::key() {
    if (m_key.empty()) {
        std::random_device device;
        std::vector<uint8_t> raw(32);
        for (uint8_t& b : raw) b = uint8_t(device());
        m_key = replay::toBase64Url(raw);
        table()->put(kKeyRow, bytes(m_key));
    }
    return m_key;
}

// One request at a time, oldest game first; answered() calls this again, so the queue empties step
// by step.
void LeaderboardClient::sendPending() {
    if (!configured() || m_sending || needsName()) return;
    auto next = std::find_if(m_submissions.begin(), m_submissions.end(),
                             [](const Submission& s) { return s.state == State::Pending; });
    if (next == m_submissions.end()) return;
    m_sending = true;
    // This request replaces any retry that was due; a failure sets a new one.
    m_retryAt = -1;
    WebRequestParams request;
    request.method = "POST";
    request.url = url("/api/v1/submissions");
    request.headers = {{"X-Player-Key", key()}, {"X-Player-Name", m_name}};
    request.body = text(next->replay);
    request.contentType = "application/octet-stream";
    // The answer carries the number, not the iterator, because games may be added or erased while
    // the request is under way.
    const uint32_t number = next->number;
    WebRequest::send(std::move(request), [this, number](const WebAnswer& a) {
        answered(number, a.status, a.body, a.retryAfter);
    });
}

void LeaderboardClient::answered(uint32_t number, int status, const std::string& body, int retryAfter) {
    // Cleared first, or the sendPending() calls below would return without sending.
    m_sending = false;
    auto s = std::find_if(m_submissions.begin(), m_submissions.end(),
                          [number](const Submission& x) { return x.number == number; });
    m_reachable = status != 0;
    // The game may have been dropped from a full queue while it was being sent; its answer then
    // has nothing to update.
    if (s == m_submissions.end() || s->state != State::Pending) {
        changed();
        return;
    }
    const auto j = nlohmann::json::parse(body, nullptr, false);
    // Both rank and score must be whole numbers for a game to count as accepted. A 200 without
    // them falls through to the retry branch, so the game is not lost to an unreadable answer.
    if ((status == 200 || status == 201) && j.is_object() && j.contains("rank") && j["rank"].is_number_integer() &&
        j.contains("score") && j["score"].is_number_integer()) {
        s->state = State::Accepted;
        s->score = int32_t(j["score"].get<int64_t>());
        s->rank = int32_t(j["rank"].get<int64_t>());
        // A finished row must have no replay, or decodeSubmission() turns it down at the next
        // load.
        s->replay.clear();
        save(*s);
        m_backoff = 0;
        // Runs after the save, since it may remove this very submission and its row; `s` is not
        // used past this point.
        trimResults();
        changed();
        sendPending();
        return;
    }
    // Not there, busy, too many at once, or the server's own trouble: the game waits.
    if (status == 0 || status == 429 || status >= 500 || (status >= 200 && status < 300)) {
        retryLater(retryAfter);
        changed();
        return;
    }
    if (status == 403 || status == 409) {
        // The name is another player's: the game waits for one of the player's own.
        m_nameProblem = reasonOf(status, body);
        changed();
        return;
    }
    // Any other status, such as 400, is final for this game: it gives up its replay, keeps the
    // reason and lets the next one go.
    s->state = State::Refused;
    s->reason = reasonOf(status, body);
    s->replay.clear();
    save(*s);
    trimResults();
    changed();
    sendPending();
}

// Waits that double from kFirstWait up to kLongestWait, or what the server asked for.
void LeaderboardClient::retryLater(int seconds) {
    m_backoff = m_backoff ? std::min(kLongestWait, m_backoff * 2) : kFirstWait;
    const int wait = seconds > 0 ? std::min(seconds, kLongestWait) : m_backoff;
    m_retryAt = stage::Director::getInstance()->getTotalTime() + float(wait);
}

// Runs between frames and fires each retry once, as the time is cleared before the request.
void LeaderboardClient::frame() {
    if (m_retryAt < 0 || stage::Director::getInstance()->getTotalTime() < m_retryAt) return;
    m_retryAt = -1;
    // With no name or nothing waiting, sendPending() would return without a request and
    // m_reachable would stay false, so the server is probed instead. Otherwise the submission
    // itself shows whether the server is back.
    if (!m_reachable && (needsName() || pendingCount() == 0)) probe();
    else sendPending();
}

// ---- 3. the name ----------------------------------------------------------------------------------

std::string LeaderboardClient::checkName(const std::string& name) {
    // Counts bytes, which equals characters here because the loop below lets only ASCII through.
    // It also makes sure front() and back() have something to read.
    if (name.size() < 3 || name.size() > 16) return "a name has 3 to 16 letters, digits, spaces or . _ -";
    for (char c : name) {
        const bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                          c == '.' || c == '_' || c == '-';
        if (!fine) return "a name has only letters, digits, spaces and . _ -";
    }
    if (name.front() == ' ' || name.back() == ' ' || name.find("  ") != std::string::npos)
        return "a name does not start or end with a space, nor hold two in a row";
    return {};
}

bool LeaderboardClient::setName(const std::string& name) {
    if (!checkName(name).empty()) return false;
    // Loading first matters: a later load() would put the stored name back over the new one.
    load();
    m_name = name;
    m_nameProblem.clear();
    table()->put(kNameRow, bytes(name));
    changed();
    m_backoff = 0;
    sendPending();
    return true;
}

// ---- 4. reading boards and replays ---------------------------------------------------------------

namespace {

// Turns an answer into a page: anything but a 200 with an "entries" array gives a failed page with
// its reason. Entries that are no objects are skipped, and missing fields take the defaults given.
LeaderboardClient::Page pageOf(const WebAnswer& a) {
    LeaderboardClient::Page page;
    const auto j = nlohmann::json::parse(a.body, nullptr, false);
    if (a.status != 200 || !j.is_object() || !j.contains("entries") || !j["entries"].is_array()) {
        page.failed = true;
        page.why = a.status == 0 ? "the leaderboard does not answer" : reasonOf(a.status, a.body);
        return page;
    }
    for (const auto& e : j["entries"]) {
        if (!e.is_object()) continue;
        LeaderboardClient::Entry entry;
        entry.rank = e.value("rank", 0);
        entry.name = e.value("name", std::string());
        entry.score = e.value("score", int64_t(0));
        entry.replay = e.value("replay", int64_t(0));
        entry.you = e.value("you", false);
        // Holds names to the 16 bytes checkName() allows, whatever the server sent.
        if (entry.name.size() > 16) entry.name.resize(16);
        page.entries.push_back(std::move(entry));
    }
    return page;
}

}  // namespace

// The count is held to 1 to 100, so 0 asks for one line and 500 for a hundred. Without a server
// `done` runs before this returns, so callers must be ready for both.
void LeaderboardClient::loadTop(const std::string& board, int count, std::function<void(const Page&)> done) {
    if (!configured()) return done(Page{true, "no leaderboard", {}});
    const std::string path = "/api/v1/boards/" + board + "?top=" + std::to_string(std::clamp(count, 1, 100));
    WebRequest::send({"GET", url(path), {}, {}, {}}, [this, done](const WebAnswer& a) {
        m_reachable = a.status != 0;
        done(pageOf(a));
    });
}

// Reads m_key rather than calling key(), so looking at a board does not create a key. With no key
// or no server the page is empty but not failed.
void LeaderboardClient::loadAround(const std::string& board, std::function<void(const Page&)> done) {
    // A player who never sent a game is on no board.
    if (!configured() || m_key.empty()) return done(Page{});
    WebRequest::send({"GET", url("/api/v1/boards/" + board + "/around"), {{"X-Player-Key", m_key}}, {}, {}},
                     [done](const WebAnswer& a) { done(pageOf(a)); });
}

// An empty `why` is what marks success. The replay passed to `done` lives only for that call, so a
// caller that keeps it must copy it.
void LeaderboardClient::loadReplay(int64_t id,
                                   std::function<void(bool, const replay::Replay&, const std::string&)> done) {
    if (!configured()) return done(false, replay::Replay(), "no leaderboard");
    WebRequest::send({"GET", url("/api/v1/replays/" + std::to_string(id)), {}, {}, {}}, [done](const WebAnswer& a) {
        replay::Replay r;
        std::string why;
        if (a.status != 200) why = a.status == 0 ? "the leaderboard does not answer" : reasonOf(a.status, a.body);
        else if (!replay::decode(reinterpret_cast<const uint8_t*>(a.body.data()), a.body.size(), r, why))
            why = "the replay does not read: " + why;
        done(why.empty(), r, why);
    });
}
