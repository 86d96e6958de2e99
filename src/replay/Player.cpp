// Playing a replay on the play screen: setting the game up as it began, then handing over
// each frame's recorded inputs before the frame runs.
#include "replay/Player.h"

#include <vector>

#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "play/MenuLayer.h"
#include "play/TutLayer.h"
#include "progress/FileOperation.h"
#include "progress/GameOverLayer.h"
#include "progress/LevelSelect.h"
#include "replay/Recorder.h"
#include "screens/AppEntry.h"
#include "screens/OptionLayer.h"

using namespace stage;

namespace replay {

namespace {

const char* const kHelpFirstShowKey = "sd_vantreolite_data_help_firstshow";

// Stopping clears only the flags and the layer, so replay and state can still be read afterwards,
// until the next start replaces them.
struct Playback {
    bool active = false;
    bool delivering = false;
    bool watching = false;
    Replay replay;
    size_t next = 0;                               // the next input to hand over
    const GamePlayLayer* layer = nullptr;          // compared with the running layer
    PlaybackState state;
    uint8_t ownSwitches = 0;                       // the player's, put back at the end
    bool ownMarkerGoingUp = true;
    float ownTickTimer = 1;
};

Playback s_play;

// Packs the player's five switches into the bit layout that applySwitches and putSwitchesBack
// unpack.
uint8_t switchesNow() {
    const OptionLayer* o = OptionLayer::getInstance();
    return uint8_t((o->m_music ? kMusic : 0) | (o->m_sfx ? kSfx : 0) | (o->m_gesture ? kGesture : 0) |
                   (o->m_rotate ? kRotate : 0) | (o->m_forecast ? kForecast : 0));
}

// The switches of the replay; while watching, music and effects stay as the player has them.
void applySwitches(uint8_t bits) {
    OptionLayer* o = OptionLayer::getInstance();
    if (!s_play.watching) {
        o->m_music = bits & kMusic;
        o->m_sfx = bits & kSfx;
    }
    o->m_gesture = bits & kGesture;
    o->m_rotate = bits & kRotate;
    o->m_forecast = bits & kForecast;
}

// Has no check for watching, unlike applySwitches: these bits are the player's own, so all five
// are written.
void putSwitchesBack(uint8_t bits) {
    OptionLayer* o = OptionLayer::getInstance();
    o->m_music = bits & kMusic;
    o->m_sfx = bits & kSfx;
    o->m_gesture = bits & kGesture;
    o->m_rotate = bits & kRotate;
    o->m_forecast = bits & kForecast;
}

// The game's end: the score and well of the layer, which is alive (and the running one) here.
void end(End how, const GamePlayLayer* layer) {
    // Copies score and digest out now, because the layer may be gone when they are asked for. With
    // a null layer the score stays as playbackFrame last read it.
    PlaybackState& st = s_play.state;
    st.ended = true;
    st.end = how;
    if (layer && layer->m_board) {
        st.score = layer->m_board->m_score;
        st.digest = wellDigestOf(layer->m_board);
    }
}

// The popup's title tells the outcome: reset() shows it only for a won level, so a finished game
// in another mode reads as not won.
bool wonNow() { return GameOverLayer::getInstance()->showsMissionComplete(); }

// Hands over the input at s_play.next (and the touches handed over with it).
void deliver(GamePlayLayer* layer, bool& still) {
    const std::vector<Input>& inputs = s_play.replay.inputs;
    // The index moves on before the call, so an input is handed over once even if its handler ends
    // the playback.
    const Input& in = inputs[s_play.next++];
    switch (in.kind) {
        case InputKind::TouchBegan:
        case InputKind::TouchMoved:
        case InputKind::TouchEnded:
        case InputKind::TouchCancelled: {
            std::vector<LayerTouch> touches{{in.value, Vec2(in.x, in.y)}};
            // Touches recorded as one event go out in one call, under the kind of the first. If
            // the next two inputs have withPrevious set, the layer gets three touches and next has
            // advanced by three.
            while (s_play.next < inputs.size() && inputs[s_play.next].withPrevious) {
                const Input& more = inputs[s_play.next++];
                touches.push_back({more.value, Vec2(more.x, more.y)});
            }
            if (in.kind == InputKind::TouchBegan) layer->touchesBegan(touches);
            else if (in.kind == InputKind::TouchMoved) layer->touchesMoved(touches);
            else if (in.kind == InputKind::TouchEnded) layer->touchesEnded(touches);
            else layer->touchesCancelled(touches);
            break;
        }
        case InputKind::KeyPressed: layer->keyPressed(Key(in.value)); break;
        case InputKind::KeyReleased: layer->keyReleased(Key(in.value)); break;
        case InputKind::Back: layer->keyBackClicked(); break;
        case InputKind::Pause: layer->pauseButtonCallBack(layer); break;
        case InputKind::Help: layer->helpButtonCallBack(layer); break;
        case InputKind::Continue: MenuLayer::getInstance()->continueButtonCallBack(layer); break;
        case InputKind::HelpClosed: TutLayer::getInstance()->closeButtonCallBack(layer); break;
        case InputKind::FocusLost: layer->pauseForFocusLoss(); break;
        case InputKind::Options: applySwitches(uint8_t(in.value)); break;
        // Nothing reaches the layer here; the flag makes playbackFrame return a step of 0.
        case InputKind::StillFrame: still = true; break;
    }
}

}  // namespace

GamePlayScene* startPlayback(const Replay& replay, bool watching, std::string& why) {
    // Checked before anything is touched, so a refused replay leaves a running playback, a
    // recording and the switches as they were.
    const std::string problem = validate(replay);
    if (!problem.empty()) {
        why = problem;
        return nullptr;
    }
    // Must come before switchesNow() below, or the earlier replay's switches would be saved as the
    // player's own.
    if (s_play.active) stopPlayback();
    finishRecording();                             // a game recorded until now is left

    s_play = Playback{};
    s_play.replay = replay;
    s_play.watching = watching;
    s_play.ownSwitches = switchesNow();
    s_play.ownMarkerGoingUp = GamePlayLayer::m_markerGoingUp;
    s_play.ownTickTimer = GamePlayLayer::m_tickTimer;
    applySwitches(replay.options);

    FileOperation* store = FileOperation::getInstance();
    // Holding comes before the two saves below, so they stay in memory and the player's real
    // record and help flag are not overwritten.
    store->holdWrites();
    chooseGame(replay.mode, replay.world, replay.level);
    LevelSelect* level = LevelSelect::getInstance();
    // The key depends on the mode, world and level, so chooseGame has to run first: Adventure
    // world 2, level 13 gives a key ending in 213.
    store->saveInteger(level->highScoreKey().c_str(), replay.bestAtStart);
    store->saveBool(kHelpFirstShowKey, replay.helpFirstShow);
    GamePlayLayer::m_markerGoingUp = replay.markerGoingUp;
    GamePlayLayer::m_tickTimer = replay.tickTimer;

    // Set before the scene is made, so code run during creation already sees an active playback
    // and the recorded scale. stopPlayback also needs it to undo the setup if creation fails.
    s_play.active = true;
    GamePlayScene* scene = GamePlayScene::create();
    if (!scene) {
        stopPlayback();
        why = "the play screen could not be made";
        return nullptr;
    }
    s_play.layer = scene->getLayer();
    Director::getInstance()->setFrameHook(&frameHook);
    return scene;
}

// Does nothing when no playback is active, so a second call cannot put outdated switches back.
void stopPlayback() {
    if (!s_play.active) return;
    s_play.active = false;
    s_play.delivering = false;
    s_play.layer = nullptr;
    putSwitchesBack(s_play.ownSwitches);
    GamePlayLayer::m_markerGoingUp = s_play.ownMarkerGoingUp;
    GamePlayLayer::m_tickTimer = s_play.ownTickTimer;
    FileOperation::getInstance()->releaseWrites();
}

bool playbackActive() { return s_play.active; }
bool playbackDelivering() { return s_play.active && s_play.delivering; }
const Replay& playbackReplay() { return s_play.replay; }
const PlaybackState& playbackState() { return s_play.state; }
// Must be called while the layer is still alive, since its score and well are read. An end already
// noted is kept.
void playbackScreenLeaves(const GamePlayLayer* layer) {
    if (!s_play.active || s_play.state.ended || layer != s_play.layer) return;
    end(End::Left, layer);
}

float playbackGestureScale(float own) { return s_play.active ? s_play.replay.layerScale : own; }

// Returns the step for the coming frame: a fixed kFrameSeconds instead of the measured dt, so the
// game advances in equal steps at any display speed.
float playbackFrame(float dt) {
    PlaybackState& st = s_play.state;
    // Once the game is over the screen goes on as it would (the results popup comes in).
    if (st.ended) return dt > 0 ? kFrameSeconds : 0;
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    if (!layer || layer != s_play.layer) {
        // The replay's layer is no longer the running one and may be destroyed, so null is passed
        // instead of reading it.
        end(End::Left, nullptr);
        return dt > 0 ? kFrameSeconds : 0;
    }
    if (layer->m_board) st.score = layer->m_board->m_score;
    // Tested before the frame limit, so a game whose results show just as the recording runs out
    // counts as Over, not Left.
    if (layer->m_resultShown) {
        st.won = wonNow();
        end(End::Over, layer);
        return kFrameSeconds;
    }
    // A game left when recorded ends where it was left; any other stops after its last frame.
    if (st.frame >= s_play.replay.frames &&
        (s_play.replay.end == End::Left || st.frame > s_play.replay.frames)) {
        // With 100 recorded frames, numbers 0 to 99 run. A replay that ended in Left stops when
        // the count is 100; another also runs frame 100, giving its results a chance to show, and
        // stops at 101.
        end(End::Left, layer);
        return kFrameSeconds;
    }

    bool still = false;
    // An input may take the play screen down; the extra reference keeps the layer valid for the
    // remaining inputs of this frame.
    layer->retain();
    s_play.delivering = true;
    // The loop below relies on inputs sorted by frame: it stops at the first one whose frame
    // differs from the current count.
    const std::vector<Input>& inputs = s_play.replay.inputs;
    while (s_play.next < inputs.size() && inputs[s_play.next].frame == st.frame) deliver(layer, still);
    s_play.delivering = false;
    layer->release();
    // Still frames are counted too, which keeps later inputs on their recorded frame numbers.
    ++st.frame;
    return still ? 0 : kFrameSeconds;
}

}  // namespace replay
