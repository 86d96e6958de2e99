// Playing a replay to its end in process, headless and without drawing, as a check of what it
// claims: the score, the frames and the end it recorded.
//
// The game's state is process-wide (the director, the mode and level state, the popups, the
// piece generator): one verification at a time per process, on the thread that runs the game,
// and not while a game is being played or watched in the same process. verify() sets up what
// it needs (a view of the recorded layout, the design canvas) when nothing is set up yet, and
// leaves the director running an empty scene. It writes nothing to the settings store.
#pragma once

#include <cstdint>
#include <string>

#include "replay/Replay.h"

namespace replay {

struct Verdict {
    bool ok = false;           // played to its recorded end, score and well
    std::string why;           // empty when ok, else one line saying what differed
    End end = End::Over;       // how the replayed game ended (Left when it ran out of inputs)
    bool reachedEnd = false;   // the replayed game reached its end at the recorded frame
    bool won = false;          // Adventure: the level was won
    int32_t score = 0;         // as replayed
    uint32_t frames = 0;       // as replayed
    uint64_t boardDigest = 0;  // of the replayed well at the end
};

// Plays the replay as fast as it can. A replay that validate() refuses is not played.
Verdict verify(const Replay& replay);

// The line the command line prints: "classic score 9770 frames 36012 ok", or with the reason.
std::string describe(const Replay& replay, const Verdict& verdict);

}  // namespace replay
