/*
 * Records autoplayed classic games from a fixed seed and takes each finished replay through the
 * listener. The first test plays a game to its end and has the verifier replay it; the second
 * stops the recording itself and prints the first inputs for reading. Data directory, listener,
 * seed and mode are all set before the autoplayer starts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "desktop/AutoPlayer.h"
#include "platform/Director.h"
#include "platform/UserDefault.h"
#include "replay/Recorder.h"
#include "replay/Verifier.h"
#include "screens/AppEntry.h"
#include "services/Utils.h"

TEST(ReplaySmoke, autoplayed_classic_verifies) {
    // A writable array, because mkdtemp replaces the X's in place and the result is then used as
    // the path.
    char pattern[] = "/tmp/quorrin-replay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    stage::UserDefault::setDataDir(pattern);
    std::optional<replay::Replay> kept;
    replay::setFinishedListener([&](const replay::Replay& r) { kept = r; });
    setSeedOverride(7);
    setStartMode("classic");
    const desktop::AutoPlayResult result = desktop::autoplayGame(720, 1280, 1200);
    ASSERT_TRUE(result.finished);
    // The recorder sees the end at the next frame begun.
    stage::Director::getInstance()->mainLoop(1.0f / 60);
    ASSERT_TRUE(kept.has_value());
    printf("inputs %zu bytes %zu frames %u score %d\n", kept->inputs.size(), replay::encode(*kept).size(),
           kept->frames, kept->score);
    const replay::Verdict v = replay::verify(*kept);
    printf("%s\n", replay::describe(*kept, v).c_str());
    EXPECT_TRUE(v.ok) << v.why;
    // The listener refers to the local kept, so it must not be called after the test returns.
    replay::setFinishedListener(nullptr);
    // With an error code, a failed clean-up does not throw and fail the test.
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}
TEST(ReplaySmoke, dump) {
    char pattern[] = "/tmp/quorrin-replay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    stage::UserDefault::setDataDir(pattern);
    std::optional<replay::Replay> kept;
    replay::setFinishedListener([&](const replay::Replay& r) { kept = r; });
    setSeedOverride(7);
    setStartMode("classic");
    desktop::autoplayGame(720, 1280, 60);
    // Ends the recording by hand, so a replay arrives without relying on the game being over.
    replay::finishRecording();
    ASSERT_TRUE(kept.has_value());
    for (size_t i = 0; i < 12 && i < kept->inputs.size(); ++i) {
        const auto& in = kept->inputs[i];
        // Nine significant digits are enough to tell any two floats apart.
        printf("%u %d %d %.9g %.9g\n", in.frame, int(in.kind), in.value, in.x, in.y);
    }
    replay::setFinishedListener(nullptr);
}
