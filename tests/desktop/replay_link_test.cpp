// Replay links: the format the page makes (raw deflate under base64url after ?watch=), read back
// exactly, every bad link refused with its reason, and the command line's --link and --verify
// of a link.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "desktop/Program.h"
#include "desktop/ReplayLink.h"
#include "host/Options.h"
#include "replay/Replay.h"

namespace {

// A replay built by hand, not played. The loop runs 24 times, from frame 200 to 890, and gives 48
// inputs; the last touch ends at frame 893, inside the 900 frames. The frames rise from input to
// input, which the coding needs, and the tests below spoil one property at a time.
replay::Replay shortGame() {
    replay::Replay r;
    r.seed = 77;
    r.end = replay::End::Left;
    r.frames = 900;
    r.score = 120;
    for (uint32_t f = 200; f < 900; f += 30) {
        r.inputs.push_back({f, replay::InputKind::TouchBegan, 0, 100.5f, 200.25f});
        r.inputs.push_back({f + 3, replay::InputKind::TouchEnded, 0, 100.5f, 200.25f});
    }
    return r;
}

// Raw deflate of any bytes, as the page's CompressionStream("deflate-raw") makes it.
std::string packed(const std::vector<uint8_t>& bytes) {
    // Room for the whole result, with some to spare, so that the single Z_FINISH call below can
    // complete.
    uLongf size = compressBound(uLong(bytes.size())) + 64;
    std::vector<uint8_t> out(size);
    z_stream z{};
    // Negative window bits ask zlib for raw deflate, with no zlib header or checksum; 15 is the
    // largest window, 32 KB.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case; without the cut its unused tail would be encoded
    // into the link too.
    out.resize(z.total_out);
    deflateEnd(&z);
    return replay::toBase64Url(out);
}

}  // namespace

TEST(ReplayLink, reads_back_the_replay_from_every_form_of_the_link) {
    const replay::Replay game = shortGame();
    const std::vector<uint8_t> bytes = replay::encode(game);
    const std::string text = desktop::watchTextOf(bytes);
    ASSERT_FALSE(text.empty());
    // Base64 turns 3 bytes into 4 characters, so this holds only if deflate saves more than a
    // quarter of the replay.
    EXPECT_LT(text.size(), bytes.size());
    const std::string link = desktop::replayLink("https://quorrin.example", bytes);
    EXPECT_EQ(link, "https://quorrin.example/?watch=" + text);
    // An address that already ends in a slash gets no second one, and its port and folder are
    // kept.
    EXPECT_EQ(desktop::replayLink("http://127.0.0.1:8080/game/", bytes), "http://127.0.0.1:8080/game/?watch=" + text);
    // The value must be found with or without an address or question mark, after another
    // parameter, and must end at "&" or "#".
    for (const std::string& form : {link, "?watch=" + text, "watch=" + text, "https://a.example/?seed=3&watch=" + text,
                                    "https://a.example/?watch=" + text + "&start=classic",
                                    "https://a.example/?watch=" + text + "#top"}) {
        std::vector<uint8_t> back;
        std::string why;
        ASSERT_TRUE(desktop::unpackLink(form, back, why)) << form << ": " << why;
        EXPECT_EQ(back, bytes) << form;
        EXPECT_TRUE(host::isReplayLink(form)) << form;
    }
    replay::Replay out;
    std::string why;
    // unpackLink stops at the bytes; decodeLink also reads them into a Replay.
    ASSERT_TRUE(desktop::decodeLink(link, out, why)) << why;
    EXPECT_EQ(out.inputs.size(), game.inputs.size());
    EXPECT_EQ(out.score, game.score);
    // The page's own deflate (another level, another coder) reads the same.
    ASSERT_TRUE(desktop::decodeLink("watch=" + packed(bytes), out, why)) << why;
    // Names that must stay files: one merely has a similar ending, and a leading "./" marks a path
    // even when "watch=" follows.
    EXPECT_FALSE(host::isReplayLink("game.qrpl"));
    EXPECT_FALSE(host::isReplayLink("./watch=x"));
}

TEST(ReplayLink, a_bad_link_is_refused_with_its_reason) {
    replay::Replay game = shortGame();
    const std::vector<uint8_t> bytes = replay::encode(game);
    const std::string text = desktop::watchTextOf(bytes);
    std::string flipped = text;
    // The replacement always differs from the old character and stays inside the base64url
    // alphabet, so the refusal has to come from unpacking or decoding, not from the alphabet
    // check.
    flipped[text.size() / 2] = flipped[text.size() / 2] == 'A' ? 'B' : 'A';
    std::vector<uint8_t> overVersion = bytes;
    // This relies on the version taking a single byte; a longer varint would need more than this
    // one overwritten.
    overVersion[4] = uint8_t(replay::kRulesVersion + 1);  // the version's varint, after "QRPL"
    replay::Replay noLevel = game;
    noLevel.mode = 3;
    noLevel.world = 4;
    noLevel.level = 1;
    replay::Replay offScreen = game;
    offScreen.inputs[0].x = 5000;
    replay::Replay backwards = game;
    // Inputs 0, 1 and 2 were at frames 200, 203 and 230 and are now at 230, 203 and 200. The first
    // step back is therefore at input 1, the one the expected message names.
    std::swap(backwards.inputs[0].frame, backwards.inputs[2].frame);
    std::vector<uint8_t> followed = bytes;
    const std::string trailing = packed(bytes);
    // The size limits are tried from both sides: a link with too many characters, and a short one
    // whose run of equal bytes unpacks to one byte more than kMaxBytes.
    struct Case {
        const char* what;
        std::string link;
        const char* says;
    } cases[] = {
        {"no query", "https://quorrin.example/", "no watch="},
        {"empty", "watch=", "not base64url"},
        {"not base64url", "watch=abc+def/", "not base64url"},
        {"cut short", "watch=" + text.substr(0, text.size() / 2), "cut short"},
        {"damaged", "watch=" + flipped, "replay"},
        {"too long", "watch=" + std::string(desktop::kMaxLinkChars, 'A'), "too long"},
        {"unpacks too large", "watch=" + packed(std::vector<uint8_t>(replay::kMaxBytes + 1, 'Q')), "too large"},
        {"another version", "watch=" + packed(overVersion), "rules version"},
        {"no such level", "watch=" + packed(replay::encode(noLevel)), "level that does not exist"},
        {"off the screen", "watch=" + packed(replay::encode(offScreen)), "outside the screen"},
        // Frames are coded as steps forward: one out of order reads as a step past the end.
        {"out of order", "watch=" + packed(replay::encode(backwards)), "replay input 1 "},
        {"not a replay", "watch=" + packed({'h', 'e', 'l', 'l', 'o'}), "not a replay"},
    };
    for (const Case& c : cases) {
        replay::Replay out;
        // A marker value that shows whether decodeLink wrote to its output before refusing.
        out.score = -5;
        std::string why;
        EXPECT_FALSE(desktop::decodeLink(c.link, out, why)) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(out.score, -5) << c.what << ": nothing is read into a refused replay";
    }
}

TEST(ReplayLink, the_command_line_makes_a_link_and_verifies_it) {
    WorkDir dir;
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), QUORRIN_EXECUTABLE);
        return runProgram(args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "QUORRIN_ASSETS=" QUORRIN_ASSET_DIR},
                          dir.path, 120);
    };
    const std::string file = (dir.path / "game.qrp").string();
    ProgramResult played = run({"--headless", "--autoplay", "challenge", "--seed", "4", "--data-dir",
                                (dir.path / "data").string(), "--record", file});
    ASSERT_EQ(played.status, 0) << played.err;
    ProgramResult link = run({"--link", file});
    ASSERT_EQ(link.status, 0) << link.err;
    ASSERT_EQ(link.out.rfind("https://", 0), 0u) << link.out;
    // Drops the newline that ends the printed link; left on, it would become part of the argument.
    const std::string address = link.out.substr(0, link.out.size() - 1);
    ProgramResult byFile = run({"--headless", "--verify", file});
    ASSERT_EQ(byFile.status, 0) << byFile.err;
    // The full address, the part from the question mark, and the part after it must print exactly
    // what verifying the file prints.
    for (const std::string& form : {address, address.substr(address.find('?')), address.substr(address.find('?') + 1)}) {
        ProgramResult byLink = run({"--headless", "--verify", form});
        EXPECT_EQ(byLink.status, 0) << byLink.err;
        EXPECT_EQ(byLink.out, byFile.out);
    }
    // Losing the last 40 characters cuts into the packed replay. The message must speak of a
    // replay link, so the argument was not taken for a file name.
    ProgramResult cut = run({"--headless", "--verify", address.substr(0, address.size() - 40)});
    EXPECT_EQ(cut.status, 1);
    EXPECT_TRUE(cut.out.empty()) << cut.out;
    EXPECT_NE(cut.err.find("replay link"), std::string::npos) << cut.err;
    ProgramResult none = run({"--link", (dir.path / "missing.qrp").string()});
    EXPECT_EQ(none.status, 1);
    // Nothing is printed on failure, so a caller that captures the output gets no half-made link.
    EXPECT_TRUE(none.out.empty());
}
