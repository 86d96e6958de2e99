// Playing a replay on the real play screen: the game is set up as the replay began it and
// handed the recorded inputs at their frames, through the same entry points the player's
// touches, keys and the host's calls use. While it plays, input from the player and the host
// does not reach the game, and the game's saves are held in memory (nothing it does is kept).
#pragma once

#include <cstdint>
#include <string>

#include "replay/Replay.h"

class GamePlayLayer;
class GamePlayScene;

namespace replay {

struct PlaybackState {
    bool ended = false;        // the game reached its end, was left, or ran out of inputs
    End end = End::Over;
    uint32_t frame = 0;        // frames played so far
    int32_t score = 0;         // as of the last frame
    uint64_t digest = 0;
    bool won = false;
};

// Sets the game up as the replay began it (mode and level, option switches, the clock's
// carried state, the best score and the first-game flag in place of the store's) and makes the
// play scene, which the caller runs. Null with why for a replay that validate() refuses.
// watching: the switches for music and effects stay the player's own.
GamePlayScene* startPlayback(const Replay& replay, bool watching, std::string& why);

// Ends the playback: the player's own switches and store again. The play scene stays; the
// caller replaces it.
void stopPlayback();

bool playbackActive();
bool playbackDelivering();                 // a recorded input is being handed over now
const Replay& playbackReplay();            // valid while active
const PlaybackState& playbackState();
float playbackGestureScale(float own);     // the recorded layer scale while active, else own

// The frame hook's part while a replay plays: hands over the inputs of the frame beginning now
// and returns its step.
float playbackFrame(float dt);
// The play layer leaves the screen: a replayed game that has not ended was left.
void playbackScreenLeaves(const GamePlayLayer* layer);

}  // namespace replay
