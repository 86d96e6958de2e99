// Genuine games for the server to check: played by the autoplayer on the real play screen in
// this process, recorded as the game records every game, and encoded as `--record` writes them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "desktop/AutoPlayer.h"
#include "platform/Director.h"
#include "platform/UserDefault.h"
#include "replay/Recorder.h"
#include "replay/Replay.h"
#include "screens/AppEntry.h"
#include "services/Utils.h"

namespace servertest {

struct Played {
    replay::Replay replay;
    std::string bytes;
};

inline std::string bytesOf(const replay::Replay& r) {
    auto v = replay::encode(r);
    return std::string(v.begin(), v.end());
}

// One game a test: the game's state is the process's. mode as --start takes it; day for
// today's game (days since 1970-01-01); a game still going after maxSeconds is left there.
inline Played playGame(const std::string& mode, long seed, double maxSeconds, uint32_t day = 0) {
    char pattern[] = "/tmp/quorrin-server-play-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    stage::UserDefault::setDataDir(pattern);
    std::optional<replay::Replay> kept;
    replay::setFinishedListener([&](const replay::Replay& r) { kept = r; });
    setSeedOverride(seed);
    setStartMode(mode);
    if (day) replay::setNextGameDaily(day);
    desktop::autoplayGame(720, 1280, maxSeconds);
    stage::Director::getInstance()->mainLoop(1.0f / 60);  // the recorder sees the end here
    if (!kept) replay::finishRecording();
    replay::setFinishedListener(nullptr);
    appShutdown();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    Played p;
    EXPECT_TRUE(kept.has_value()) << "the game was recorded";
    if (kept) {
        p.replay = *kept;
        p.bytes = bytesOf(*kept);
    }
    return p;
}

}  // namespace servertest
