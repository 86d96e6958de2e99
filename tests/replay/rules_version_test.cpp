// Games recorded under this rules' version, kept as files: they must go on replaying to their
// recorded ends. When one stops holding, the rules changed what a replay plays to: raise
// replay::kRulesVersion (so older replays are refused instead of played wrongly) and record
// these games again:
//   quorrin --headless --autoplay MODE --seed N --size 1080x2400 --record tests/replay/data/FILE
// (adventure:2:16 seed 4, challenge seed 2, adventure:3:20 seed 6).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "replay/ReplayFixture.h"
#include "replay/Verifier.h"

namespace {

std::vector<uint8_t> readFile(const std::string& name) {
    std::ifstream in(std::string(QUORRIN_SOURCE_DIR) + "/tests/replay/data/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ReplayRulesVersion : public support::ReplayTest, public ::testing::WithParamInterface<const char*> {};
class ReplayOtherVersion : public support::ReplayTest {};

}  // namespace

TEST_P(ReplayRulesVersion, kept_games_still_replay_to_their_ends) {
    const std::vector<uint8_t> bytes = readFile(GetParam());
    ASSERT_FALSE(bytes.empty()) << GetParam();
    replay::Replay r;
    std::string why;
    ASSERT_TRUE(replay::decode(bytes, r, why)) << why;
    const replay::Verdict v = replay::verify(r);
    EXPECT_TRUE(v.ok) << replay::describe(r, v)
                      << " - the rules changed what this replay plays to: raise kRulesVersion and record it again";
}

// The same file, claiming the next version, is refused before anything is played.
TEST_F(ReplayOtherVersion, another_rules_version_is_refused) {
    std::vector<uint8_t> bytes = readFile("challenge.qrp");
    ASSERT_GT(bytes.size(), 5u);
    bytes[4] = uint8_t(replay::kRulesVersion + 1);
    replay::Replay r;
    std::string why;
    EXPECT_FALSE(replay::decode(bytes, r, why));
    EXPECT_NE(why.find("this game plays version " + std::to_string(replay::kRulesVersion)), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Files, ReplayRulesVersion,
                         ::testing::Values("adventure-2-16.qrp", "challenge.qrp", "adventure-3-20.qrp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-' || c == '.') c = '_';
                             return name;
                         });
