// Start-up: the renderer initialisation entry, the application object's launch, background
// and foreground, and the start option that opens a game instead of the title.
#include "screens/AppEntry.h"

#include <cstdio>
#include <cstdlib>

#include "platform/StoreTable.h"
#include "platform/WebRequest.h"
#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "play/MenuLayer.h"
#include "play/TextureManager.h"
#include "play/TutLayer.h"
#include "progress/GameOverLayer.h"
#include "progress/LevelSelect.h"
#include "replay/Player.h"
#include "replay/Recorder.h"
#include "replay/ReplayKeeper.h"
#include "screens/ExitLayer.h"
#include "screens/LeaderboardLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"
#include "screens/RateLayer.h"
#include "screens/RecordsLayer.h"
#include "services/LeaderboardClient.h"
#include "services/Scoreloop.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

// The game to open at launch: mode 0 is the title screen.
struct StartMode {
    int mode = 0;                                  // 1 Classic, 2 Challenge, 3 Adventure
    int world = 0, level = 0;
};
StartMode s_startMode;

// Reads a whole decimal number in [low, high] from text; false for anything else.
bool readNumber(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 2) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    out = value;
    return true;
}

bool parse(const std::string& text, StartMode& out) {
    if (text == "classic") {
        out = {1, 0, 0};
        return true;
    }
    if (text == "challenge") {
        out = {2, 0, 0};
        return true;
    }
    const std::string prefix = "adventure:";
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = text.substr(prefix.size());
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) return false;
    StartMode mode{3, 0, 0};
    if (!readNumber(rest.substr(0, colon), 1, 3, mode.world)) return false;
    if (!readNumber(rest.substr(colon + 1), 1, 20, mode.level)) return false;
    out = mode;
    return true;
}

// The mode and level state as the Classic and Challenge buttons write it.
void chooseClassic(LevelSelect* state) {
    state->setMode(1);
    state->m_speedUp = true;
    state->m_risingRows = false;
    state->m_scoreToTime = false;
}

void chooseChallenge(LevelSelect* state) {
    state->setMode(2);
    state->m_speedUp = state->m_risingRows = state->m_scoreToTime = true;
}

// The play scene of the start option, or null when no game was asked for.
Scene* startModeScene() {
    if (s_startMode.mode < 1 || s_startMode.mode > 3) return nullptr;
    chooseGame(s_startMode.mode, s_startMode.world, s_startMode.level);
    return GamePlayScene::create();
}

}  // namespace

void chooseGame(int mode, int world, int level) {
    LevelSelect* state = LevelSelect::getInstance();
    switch (mode) {
    case 1: chooseClassic(state); break;
    case 2: chooseChallenge(state); break;
    case 3:                                        // as a world button, then a level button
        state->m_world = world;
        state->setMode(3);
        state->setLevel(level);
        break;
    default: break;
    }
}

bool parseStartMode(const std::string& mode) {
    StartMode ignored;
    return parse(mode, ignored);
}

void setStartMode(const std::string& mode) {
    if (mode.empty()) {
        s_startMode = {};
        return;
    }
    if (!parse(mode, s_startMode)) std::printf("start: unknown mode \"%s\", starting on the title\n", mode.c_str());
}

// First call: the frame size, then the application's launch. A later call means the graphics
// context was made again: textures are loaded anew and the scene, with its state, stays.
void appInit(int widthPx, int heightPx) {
    Director* director = Director::getInstance();
    if (!director->getOpenGLView()) {
        GLView::getInstance()->setFrameSize(float(widthPx), float(heightPx));
        Application* app = Application::getInstance();
        if (!app) app = new AppDelegate();         // lives until the process ends
        app->run();
        return;
    }
    TextureCache::getInstance()->reloadAllTextures();
    NotificationCenter::getInstance()->postNotification("event_come_to_foreground");
}

// Design canvas 720 × 1280 scaled without borders, 60 frames a second, the title first.
bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    GLView* view = GLView::getInstance();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    replay::keepGames();
    LeaderboardClient::getInstance()->start();
    Scene* scene = startModeScene();
    s_startMode = {};                              // only the first launch opens a game
    if (!scene) scene = NewGameScene::create();
    director->runWithScene(scene);
    return true;
}

// Every change reached the store when it was made; here the store's file catches up with it,
// since a phone may end an application in the background without a word.
void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
    AudioEngine::getInstance()->pauseBackgroundMusic();
    UserDefault::getInstance()->flush();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
    AudioEngine::getInstance()->resumeBackgroundMusic();
}

void appShutdown() {
    replay::stopPlayback();
    replay::finishRecording();                     // the game on screen is kept as left
    Director::getInstance()->purge();
    GLView::getInstance()->reset();
    ExitLayer::destroyInstance();
    RateLayer::destroyInstance();
    RecordsLayer::destroyInstance();
    WebRequest::shutdown();                        // no answer reaches the popup or the client now
    LeaderboardLayer::destroyInstance();
    LeaderboardClient::destroyInstance();
    OptionLayer::destroyInstance();
    MenuLayer::destroyInstance();
    TutLayer::destroyInstance();
    GameOverLayer::destroyInstance();
    AutoreleasePool::getInstance()->drain();
    TextureManager::destroyInstance();
    TextureCache::getInstance()->removeUnusedTextures();
    LevelSelect::destroyInstance();
    SoundManager::destroyInstance();
    AudioEngine::destroyInstance();
    StoreTable::destroyAll();                      // the replays' table and the leaderboard's
    UserDefault::destroyInstance();
    HostCalls::install(nullptr);
    s_startMode = {};
    clearSeedOverride();
}

// ---- the host's natives ----------------------------------------------------------------------

int hostGetScore(int type) { return Scoreloop::getInstance()->getHighScore(type); }

// At its next frame the director tears the scene down and the application ends.
void hostExitGame() { Director::getInstance()->end(); }

// A new game in the current mode and level. Before any game was chosen there is none to
// repeat (no mode yet, or Adventure with no world and level picked): that game is Classic.
void hostGameOver() {
    if (Director::getInstance()->isEnded()) return;   // the application is ending: no new game
    LevelSelect* state = LevelSelect::getInstance();
    const bool adventureChosen = state->m_mode == 3 && state->m_world >= 1 && state->m_world <= 3 &&
                                 state->m_level >= 1 && state->m_level <= 20;
    if (adventureChosen) {
        // The world select and the level grid clear the goal on the way back: set the level
        // again as its level button does.
        state->setMode(3);
        state->setLevel(state->m_level);
    } else if (state->m_mode != 1 && state->m_mode != 2) {
        chooseClassic(state);
    }
    GameOverLayer::getInstance()->replayFunc();
}

// Closes the pause menu and restarts the game on screen; with no game on screen, nothing.
void hostReplay() {
    if (Director::getInstance()->isEnded()) return;
    MenuLayer::getInstance()->replayFunc();
}
