// The replay file: exact round trips, and every kind of bad input refused with its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "replay/Replay.h"

using namespace replay;

namespace {

// A replay with one of everything, including points the compact coding cannot hold.
Replay sample() {
    // Mode 3 with world 2 and level 20 is a combination validate accepts. The tests that spoil a
    // replay start from this one and change a few fields, so it has to stay valid as a whole.
    Replay r;
    r.mode = 3;
    r.world = 2;
    r.level = 20;
    // Too large for 32 bits and negative, so a coding that narrows the seed or drops its sign
    // fails the round trip.
    r.seed = -123456789012345;
    r.layoutWidth = 768;
    r.layoutHeight = 1024;
    r.layerScale = 0.76f;
    r.options = kGesture | kForecast;
    r.helpFirstShow = true;
    r.markerGoingUp = false;
    r.tickTimer = 0.35f;
    r.bestAtStart = 990;
    r.end = End::Left;
    r.score = 1234;
    r.frames = 5000;
    // The top bit is set, so the digest needs all 64 bits kept unsigned.
    r.boardDigest = 0xfedcba9876543210ull;
    // The order matters in two ways: frames never go down, which validate demands, and
    // impossible_values_are_refused picks entries by index. Entry 7 must stay the KeyPressed,
    // entry 15 the Options and the last one a frame that can be pushed past the end, so add new
    // inputs with care.
    r.inputs = {
        {0, InputKind::TouchBegan, 0, 440, 90},
        {1, InputKind::TouchEnded, 0, 440, 90},
        {40, InputKind::TouchBegan, 0, 333.333f, -0.0f},
        {40, InputKind::TouchBegan, 70000 - 1, 1e-7f, 2559.875f, true},
        {41, InputKind::TouchMoved, 70000 - 1, -719.5f, 12.125f},
        {41, InputKind::TouchMoved, 0, 440, 90, true},
        {42, InputKind::TouchCancelled, 0, 440, 90},
        {900, InputKind::KeyPressed, 26},
        {901, InputKind::KeyReleased, 26},
        {1000, InputKind::Back},
        {1000, InputKind::Pause},
        {1001, InputKind::Help},
        {1002, InputKind::Continue},
        {1003, InputKind::HelpClosed},
        {1004, InputKind::FocusLost},
        {1005, InputKind::Options, kAllSwitches},
        {4999, InputKind::StillFrame},
    };
    // Replaces the 69999 written in the list with 65535, the largest 16-bit number, in both inputs
    // of the second touch so that they still carry the same value.
    r.inputs[3].value = 65535;
    r.inputs[4].value = 65535;
    return r;
}

// Comparing the bits is stricter than comparing floats: 0.0f == -0.0f is true, yet their bits are
// 0x00000000 and 0x80000000. A NaN also equals itself this way.
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

void expectSame(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.world, b.world);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.layoutWidth, b.layoutWidth);
    EXPECT_EQ(a.layoutHeight, b.layoutHeight);
    EXPECT_EQ(bits(a.layerScale), bits(b.layerScale));
    EXPECT_EQ(a.options, b.options);
    EXPECT_EQ(a.helpFirstShow, b.helpFirstShow);
    EXPECT_EQ(a.markerGoingUp, b.markerGoingUp);
    EXPECT_EQ(bits(a.tickTimer), bits(b.tickTimer));
    EXPECT_EQ(a.bestAtStart, b.bestAtStart);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.boardDigest, b.boardDigest);
    // The loop indexes both lists by the length of the first, so a difference in length has to
    // stop here. ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(a.inputs.size(), b.inputs.size());
    for (size_t i = 0; i < a.inputs.size(); ++i) {
        const Input &x = a.inputs[i], &y = b.inputs[i];
        EXPECT_EQ(x.frame, y.frame) << i;
        EXPECT_EQ(x.kind, y.kind) << i;
        EXPECT_EQ(x.value, y.value) << i;
        EXPECT_EQ(bits(x.x), bits(y.x)) << i;   // exactly, minus zero and all
        EXPECT_EQ(bits(x.y), bits(y.y)) << i;
        EXPECT_EQ(x.withPrevious, y.withPrevious) << i;
    }
}

// Checks what each refusal promises, whatever its cause: false is returned, the output is left
// alone and the reason is one non-empty line. The reason is returned so the caller can look for
// its own phrase. The checks are EXPECTs because ASSERT cannot be used in a function that returns
// a value.
std::string refusal(const std::vector<uint8_t>& bytes) {
    Replay out;
    out.score = -7;                                // must stay untouched
    std::string why;
    EXPECT_FALSE(decode(bytes, out, why));
    EXPECT_EQ(out.score, -7);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(why.find('\n'), std::string::npos);
    return why;
}

}  // namespace

TEST(ReplayFormat, round_trip_is_exact) {
    const Replay r = sample();
    // Checked first, so that a sample broken by an edit shows up here and not as a decoding
    // failure.
    ASSERT_EQ(validate(r), "");
    const std::vector<uint8_t> bytes = encode(r);
    Replay back;
    std::string why;
    ASSERT_TRUE(decode(bytes, back, why)) << why;
    expectSame(r, back);
    // Encoding the decoded replay again must give the same bytes, which also catches a written
    // field that expectSame does not compare.
    EXPECT_EQ(encode(back), bytes);
}

// Taps on the buttons take a few bytes each: a ten-minute game stays small.
TEST(ReplayFormat, repeated_taps_are_compact) {
    Replay r;
    // Ten minutes at 60 frames a second. The last tap begins at 1999 * 18 = 35982 and ends at
    // 35988, inside the game.
    r.frames = 36000;
    const float buttons[][2] = {{100, 90}, {270, 90}, {440, 90}, {610, 90}, {610, 250}, {100, 250}};
    for (uint32_t i = 0; i < 2000; ++i) {
        // Since 7 leaves 1 when divided by 6, this walks through the six buttons in turn, and no
        // two taps in a row hit the same place.
        const float* b = buttons[(i * 7) % 6];
        r.inputs.push_back({i * 18, InputKind::TouchBegan, 0, b[0], b[1]});
        r.inputs.push_back({i * 18 + 6, InputKind::TouchEnded, 0, b[0], b[1]});
    }
    // Allows 2.5 bytes per input, or five per tap, plus 100 for the rest: 4000 inputs must fit in
    // less than 10100 bytes.
    EXPECT_LT(encode(r).size(), 5u * r.inputs.size() / 2 + 100);
}

TEST(ReplayFormat, every_cut_is_refused_as_cut_short) {
    const std::vector<uint8_t> bytes = encode(sample());
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::string why = refusal(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        // Shorter pieces end before byte 4, the rules version, is complete and may be refused for
        // another reason; no bytes at all gives "replay empty". From five bytes on, only the
        // missing rest is wrong.
        if (n >= 5) {
            EXPECT_NE(why.find("cut short"), std::string::npos) << n << ": " << why;
        }
    }
}

TEST(ReplayFormat, bad_files_are_refused_with_their_reason) {
    const std::vector<uint8_t> good = encode(sample());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    // One byte over the limit, with a genuine replay at the front, so that the size is what gets
    // it refused.
    std::vector<uint8_t> huge(kMaxBytes + 1, 0);
    std::memcpy(huge.data(), good.data(), good.size());
    std::vector<uint8_t> otherVersion = good;
    otherVersion[4] = 2;
    std::vector<uint8_t> notOurs = good;
    notOurs[0] = 'X';
    // A replay without inputs ends with its input count, so changing the last byte changes just
    // that count.
    std::vector<uint8_t> manyInputs = encode([] {
        Replay r;
        r.frames = 10;
        return r;
    }());
    manyInputs.back() = 0x7f;                       // 127 inputs announced, none there
    const Case cases[] = {
        {"empty", {}, "replay empty"},
        {"not ours", notOurs, "not a replay"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not a replay"},
        {"bytes after", trailing, "bytes after its end"},
        {"over 1 MB", huge, "replay too large"},
        {"another version", otherVersion, "rules version 2, this game plays version 1"},
        {"announces more inputs than it has", manyInputs, "cut short"},
    };
    for (const Case& c : cases) EXPECT_NE(refusal(c.bytes).find(c.reason), std::string::npos) << c.name;
}

// A file made by another program may hold anything the coding can say: every value the game
// cannot have is refused by the same checks as a replay built in memory.
TEST(ReplayFormat, impossible_values_are_refused) {
    struct Case {
        const char* name;
        void (*spoil)(Replay&);
        const char* reason;
        const char* fileReason = nullptr;          // when the file cannot say it the same way
    };
    const Case cases[] = {
        {"world 4", [](Replay& r) { r.world = 4; }, "level that does not exist"},
        {"level 21", [](Replay& r) { r.level = 21; }, "level that does not exist"},
        {"mode 4", [](Replay& r) { r.mode = 4; }, "level that does not exist"},
        {"classic with a level", [](Replay& r) { r.mode = 1; }, "level that does not exist"},
        {"today's game with another seed",
         [](Replay& r) {
             // World and level are cleared because mode 1 with the sample's world 2 and level 20
             // is refused by itself, which could hide the seed check.
             r.mode = 1, r.world = 0, r.level = 0, r.day = 20000;
             r.seed = 1;
         },
         "seed of another game"},
        {"out of order", [](Replay& r) { r.inputs[2].frame = 0, r.inputs[1].frame = 5; }, "out of order", "past the last frame"},
        {"past the end", [](Replay& r) { r.inputs.back().frame = r.frames + 1; }, "past the last frame"},
        {"off the screen", [](Replay& r) { r.inputs[0].x = 5000; }, "outside the screen"},
        {"not a number", [](Replay& r) { r.inputs[0].y = std::numeric_limits<float>::quiet_NaN(); }, "outside the screen"},
        {"no such key", [](Replay& r) { r.inputs[7].value = 27; }, "names no key"},
        {"no such switch", [](Replay& r) { r.inputs[15].value = 32; }, "unknown option switches"},
        {"a joined key", [](Replay& r) { r.inputs[7].withPrevious = true; }, "joins a touch but is none"},
        {"a longer day than a day", [](Replay& r) { r.frames = kMaxFrames + 1; }, "longer than a day"},
        {"layout scale", [](Replay& r) { r.layerScale = 0; }, "layout scale"},
    };
    for (const Case& c : cases) {
        // A fresh sample for each case keeps one case's damage out of the next.
        Replay r = sample();
        c.spoil(r);
        const std::string checked = validate(r);
        EXPECT_NE(checked.find(c.reason), std::string::npos) << c.name << ": " << checked;
        // encode has to write the spoiled replay without complaint, so that decode is the one to
        // refuse it. The out-of-order case, frame 5 followed by frame 0, is the one that expects a
        // different reason from the file.
        EXPECT_NE(refusal(encode(r)).find(c.fileReason ? c.fileReason : c.reason), std::string::npos) << c.name;
    }
}

TEST(ReplayFormat, links_carry_the_bytes_in_base64url) {
    const std::vector<uint8_t> bytes = encode(sample());
    // Base64 turns three bytes into four characters, so lengths 0 to 3 cover an empty text, both
    // kinds of incomplete last group and a full one.
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), bytes.size()}) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(n));
        const std::string text = toBase64Url(part);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        std::vector<uint8_t> back;
        ASSERT_TRUE(fromBase64Url(text, back));
        EXPECT_EQ(back, part);
    }
    // "A" holds 6 bits, less than a byte. "AB" holds 12: eight make the byte 0 and the four left
    // over are 0001, where an encoder writes zeros. "AR" gives the byte 1 with the same 0001 left
    // over.
    std::vector<uint8_t> out;
    // A length no encoding gives, characters of other alphabets, and set padding bits.
    for (const char* bad : {"A", "AB=", "a+b/", "QRP L", "AB", "AR"}) EXPECT_FALSE(fromBase64Url(bad, out)) << bad;
}

TEST(ReplayFormat, todays_seed_is_fixed_by_the_day) {
    EXPECT_EQ(dailySeed(20447), dailySeed(20447));
    EXPECT_NE(dailySeed(20447), dailySeed(20448));
    // The last day is above 2^31 but still fits 32 unsigned bits, so arithmetic that slips into
    // signed 32-bit numbers could show as a negative seed.
    for (uint32_t day : {0u, 1u, 20447u, 4000000000u}) {
        EXPECT_GE(dailySeed(day), 0);
        // The shift is done in 64 bits because 2^31 does not fit a 32-bit int.
        EXPECT_LT(dailySeed(day), int64_t(1) << 31);
    }
}
