// The play screen's game flow: set-up, the start countdown, the frame step, speed steps,
// rising rows, the clock rules, the end-of-game decision and pause, help and leaving.
//
// Index
//   1. scene and life of the layer
//   2. set-up
//   3. countdown and start
//   4. frame step and timers
//   5. end of the game
//   6. pause, help, leave
#include "play/GamePlayLayer.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/stage.h"
#include "play/BrickObject.h"
#include "play/GorvelBoard.h"
#include "play/MenuLayer.h"
#include "play/TutLayer.h"
#include "progress/FileOperation.h"
#include "progress/GameOverLayer.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"
#include "services/SoundManager.h"
#include "services/Utils.h"

using namespace stage;

namespace {

constexpr int kAdventure = 3;
constexpr int kClassic = 1;
constexpr int kPopupZOrder = 10;
constexpr int kCountdownZOrder = 5;
constexpr float kSpeedStepSeconds = 35;
const char* const kHelpFirstShowKey = "sd_vantreolite_data_help_firstshow";
const char* const kNewLineKey = "updateNewLineBrick";
const char* const kSpeedKey = "updateSpeedIncrease";

void playEffect(const char* file) { SoundManager::getInstance()->SMPlaySoundE(file); }

}  // namespace

GamePlayLayer* GamePlayLayer::gamePlayLayer = nullptr;
bool GamePlayLayer::m_markerGoingUp = true;
float GamePlayLayer::m_tickTimer = 1.0f;

// ---- 1. scene and life of the layer -----------------------------------------------------------

GamePlayScene* GamePlayScene::create() { return stage::autoreleaseIfInit(new GamePlayScene()); }

bool GamePlayScene::init() {
    if (!Scene::init()) return false;
    m_layer = GamePlayLayer::create();
    if (!m_layer) return false;
    m_layer->retain();
    addChild(m_layer);
    return true;
}

GamePlayScene::~GamePlayScene() {
    if (m_layer) m_layer->release();
}

GamePlayLayer* GamePlayLayer::create() { return stage::autoreleaseIfInit(new GamePlayLayer()); }

// A replay builds the next layer before this one goes, so the pointer may already name the
// new layer: clear it only when it still names this one.
GamePlayLayer::~GamePlayLayer() {
    if (gamePlayLayer == this) gamePlayLayer = nullptr;
    if (m_board) m_board->release();
    m_board = nullptr;
}

// The process-wide popups outlive every screen: leaving this screen detaches them so that
// they neither hang on a dead layer nor count as open on the next screen.
void GamePlayLayer::detachPopups() {
    Node* popups[] = {MenuLayer::getInstance(), TutLayer::getInstance(), GameOverLayer::getInstance()};
    for (Node* popup : popups)
        if (popup->getParent() == this) popup->removeFromParentAndCleanup(true);
    m_pauseMenuShown = false;
    m_helpShown = false;
}

void GamePlayLayer::onExit() {
    replay::screenLeaves(this);                    // a game not over is left here
    detachPopups();
    LayerColor::onExit();
}

// ---- 2. set-up --------------------------------------------------------------------------------

bool GamePlayLayer::init() {
    if (!LayerColor::initWithColor(Color4B(255, 255, 255, 255))) return false;

    // The seed is the one thing a game takes from outside; the recorder keeps it (and a replay
    // hands its own back).
    srand48(replay::beginGame(this, hasSeedOverride() ? seedOverride() : long(time(nullptr))));
    gamePlayLayer = this;

    SoundManager::getInstance()->SMStopMusic();
    setTouchEnabled(true);
    setKeypadEnabled(true);

    LevelSelect* level = LevelSelect::getInstance();
    const bool adventure = level->m_mode == kAdventure;
    m_timeFull = m_timeLeft = 20;
    m_blocksLeft = 0;

    m_board = GorvelBoard::create();
    m_board->retain();
    const int best = level->getHighScore(0);
    m_board->m_bestScore = best;
    m_target = best;
    if (adventure) {
        m_board->initBoard();
        m_target = level->m_threeStarScore;
        if (!level->m_scoreToTime) m_timeFull = m_timeLeft = float(level->m_timeLimit);
    }

    buildHud();

    m_gravityInterval = 0.8f;
    m_newRowPeriod = 20;
    GameOverLayer::getInstance()->m_bestScore = level->getHighScore(0);
    if (adventure) {
        m_newRowPeriod = 25;
        m_gravityInterval = level->m_fallInterval;
    }
    // The first rising row comes after a full period of play.
    m_newRowCountdown = m_newRowPeriod;
    updateSpeedInfo();

    applyAspectRatio();
    if (level->m_mode == kClassic) {
        Sprite* square = Sprite::create("gfx/Square1.png");
        square->setRotation(90);
        square->setPosition(505, 550);
        addChild(square);
        getChildByTag(kTagSpeedLabel)->setPositionY(475);
    }

    if (clocked()) initScoreToTime();
    if (level->m_risingRows) initBrickMoveup();
    m_blocksLeft = 0;
    if (level->m_blockLimit > 0) initBrickLeft();

    showNextBrick();
    missionInfo();
    resetButton();
    resetGlow();
    for (Sprite* guide : m_guideSprites) guide->setVisible(false);

    if (adventure && level->m_timeLimit > 0) updateTimeColumn(0);
    return true;
}

bool GamePlayLayer::clocked() const {
    LevelSelect* level = LevelSelect::getInstance();
    return level->m_scoreToTime || level->m_timeLimit != 0;
}

// "Ready" rises and fades in at 2.5 s, "Go" flashes at 3.5 s; play starts at 4.65 s.
void GamePlayLayer::buildCountdown() {
    const Size win = Director::getInstance()->getWinSize();
    const Vec2 centre(win.width / 2, win.height / 2);

    Sprite* ready = Sprite::create("Ready.png");
    ready->setPosition(centre);
    ready->setOpacity(0);
    addChild(ready, kCountdownZOrder, kTagReady);
    ready->runAction(Sequence::create(
        DelayTime::create(2.5f), CallFunc::create([] { playEffect("sfx/Ready.ogg"); }),
        Spawn::create(MoveBy::create(0.5f, Vec2(0, 160)), FadeIn::create(0.5f)), DelayTime::create(0.5f),
        FadeOut::create(0.4f)));

    Sprite* go = Sprite::create("Go.png");
    go->setPosition(centre + Vec2(0, 160));
    go->setOpacity(0);
    addChild(go, kCountdownZOrder, kTagGo);
    go->runAction(Sequence::create(
        DelayTime::create(3.5f), CallFunc::create(this, &GamePlayLayer::readHelpAhead), FadeIn::create(0.05f),
        CallFunc::create([] { playEffect("sfx/Go.ogg"); }),
        DelayTime::create(0.6f), Spawn::create(MoveBy::create(0.5f, Vec2(0, 180)), FadeOut::create(0.4f)),
        CallFunc::create(this, &GamePlayLayer::startGame)));
}

// ---- 3. countdown and start -------------------------------------------------------------------

// The very first game opens the help as it starts: its pictures are read in the frames from
// "Go" on, so that the start does not wait for them.
void GamePlayLayer::readHelpAhead() {
    if (FileOperation::getInstance()->loadBool(kHelpFirstShowKey))
        Director::getInstance()->readAhead(TutLayer::getInstance());
}

void GamePlayLayer::startGame() {
    LevelSelect* level = LevelSelect::getInstance();
    SoundManager::getInstance()->SMPlayMusicE("sfx/GamePlayTheme.mp3");

    m_board->m_piece = m_board->initBrickObj(m_board->m_nextType);
    m_board->initNextBrick();
    showNextBrick();

    m_started = true;
    scheduleUpdate();

    if (level->m_scoreToTime || level->m_timeLimit > 0) {
        spriteGamePlayFinished(getChildByTag(kTagTimeCover));
        if (Node* marker = getChildByTag(kTagTimeMarker)) marker->setVisible(true);
        if (Node* glow = getChildByTag(kTagTimeMarkerGlow)) glow->setVisible(true);
    }
    if (level->m_speedUp) schedule(this, &GamePlayLayer::updateSpeedIncrease, kSpeedStepSeconds, kSpeedKey);
    if (level->m_risingRows) schedule(this, &GamePlayLayer::updateNewLineBrick, 0, kNewLineKey);

    // The very first game opens the help at once and waits behind it.
    FileOperation* store = FileOperation::getInstance();
    if (store->loadBool(kHelpFirstShowKey)) {
        helpButtonCallBack(this);
        store->saveBool(kHelpFirstShowKey, false);
    }

    for (Sprite* guide : m_guideSprites) guide->setVisible(true);
}

// ---- 4. frame step and timers -----------------------------------------------------------------

void GamePlayLayer::update(float dt) {
    if (checkGameOver()) return;
    if (!OptionLayer::getInstance()->m_forecast) resetGlow();
    m_board->update(dt);
    updateScoreColume(dt);
    updateTimeColumn(dt);
}

// Every 35 s of play: a shorter fall interval, a shorter rising-row period, a smaller refill.
void GamePlayLayer::updateSpeedIncrease(float) {
    // The float is widened to double for the test, so six steps of 0.1 from 0.8 (a float just
    // below 0.2) already take the small step.
    if (double(m_gravityInterval) >= 0.2) m_gravityInterval -= 0.1f;
    else m_gravityInterval -= 0.01f;

    if (double(m_gravityInterval) > 0.08) {
        if (Node* badge = getChildByTag(kTagSpeedBadge))
            badge->runAction(Sequence::create(ScaleTo::create(0, 0), ScaleTo::create(0.2f, 1), DelayTime::create(1),
                                              ScaleTo::create(0.2f, 0)));
    }
    m_newRowPeriod -= 0.5f;
    if (m_newRowPeriod < 5) m_newRowPeriod = 5;
    m_timeFull -= 1;
    if (m_timeFull < 15) m_timeFull = 15;
    if (m_gravityInterval < 0.08f) m_gravityInterval = 0.08f;
    updateSpeedInfo();
}

// "Speed: N", N from the interval in single precision, truncated.
void GamePlayLayer::updateSpeedInfo() {
    const float interval = m_gravityInterval;
    const int speed = double(interval) >= 0.2 ? int(9.0f - 10.0f * interval) : int(27.0f - 100.0f * interval);
    if (Label* label = dynamic_cast<Label*>(getChildByTag(kTagSpeedLabel)))
        label->setString("Speed: " + std::to_string(speed));
}

void GamePlayLayer::updateNewLineBrick(float dt) {
    if (m_board->m_rowClearing || m_board->m_gameOver) return;
    m_newRowCountdown -= dt;
    if (m_newRowCountdown < 0) {
        m_newRowCountdown = m_newRowPeriod;
        m_board->newLineBrick();
    }
    if (Node* bar = getChildByTag(kTagRisingBar)) bar->setScaleX(435 * m_newRowCountdown / m_newRowPeriod);
}

// ---- 5. end of the game -----------------------------------------------------------------------

bool GamePlayLayer::checkGameOver() {
    LevelSelect* level = LevelSelect::getInstance();
    GorvelBoard* board = m_board;
    const int passMark = level->m_threeStarScore / 3;
    const int height = board->checkMaxY(0, 9, 20);

    if (!board->m_gameOver) {
        if (level->m_yellowLine > 0) {
            if (height <= level->m_yellowLine) board->m_gameOver = true;
        } else if (level->m_blockLimit != 0 && m_blocksLeft <= 0) {
            board->m_gameOver = true;
        }
    }
    if (!board->m_gameOver) return false;
    if (m_resultShown) return true;

    GameOverLayer* results = GameOverLayer::getInstance();
    results->m_remain = 0;
    bool won = false;
    int leftOver = 0;
    const int score = board->m_score;
    const bool yellow = level->m_yellowLine > 0;
    if (level->m_mode == kAdventure && !yellow) won = score >= passMark;
    if (level->m_timeLimit != 0) {
        if (yellow) {
            if (height <= level->m_yellowLine) {
                leftOver = int(m_timeLeft);
                won = true;
            }
        } else if (score >= passMark) {
            won = true;
        }
    }
    if (level->m_blockLimit != 0) {
        if (yellow) {
            if (height <= level->m_yellowLine) {
                leftOver = m_blocksLeft;
                won = true;
            }
        } else if (score >= passMark) {
            won = true;
        }
    }
    // A full well loses, except on the last level of a world, which plays by its own flags.
    const bool lastLevel = level->m_mode == kAdventure && level->m_level == 20;
    if (height >= 20 && !lastLevel) won = false;

    removeHints();
    results->m_remain = leftOver;
    results->m_finalScore = score;
    results->reset(won ? 1 : 0);
    if (results->getParent() != this) {
        if (results->getParent()) results->removeFromParentAndCleanup(true);
        addChild(results, kPopupZOrder);
    }
    results->animationIn();
    SoundManager::getInstance()->SMStopMusic();
    if (!won) playEffect("sfx/Gameover.ogg");

    m_resultShown = true;
    return true;
}

// ---- 6. pause, help, leave --------------------------------------------------------------------

void GamePlayLayer::pauseButtonCallBack(Ref*) {
    const replay::InputScope input(replay::InputKind::Pause);
    if (!input.accepted()) return;
    if (m_board->m_gameOver || m_helpShown || !m_started || m_pauseMenuShown) return;
    playEffect("sfx/SelectSound.ogg");
    m_paused = !m_paused;
    if (m_paused) {
        m_pauseMenuShown = true;
        pauseSchedulerAndActions();
        MenuLayer* menu = MenuLayer::getInstance();
        if (!menu->getParent()) {
            addChild(menu, kPopupZOrder);
            menu->animationIn();
        }
    } else {
        resumeSchedulerAndActions();
        const bool clockwise = OptionLayer::getInstance()->m_rotate;
        m_controlButtons[kButtonRotateRight]->setVisible(clockwise);
        m_controlButtons[kButtonRotateLeft]->setVisible(!clockwise);
    }
}

void GamePlayLayer::helpButtonCallBack(Ref*) {
    const replay::InputScope input(replay::InputKind::Help);
    if (!input.accepted()) return;
    if (m_board->m_gameOver || m_pauseMenuShown || m_helpShown || !m_started) return;
    playEffect("sfx/SelectSound.ogg");
    m_paused = !m_paused;
    if (m_paused) {
        openHelp();
    } else {
        resumeSchedulerAndActions();
    }
}

void GamePlayLayer::openHelp() {
    m_helpShown = true;
    pauseSchedulerAndActions();
    TutLayer* help = TutLayer::getInstance();
    if (!help->getParent()) addChild(help, kPopupZOrder);
}

void GamePlayLayer::menuButtonCallBack(Ref*) {
    if (!m_started) return;
    playEffect("sfx/BackSound.ogg");
    if (NewGameScene* title = NewGameScene::create()) Director::getInstance()->replaceScene(title);
}

void GamePlayLayer::keyBackClicked() {
    const replay::InputScope input(replay::InputKind::Back);
    if (!input.accepted()) return;
    if (m_board->m_gameOver) menuButtonCallBack(this);
    else if (m_helpShown) TutLayer::getInstance()->closeButtonCallBack(this);
    else if (m_pauseMenuShown) MenuLayer::getInstance()->continueButtonCallBack(this);
    else pauseButtonCallBack(this);
}

void GamePlayLayer::spriteFinished(Node* node) {
    if (node && m_scorePanel && node->getParent() == m_scorePanel) m_scorePanel->removeChild(node, true);
}

void GamePlayLayer::spriteGamePlayFinished(Node* node) {
    if (node && node->getParent() == this) removeChild(node, true);
}

RefVector<MotionStreak>& GamePlayLayer::getStreak() {
    return m_board->m_trailToggle ? m_board->m_trailsB : m_board->m_trailsA;
}
