// A replay: everything a game of the play screen is a function of, and what it came to.
//
// A game is fixed by the rules' version, the mode and level, the seed, the layout it was played
// at and the inputs the play screen acted on, each with the frame (of 1/60 s) it arrived before.
// Touches are kept in the play layer's own space, the space its buttons are hit-tested in, so a
// replay plays the same on any window: the player sets the view to the recorded layout frame.
//
// The file is a few bytes of header and then the inputs, coded compactly (varints, frame
// deltas, touch points in eighths of a point when they are such, raw otherwise: the coding is
// exact). decode() refuses anything it cannot read back exactly, with a one-line reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace replay {

// Changes whenever a change to the rules would change what a replay plays to. A replay of
// another version is refused, never played by the wrong rules.
inline constexpr uint32_t kRulesVersion = 1;

// No replay file or link is read past this size.
inline constexpr size_t kMaxBytes = 1024 * 1024;

// Frames a replay may last: a day of play at 60 frames a second.
inline constexpr uint32_t kMaxFrames = 60u * 60u * 60u * 24u;

// One frame of play, in seconds: the only step a recorded game advances by.
inline constexpr float kFrameSeconds = 1.0f / 60;

// What the play screen acted on.
enum class InputKind : uint8_t {
    TouchBegan = 0,    // finger, point: a touch that reached the play layer
    TouchMoved = 1,
    TouchEnded = 2,
    TouchCancelled = 3,
    KeyPressed = 4,    // key: a keyboard key or game-pad button (stage::Key's number)
    KeyReleased = 5,
    Back = 6,          // the back key
    Pause = 7,         // the pause button
    Help = 8,          // the help button
    Continue = 9,      // the pause menu's continue button
    HelpClosed = 10,   // the help popup's close button
    FocusLost = 11,    // the window lost the focus (or the host went to the background)
    Options = 12,      // value: the option switches changed to these (see Switch)
    StillFrame = 13,   // the frame of this number advanced no time (the frame loop restarted)
};
inline constexpr int kInputKindCount = 14;

// Bits of the option switches in Replay::options and in an Options input.
enum Switch : uint8_t {
    kMusic = 1,
    kSfx = 2,
    kGesture = 4,
    kRotate = 8,       // clockwise turns
    kForecast = 16,    // the landing guide
};
inline constexpr uint8_t kAllSwitches = 31;

struct Input {
    uint32_t frame = 0;        // frames played before it arrived
    InputKind kind = InputKind::TouchBegan;
    int32_t value = 0;         // the finger (0, 1, ... in order of first touch), key or switches
    float x = 0, y = 0;        // touches: play layer points, y up
    bool withPrevious = false; // touches: handed over in one call with the touch before it
};

// How a recorded game ended.
enum class End : uint8_t {
    Over = 0,          // the game decided its end: the results popup came up
    Left = 1,          // the player left (or started again) before that
};

struct Replay {
    uint32_t rulesVersion = kRulesVersion;
    uint8_t mode = 1;          // 1 Classic, 2 Challenge, 3 Adventure
    uint8_t world = 0;         // Adventure: 1..3, else 0
    uint8_t level = 0;         // Adventure: 1..20, else 0
    uint32_t day = 0;          // today's game: days since 1970-01-01 (UTC), else 0
    int64_t seed = 0;          // of the piece generator
    uint16_t layoutWidth = 720, layoutHeight = 1280;  // GLView::getLayoutFrameSize() played at
    float layerScale = 1;            // the play layer's scale there: gestures measure in canvas points
    uint8_t options = kAllSwitches;  // the switches when the game began
    bool helpFirstShow = false;      // the very first game: the help opened by itself
    bool markerGoingUp = true;       // the clock glow's direction, carried from the last game
    float tickTimer = 1.0f;          // the clock tick timer, carried from the last game
    int32_t bestAtStart = 0;         // the board's best score when the game began
    std::vector<Input> inputs;       // in frame order

    // What the game came to when recorded.
    End end = End::Over;
    int32_t score = 0;
    uint32_t frames = 0;             // frames played up to the end
    uint64_t boardDigest = 0;        // of the well at the end (boardDigest below)
};

// The replay as bytes (starts with "QRPL"). Never longer than needed; kMaxBytes is not checked
// here (a recorder stops long before).
std::vector<uint8_t> encode(const Replay& replay);

// Reads bytes made by encode(). False with a one-line reason in why (and out untouched) for
// anything else: too long, cut short, not a replay, another rules' version, a level that does
// not exist, inputs out of order or outside the screen, values out of range, bytes left over.
bool decode(const uint8_t* data, size_t size, Replay& out, std::string& why);
bool decode(const std::vector<uint8_t>& bytes, Replay& out, std::string& why);

// The checks decode() makes on the values, for a replay built in memory. Empty when sound.
std::string validate(const Replay& replay);

// The seed of today's game for a day (days since 1970-01-01, UTC): the same for every player.
int64_t dailySeed(uint32_t day);

// Base64url without padding, for links; fromBase64Url is false for any other character or a
// length no encoding gives.
std::string toBase64Url(const std::vector<uint8_t>& bytes);
bool fromBase64Url(const std::string& text, std::vector<uint8_t>& out);

// Names used on the command line and in messages: "classic", "challenge", "adventure:W:L",
// "today".
std::string boardName(const Replay& replay);

}  // namespace replay
