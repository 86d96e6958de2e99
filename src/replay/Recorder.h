// Recording the game on the play screen, and the few calls the play screen makes for it.
//
// The play screen tells the recorder when a game is set up (beginGame, which also hands out
// the seed) and passes every input it acts on through an InputScope at its entry points. Only
// what the player or the host did is kept: calls made inside a frame (actions, scheduled
// steps) and calls nested in a recorded one are the game's own doing and play again by
// themselves. Frames are counted by the director's frame hook; a frame that advances no time
// (the frame loop restarted) is kept as such, and every other frame is one fixed step.
//
// While a replay plays (Player.h), input from the player and the host is refused at the same
// entry points, and the recorder keeps nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Types.h"
#include "replay/Replay.h"

class GamePlayLayer;
class GorvelBoard;

namespace replay {

// A touch as the play layer hit-tests it: the finger and the point in the layer's own space.
struct LayerTouch {
    intptr_t id = 0;
    stage::Vec2 point;
};

// Called by the play screen's set-up before anything draws a random number: returns the seed
// to use (the replay's own while one plays, today's game's, else proposedSeed) and begins
// recording the game of that layer.
long beginGame(const GamePlayLayer* layer, long proposedSeed);

// Marks the next game set up as today's game: its seed comes from the day (days since
// 1970-01-01, UTC).
void setNextGameDaily(uint32_t day);

// The day of the game on the play screen when it is today's game, else 0.
uint32_t currentGameDay();

// An input entry point of the play screen. Records the input (when it comes from outside a
// frame and from no other recorded input) and says whether it may act at all.
class InputScope {
public:
    explicit InputScope(InputKind kind, int value = 0);
    ~InputScope();
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;
    // False for input from the player or the host while a replay plays.
    bool accepted() const { return m_accepted; }

private:
    bool m_accepted = true;
};

// Touch entry points: records the touches (layer points) and says whether they may act.
bool recordTouches(InputKind kind, const std::vector<LayerTouch>& touches);

// The play layer's scale that gestures measure by: the recorded one while a replay plays (so
// that a game watched on another shape of screen plays as it was played), else own.
float gestureScale(float own);

// Whether input is being recorded now (a game runs and no replay plays).
bool recording();

// What the recorder does with a game once it has ended or been left. The game keeps them
// (best and last games); tools write them out. Called on the game's thread; must not wait.
using FinishedListener = std::function<void(const Replay&)>;
void setFinishedListener(FinishedListener listener);   // tools and tests
void setKeeper(FinishedListener keeper);               // the game's own keeping (ReplayKeeper)

// The game being recorded, as far as it has come (its end fields are not set yet).
const Replay* gameInProgress();

// Called by the play layer as it leaves the screen: a game that is not over was left there.
void screenLeaves(const GamePlayLayer* layer);

// Ends the recording of the game on screen now as left (the program is about to stop).
void finishRecording();

// A digest of the well: which cells hold a block (blinking ones too) and the score. Of the running
// play layer's board, or of the one given; 0 for none.
uint64_t wellDigest();
uint64_t wellDigestOf(const GorvelBoard* board);

// The frame hook the director calls; installed by beginGame and by the player.
float frameHook(float dt);

}  // namespace replay
