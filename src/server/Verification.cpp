// Verifying a replay in this process, the verdict's wire form, and the worker's loop.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "replay/Replay.h"
#include "replay/Verifier.h"
#include "server/Verification.h"

namespace server {

// Every refusal returns with ok still false and a reason. The game's state is shared by the whole
// process, so calls must not overlap; InProcessVerifier holds a lock for this and the worker loop
// runs them in turn.
Checked checkReplay(const std::string& bytes) {
    Checked c;
    replay::Replay r;
    std::string why;
    if (!replay::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r, why)) {
        c.reason = why;
        return c;
    }
    c.mode = r.mode;
    c.world = r.world;
    c.level = r.level;
    c.day = r.day;
    // Day 0 means no day, so such a game never counts as having a daily seed. A wrong seed is only
    // noted here; placeOf refuses it.
    c.dailySeed = r.day != 0 && r.seed == replay::dailySeed(r.day);
    replay::Verdict v = replay::verify(r);
    if (!v.ok) {
        c.reason = v.why;
        return c;
    }
    c.ok = true;
    c.won = v.won;
    c.score = v.score;
    c.frames = v.frames;
    return c;
}

// Leaves out `unavailable`, which checkReplay never sets. A field added here must be added to
// checkedFromJson too.
std::string toJson(const Checked& c) {
    return nlohmann::json{{"ok", c.ok},       {"reason", c.reason}, {"mode", c.mode},
                          {"world", c.world}, {"level", c.level},   {"day", c.day},
                          {"dailySeed", c.dailySeed}, {"won", c.won}, {"score", c.score},
                          {"frames", c.frames}}
        .dump();
}

// Broken JSON, a missing key or a value of the wrong type all give nullopt, on which
// WorkerPool::run kills the worker.
std::optional<Checked> checkedFromJson(const std::string& text) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    try {
        Checked c;
        c.ok = j.at("ok").get<bool>();
        c.reason = j.at("reason").get<std::string>();
        c.mode = j.at("mode").get<int>();
        c.world = j.at("world").get<int>();
        c.level = j.at("level").get<int>();
        c.day = j.at("day").get<int64_t>();
        c.dailySeed = j.at("dailySeed").get<bool>();
        c.won = j.at("won").get<bool>();
        c.score = j.at("score").get<int64_t>();
        c.frames = j.at("frames").get<int64_t>();
        return c;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Callers wait their turn on the mutex, so this verifier never answers nullopt for lack of room.
std::optional<Checked> InProcessVerifier::verify(const std::string& replay) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return checkReplay(replay);
}

// ---- the worker's loop ----------------------------------------------------------------------

namespace {

// A pipe may hand over fewer bytes than asked, so it reads on until n have come. False means the
// input ended or failed first, perhaps after part of the bytes.
bool readAll(int fd, char* p, size_t n) {
    while (n) {
        ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const char* p, size_t n) {
    while (n) {
        ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// Lowest byte first: 300 is 0x12c and becomes 2c 01 00 00.
void putLength(char* p, uint32_t n) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((n >> (8 * i)) & 0xff);
}

uint32_t getLength(const char* p) {
    uint32_t n = 0;
    // Without the cast to unsigned char, a byte such as 0xc8 would be negative where char is
    // signed and would set all the higher bits.
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return n;
}

}  // namespace

int runVerifyWorker(int in, int out) {
    // The game prints lines of its own to standard output; when that is the pipe to the
    // server they would run into the answers. The answers keep a descriptor of their own and
    // the game's lines go nowhere.
    if (out == STDOUT_FILENO) {
        std::fflush(stdout);
        // The copy keeps the pipe open when dup2 below points descriptor 1 at /dev/null.
        out = ::dup(STDOUT_FILENO);
        if (out < 0) return 2;
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0) return 2;
        ::close(nowhere);
    }
    for (;;) {
        char head[4];
        if (!readAll(in, head, 4)) return 0;  // the server closed the pipe: it is done with us
        uint32_t n = getLength(head);
        // Checked before the buffer is made, since four bytes can announce nearly 4 GB.
        if (n > replay::kMaxBytes) return 2;  // the server never sends more
        std::string bytes(n, '\0');
        if (!readAll(in, bytes.data(), n)) return 2;
        std::string answer = toJson(checkReplay(bytes));
        // The head is used again for the answer's length. WorkerPool::run accepts at most 64 KB
        // and kills a worker that announces more.
        putLength(head, static_cast<uint32_t>(answer.size()));
        if (!writeAll(out, head, 4) || !writeAll(out, answer.data(), answer.size())) return 2;
    }
}

}  // namespace server
