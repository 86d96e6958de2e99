// Recording the game on the play screen: the start of the game, its inputs by frame and its
// end, handed to whoever keeps replays once the game is over or left.
//
// Index
//   1. state
//   2. the start of a game
//   3. inputs
//   4. frames and the end of a game
#include "replay/Recorder.h"

#include <cstdio>
#include <map>

#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "replay/Player.h"
#include "screens/OptionLayer.h"

using namespace stage;

namespace replay {

// ---- 1. state ---------------------------------------------------------------------------------

namespace {

const char* const kHelpFirstShowKey = "sd_vantreolite_data_help_firstshow";

// Room kept under the file's limit for the header and the last inputs.
constexpr size_t kRecordBudget = kMaxBytes - 256;
// The most one input can take in the file: a touch with a large finger and two raw points.
constexpr size_t kLargestTouch = 5 + 1 + 5 + 5 + 5 + 5;
constexpr size_t kLargestOther = 5 + 1 + 1;

struct Recording {
    bool active = false;
    Replay replay;
    const GamePlayLayer* layer = nullptr;   // compared with the running layer; read only while it runs
    uint32_t frame = 0;                     // frames begun since the game was set up
    uint8_t switches = 0;                   // as last recorded
    std::map<intptr_t, int> fingers;        // the host's touch ids, numbered in order of first touch
    size_t bytes = 0;                       // the most the inputs can take in the file
    bool full = false;                      // the game outgrew the file: it is not kept
    bool scaleTaken = false;
};

Recording s_rec;
int s_depth = 0;                            // recorded entry points running now
uint32_t s_nextDay = 0;
uint32_t s_currentDay = 0;
FinishedListener s_listener;
FinishedListener s_keeper;

uint8_t currentSwitches() {
    const OptionLayer* o = OptionLayer::getInstance();
    return uint8_t((o->m_music ? kMusic : 0) | (o->m_sfx ? kSfx : 0) | (o->m_gesture ? kGesture : 0) |
                   (o->m_rotate ? kRotate : 0) | (o->m_forecast ? kForecast : 0));
}

// Taken every frame (the game's screen may be gone when it is needed), so it reads only the
// grid's own array: which cells hold a block (blinking ones too), and the score.
uint64_t digestOf(const GorvelBoard* board) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    auto mix = [&h](uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    };
    uint64_t word = 0;
    int bit = 0;
    for (int r = 0; r < GorvelBoard::kRows; ++r) {
        for (int c = 0; c < GorvelBoard::kColumns; ++c) {
            word |= uint64_t(board->m_cells[r][c] != nullptr) << bit;
            if (++bit == 64) {
                mix(word);
                word = 0;
                bit = 0;
            }
        }
    }
    mix(word);
    mix(uint64_t(uint32_t(board->m_score)));
    return h ^ (h >> 31);
}

bool layerCurrent() { return s_rec.active && GamePlayLayer::gamePlayLayer == s_rec.layer; }

// The score and well are read from the layer, which is alive whenever a game ends: the results
// came up on it, it is leaving the screen, or the next game is being set up beside it.
void finish(End end, uint32_t frames, const GamePlayLayer* layer) {
    if (!s_rec.active) return;
    s_rec.active = false;
    s_rec.layer = nullptr;
    s_currentDay = 0;
    Replay& r = s_rec.replay;
    r.end = end;
    r.frames = frames;
    if (layer && layer->m_board) {
        r.score = layer->m_board->m_score;
        r.boardDigest = digestOf(layer->m_board);
    }
    if (s_rec.full) return;
    if (!validate(r).empty()) return;      // a game set up outside the modes (tests): nothing to keep
    if (s_keeper) s_keeper(r);
    if (s_listener) s_listener(r);
}

void installHook() { Director::getInstance()->setFrameHook(&frameHook); }

}  // namespace

// ---- 2. the start of a game -------------------------------------------------------------------

void setNextGameDaily(uint32_t day) { s_nextDay = day; }

uint32_t currentGameDay() { return playbackActive() ? playbackReplay().day : s_currentDay; }

long beginGame(const GamePlayLayer* layer, long proposedSeed) {
    installHook();
    // A game set up while another is recorded means the other was left (a replay button).
    if (s_rec.active) finish(End::Left, s_rec.frame, layerCurrent() ? s_rec.layer : nullptr);
    const uint32_t day = s_nextDay;
    s_nextDay = 0;
    if (playbackActive()) return long(playbackReplay().seed);

    LevelSelect* level = LevelSelect::getInstance();
    Replay r;
    r.mode = uint8_t(level->m_mode);
    if (level->m_mode == 3) {
        r.world = uint8_t(level->m_world);
        r.level = uint8_t(level->m_level);
    }
    r.day = level->m_mode == 1 ? day : 0;
    r.seed = r.day ? dailySeed(r.day) : int64_t(proposedSeed);
    if (GLView* view = Director::getInstance()->getOpenGLView()) {
        const Size layout = view->getLayoutFrameSize();
        if (layout.width >= 1 && layout.height >= 1 && layout.width <= 65535 && layout.height <= 65535) {
            r.layoutWidth = uint16_t(layout.width);
            r.layoutHeight = uint16_t(layout.height);
        }
    }
    r.options = currentSwitches();
    r.helpFirstShow = FileOperation::getInstance()->loadBool(kHelpFirstShowKey);
    r.markerGoingUp = GamePlayLayer::m_markerGoingUp;
    r.tickTimer = GamePlayLayer::m_tickTimer;
    r.bestAtStart = level->getHighScore(0);
    r.inputs.reserve(2048);

    s_rec = Recording{};
    s_rec.active = true;
    s_rec.replay = std::move(r);
    s_rec.layer = layer;
    s_rec.switches = s_rec.replay.options;
    s_currentDay = s_rec.replay.day;
    return long(s_rec.replay.seed);
}

// ---- 3. inputs --------------------------------------------------------------------------------

namespace {

bool roomFor(size_t most) {
    if (s_rec.full) return false;
    if (s_rec.bytes + most > kRecordBudget) {
        s_rec.full = true;
        std::printf("replay: the game outgrew a replay file; it is played on but not kept\n");
        std::fflush(stdout);
        return false;
    }
    s_rec.bytes += most;
    return true;
}

void push(const Input& in) {
    if (!roomFor(kLargestOther)) return;
    s_rec.replay.inputs.push_back(in);
}

// The option switches changed since the last input (the options popup of the pause menu).
void recordSwitches() {
    const uint8_t now = currentSwitches();
    if (now == s_rec.switches) return;
    s_rec.switches = now;
    Input in;
    in.frame = s_rec.frame;
    in.kind = InputKind::Options;
    in.value = now;
    push(in);
}

// What the play screen is handed between frames, from no other recorded input.
bool topLevel() { return s_depth == 0 && !Director::getInstance()->isInFrame(); }

}  // namespace

InputScope::InputScope(InputKind kind, int value) {
    if (topLevel()) {
        if (playbackActive() && !playbackDelivering()) {
            m_accepted = false;
        } else if (layerCurrent() && !playbackActive()) {
            recordSwitches();
            Input in;
            in.frame = s_rec.frame;
            in.kind = kind;
            in.value = value;
            push(in);
        }
    }
    ++s_depth;
}

InputScope::~InputScope() { --s_depth; }

bool recordTouches(InputKind kind, const std::vector<LayerTouch>& touches) {
    if (!topLevel()) return true;
    if (playbackActive()) return playbackDelivering();
    if (!layerCurrent()) return true;
    recordSwitches();
    bool first = true;
    for (const LayerTouch& touch : touches) {
        if (!roomFor(kLargestTouch)) return true;
        auto [it, fresh] = s_rec.fingers.try_emplace(touch.id, int(s_rec.fingers.size()));
        (void)fresh;
        Input in;
        in.frame = s_rec.frame;
        in.kind = kind;
        in.value = it->second;
        in.x = touch.point.x;
        in.y = touch.point.y;
        in.withPrevious = !first;
        first = false;
        s_rec.replay.inputs.push_back(in);
    }
    return true;
}

float gestureScale(float own) { return playbackGestureScale(own); }

bool recording() { return s_rec.active && !playbackActive(); }

void setFinishedListener(FinishedListener listener) { s_listener = std::move(listener); }
void setKeeper(FinishedListener keeper) { s_keeper = std::move(keeper); }

const Replay* gameInProgress() { return s_rec.active ? &s_rec.replay : nullptr; }

// ---- 4. frames and the end of a game ----------------------------------------------------------

void finishRecording() {
    if (!s_rec.active) return;
    const GamePlayLayer* layer = layerCurrent() ? s_rec.layer : nullptr;
    finish(layer && layer->m_resultShown ? End::Over : End::Left, s_rec.frame, layer);
}

// The screen goes at the start of a frame, after the frame hook counted it: the game saw one
// frame less. (Outside a frame the director is being taken down.)
void screenLeaves(const GamePlayLayer* layer) {
    playbackScreenLeaves(layer);
    if (!s_rec.active || layer != s_rec.layer) return;
    const bool inFrame = Director::getInstance()->isInFrame();
    finish(layer->m_resultShown ? End::Over : End::Left, inFrame && s_rec.frame > 0 ? s_rec.frame - 1 : s_rec.frame,
           layer);
}

uint64_t wellDigest() {
    const GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    return layer && layer->m_board ? digestOf(layer->m_board) : 0;
}

uint64_t wellDigestOf(const GorvelBoard* board) { return board ? digestOf(board) : 0; }

float frameHook(float dt) {
    if (playbackActive()) return playbackFrame(dt);
    if (!s_rec.active) return dt;
    if (!layerCurrent()) {
        // The layer went without leaving a screen (it was never shown).
        finish(End::Left, s_rec.frame, nullptr);
        return dt;
    }
    const GamePlayLayer* layer = s_rec.layer;
    if (!s_rec.scaleTaken) {
        s_rec.replay.layerScale = layer->getScaleX();
        s_rec.scaleTaken = true;
    }
    if (layer->m_resultShown) {
        finish(End::Over, s_rec.frame, layer);
        return dt;
    }
    recordSwitches();
    if (!(dt > 0)) {
        Input still;
        still.frame = s_rec.frame;
        still.kind = InputKind::StillFrame;
        push(still);
        dt = 0;
    } else {
        dt = kFrameSeconds;                    // a game advances by its fixed step only
    }
    ++s_rec.frame;
    return dt;
}

}  // namespace replay
