// The replay file: coding, decoding and the checks on what it holds.
//
// Layout (little-endian; "varint" is 7 bits a byte, low first; "zigzag" maps signed to
// unsigned so that small magnitudes stay short):
//   "QRPL"  varint rules' version
//   mode, world, level (a byte each)  varint day  zigzag seed  varint layout width, height
//   options (byte)  flags (byte: 1 help first shown, 2 marker going up)  tick timer (float)
//   zigzag best at start  end (byte)  zigzag score  varint frames  board digest (8 bytes)
//   varint input count, then each input:
//     varint frames since the last input
//     a byte: kind in the low 4 bits; touches keep the finger in the high 4 (15: a varint
//     finger follows), keys and switches their value in the next byte
//     touches: x, y, each as a varint: even, the zigzag change in eighths of a point from the
//     last touch's; or 1 and the float's 4 bytes, for points that are not whole eighths
#include "replay/Replay.h"

#include <cmath>
#include <cstring>

namespace replay {

namespace {

const char kMagic[4] = {'Q', 'R', 'P', 'L'};
constexpr int kFingerEscape = 15;
constexpr int kKeyCount = 27;                  // stage::Key from Unknown to PadStart
constexpr int kMaxFinger = 1 << 16;
constexpr int kMaxScore = 1 << 30;
constexpr float kPointsPerUnit = 8;
// Touches outside the canvas widened by its own size on every side lie off every screen.
constexpr float kMinX = -720, kMaxX = 1440, kMinY = -1280, kMaxY = 2560;

// ---- writing ----------------------------------------------------------------------------------

struct Writer {
    std::vector<uint8_t> bytes;
    void byte(uint8_t b) { bytes.push_back(b); }
    void varint(uint64_t v) {
        while (v >= 0x80) {
            byte(uint8_t(v) | 0x80);
            v >>= 7;
        }
        byte(uint8_t(v));
    }
    void zigzag(int64_t v) { varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    void fixed32(uint32_t v) {
        for (int i = 0; i < 4; ++i) byte(uint8_t(v >> (8 * i)));
    }
    void fixed64(uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(uint8_t(v >> (8 * i)));
    }
    void real(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        fixed32(bits);
    }
};

// A point coordinate in whole eighths, when it is one (and not minus zero).
bool eighths(float v, int64_t& q) {
    const float scaled = v * kPointsPerUnit;
    if (!std::isfinite(scaled) || std::signbit(v) != (scaled < 0) || std::fabs(scaled) >= float(1 << 24)) return false;
    if (std::floor(scaled) != scaled) return false;
    if (v == 0 && std::signbit(v)) return false;
    q = int64_t(scaled);
    return true;
}

void writeCoordinate(Writer& w, float v, int64_t& last) {
    int64_t q;
    if (eighths(v, q)) {
        const int64_t d = q - last;
        w.varint(((uint64_t(d) << 1) ^ uint64_t(d >> 63)) << 1);
        last = q;
        return;
    }
    w.varint(1);
    w.real(v);
}

bool isTouch(InputKind kind) { return uint8_t(kind) <= uint8_t(InputKind::TouchCancelled); }
bool hasValue(InputKind kind) { return kind == InputKind::KeyPressed || kind == InputKind::KeyReleased || kind == InputKind::Options; }

// ---- reading ----------------------------------------------------------------------------------

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool failed = false;
    bool byte(uint8_t& b) {
        if (p == end) return failed = true, false;
        b = *p++;
        return true;
    }
    bool varint(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!byte(b)) return false;
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return failed = true, false;
    }
    bool zigzag(int64_t& v) {
        uint64_t u;
        if (!varint(u)) return false;
        v = int64_t(u >> 1) ^ -int64_t(u & 1);
        return true;
    }
    bool fixed(uint64_t& v, int n) {
        if (end - p < n) return failed = true, false;
        v = 0;
        for (int i = 0; i < n; ++i) v |= uint64_t(*p++) << (8 * i);
        return true;
    }
    bool real(float& f) {
        uint64_t bits;
        if (!fixed(bits, 4)) return false;
        const uint32_t b32 = uint32_t(bits);
        std::memcpy(&f, &b32, 4);
        return true;
    }
};

bool readCoordinate(Reader& r, float& v, int64_t& last) {
    uint64_t t;
    if (!r.varint(t)) return false;
    if (t & 1) {
        if (t != 1) return r.failed = true, false;
        return r.real(v);
    }
    const uint64_t z = t >> 1;
    const int64_t d = int64_t(z >> 1) ^ -int64_t(z & 1);
    const int64_t q = last + d;
    if (q <= -(int64_t(1) << 24) || q >= (int64_t(1) << 24)) return r.failed = true, false;
    last = q;
    v = float(q) / kPointsPerUnit;
    return true;
}

std::string number(uint64_t v) { return std::to_string(v); }

}  // namespace

// ---- coding -----------------------------------------------------------------------------------

std::vector<uint8_t> encode(const Replay& replay) {
    Writer w;
    for (char c : kMagic) w.byte(uint8_t(c));
    w.varint(replay.rulesVersion);
    w.byte(replay.mode);
    w.byte(replay.world);
    w.byte(replay.level);
    w.varint(replay.day);
    w.zigzag(replay.seed);
    w.varint(replay.layoutWidth);
    w.varint(replay.layoutHeight);
    w.byte(replay.options);
    w.byte(uint8_t((replay.helpFirstShow ? 1 : 0) | (replay.markerGoingUp ? 2 : 0)));
    w.real(replay.tickTimer);
    w.zigzag(replay.bestAtStart);
    w.byte(uint8_t(replay.end));
    w.zigzag(replay.score);
    w.varint(replay.frames);
    w.fixed64(replay.boardDigest);
    w.varint(replay.inputs.size());

    uint32_t frame = 0;
    int64_t lastX = 0, lastY = 0;
    for (const Input& in : replay.inputs) {
        // Out-of-order inputs are kept as they are: decode() refuses them.
        w.varint(in.frame >= frame ? in.frame - frame : uint64_t(1) << 40);
        frame = in.frame;
        const uint8_t kind = uint8_t(in.kind) & 0x0f;
        if (isTouch(in.kind)) {
            const bool small = in.value >= 0 && in.value < kFingerEscape;
            w.byte(uint8_t(kind | (small ? in.value : kFingerEscape) << 4));
            if (!small) w.zigzag(in.value);
            writeCoordinate(w, in.x, lastX);
            writeCoordinate(w, in.y, lastY);
        } else {
            w.byte(kind);
            if (hasValue(in.kind)) w.byte(uint8_t(in.value));
        }
    }
    return w.bytes;
}

bool decode(const std::vector<uint8_t>& bytes, Replay& out, std::string& why) {
    return decode(bytes.data(), bytes.size(), out, why);
}

bool decode(const uint8_t* data, size_t size, Replay& out, std::string& why) {
    if (size > kMaxBytes) {
        why = "replay too large: " + number(size) + " bytes, at most " + number(kMaxBytes);
        return false;
    }
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        why = size == 0 ? "replay empty" : "not a replay (no QRPL mark at the start)";
        return false;
    }
    Reader r{data + sizeof kMagic, data + size};
    Replay rp;
    uint64_t version = 0;
    if (!r.varint(version)) {
        why = "replay cut short";
        return false;
    }
    if (version != kRulesVersion) {
        why = "replay of rules version " + number(version) + ", this game plays version " + number(kRulesVersion);
        return false;
    }
    rp.rulesVersion = uint32_t(version);

    uint64_t day = 0, width = 0, height = 0, frames = 0, digest = 0, count = 0;
    int64_t best = 0, score = 0;
    uint8_t flags = 0, end = 0;
    r.byte(rp.mode) && r.byte(rp.world) && r.byte(rp.level) && r.varint(day) && r.zigzag(rp.seed) &&
        r.varint(width) && r.varint(height) && r.byte(rp.options) && r.byte(flags) && r.real(rp.tickTimer) &&
        r.zigzag(best) && r.byte(end) && r.zigzag(score) && r.varint(frames) && r.fixed(digest, 8) &&
        r.varint(count);
    if (r.failed) {
        why = "replay cut short in its header";
        return false;
    }
    if (day > UINT32_MAX || width > UINT16_MAX || height > UINT16_MAX || frames > kMaxFrames || flags > 3 ||
        best < 0 || best > kMaxScore || score < 0 || score > kMaxScore || end > uint8_t(End::Left)) {
        why = "replay header holds values out of range";
        return false;
    }
    // Every input takes at least two bytes: a count beyond that is a lie, not a reason to
    // reserve memory.
    if (count > size_t(r.end - r.p) / 2) {
        why = "replay cut short: " + number(count) + " inputs announced";
        return false;
    }
    rp.day = uint32_t(day);
    rp.layoutWidth = uint16_t(width);
    rp.layoutHeight = uint16_t(height);
    rp.helpFirstShow = flags & 1;
    rp.markerGoingUp = flags & 2;
    rp.bestAtStart = int32_t(best);
    rp.end = End(end);
    rp.score = int32_t(score);
    rp.frames = uint32_t(frames);
    rp.boardDigest = digest;

    rp.inputs.reserve(size_t(count));
    uint64_t frame = 0;
    int64_t lastX = 0, lastY = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t delta;
        uint8_t head;
        if (!r.varint(delta) || !r.byte(head)) break;
        frame += delta;
        if (delta > kMaxFrames || frame > kMaxFrames) {
            why = "replay input " + number(i) + " lies past the last frame";
            return false;
        }
        Input in;
        in.frame = uint32_t(frame);
        const int kind = head & 0x0f;
        if (kind >= kInputKindCount) {
            why = "replay input " + number(i) + " is of no known kind";
            return false;
        }
        in.kind = InputKind(kind);
        if (isTouch(in.kind)) {
            int64_t finger = head >> 4;
            if (finger == kFingerEscape && !r.zigzag(finger)) break;
            if (finger < 0 || finger >= kMaxFinger) {
                why = "replay input " + number(i) + " names an impossible finger";
                return false;
            }
            in.value = int32_t(finger);
            if (!readCoordinate(r, in.x, lastX) || !readCoordinate(r, in.y, lastY)) break;
        } else {
            if (head >> 4) {
                why = "replay input " + number(i) + " is of no known kind";
                return false;
            }
            uint8_t value = 0;
            if (hasValue(in.kind) && !r.byte(value)) break;
            in.value = value;
        }
        rp.inputs.push_back(in);
    }
    if (r.failed) {
        why = "replay cut short after " + number(rp.inputs.size()) + " of " + number(count) + " inputs";
        return false;
    }
    if (r.p != r.end) {
        why = "replay has " + number(size_t(r.end - r.p)) + " bytes after its end";
        return false;
    }
    const std::string problem = validate(rp);
    if (!problem.empty()) {
        why = problem;
        return false;
    }
    out = std::move(rp);
    return true;
}

// ---- checks -----------------------------------------------------------------------------------

std::string validate(const Replay& rp) {
    if (rp.rulesVersion != kRulesVersion)
        return "replay of rules version " + number(rp.rulesVersion) + ", this game plays version " +
               number(kRulesVersion);
    const bool adventure = rp.mode == 3;
    if (rp.mode < 1 || rp.mode > 3 || (!adventure && (rp.world || rp.level)) ||
        (adventure && (rp.world < 1 || rp.world > 3 || rp.level < 1 || rp.level > 20)))
        return "replay of a level that does not exist (mode " + number(rp.mode) + ", world " + number(rp.world) +
               ", level " + number(rp.level) + ")";
    if (rp.day != 0 && (rp.mode != 1 || rp.seed != dailySeed(rp.day)))
        return "replay of today's game with the seed of another game";
    if (rp.layoutWidth < 1 || rp.layoutHeight < 1) return "replay of an empty layout";
    if (rp.options > kAllSwitches) return "replay with unknown option switches";
    if (!std::isfinite(rp.tickTimer) || std::fabs(rp.tickTimer) > 10) return "replay with an impossible clock";
    if (rp.bestAtStart < 0 || rp.score < 0 || rp.bestAtStart > kMaxScore || rp.score > kMaxScore)
        return "replay with an impossible score";
    if (rp.end != End::Over && rp.end != End::Left) return "replay with an unknown end";
    if (rp.frames > kMaxFrames) return "replay longer than a day of play";

    uint32_t frame = 0;
    for (size_t i = 0; i < rp.inputs.size(); ++i) {
        const Input& in = rp.inputs[i];
        const std::string which = "replay input " + number(i);
        if (in.frame < frame) return which + " is out of order (frame " + number(in.frame) + " after " + number(frame) + ")";
        frame = in.frame;
        if (in.frame > rp.frames) return which + " lies past the last frame";
        if (uint8_t(in.kind) >= kInputKindCount) return which + " is of no known kind";
        if (isTouch(in.kind)) {
            if (in.value < 0 || in.value >= kMaxFinger) return which + " names an impossible finger";
            if (!std::isfinite(in.x) || !std::isfinite(in.y) || in.x < kMinX || in.x > kMaxX || in.y < kMinY ||
                in.y > kMaxY)
                return which + " touches outside the screen";
        } else if (in.kind == InputKind::KeyPressed || in.kind == InputKind::KeyReleased) {
            if (in.value <= 0 || in.value >= kKeyCount) return which + " names no key";
        } else if (in.kind == InputKind::Options) {
            if (in.value < 0 || in.value > kAllSwitches) return which + " sets unknown option switches";
        } else if (in.value != 0) {
            return which + " carries a value it cannot have";
        }
    }
    return {};
}

// ---- small helpers ----------------------------------------------------------------------------

// A mix of the day's number (splitmix64), cut to the 31 bits every host's generator takes.
int64_t dailySeed(uint32_t day) {
    uint64_t z = uint64_t(day) * 0x9E3779B97F4A7C15ull + 0x51ed270b1a4b8d3bull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return int64_t(z & 0x7fffffff);
}

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int digitOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}
}  // namespace

std::string toBase64Url(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : bytes) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(acc >> bits) & 63];
        }
    }
    if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 63];
    return out;
}

bool fromBase64Url(const std::string& text, std::vector<uint8_t>& out) {
    if (text.size() % 4 == 1) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int d = digitOf(c);
        if (d < 0) return false;
        acc = (acc << 6) | uint32_t(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(uint8_t(acc >> bits));
        }
    }
    // The bits left over are padding: an encoder leaves them zero.
    if (acc & ((1u << bits) - 1)) return false;
    out = std::move(bytes);
    return true;
}

std::string boardName(const Replay& rp) {
    if (rp.day != 0) return "today";
    switch (rp.mode) {
        case 1: return "classic";
        case 2: return "challenge";
        case 3: return "adventure:" + number(rp.world) + ":" + number(rp.level);
        default: return "mode " + number(rp.mode);
    }
}

}  // namespace replay
