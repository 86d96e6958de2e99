// The replay file: coding, decoding and the checks on what it holds.
//
// Layout (little-endian; "varint" is 7 bits a byte, low first; "zigzag" maps signed to
// unsigned so that small magnitudes stay short):
//   "QRPL"  varint rules' version
//   mode, world, level (a byte each)  varint day  zigzag seed  varint layout width, height
//   layer scale (float)
//   options (byte)  flags (byte: 1 help first shown, 2 marker going up)  tick timer (float)
//   zigzag best at start  end (byte)  zigzag score  varint frames  board digest (8 bytes)
//   varint input count, then each input:
//     varint frames since the last input, doubled, plus 1 for a touch handed over with the
//     touch before it
//     a byte: the kind in bits 0-3; keys and switches have their value in the next byte;
//     touches have the finger in bits 4-5 (3: a varint finger follows) and in bits 6-7 how
//     the point is kept:
//       0  the point this finger touched last
//       1  one of the last 16 different points touched: its index follows (a byte)
//       2  x, y as varints: the zigzag change in eighths of a point from the last touch's
//       3  x, y as floats (points that are not whole eighths)
#include "replay/Replay.h"

#include <cmath>
#include <cstring>

namespace replay {

namespace {

// Turns a recorded game into a compact byte string and back, and decides whether a replay may be
// played at all. encode() and decode() walk the inputs in the same order and each feed their own
// TouchMemory after every touch, so a point can be named by what both sides already know; a change
// to one side's steps needs the same change on the other. decode() checks the form and narrows the
// numbers, then hands the result to validate(), which holds the rules on meaning and is also
// called on replays that never were bytes. The base64url pair carries the bytes as text.
const char kMagic[4] = {'Q', 'R', 'P', 'L'};
constexpr int kKeyCount = 27;                  // stage::Key from Unknown to PadStart
// Finger numbers run from 0 to 65535; decode() and validate() both hold to this limit.
constexpr int kMaxFinger = 1 << 16;
// Well inside int32_t, so a score or best score that passes the check can be narrowed without
// loss.
constexpr int kMaxScore = 1 << 30;
// A coordinate times this is in eighths of a point: 12.5 becomes 100.
constexpr float kPointsPerUnit = 8;
// Touches outside the canvas widened by its own size on every side lie off every screen.
constexpr float kMinX = -720, kMaxX = 1440, kMinY = -1280, kMaxY = 2560;

// ---- writing ----------------------------------------------------------------------------------

struct Writer {
    std::vector<uint8_t> bytes;
    void byte(uint8_t b) { bytes.push_back(b); }
    // Seven bits go out at a time, low ones first, and the top bit says that more follow: 300
    // becomes 0xAC 0x02. Zero still takes one byte.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            byte(uint8_t(v) | 0x80);
            v >>= 7;
        }
        byte(uint8_t(v));
    }
    // The sign moves to the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. The right shift spreads
    // the sign over all 64 bits, which flips the doubled value of a negative number.
    void zigzag(int64_t v) { varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    // Shifting instead of copying memory keeps the file the same whatever the host's byte order:
    // 0x01020304 goes out as 04 03 02 01.
    void fixed32(uint32_t v) {
        for (int i = 0; i < 4; ++i) byte(uint8_t(v >> (8 * i)));
    }
    void fixed64(uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(uint8_t(v >> (8 * i)));
    }
    // The float's bits are kept as they are, so the reader gets back exactly the same value, minus
    // zero included.
    void real(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        fixed32(bits);
    }
};

// A point coordinate in whole eighths, when it is one (and not minus zero).
bool eighths(float v, int64_t& q) {
    const float scaled = v * kPointsPerUnit;
    // Below 2^24 a float holds every whole number exactly, so dividing the eighths by 8 on reading
    // gives the same bits again. The finite test also keeps NaN out of the conversion to an
    // integer.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= float(1 << 24)) return false;
    if (std::floor(scaled) != scaled) return false;
    // As an integer, minus zero would come back as plain zero, which has other bits; such a point
    // goes out as raw floats.
    if (v == 0 && std::signbit(v)) return false;
    q = int64_t(scaled);
    return true;
}

uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Points compare by their bits: the file gives back exactly what was recorded.
struct Point {
    float x = 0, y = 0;
    bool operator==(const Point& o) const { return bitsOf(x) == bitsOf(o.x) && bitsOf(y) == bitsOf(o.y); }
};

// What both sides keep while they go through the touches: each finger's last point, the
// last different points touched (most recent first) and the last point in eighths.
struct TouchMemory {
    // Keeps the scan short and every index within the single byte the file gives it.
    static constexpr size_t kRecent = 16;
    std::vector<std::pair<int32_t, Point>> lastOfFinger;
    std::vector<Point> recent;
    int64_t lastX = 0, lastY = 0;

    // Null when the finger has not touched yet. The pointer leads into the vector, so it must not
    // be used after touched(), which may grow it.
    const Point* fingerLast(int32_t finger) const {
        for (const auto& [f, p] : lastOfFinger)
            if (f == finger) return &p;
        return nullptr;
    }
    int recentIndex(const Point& p) const {
        for (size_t i = 0; i < recent.size(); ++i)
            if (recent[i] == p) return int(i);
        return -1;
    }
    // Both sides must call this once for each touch, after the point is coded or read, with the
    // same finger and point; otherwise later indexes and changes mean different points. Pass a
    // point that lies outside this memory's own lists, since the erase below shifts their
    // elements.
    void touched(int32_t finger, const Point& p) {
        bool found = false;
        for (auto& [f, last] : lastOfFinger) {
            if (f != finger) continue;
            last = p;
            found = true;
        }
        if (!found) lastOfFinger.push_back({finger, p});
        const int i = recentIndex(p);
        // A point touched again moves to the front instead of standing twice: A, B, C becomes C,
        // A, B when C is touched. Only a new point can push out the oldest.
        if (i >= 0) recent.erase(recent.begin() + i);
        recent.insert(recent.begin(), p);
        if (recent.size() > kRecent) recent.pop_back();
        int64_t qx, qy;
        // A point that is not in whole eighths leaves the base alone, so the next change is
        // measured from the last point that was. Both coordinates must pass before either is
        // stored.
        if (eighths(p.x, qx) && eighths(p.y, qy)) {
            lastX = qx;
            lastY = qy;
        }
    }
};

// Two bits hold fingers 0 to 2 directly; 3 means that the number follows, zigzag coded, so finger
// 5 is a 3 here and then a byte of 10.
constexpr int kFingerInHead = 3;
// These numbers are stored in bits 6-7 of an input's head byte, so renumbering them changes the
// file format.
enum PointMode { kSameAsFinger = 0, kRecentPoint = 1, kPointChange = 2, kRawPoint = 3 };

// Relies on the touch kinds being numbered from 0 up to TouchCancelled, with no other kind among
// them.
bool isTouch(InputKind kind) { return uint8_t(kind) <= uint8_t(InputKind::TouchCancelled); }
// Kinds left out here have no value byte in the file; validate() insists that their value is 0, so
// nothing is lost.
bool hasValue(InputKind kind) { return kind == InputKind::KeyPressed || kind == InputKind::KeyReleased || kind == InputKind::Options; }

// ---- reading ----------------------------------------------------------------------------------

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    // Set by the first read that finds too little data and never cleared. Callers may therefore
    // chain reads or leave a loop, and ask once afterwards.
    bool failed = false;
    bool byte(uint8_t& b) {
        if (p == end) return failed = true, false;
        b = *p++;
        return true;
    }
    bool varint(uint64_t& v) {
        v = 0;
        // At most ten bytes are read, the last at shift 63, where just its lowest bit still fits.
        // A tenth byte that announces another fails like missing data, so a run of continuation
        // bytes cannot go on without end.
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
        // Undoes the writer's mapping: 3 gives 1 ^ -1, which is -2.
        v = int64_t(u >> 1) ^ -int64_t(u & 1);
        return true;
    }
    bool fixed(uint64_t& v, int n) {
        // Compares the room left rather than moving the pointer first, so no pointer past the end
        // is formed. Nothing is consumed on failure.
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
    w.real(replay.layerScale);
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
    TouchMemory memory;
    for (const Input& in : replay.inputs) {
        // Out-of-order inputs are kept as they are: decode() refuses them.
        const uint64_t delta = in.frame >= frame ? in.frame - frame : uint64_t(1) << 40;
        // Three frames on and joined to the touch before gives 3 * 2 + 1 = 7. A joined touch in
        // the same frame is 1, a single byte.
        w.varint(delta << 1 | (in.withPrevious ? 1 : 0));
        frame = in.frame;
        const uint8_t kind = uint8_t(in.kind) & 0x0f;
        if (isTouch(in.kind)) {
            const Point p{in.x, in.y};
            int64_t qx = 0, qy = 0;
            const Point* same = memory.fingerLast(in.value);
            const int recent = memory.recentIndex(p);
            // The forms are tried from the shortest: no further bytes, one index byte, two
            // varints, and eight bytes of floats when nothing else fits.
            PointMode mode = kRawPoint;
            if (same && *same == p) mode = kSameAsFinger;
            else if (recent >= 0) mode = kRecentPoint;
            else if (eighths(p.x, qx) && eighths(p.y, qy)) mode = kPointChange;
            const bool small = in.value >= 0 && in.value < kFingerInHead;
            // Finger 1 with a point change adds 1 << 4 and 2 << 6, that is 144, to the kind.
            w.byte(uint8_t(kind | (small ? in.value : kFingerInHead) << 4 | mode << 6));
            if (!small) w.zigzag(in.value);
            if (mode == kRecentPoint) w.byte(uint8_t(recent));
            if (mode == kPointChange) {
                // With the last touch at 12.375 (99 eighths) and this one at 12.5 (100), the
                // change is 1 and goes out as the byte 2.
                w.zigzag(qx - memory.lastX);
                w.zigzag(qy - memory.lastY);
            }
            if (mode == kRawPoint) {
                w.real(p.x);
                w.real(p.y);
            }
            // Must stay behind the choice of mode: done earlier, every point would already count
            // as its finger's last one.
            memory.touched(in.value, p);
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

// On refusal, why says what is wrong and out keeps what it held. The size limits come first, so
// data is not read when there are too few bytes for the mark.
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
    // Compared in full width before it is narrowed, and before any later field is read, so another
    // version is named as such instead of failing on some field.
    if (version != kRulesVersion) {
        why = "replay of rules version " + number(version) + ", this game plays version " + number(kRulesVersion);
        return false;
    }
    rp.rulesVersion = uint32_t(version);

    uint64_t day = 0, width = 0, height = 0, frames = 0, digest = 0, count = 0;
    int64_t best = 0, score = 0;
    uint8_t flags = 0, end = 0;
    // The reads stand in the order encode() writes them, and && stops at the first that fails. The
    // result is dropped because r.failed holds it.
    r.byte(rp.mode) && r.byte(rp.world) && r.byte(rp.level) && r.varint(day) && r.zigzag(rp.seed) &&
        r.varint(width) && r.varint(height) && r.real(rp.layerScale) && r.byte(rp.options) && r.byte(flags) && r.real(rp.tickTimer) &&
        r.zigzag(best) && r.byte(end) && r.zigzag(score) && r.varint(frames) && r.fixed(digest, 8) &&
        r.varint(count);
    if (r.failed) {
        why = "replay cut short in its header";
        return false;
    }
    if (frames > kMaxFrames) {
        why = "replay longer than a day of play";
        return false;
    }
    // The numbers are still 64 bits wide here. Narrowed unchecked, a day of 2^32 + 1 would pass as
    // day 1.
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
    // Wider than the frame number it becomes, so the sum can be tested against the limit before it
    // is cut to 32 bits.
    uint64_t frame = 0;
    TouchMemory memory;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t delta;
        uint8_t head;
        // Each break in this loop follows a failed read, so r.failed is set and the check after
        // the loop reports how many inputs came through whole.
        if (!r.varint(delta) || !r.byte(head)) break;
        const bool joined = delta & 1;
        delta >>= 1;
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
        in.withPrevious = joined;
        if (isTouch(in.kind)) {
            int64_t finger = (head >> 4) & 3;
            if (finger == kFingerInHead && !r.zigzag(finger)) break;
            if (finger < 0 || finger >= kMaxFinger) {
                why = "replay input " + number(i) + " names an impossible finger";
                return false;
            }
            in.value = int32_t(finger);
            Point p;
            const int mode = head >> 6;
            if (mode == kSameAsFinger) {
                const Point* same = memory.fingerLast(in.value);
                if (!same) {
                    why = "replay input " + number(i) + " moves a finger that never touched";
                    return false;
                }
                // Copied, because touched() below may move the list that same points into.
                p = *same;
            } else if (mode == kRecentPoint) {
                uint8_t index = 0;
                if (!r.byte(index)) break;
                // Measured against what has been touched so far, not against 16: the list starts
                // empty.
                if (index >= memory.recent.size()) {
                    why = "replay input " + number(i) + " names a point never touched";
                    return false;
                }
                p = memory.recent[index];
            } else if (mode == kPointChange) {
                int64_t dx = 0, dy = 0;
                if (!r.zigzag(dx) || !r.zigzag(dy)) break;
                const int64_t limit = int64_t(1) << 24;
                // The change itself is bounded first, so the sums cannot overflow. Both the last
                // and the new coordinate stay under 2^24 eighths, hence an honest change is under
                // 2^25.
                if (dx <= -2 * limit || dx >= 2 * limit || dy <= -2 * limit || dy >= 2 * limit ||
                    std::abs(memory.lastX + dx) >= limit || std::abs(memory.lastY + dy) >= limit) {
                    why = "replay input " + number(i) + " touches outside the screen";
                    return false;
                }
                p.x = float(memory.lastX + dx) / kPointsPerUnit;
                p.y = float(memory.lastY + dy) / kPointsPerUnit;
            } else if (!r.real(p.x) || !r.real(p.y)) {
                break;
            }
            in.x = p.x;
            in.y = p.y;
            memory.touched(in.value, p);
        } else {
            // Bits 4-7 mean something for touches alone; any other kind must leave them zero.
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
    // All announced inputs are read by now, so anything left over does not belong to the replay.
    if (r.p != r.end) {
        why = "replay has " + number(size_t(r.end - r.p)) + " bytes after its end";
        return false;
    }
    // Covers what the reading above does not: the level, the seed of the day, the canvas bounds,
    // finite floats and touches joined rightly.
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
    // World and level count in mode 3 alone, as 1-3 and 1-20; in modes 1 and 2 both must be 0.
    if (rp.mode < 1 || rp.mode > 3 || (!adventure && (rp.world || rp.level)) ||
        (adventure && (rp.world < 1 || rp.world > 3 || rp.level < 1 || rp.level > 20)))
        return "replay of a level that does not exist (mode " + number(rp.mode) + ", world " + number(rp.world) +
               ", level " + number(rp.level) + ")";
    // The seed is worked out again from the day, so a game cannot claim a day with a seed of its
    // own choosing.
    if (rp.day != 0 && (rp.mode != 1 || rp.seed != dailySeed(rp.day)))
        return "replay of today's game with the seed of another game";
    if (rp.layoutWidth < 1 || rp.layoutHeight < 1) return "replay of an empty layout";
    // The finite test is needed beside the range: NaN is neither below nor above a bound and would
    // slip through.
    if (!std::isfinite(rp.layerScale) || rp.layerScale < 0.25f || rp.layerScale > 4) return "replay of an impossible layout scale";
    if (rp.options > kAllSwitches) return "replay with unknown option switches";
    if (!std::isfinite(rp.tickTimer) || std::fabs(rp.tickTimer) > 10) return "replay with an impossible clock";
    if (rp.bestAtStart < 0 || rp.score < 0 || rp.bestAtStart > kMaxScore || rp.score > kMaxScore)
        return "replay with an impossible score";
    if (rp.end != End::Over && rp.end != End::Left) return "replay with an unknown end";
    if (rp.frames > kMaxFrames) return "replay longer than a day of play";

    uint32_t frame = 0;
    for (size_t i = 0; i < rp.inputs.size(); ++i) {
        const Input& in = rp.inputs[i];
        const auto which = [i] { return "replay input " + number(i); };  // made only for a refusal
        // Equal frames are fine, since several inputs can fall between two frames.
        if (in.frame < frame)
            return which() + " is out of order (frame " + number(in.frame) + " after " + number(frame) + ")";
        frame = in.frame;
        // An input may carry the frame count itself: after 100 frames the recorder stamps inputs
        // with 100, and the game can end there without another frame.
        if (in.frame > rp.frames) return which() + " lies past the last frame";
        if (uint8_t(in.kind) >= kInputKindCount) return which() + " is of no known kind";
        if (isTouch(in.kind)) {
            if (in.value < 0 || in.value >= kMaxFinger) return which() + " names an impossible finger";
            if (!std::isfinite(in.x) || !std::isfinite(in.y) || in.x < kMinX || in.x > kMaxX || in.y < kMinY ||
                in.y > kMaxY)
                return which() + " touches outside the screen";
            // Looking one input back is enough for a group of any size: in three touches handed
            // over together, the second joins the first and the third joins the second.
            if (in.withPrevious && (i == 0 || rp.inputs[i - 1].kind != in.kind || rp.inputs[i - 1].frame != in.frame))
                return which() + " joins a touch of another kind or frame";
        } else if (in.withPrevious) {
            return which() + " joins a touch but is none";
        } else if (in.kind == InputKind::KeyPressed || in.kind == InputKind::KeyReleased) {
            if (in.value < 0 || in.value >= kKeyCount) return which() + " names no key";
        } else if (in.kind == InputKind::Options) {
            if (in.value < 0 || in.value > kAllSwitches) return which() + " sets unknown option switches";
        } else if (in.value != 0) {
            // encode() writes no value for these kinds, so another number would vanish on the way
            // through the file.
            return which() + " carries a value it cannot have";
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
// A digit's value is its position here, and digitOf() must agree. The last two characters need no
// escaping in a web address.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int digitOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    // Everything else is refused, also '=' padding and white space.
    return -1;
}
}  // namespace

std::string toBase64Url(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Rounded up to the characters needed: 4 bytes are 32 bits and take 6.
    out.reserve((bytes.size() * 4 + 2) / 3);
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : bytes) {
        // Old bits run out at the top of acc; no more than 13 of the low ones are still needed.
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(acc >> bits) & 63];
        }
    }
    // The last bits are filled up with zeros on the right: the single byte 0xFF gives "_w", where
    // w is 48, or 110000. No '=' follows.
    if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 63];
    return out;
}

bool fromBase64Url(const std::string& text, std::vector<uint8_t>& out) {
    // One character beyond a group of four holds 6 bits, too few for a byte, so no encoder ends
    // that way.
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
    // Assigned only once the whole text has passed; a refused text leaves out as it was.
    out = std::move(bytes);
    return true;
}

std::string boardName(const Replay& rp) {
    // Asked first, because a game of the day is played in mode 1 and would otherwise be called
    // classic.
    if (rp.day != 0) return "today";
    switch (rp.mode) {
        case 1: return "classic";
        case 2: return "challenge";
        case 3: return "adventure:" + number(rp.world) + ":" + number(rp.level);
        default: return "mode " + number(rp.mode);
    }
}

}  // namespace replay
